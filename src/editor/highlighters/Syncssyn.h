#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// C#: block, line and documentation comments, preprocessor lines (#if,
// #region, ...), regular, verbatim @"..." (over several lines), interpolated
// $"..." and raw """...""" strings, characters, numbers, and the characters C#
// does not use marked illegal.
class TSynCSSyn : public TSynCustomHighlighter {
public:
    TSynCSSyn();

    QString ClassName() const override { return QStringLiteral("TSynCSSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("C#"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    enum Attribute : int {
        atAssembler, atComment, atIdentifier, atIllegalChar, atNumber, atPreprocessor, atReservedWord, atSpace,
        atString, atSymbol
    };

private:
    TSynKeywordTable FKeywords;
};
