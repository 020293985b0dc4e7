#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"
#include "Synterminatortable.h"

#include <memory>

// Ruby: comments, =begin/=end blocks and everything after __END__ as
// comments; strings '...', "...", `...` and the %-literals (%q %Q %w %W %i
// %I %r %x %s %(...)) with nesting bracket delimiters, regular expressions,
// all across lines; #{...} inside interpolating literals coloured as code;
// here-documents (<<EOS, <<-EOS, <<~EOS, quoted terminators, several per
// line); symbols (:name, :"name") and character literals (?a) as strings; a
// second keyword set for the Kernel and Module methods used like keywords.
class TSynRubySyn : public TSynCustomHighlighter {
public:
    TSynRubySyn();

    QString ClassName() const override { return QStringLiteral("TSynRubySyn"); }
    QString GetLanguageName() const override { return QStringLiteral("Ruby"); }
    QString GetSampleSource() const override;
    // The copy shares this highlighter's here-document terminators, so line
    // states carry over between the two.
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    // Attribute indexes, in name order.
    enum Attribute : int {
        atComment, atIdentifier, atNumber, atReservedWord, atSecondReservedWord, atSpace, atString, atSymbol
    };

private:
    struct TQuote;
    struct TCodeContext;
    TSynRangeState TokenizeCode(TSynLineScanner& scanner, std::vector<TSynToken>& tokens, TCodeContext& context, int nesting) const;
    bool ScanQuoteBody(TSynLineScanner& scanner, std::vector<TSynToken>& tokens, TQuote& quote, int nesting,
                       TCodeContext& context) const;
    TSynRangeState FinishQuote(TSynLineScanner& scanner, std::vector<TSynToken>& tokens, TQuote quote, int nesting,
                               TCodeContext& context) const;
    void Interpolation(TSynLineScanner& scanner, std::vector<TSynToken>& tokens, std::size_t end, int nesting) const;
    TSynRangeState HeredocLine(TSynLineScanner& scanner, std::vector<TSynToken>& tokens, TSynRangeState state,
                               std::string_view terminators) const;

    TSynKeywordTable FKeywords;
    std::shared_ptr<TSynTerminatorTable> FTerminators;
};
