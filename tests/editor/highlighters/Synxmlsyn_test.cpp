/*
 * Checks how the XML highlighter tokenizes a line with braces. By default, braces inside an
 * attribute value become tokens of their own. With the option off, the value stays one token, the
 * change notifies listeners once, and a Clone keeps the setting.
 */
#include "editor/highlighters/Synxmlsyn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The texts of the tokens of `line`, each in brackets.
std::string Rendered(const TSynCustomHighlighter& highlighter, const std::string& line)
{
    std::vector<TSynToken> tokens;
    highlighter.TokenizeLine(line, 0, tokens);
    std::string out;
    for (const TSynToken& token : tokens) {
        out.push_back('[');
        out.append(line, token.start, token.length);
        out.push_back(']');
    }
    return out;
}

TEST(XmlBraces, ParsedByDefaultAsSymbolsInsideValues)
{
    TSynXMLSyn xml;
    EXPECT_TRUE(xml.WantBracesParsed());
    EXPECT_EQ(Rendered(xml, "<a href=\"{$base}/x\">{text}</a>"),
              "[<][a][ ][href][=][\"][{][$base][}][/x\"][>][{text}][</][a][>]");
}

TEST(XmlBraces, LeftInsideTheValueWhenOff)
{
    TSynXMLSyn xml;
    int notified = 0;
    // Counts change notifications to check that switching the option fires exactly one.
    xml.AddChangeListener([&notified] { ++notified; });
    xml.SetWantBracesParsed(false);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(Rendered(xml, "<a href=\"{$base}/x\">"), "[<][a][ ][href][=][\"{$base}/x\"][>]");
    std::unique_ptr<TSynCustomHighlighter> copy(xml.Clone());
    EXPECT_FALSE(static_cast<TSynXMLSyn*>(copy.get())->WantBracesParsed());
}

} // namespace
