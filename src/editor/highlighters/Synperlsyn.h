#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"
#include "Synterminatortable.h"

#include <memory>

// Perl: comments, POD blocks (a line starting with "=word" up to "=cut") and
// everything after __END__ / __DATA__ as comments; strings, backticks, the
// quote-like operators q qq qw qx m qr s tr y with any delimiter (bracketing
// ones nest) and regular expressions after an operator, all across lines;
// here-documents (<<"EOF", <<'EOF', <<EOF, <<~EOF, several per line);
// variables ($x, @x, %x, $#x, $Pkg::x, special variables); pragmas after
// "use" and "no".
class TSynPerlSyn : public TSynCustomHighlighter {
public:
    TSynPerlSyn();

    QString ClassName() const override { return QStringLiteral("TSynPerlSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("Perl"); }
    QString GetSampleSource() const override;
    // The copy shares this highlighter's here-document terminators, so line
    // states carry over between the two.
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    // Attribute indexes, in name order.
    enum Attribute : int {
        atComment, atIdentifier, atIllegalChar, atNumber, atOperator, atPragma, atReservedWord, atSpace, atString,
        atSymbol, atVariable
    };

private:
    TSynRangeState TokenizeCode(TSynLineScanner& scanner) const;
    TSynRangeState HeredocLine(TSynLineScanner& scanner, TSynRangeState state, std::string_view terminators) const;

    TSynKeywordTable FKeywords;
    TSynKeywordTable FPragmas;
    std::shared_ptr<TSynTerminatorTable> FTerminators;
};
