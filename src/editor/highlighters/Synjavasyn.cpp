/*
 * Tokenizes Java source one line at a time. TokenizeLine first finishes any construct the previous
 * line left open (a block comment, a documentation comment or a text block), then scans the rest
 * of the line token by token, emitting each token with one of the attributes registered in the
 * constructor. It returns the state the next line starts in: one of the Range values, or rsDefault
 * when nothing is left open. The two helpers scan quoted literals and text block bodies, both for
 * the main loop and for continued lines.
 */
#include "Synjavasyn.h"

namespace {

// TokenizeLine returns these line states and receives one back for the following line; rsDefault
// (0) means nothing is open, as at the start of a text.
enum Range : TSynRangeState {
    rsDefault = 0,
    rsComment = 1,
    rsDocumentation = 2,
    rsTextBlock = 3,
};

// The identifier start and part tests below all use this table, built with "$" as its extra
// character.
constexpr SynChars::Table JavaChars = SynChars::MakeTable("$");

// Scans a quoted literal after its opening quote, to its closing quote or
// the end of the line (an unterminated literal ends with its line).
void ScanQuoted(TSynLineScanner& scanner, char quote)
{
    // A backslash consumes itself and the next byte, so in "a\"b" the escaped quote does not close
    // the literal. Reaching the end of the line simply ends the literal, and no state is carried
    // to the next line.
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        scanner.Advance(c == '\\' ? 2 : 1);
        if (c == static_cast<unsigned char>(quote))
            return;
    }
}

// Scans text block content to its closing """; true when it closed.
bool ScanTextBlock(TSynLineScanner& scanner)
{
    // A backslash skips two bytes here too, so \""" inside a block does not close it. A false
    // result makes the caller return rsTextBlock, and the next line resumes here.
    while (!scanner.AtEnd()) {
        if (scanner.Peek() == '\\') {
            scanner.Advance(2);
            continue;
        }
        if (scanner.StartsWith("\"\"\"")) {
            scanner.Advance(3);
            return true;
        }
        scanner.Advance();
    }
    return false;
}

} // namespace

TSynJavaSyn::TSynJavaSyn()
    : TSynCustomHighlighter(QStringLiteral("Java"), QStringLiteral("Java Files (*.java)|*.java"))
{
    // The order of these attributes must match the Attribute enum in the header, because tokens
    // carry those enum values as attribute numbers.
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Documentation"), clTeal, clNone, fsItalic);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Invalid Symbol"), clRed, clNone, fsUnderline);
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));

    // "non-sealed" contains a hyphen, so it is only ever matched through the special case after an
    // identifier "non" in TokenizeLine.
    FKeywords.Add({"abstract", "assert", "boolean", "break", "byte", "case", "catch", "char", "class", "const",
                   "continue", "default", "do", "double", "else", "enum", "extends", "false", "final", "finally",
                   "float", "for", "goto", "if", "implements", "import", "instanceof", "int", "interface", "long",
                   "native", "new", "non-sealed", "null", "package", "permits", "private", "protected", "public",
                   "record", "return", "sealed", "short", "static", "strictfp", "super", "switch", "synchronized",
                   "this", "throw", "throws", "transient", "true", "try", "var", "void", "volatile", "while",
                   "yield"});
}

TSynCustomHighlighter* TSynJavaSyn::Clone() const
{
    auto* copy = new TSynJavaSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynJavaSyn::GetSampleSource() const
{
    // The sample shows every attribute, including "1_000" and "0x7FL" as numbers and "#" as an
    // invalid symbol.
    return QStringLiteral(
        "/**\n"
        " * Documentation of the class.\n"
        " */\n"
        "public class Sample extends Object {\n"
        "    /* A comment */\n"
        "    private static final int LIMIT = 1_000;\n"
        "\n"
        "    @Override\n"
        "    public String toString() {\n"
        "        // a line comment\n"
        "        char c = 'x';\n"
        "        double ratio = 1.5e3 + 0x7FL;\n"
        "        return \"Sample \" + c + ratio + # ;\n"
        "    }\n"
        "}\n");
}

TSynRangeState TSynJavaSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    // A line that starts inside an open construct is first scanned to its closing delimiter. If
    // the delimiter is not on this line, the whole line becomes one token and the same state is
    // returned.
    switch (state) {
    case rsComment:
    case rsDocumentation: {
        const bool closed = scanner.AdvancePast("*/");
        scanner.Emit(state == rsComment ? atComment : atDocumentation);
        if (!closed)
            return state;
        break;
    }
    case rsTextBlock:
        if (!ScanTextBlock(scanner)) {
            scanner.Emit(atString);
            return rsTextBlock;
        }
        scanner.Emit(atString);
        break;
    default:
        break;
    }

    // From here on, each pass emits exactly one token at the cursor.
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (c == ' ' || c == '\t' || c == '\f' || c == '\r') {
            scanner.AdvanceWhile([](unsigned char b) { return b == ' ' || b == '\t' || b == '\f' || b == '\r'; });
            scanner.Emit(atSpace);
            continue;
        }
        if (c == '/' && scanner.Peek(1) == '/') {
            scanner.EmitToEnd(atComment);
            continue;
        }
        if (c == '/' && scanner.Peek(1) == '*') {
            // "/**/" is an empty comment, not the start of documentation.
            const bool documentation = scanner.Peek(2) == '*' && scanner.Peek(3) != '/';
            scanner.Advance(documentation ? 3 : 2);
            const bool closed = scanner.AdvancePast("*/");
            scanner.Emit(documentation ? atDocumentation : atComment);
            if (!closed)
                return documentation ? rsDocumentation : rsComment;
            continue;
        }
        // Three quotes are checked before the single-quote case, so """ opens a text block rather
        // than an empty string followed by a quote.
        if (c == '"' && scanner.StartsWith("\"\"\"")) {
            scanner.Advance(3);
            const bool closed = ScanTextBlock(scanner);
            scanner.Emit(atString);
            if (!closed)
                return rsTextBlock;
            continue;
        }
        if (c == '"' || c == '\'') {
            scanner.Advance();
            ScanQuoted(scanner, static_cast<char>(c));
            scanner.Emit(atString);
            continue;
        }
        // A leading dot followed by a digit also starts a number, as in ".5"; "_" is passed as the
        // digit separator.
        if (SynChars::IsDigit(c) || (c == '.' && SynChars::IsDigit(scanner.Peek(1)))) {
            SynScanCNumber(scanner, '_');
            scanner.Emit(atNumber);
            continue;
        }
        if (SynChars::Is(JavaChars, c, SynChars::IdentStart)) {
            // For "non-sealed class", the token so far is "non", "-sealed" follows, and Peek(7) is
            // a space, so 7 more bytes join the token. In "non-sealedX" the check fails, leaving
            // "non" and "-" as separate tokens.
            scanner.AdvanceWhileClass(JavaChars, SynChars::IdentPart);
            // "non-sealed" is the one keyword with a hyphen.
            if (scanner.TokenText() == "non" && scanner.StartsWith("-sealed")
                && !SynChars::Is(JavaChars, scanner.Peek(7), SynChars::IdentPart))
                scanner.Advance(7);
            scanner.Emit(FKeywords.Contains(scanner.TokenText()) ? atReservedWord : atIdentifier);
            continue;
        }
        // Tab, form feed and CR were already taken as space above, so only the other control bytes
        // reach this test.
        if (c == '#' || c == '`' || c == '\\' || c < 0x20 || c == 0x7F) {
            scanner.Emit(atInvalidSymbol);
            continue;
        }
        scanner.Emit(atSymbol);
    }
    // Reaching the end with nothing open returns rsDefault, including after a line comment.
    return rsDefault;
}
