#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// HTML: comments <!-- --> across lines; tags with their names as reserved
// words (known HTML elements) or unknown words, attribute names as
// identifiers and values (quoted, across lines, or bare) as values; tags may
// span lines; character references (&amp; &#123; &#x7B;) as "Escape
// Ampersand", in text and in values. The content of <script> and <style> is
// left as text up to the matching end tag.
class TSynHTMLSyn : public TSynCustomHighlighter {
public:
    TSynHTMLSyn();

    QString ClassName() const override { return QStringLiteral("TSynHTMLSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("HTML"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    // Attribute indexes, in name order.
    enum Attribute : int {
        atComment, atEscapeAmpersand, atIdentifier, atReservedWord, atSpace, atSymbol, atText, atUnknownWord, atValue
    };

private:
    TSynKeywordTable FTags;
};
