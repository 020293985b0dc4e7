#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// x86 assembly (MASM and TASM notation, most of NASM): ";" comments, COMMENT
// blocks with their own delimiter over several lines, instructions,
// directives and registers as reserved words, labels, numbers in any radix
// (0FFh, 1010b, 777o, 0x1F, 12), and quoted strings.
class TSynAsmSyn : public TSynCustomHighlighter {
public:
    TSynAsmSyn();

    QString ClassName() const override { return QStringLiteral("TSynAsmSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("x86 Assembly"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    enum Attribute : int { atComment, atIdentifier, atNumber, atReservedWord, atSpace, atString, atSymbol };

private:
    TSynKeywordTable FKeywords;
};
