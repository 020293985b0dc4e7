#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"
#include "Synterminatortable.h"

#include <memory>

// PHP: code between "<?php" (or "<?=", "<?") and "?>"; the text outside it
// is left plain ("Identifier") and the open and close tags are reserved
// words. In code: comments # // (ending at "?>" too) and /* */ across lines,
// strings '...', "..." and `...` across lines with the variables inside
// double-quoted ones, here-documents and nowdocs (<<<EOT, <<<"EOT",
// <<<'EOT'; the closing word may be indented and followed by code),
// variables, numbers, and reserved words without regard to case.
class TSynPHPSyn : public TSynCustomHighlighter {
public:
    TSynPHPSyn();

    QString ClassName() const override { return QStringLiteral("TSynPHPSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("PHP"); }
    QString GetSampleSource() const override;
    // The copy shares this highlighter's here-document terminators, so line
    // states carry over between the two.
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    // Attribute indexes, in name order.
    enum Attribute : int { atComment, atIdentifier, atNumber, atReservedWord, atSpace, atString, atSymbol, atVariable };

private:
    TSynKeywordTable FKeywords;
    std::shared_ptr<TSynTerminatorTable> FTerminators;
};
