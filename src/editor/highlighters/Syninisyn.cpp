/*
 * Tokenizes each INI line on its own. The incoming state is ignored and every path returns 0, so
 * nothing continues across lines. After leading blanks, a line is a comment when it starts with
 * ";" or "#", a section header when it starts with "[", a key and value split at the first "=", or
 * plain text when it has no "=". A quoted value is a string. An unquoted value is a number when
 * IsNumber accepts the whole value with trailing blanks trimmed, and plain text otherwise.
 */
#include "Syninisyn.h"

namespace {

bool IsBlank(unsigned char c)
{
    // Every control character counts as blank, including tabs and carriage returns.
    return c <= 0x20;
}

// A whole value that reads as a number: optional sign, digits, an optional
// fraction, or 0x/$ hexadecimal.
bool IsNumber(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    if (text.substr(at).starts_with("0x") || text.substr(at).starts_with("0X") || text.substr(at).starts_with("$")) {
        // text[at] exists here because one of the prefixes matched at `at`.
        at += text[at] == '$' ? 1 : 2;
        if (at >= text.size())
            return false;
        for (; at < text.size(); ++at)
            if (!SynChars::IsHexDigit(static_cast<unsigned char>(text[at])))
                return false;
        return true;
    }
    bool digits = false, point = false;
    for (; at < text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (SynChars::IsDigit(c))
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

} // namespace

TSynIniSyn::TSynIniSyn()
    : TSynCustomHighlighter(QStringLiteral("Ini"), QStringLiteral("INI Files (*.ini)|*.ini"))
{
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Key"), clNavy);
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Section"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));
    AddAttribute(QStringLiteral("Text"));
}

TSynCustomHighlighter* TSynIniSyn::Clone() const
{
    auto* copy = new TSynIniSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynIniSyn::GetSampleSource() const
{
    return QStringLiteral(
        "; Syntax highlighting\n"
        "[Section]\n"
        "Key=value\n"
        "String=\"Arial\"\n"
        "Number=123456\n"
        "\n"
        "[Another Section]\n"
        "# another comment\n"
        "Path = C:\\Program Files\\Lectorn\n");
}

TSynRangeState TSynIniSyn::TokenizeLine(std::string_view line, TSynRangeState, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    scanner.SkipSpaces();
    scanner.EmitPending(atSpace);
    const unsigned char first = scanner.Peek();
    // Only a leading ";" or "#" makes a comment; in "Key=a;b" the ";" is part of the value.
    if (first == ';' || first == '#') {
        scanner.EmitToEnd(atComment);
        return 0;
    }
    if (first == '[') {
        scanner.Emit(atSymbol);
        // When there is no "]", the result is at or past the line size, as the "=" test below also
        // assumes. The section name then runs to the end, and AtEnd skips the closing symbol.
        const std::size_t close = scanner.Find(']');
        scanner.AdvanceTo(close);
        scanner.EmitPending(atSection);
        if (!scanner.AtEnd())
            scanner.Emit(atSymbol);
        // Whatever follows the section name is plain text, but a comment stays a comment.
        while (!scanner.AtEnd()) {
            // After a section header only ";" starts a comment, not "#".
            if (scanner.Peek() == ';') {
                scanner.EmitToEnd(atComment);
                break;
            }
            if (IsBlank(scanner.Peek())) {
                scanner.AdvanceWhile(IsBlank);
                scanner.Emit(atSpace);
                continue;
            }
            scanner.AdvanceWhile([](unsigned char c) { return c != ';' && !IsBlank(c); });
            scanner.EmitPending(atText);
        }
        return 0;
    }
    // The first "=" splits the line, so "a=b=c" has key "a" and value "b=c".
    const std::size_t equals = scanner.Find('=');
    if (equals >= line.size()) {
        scanner.EmitToEnd(atText);
        return 0;
    }
    // The key runs to "=" without its trailing blanks.
    std::size_t keyEnd = equals;
    // For "Path = C:\x", the key is "Path", the blank before "=" is a space token, and "=" is a
    // symbol.
    while (keyEnd > scanner.Pos() && IsBlank(static_cast<unsigned char>(line[keyEnd - 1])))
        --keyEnd;
    scanner.AdvanceTo(keyEnd);
    scanner.EmitPending(atKey);
    scanner.AdvanceTo(equals);
    scanner.EmitPending(atSpace);
    scanner.Emit(atSymbol);
    scanner.SkipSpaces();
    scanner.EmitPending(atSpace);
    if (scanner.AtEnd())
        return 0;
    const unsigned char quote = scanner.Peek();
    if (quote == '"' || quote == '\'') {
        scanner.Advance();
        // The string covers both quotes. Anything after the closing quote is emitted as text.
        scanner.AdvanceTo(scanner.Find(static_cast<char>(quote)) + 1);
        scanner.Emit(atString);
        scanner.EmitToEnd(atText);
        return 0;
    }
    // Trailing blanks are trimmed before the number test, so "123  " is still a number; they are
    // emitted as space afterwards.
    std::size_t valueEnd = line.size();
    while (valueEnd > scanner.Pos() && IsBlank(static_cast<unsigned char>(line[valueEnd - 1])))
        --valueEnd;
    scanner.AdvanceTo(valueEnd);
    scanner.EmitPending(IsNumber(scanner.TokenText()) ? atNumber : atText);
    scanner.EmitToEnd(atSpace);
    return 0;
}
