#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

#include <initializer_list>
#include <string_view>

// The tokeniser shared by Visual Basic and VBScript, which differ only in
// their reserved words: comments with "'" and with "Rem" (any case, a whole
// word where a statement starts), a comment ending in " _" going on in the
// next line; strings with "" for a quote; numbers with type suffixes, &H and
// &O; #If-style directives and #date# literals; [bracketed] names; the line
// continuation " _".
class TSynBasicSyn : public TSynCustomHighlighter {
public:
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    // Attribute indexes, in name order (the same for both languages).
    enum Attribute : int { atComment, atIdentifier, atNumber, atReservedWord, atSpace, atString, atSymbol };

protected:
    TSynBasicSyn(QString name, QString defaultFilter, std::initializer_list<std::string_view> reservedWords);

private:
    TSynKeywordTable FKeywords;
};
