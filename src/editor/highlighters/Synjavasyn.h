#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// Java: block comments, documentation comments /** */, line comments,
// strings, characters, text blocks """ ... """ over several lines, numbers
// with "_" separators and suffixes, annotations, and the symbols Java does not
// have ("#", "`", a stray "\") marked invalid.
class TSynJavaSyn : public TSynCustomHighlighter {
public:
    TSynJavaSyn();

    QString ClassName() const override { return QStringLiteral("TSynJavaSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("Java"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    enum Attribute : int {
        atComment, atDocumentation, atIdentifier, atInvalidSymbol, atNumber, atReservedWord, atSpace, atString, atSymbol
    };

private:
    TSynKeywordTable FKeywords;
};
