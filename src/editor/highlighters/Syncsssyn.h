#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// Cascading style sheets: selectors (text), property names (reserved words
// when CSS knows them, also vendor-prefixed and custom "--" properties),
// values, colour values (#rgb, #rrggbb, #rgba, #rrggbbaa and colour names),
// numbers with units, strings, url(...), at-rules, !important and comments,
// with nested blocks (@media) followed across lines.
class TSynCssSyn : public TSynCustomHighlighter {
public:
    TSynCssSyn();

    QString ClassName() const override { return QStringLiteral("TSynCssSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("Cascading Style Sheet"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    enum Attribute : int { atColorValue, atComment, atNumber, atReservedWord, atSpace, atString, atSymbol, atText, atValue };

private:
    TSynKeywordTable FProperties;
    TSynKeywordTable FColors;
    TSynKeywordTable FGroupRules;
};
