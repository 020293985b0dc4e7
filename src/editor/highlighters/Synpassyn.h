#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// Object Pascal: the three comment forms { }, (* *) and //, compiler
// directives {$...} and (*$...*), strings with doubled quotes, character
// codes #13 and #$0D, $hexadecimal, numbers and floats, and asm ... end blocks.
class TSynPasSyn : public TSynCustomHighlighter {
public:
    TSynPasSyn();

    QString ClassName() const override { return QStringLiteral("TSynPasSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("Object Pascal"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    enum Attribute : int {
        atAssembler, atCharacter, atComment, atFloat, atHexadecimal, atIdentifier, atNumber, atPreprocessor,
        atReservedWord, atSpace, atString, atSymbol
    };

private:
    TSynKeywordTable FKeywords;
};
