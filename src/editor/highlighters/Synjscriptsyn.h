#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// JavaScript: comments, strings (continued by a final backslash), template
// literals `...${expression}...` over several lines and nested, regular
// expression literals (told from division by the token before them, also
// across lines), numbers, reserved words, built-in objects and functions
// (non-reserved keywords) and event handler names (onclick, ...).
class TSynJScriptSyn : public TSynCustomHighlighter {
public:
    TSynJScriptSyn();

    QString ClassName() const override { return QStringLiteral("TSynJScriptSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("JavaScript"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    enum Attribute : int {
        atComment, atEvent, atIdentifier, atNonReservedKeyword, atNumber, atReservedWord, atSpace, atString, atSymbol
    };

private:
    TSynKeywordTable FKeywords;
    TSynKeywordTable FNonReserved;
    TSynKeywordTable FEvents;
};
