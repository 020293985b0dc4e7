#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// Python: comments, strings with the prefixes r b u f (and their pairs),
// triple-quoted strings across lines, single-quoted strings continued by a
// final backslash, docstrings ("Documentation": a triple-quoted string that
// opens a line at the start of the module or right after a def or class
// header), numbers by kind, reserved words, non-reserved keywords (None,
// True, self, soft keywords), builtins, and characters or number forms that
// cannot occur in Python as "Syntax Error".
class TSynPythonSyn : public TSynCustomHighlighter {
public:
    TSynPythonSyn();

    QString ClassName() const override { return QStringLiteral("TSynPythonSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("Python"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    // Attribute indexes, in name order.
    enum Attribute : int {
        atComment, atDocumentation, atFloat, atHexadecimal, atIdentifier, atNonReservedKeyword, atNumber, atOctal,
        atReservedWord, atSpace, atString, atSymbol, atSyntaxError, atSystemFunctions
    };

private:
    TSynKeywordTable FKeywords;
};
