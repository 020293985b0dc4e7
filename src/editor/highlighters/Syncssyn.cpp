#include "Syncssyn.h"

#include <algorithm>

namespace {

// Line state: the construct open at the end of the line (bits 0-3); for a
// raw string, the number of its quotes (bits 4-11).
enum Range : TSynRangeState {
    rsDefault = 0,
    rsComment = 1,
    rsVerbatimString = 2,
    rsRawString = 3,
};
constexpr TSynRangeState RangeMask = 0x0F;
constexpr int QuoteCountShift = 4;
constexpr std::size_t MaxQuoteCount = 255;

// Scans a regular string, character or interpolated string after its opening
// quote, to the closing quote or the end of the line. Inside an interpolated
// string, the braces of {expression} holes are matched so that quotes in the
// expression do not end it.
void ScanQuoted(TSynLineScanner& scanner, char quote, bool interpolated, bool verbatim)
{
    int holeDepth = 0;
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (holeDepth > 0) {
            if (c == '{')
                ++holeDepth;
            else if (c == '}')
                --holeDepth;
            else if (c == '"' || c == '\'') {
                // A literal inside the hole: skip it whole.
                scanner.Advance();
                ScanQuoted(scanner, static_cast<char>(c), false, false);
                continue;
            }
            scanner.Advance();
            continue;
        }
        if (c == '\\' && !verbatim) {
            scanner.Advance(2);
            continue;
        }
        if (interpolated && c == '{') {
            if (scanner.Peek(1) == '{')
                scanner.Advance(2);
            else {
                holeDepth = 1;
                scanner.Advance();
            }
            continue;
        }
        scanner.Advance();
        if (c == static_cast<unsigned char>(quote))
            return;
    }
}

// Scans verbatim string content ("" stands for one quote) to its closing
// quote; true when it closed.
bool ScanVerbatim(TSynLineScanner& scanner)
{
    while (!scanner.AtEnd()) {
        if (scanner.Peek() == '"') {
            if (scanner.Peek(1) != '"') {
                scanner.Advance();
                return true;
            }
            scanner.Advance(2);
            continue;
        }
        scanner.Advance();
    }
    return false;
}

// Scans raw string content to a run of `quotes` quotes; true when it closed.
bool ScanRaw(TSynLineScanner& scanner, std::size_t quotes)
{
    while (!scanner.AtEnd()) {
        if (scanner.Peek() == '"') {
            std::size_t run = 0;
            while (scanner.Peek(run) == '"')
                ++run;
            scanner.Advance(run);
            if (run >= quotes)
                return true;
            continue;
        }
        scanner.Advance();
    }
    return false;
}

} // namespace

TSynCSSyn::TSynCSSyn()
    : TSynCustomHighlighter(QStringLiteral("CSharp"), QStringLiteral("C# Files (*.cs)|*.cs"))
{
    AddAttribute(QStringLiteral("Assembler"), clOlive);
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Illegal Char"), clRed, clNone, fsUnderline);
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Preprocessor"), clTeal);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));

    FKeywords.Add({"abstract", "as", "base", "bool", "break", "byte", "case", "catch", "char", "checked", "class",
                   "const", "continue", "decimal", "default", "delegate", "do", "double", "else", "enum", "event",
                   "explicit", "extern", "false", "finally", "fixed", "float", "for", "foreach", "goto", "if",
                   "implicit", "in", "int", "interface", "internal", "is", "lock", "long", "namespace", "new",
                   "null", "object", "operator", "out", "override", "params", "private", "protected", "public",
                   "readonly", "ref", "return", "sbyte", "sealed", "short", "sizeof", "stackalloc", "static",
                   "string", "struct", "switch", "this", "throw", "true", "try", "typeof", "uint", "ulong",
                   "unchecked", "unsafe", "ushort", "using", "virtual", "void", "volatile", "while",
                   // Contextual keywords.
                   "add", "and", "async", "await", "by", "descending", "dynamic", "equals", "from", "get",
                   "global", "group", "init", "into", "join", "let", "managed", "nameof", "nint", "not", "notnull",
                   "nuint", "on", "or", "orderby", "partial", "record", "remove", "required", "select", "set",
                   "unmanaged", "value", "var", "when", "where", "with", "yield"});
}

TSynCustomHighlighter* TSynCSSyn::Clone() const
{
    auto* copy = new TSynCSSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynCSSyn::GetSampleSource() const
{
    return QStringLiteral(
        "// Syntax highlighting\n"
        "#region Sample\n"
        "using System;\n"
        "\n"
        "namespace Lectorn.Sample\n"
        "{\n"
        "    /// <summary>A documented class.</summary>\n"
        "    public class Greeter\n"
        "    {\n"
        "        private const int Count = 0x10;\n"
        "        public string Greet(string name)\n"
        "        {\n"
        "            /* verbatim strings may span lines */\n"
        "            string path = @\"C:\\Temp\n"
        "\"\"quoted\"\"\";\n"
        "            char c = 'x'; double d = 1.5e3;\n"
        "            return $\"Hello, {name}!\" + path + c + d;\n"
        "        }\n"
        "    }\n"
        "}\n"
        "#endregion\n");
}

TSynRangeState TSynCSSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    switch (state & RangeMask) {
    case rsComment:
        if (!scanner.AdvancePast("*/")) {
            scanner.Emit(atComment);
            return rsComment;
        }
        scanner.Emit(atComment);
        break;
    case rsVerbatimString:
        if (!ScanVerbatim(scanner)) {
            scanner.Emit(atString);
            return rsVerbatimString;
        }
        scanner.Emit(atString);
        break;
    case rsRawString: {
        const std::size_t quotes = std::max<std::size_t>(3, state >> QuoteCountShift);
        if (!ScanRaw(scanner, quotes)) {
            scanner.Emit(atString);
            return state;
        }
        scanner.Emit(atString);
        break;
    }
    default: {
        // A preprocessor line starts with "#" as its first non-blank.
        std::size_t first = 0;
        while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
            ++first;
        if (first < line.size() && line[first] == '#') {
            scanner.AdvanceTo(first);
            scanner.EmitPending(atSpace);
            const std::size_t comment = line.find("//", first);
            scanner.AdvanceTo(comment == std::string_view::npos ? line.size() : comment);
            scanner.Emit(atPreprocessor);
            scanner.EmitToEnd(atComment);
            return rsDefault;
        }
        break;
    }
    }

    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r') {
            scanner.AdvanceWhile([](unsigned char b) { return b == ' ' || b == '\t' || b == '\f' || b == '\v' || b == '\r'; });
            scanner.Emit(atSpace);
            continue;
        }
        if (c == '/' && scanner.Peek(1) == '/') {
            scanner.EmitToEnd(atComment);
            continue;
        }
        if (c == '/' && scanner.Peek(1) == '*') {
            scanner.Advance(2);
            const bool closed = scanner.AdvancePast("*/");
            scanner.Emit(atComment);
            if (!closed)
                return rsComment;
            continue;
        }
        if (c == '"' || c == '\'' || ((c == '@' || c == '$') && (scanner.Peek(1) == '"' || scanner.Peek(1) == '@' || scanner.Peek(1) == '$'))) {
            // Prefixes: @ verbatim, $ interpolated, in either order; $$ for raw interpolation.
            bool verbatim = false, interpolated = false;
            while (scanner.Peek() == '@' || scanner.Peek() == '$') {
                (scanner.Peek() == '@' ? verbatim : interpolated) = true;
                scanner.Advance();
            }
            if (scanner.Peek() != '"' && scanner.Peek() != '\'') {
                // "@@" or "$x" is nothing C# knows.
                scanner.Emit(atIllegalChar);
                continue;
            }
            if (scanner.StartsWith("\"\"\"")) {
                std::size_t quotes = 0;
                while (scanner.Peek() == '"') {
                    ++quotes;
                    scanner.Advance();
                }
                quotes = std::min(quotes, MaxQuoteCount);
                const bool closed = ScanRaw(scanner, quotes);
                scanner.Emit(atString);
                if (!closed)
                    return rsRawString | (static_cast<TSynRangeState>(quotes) << QuoteCountShift);
                continue;
            }
            const char quote = static_cast<char>(scanner.Peek());
            scanner.Advance();
            if (verbatim && quote == '"') {
                const bool closed = ScanVerbatim(scanner);
                scanner.Emit(atString);
                if (!closed)
                    return rsVerbatimString;
                continue;
            }
            ScanQuoted(scanner, quote, interpolated, false);
            scanner.Emit(atString);
            continue;
        }
        if (SynChars::IsDigit(c) || (c == '.' && SynChars::IsDigit(scanner.Peek(1)))) {
            SynScanCNumber(scanner, '_');
            scanner.Emit(atNumber);
            continue;
        }
        if (SynChars::Is(SynChars::Default, c, SynChars::IdentStart) || (c == '@' && SynChars::Is(SynChars::Default, scanner.Peek(1), SynChars::IdentStart))) {
            // "@" lets a keyword serve as an identifier.
            const bool escaped = c == '@';
            scanner.Advance();
            scanner.AdvanceWhileClass(SynChars::Default, SynChars::IdentPart);
            scanner.Emit(!escaped && FKeywords.Contains(scanner.TokenText()) ? atReservedWord : atIdentifier);
            continue;
        }
        if (c == '`' || c == '\\' || c == '#' || c == '$' || c == '@' || c < 0x20 || c == 0x7F) {
            scanner.Emit(atIllegalChar);
            continue;
        }
        scanner.Emit(atSymbol);
    }
    return rsDefault;
}
