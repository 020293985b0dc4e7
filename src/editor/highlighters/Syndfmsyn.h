#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// Form files in their text notation: the object / inherited / inline ... end
// structure and collection items, property names (drawn as keys), strings
// with doubled quotes and #n character codes, numbers, identifiers, sets,
// lists, binary data blocks { hex } over several lines, and // and (* *)
// comments.
class TSynDfmSyn : public TSynCustomHighlighter {
public:
    TSynDfmSyn();

    QString ClassName() const override { return QStringLiteral("TSynDfmSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("Borland Forms"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    enum Attribute : int { atComment, atIdentifier, atKey, atNumber, atSpace, atString, atSymbol };

private:
    TSynKeywordTable FKeywords;
};
