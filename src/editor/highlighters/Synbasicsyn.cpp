/*
 * Highlights BASIC dialects one line at a time. The caller supplies the name, the file filter and
 * the reserved words, and TokenizeLine splits a line into tokens and returns the state the next
 * line starts in. That state records whether the line ended with the continuation ' _', and
 * whether it did so inside a comment or inside a statement. Within a line, a flag tracks whether
 * the next word starts a statement: it is set at the line's start unless continued, after ':' and
 * after Then or Else. Only at such a start can Rem open a comment and '#' open a directive.
 */
#include "Synbasicsyn.h"

namespace {

// Line state: 0, or how the previous line went on with its final " _".
enum Range : TSynRangeState {
    rsCode = 0,
    // On the next line the first word is not at a statement start, so 'Rem' there is a name and
    // '#' cannot open a directive.
    rsContinued = 1, // a statement goes on: its next line starts no statement
    // A comment line ending in ' _' makes the whole next line comment, and this goes on for as
    // long as each line ends that way.
    rsComment = 2,   // a comment goes on
};

// Whether the line ends with the continuation " _" (or is a lone "_").
bool EndsWithContinuation(std::string_view line)
{
    // Trailing blanks are skipped first. So 'x = 1 _  ' ends with continuation, but 'foo_' does
    // not, because the '_' must follow a blank or stand alone.
    std::size_t end = line.size();
    while (end > 0 && SynChars::IsBlank(static_cast<unsigned char>(line[end - 1])))
        --end;
    return end > 0 && line[end - 1] == '_' && (end == 1 || SynChars::IsBlank(static_cast<unsigned char>(line[end - 2])));
}

bool EqualsNoCase(std::string_view text, std::string_view lower)
{
    // `lower` must already be lower case; only `text` is folded.
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (SynChars::ToLower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lower[i]))
            return false;
    return true;
}

bool IsTypeSuffix(unsigned char c)
{
    return c == '%' || c == '&' || c == '!' || c == '#' || c == '@' || c == '$' || c == '^';
}

// Moves past the number at the cursor: &H and &O forms, decimals with
// fraction and exponent (E or D), and a type suffix.
void ScanNumber(TSynLineScanner& scanner)
{
    // For &H and &O the two bytes are skipped together. The caller has checked that a hex digit
    // follows, and any base byte other than h scans octal digits.
    if (scanner.Peek() == '&') {
        const unsigned char base = SynChars::ToLower(scanner.Peek(1));
        scanner.Advance(2);
        if (base == 'h')
            scanner.AdvanceWhile(SynChars::IsHexDigit);
        else
            scanner.AdvanceWhile([](unsigned char c) { return c >= '0' && c <= '7'; });
    } else {
        scanner.AdvanceWhile(SynChars::IsDigit);
        // A '.' joins the number only when a digit follows, so in '1.' the dot is left as a
        // symbol.
        if (scanner.Peek() == '.' && SynChars::IsDigit(scanner.Peek(1))) {
            scanner.Advance();
            scanner.AdvanceWhile(SynChars::IsDigit);
        }
        const unsigned char exponent = SynChars::ToLower(scanner.Peek());
        // An exponent is taken only with digits after it, optionally signed. '1.5E+3' is one
        // number, while in '2E' the 'E' starts a name.
        if ((exponent == 'e' || exponent == 'd')
            && (SynChars::IsDigit(scanner.Peek(1)) || ((scanner.Peek(1) == '+' || scanner.Peek(1) == '-') && SynChars::IsDigit(scanner.Peek(2))))) {
            scanner.Advance(2);
            scanner.AdvanceWhile(SynChars::IsDigit);
        }
    }
    // A suffix is taken only when no name byte follows it. '10#' and '&HFF&' keep theirs, and '$'
    // is never taken after a number.
    if (IsTypeSuffix(scanner.Peek()) && scanner.Peek() != '$' && !SynChars::IsIdentPart(scanner.Peek(1)))
        scanner.Advance();
}

// The end of a #date# literal starting at `at`, or 0 when "#" starts none.
std::size_t DateLiteralEnd(std::string_view line, std::size_t at)
{
    std::size_t end = at + 1;
    while (end < line.size()) {
        const unsigned char c = static_cast<unsigned char>(line[end]);
        if (!(SynChars::IsDigit(c) || c == '/' || c == ':' || c == '-' || c == '.' || c == ' ' || c == ','
              || std::string_view("AaPpMm").find(static_cast<char>(c)) != std::string_view::npos))
            break;
        ++end;
    }
    // For example, '#12:30 PM#' at 0 scans bytes 1 to 8, finds '#' at 9 and returns 10. An empty
    // '##', a missing closing '#' or a first byte that is not a digit returns 0.
    return end > at + 1 && end < line.size() && line[end] == '#' && SynChars::IsDigit(static_cast<unsigned char>(line[at + 1])) ? end + 1 : 0;
}

} // namespace

// The keyword table comes from the caller's list, so each dialect gets its own set of reserved
// words.
TSynBasicSyn::TSynBasicSyn(QString name, QString defaultFilter, std::initializer_list<std::string_view> reservedWords)
    : TSynCustomHighlighter(std::move(name), std::move(defaultFilter)),
      FKeywords(false, reservedWords)
{
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));
}

TSynRangeState TSynBasicSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    // Emits the rest of the line as comment and decides the next state: rsComment when the line
    // ends with ' _', otherwise rsCode.
    const auto commentToEnd = [&]() {
        scanner.EmitToEnd(atComment);
        return EndsWithContinuation(line) ? rsComment : rsCode;
    };
    // The previous comment line went on, so this whole line is comment.
    if (state == rsComment)
        return commentToEnd();

    bool statementStart = state != rsContinued;
    // Looked up once per line, so that long lines stay linear.
    std::size_t continuationAt = std::string_view::npos;
    // The last '_' is the continuation one. The loop compares each token's start with this
    // position instead of checking the line's end again for every token.
    if (EndsWithContinuation(line))
        continuationAt = line.find_last_of('_');
    // A search for ']' runs from the '[' to the line's end. Once one finds none, no later '[' can
    // find one either, so the flag spares those searches.
    bool closingBracketAhead = true; // false once a "[" found no "]"
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (SynChars::IsBlank(c)) {
            scanner.AdvanceWhile(SynChars::IsBlank);
            scanner.Emit(atSpace);
            continue;
        }
        // Any token except a blank uses up the statement start; ':', Then and Else set it again
        // below.
        const bool atStatementStart = statementStart;
        statementStart = false;
        if (c == '\'')
            return commentToEnd();
        // A doubled quote stays inside the string, so "a""b" is one token. An unclosed string runs
        // to the line's end.
        if (c == '"') {
            scanner.Advance();
            while (!scanner.AtEnd()) {
                const unsigned char b = scanner.Peek();
                scanner.Advance();
                if (b == '"') {
                    if (scanner.Peek() != '"')
                        break;
                    scanner.Advance();
                }
            }
            scanner.Emit(atString);
            continue;
        }
        const unsigned char next = scanner.Peek(1);
        // A number starts with a digit, with a '.' before a digit, or with &H or &O before a hex
        // digit.
        if (SynChars::IsDigit(c) || (c == '.' && SynChars::IsDigit(next))
            || (c == '&' && (SynChars::ToLower(next) == 'h' || SynChars::ToLower(next) == 'o')
                && SynChars::IsHexDigit(scanner.Peek(2)))) {
            ScanNumber(scanner);
            scanner.Emit(atNumber);
            continue;
        }
        // A '#' is a directive only at a statement start. Elsewhere it may open a date literal;
        // otherwise it falls through and ends up as a one-byte symbol.
        if (c == '#') {
            if (atStatementStart && SynChars::IsLetter(next)) {
                // #If, #Else, #End If, #Const
                scanner.Advance();
                // Only letters are taken, so '#End If' gives '#End' here and 'If' as an ordinary
                // word.
                scanner.AdvanceWhile(SynChars::IsLetter);
                scanner.Emit(atReservedWord);
                continue;
            }
            const std::size_t end = DateLiteralEnd(line, scanner.Pos());
            if (end != 0) {
                scanner.AdvanceTo(end);
                scanner.Emit(atNumber);
                continue;
            }
        }
        // '[name]' is shown as a name even when it spells a keyword.
        if (c == '[' && closingBracketAhead) {
            const std::size_t end = line.find(']', scanner.Pos());
            if (end != std::string_view::npos) {
                scanner.AdvanceTo(end + 1);
                scanner.Emit(atIdentifier);
                continue;
            }
            closingBracketAhead = false;
        }
        // The '_' is reached here only when it starts a token, that is, after a blank. It is
        // emitted as a symbol, the trailing blanks as space, and the statement goes on to the next
        // line.
        if (scanner.Pos() == continuationAt) {
            scanner.Advance();
            scanner.Emit(atSymbol);
            scanner.AdvanceToEnd();
            scanner.EmitPending(atSpace);
            return rsContinued;
        }
        // Bytes from 0x80 up also start a name, so non-ASCII UTF-8 letters do not fall to the
        // symbol branch.
        if (SynChars::IsLetter(c) || c == '_' || c >= 0x80) {
            scanner.AdvanceWhile(SynChars::IsIdentPart);
            const std::string_view word = scanner.TokenText();
            // 'Rem' opens a comment only as a whole word at a statement start. 'If x Then Rem
            // note' is a comment, but 'Remark' and 'x = Rem' are not.
            if (atStatementStart && EqualsNoCase(word, "rem"))
                return commentToEnd();
            // A suffix joins the name unless a name byte or '=' follows it, or it is the '&' of &H
            // or &O. So 'x&H10' reads as 'x' followed by the number '&H10', and in 's&=t' the '&'
            // stays out of the name.
            if (IsTypeSuffix(scanner.Peek()) && !SynChars::IsIdentPart(scanner.Peek(1)) && scanner.Peek(1) != '='
                && !(scanner.Peek() == '&' && (SynChars::ToLower(scanner.Peek(1)) == 'h' || SynChars::ToLower(scanner.Peek(1)) == 'o')))
                scanner.Advance(); // Left$, count%
            // A word right after '.' is a member. In 'obj.Print', Print is shown as an identifier
            // even if the dialect lists it as a keyword.
            const bool member = scanner.TokenStart() > 0 && line[scanner.TokenStart() - 1] == '.';
            if (!member && FKeywords.Contains(word)) {
                scanner.Emit(atReservedWord);
                // After Then or Else a new statement begins on the same line.
                statementStart = EqualsNoCase(word, "then") || EqualsNoCase(word, "else");
            } else {
                scanner.Emit(atIdentifier);
            }
            continue;
        }
        // The ':=' of a named argument is one symbol and, unlike ':', starts no statement.
        if (c == ':' && next == '=') {
            scanner.Advance(2);
            scanner.Emit(atSymbol);
            continue;
        }
        scanner.Advance();
        scanner.Emit(atSymbol);
        // A ':' separates statements, so the next word may be Rem or a # directive.
        statementStart = c == ':';
    }
    // The line ended without a continuation.
    return rsCode;
}
