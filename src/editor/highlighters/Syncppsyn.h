#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// C and C++: block and line comments, strings and characters with escapes and
// backslash line continuation, raw strings R"delim(...)delim" across lines,
// preprocessor lines (continued by a final backslash), numbers by base, and
// asm blocks ("asm { ... }", "__asm" to the end of the line).
class TSynCppSyn : public TSynCustomHighlighter {
public:
    TSynCppSyn();

    QString ClassName() const override { return QStringLiteral("TSynCppSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("C/C++"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    // Attribute indexes, in name order.
    enum Attribute : int {
        atAssembler, atCharacter, atComment, atFloat, atHexadecimal, atIdentifier, atIllegalChar,
        atNumber, atOctal, atPreprocessor, atReservedWord, atSpace, atString, atSymbol
    };

private:
    TSynKeywordTable FKeywords;
};
