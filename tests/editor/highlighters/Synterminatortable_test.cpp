/*
 * Tests the table that gives each here-document terminator text a nonzero number. The same text
 * keeps its number, unknown numbers read back as empty, and too long texts, or new texts once the
 * table is full, get 0. The Heredoc cases run the Perl, Ruby and PHP highlighters over an opening
 * line, a body line and a closing line. They check that a Clone continues the original's open
 * here-document, and that a full table leaves new here-documents unopened while words interned
 * earlier still work.
 */
#include "editor/highlighters/Synperlsyn.h"
#include "editor/highlighters/Synphpsyn.h"
#include "editor/highlighters/Synrubysyn.h"
#include "editor/highlighters/Synterminatortable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// "<prefix><number>", built without operator+ (GCC 12 warns falsely on it).
std::string Numbered(const char* prefix, std::uint32_t number)
{
    std::string result(prefix);
    result.append(std::to_string(number));
    return result;
}

TEST(TerminatorTable, GivesOneNumberPerTextAndKeepsIt)
{
    TSynTerminatorTable table;
    const std::uint32_t eof = table.Intern("EOF");
    const std::uint32_t end = table.Intern("END\nEOF\n");
    EXPECT_NE(eof, 0u);
    EXPECT_NE(end, 0u);
    EXPECT_NE(eof, end);
    EXPECT_EQ(table.Intern("EOF"), eof);
    EXPECT_EQ(table.Text(eof), "EOF");
    EXPECT_EQ(table.Text(end), "END\nEOF\n");
    // Number 0 and numbers never handed out both read back as empty text.
    EXPECT_EQ(table.Text(0), "");
    EXPECT_EQ(table.Text(end + 1), "");
    EXPECT_EQ(table.Count(), 2u);
}

TEST(TerminatorTable, RefusesTooLongTextsAndNewTextsWhenFull)
{
    TSynTerminatorTable table;
    EXPECT_EQ(table.Intern(std::string(TSynTerminatorTable::MaxLength + 1, 'x')), 0u);
    EXPECT_NE(table.Intern(std::string(TSynTerminatorTable::MaxLength, 'x')), 0u);
    // The MaxLength text already holds one entry, so the loop adds T1 onward until the table
    // reaches Capacity.
    for (std::uint32_t index = 1; table.Count() < TSynTerminatorTable::Capacity; ++index)
        table.Intern(Numbered("T", index));
    // Once the table is full, a text already held still gets its number while a new one gets 0.
    const std::uint32_t first = table.Intern("T1");
    EXPECT_NE(first, 0u);
    EXPECT_EQ(table.Intern("not yet seen"), 0u);
    EXPECT_EQ(table.Text(first), "T1");
    EXPECT_EQ(table.Count(), TSynTerminatorTable::Capacity);
}

// A here-document: the line that opens it (with a placeholder "#" for the
// terminator word), a body line, and the line that closes it.
struct HeredocCase {
    const char* name;
    std::function<TSynCustomHighlighter*()> create;
    int stringAttribute;
    std::string opening;
    std::string body;
    std::string closing;
};

std::string WithWord(const std::string& text, const std::string& word)
{
    // Only the first '#' is replaced, and text without one comes back unchanged; for print <<"#";
    // and MARK the result is print <<"MARK";.
    const std::size_t at = text.find('#');
    if (at == std::string::npos)
        return text;
    std::string result = text.substr(0, at);
    result.append(word);
    result.append(text, at + 1);
    return result;
}


std::vector<TSynToken> Tokens(const TSynCustomHighlighter& highlighter, const std::string& line, TSynRangeState state,
                              TSynRangeState* next = nullptr)
{
    std::vector<TSynToken> tokens;
    // The returned range state is the one the next line must start from; passing next keeps it.
    const TSynRangeState end = highlighter.TokenizeLine(line, state, tokens);
    if (next)
        *next = end;
    return tokens;
}

bool AllOf(const std::vector<TSynToken>& tokens, int attribute)
{
    for (const TSynToken& token : tokens)
        if (token.attribute != static_cast<std::uint32_t>(attribute))
            return false;
    // An empty token list gives false, so a line that yields no tokens never passes as all string.
    return !tokens.empty();
}

class Heredoc : public ::testing::TestWithParam<HeredocCase> {};

TEST_P(Heredoc, CloneContinuesTheOriginalsState)
{
    const HeredocCase& example = GetParam();
    std::unique_ptr<TSynCustomHighlighter> original(example.create());
    TSynRangeState open = 0;
    // The original interns the terminator before cloning, so the copy can end the here-document
    // only if the clone carries that number's text.
    Tokens(*original, WithWord(example.opening, "MARK"), 0, &open);
    std::unique_ptr<TSynCustomHighlighter> copy(original->Clone());

    TSynRangeState afterBody = 0;
    const std::vector<TSynToken> body = Tokens(*copy, example.body, open, &afterBody);
    EXPECT_TRUE(AllOf(body, example.stringAttribute));
    // A body line must leave the state unchanged, still inside the here-document.
    EXPECT_EQ(afterBody, open);
    TSynRangeState afterClosing = 0;
    Tokens(*copy, WithWord(example.closing, "MARK"), afterBody, &afterClosing);
    EXPECT_NE(afterClosing, open);
    // The body line again, now after the end: code, not string.
    EXPECT_FALSE(AllOf(Tokens(*copy, example.body, afterClosing), example.stringAttribute));
}

TEST_P(Heredoc, FullTableLeavesNewHeredocsUnopened)
{
    const HeredocCase& example = GetParam();
    std::unique_ptr<TSynCustomHighlighter> highlighter(example.create());
    // Each distinct word takes an entry (Perl and Ruby also intern the
    // remaining list when a terminator is met, which is empty here).
    TSynRangeState state = 0;
    // Index runs from 0 to Capacity inclusive, so Capacity + 1 distinct words are offered, one
    // more than the table holds.
    for (std::uint32_t index = 0; index <= TSynTerminatorTable::Capacity; ++index)
        Tokens(*highlighter, WithWord(example.opening, Numbered("W", index)), 0, &state);
    TSynRangeState next = 1;
    Tokens(*highlighter, WithWord(example.opening, "BRAND_NEW"), 0, &next);
    EXPECT_FALSE(AllOf(Tokens(*highlighter, example.body, next), example.stringAttribute));
    // Words interned before the table filled still work.
    Tokens(*highlighter, WithWord(example.opening, "W0"), 0, &next);
    EXPECT_TRUE(AllOf(Tokens(*highlighter, example.body, next), example.stringAttribute));
}

// Each opening line has "#" where the word goes; Ruby's closing word is indented, which <<~
// allows.
const HeredocCase HeredocCases[] = {
    {"Perl", [] { return new TSynPerlSyn; }, TSynPerlSyn::atString, "print <<\"#\";", "my $x = 1;", "#"},
    {"Ruby", [] { return new TSynRubySyn; }, TSynRubySyn::atString, "text = <<~#", "def x; end", "  #"},
    {"PHP", [] { return new TSynPHPSyn; }, TSynPHPSyn::atString, "<?php $text = <<<#", "if (1) { echo 2; }", "#;"},
};

INSTANTIATE_TEST_SUITE_P(Languages, Heredoc, ::testing::ValuesIn(HeredocCases),
                         [](const ::testing::TestParamInfo<HeredocCase>& info) { return std::string(info.param.name); });

} // namespace
