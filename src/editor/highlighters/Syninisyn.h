#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// INI files, one line at a time: "; comment" (also "#"), "[section]",
// "key = value" where the value is a number, a quoted string or text.
// No construct spans lines, so the state is always 0.
class TSynIniSyn : public TSynCustomHighlighter {
public:
    TSynIniSyn();

    QString ClassName() const override { return QStringLiteral("TSynIniSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("INI"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    enum Attribute : int { atComment, atKey, atNumber, atSection, atSpace, atString, atSymbol, atText };
};
