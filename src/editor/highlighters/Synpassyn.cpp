/*
 * Colours Pascal and Delphi source one line at a time, splitting each line into tokens tagged with
 * one of the attributes the constructor registers. A state value links consecutive lines:
 * TokenizeLine takes the state left by the line before and returns the state for the next one.
 * That state records an unclosed brace or paren comment, or compiler directive, and whether an asm
 * block is still open. The keyword table marks reserved words and also tags "asm" and "end", which
 * switch the tokenizer into and out of assembler mode.
 */
#include "Synpassyn.h"

namespace {

// Line state: the comment or directive open at the end of the line (bits
// 0-2) and whether an asm block is open (bit 3).
enum Range : TSynRangeState {
    // The largest range value, 4, fits in the three bits RangeMask keeps, which leaves bit 3 free
    // for AsmFlag.
    rsDefault = 0,
    rsBraceComment = 1,
    rsParenComment = 2,
    rsBraceDirective = 3,
    rsParenDirective = 4,
};
constexpr TSynRangeState RangeMask = 0x07;
constexpr TSynRangeState AsmFlag = 0x08;

// FKeywords.Find gives 0 for a word that is not in the table, and TokenizeLine treats any non-zero
// tag as a reserved word.
enum KeywordTag { ktKeyword = 1, ktAsm = 2, ktEnd = 3 };

bool IsBlank(unsigned char c)
{
    // Control characters count as blanks too, so a tab or a stray 0x01 joins the surrounding
    // whitespace run.
    return c <= 0x20;
}

// Scans to the end of an open comment or directive; true when it closed.
bool ScanCommentEnd(TSynLineScanner& scanner, TSynRangeState range)
{
    return scanner.AdvancePast((range == rsBraceComment || range == rsBraceDirective) ? std::string_view("}") : std::string_view("*)"));
}

} // namespace

TSynPasSyn::TSynPasSyn()
    : TSynCustomHighlighter(QStringLiteral("Pas"), QStringLiteral("Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|*.pas;*.pp;*.dpr;*.dpk;*.inc"))
    , FKeywords(false)
{
    AddAttribute(QStringLiteral("Assembler"), clOlive);
    AddAttribute(QStringLiteral("Character"), clMaroon);
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Float"), clPurple);
    AddAttribute(QStringLiteral("Hexadecimal"), clPurple);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Preprocessor"), clTeal);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));

    // These all share one tag; "asm" and "end" get their own tags so TokenizeLine can open and
    // close assembler blocks.
    FKeywords.Add({"absolute", "abstract", "and", "array", "as", "assembler", "automated", "begin", "case", "cdecl",
                   "class", "const", "constructor", "contains", "default", "deprecated", "destructor", "dispid",
                   "dispinterface", "div", "do", "downto", "dynamic", "else", "except", "export", "exports",
                   "external", "far", "file", "final", "finalization", "finally", "for", "forward", "function",
                   "goto", "helper", "if", "implementation", "implements", "in", "index", "inherited",
                   "initialization", "inline", "interface", "is", "label", "library", "message", "mod", "name",
                   "near", "nil", "nodefault", "not", "object", "of", "on", "operator", "or", "out", "overload",
                   "override", "package", "packed", "pascal", "platform", "private", "procedure", "program",
                   "property", "protected", "public", "published", "raise", "read", "readonly", "record",
                   "reference", "register", "reintroduce", "repeat", "requires", "resident", "resourcestring",
                   "safecall", "sealed", "set", "shl", "shr", "static", "stdcall", "stored", "strict", "string",
                   "then", "threadvar", "to", "try", "type", "unit", "unsafe", "until", "uses", "var", "varargs",
                   "virtual", "while", "with", "write", "writeonly", "xor"},
                  ktKeyword);
    FKeywords.Add("asm", ktAsm);
    FKeywords.Add("end", ktEnd);
}

TSynCustomHighlighter* TSynPasSyn::Clone() const
{
    // The result is a new object that the caller owns; Assign brings the source's settings into
    // it.
    auto* copy = new TSynPasSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynPasSyn::GetSampleSource() const
{
    // The sample covers every attribute: comments of each kind, a directive, a string with
    // character codes, hex, integer and float numbers, and an asm block.
    return QStringLiteral(
        "{ Syntax highlighting }\n"
        "{$R *.dfm}\n"
        "procedure TForm1.Button1Click(Sender: TObject);\n"
        "var\n"
        "  Number, I, X: Integer;\n"
        "begin\n"
        "  Number := 123456 + $FF;\n"
        "  Caption := 'The number is ' + IntToStr(Number) + #13#10;\n"
        "  for I := 0 to Number do\n"
        "  begin\n"
        "    Inc(X, 2); (* comment *)\n"
        "    Dec(X);    // another comment\n"
        "    X := Round(1.5E3);\n"
        "  end;\n"
        "  asm\n"
        "    MOV AX,1234H\n"
        "    MOV Number,AX\n"
        "  end;\n"
        "end;\n");
}

// The returned state feeds the next line's call, so lines must be tokenized in order from the last
// line whose state is known.
TSynRangeState TSynPasSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    bool inAsm = (state & AsmFlag) != 0;
    const TSynRangeState range = state & RangeMask;
    // Captures inAsm by reference, so each return carries an asm block opened or closed earlier on
    // the same line.
    const auto withAsm = [&inAsm](TSynRangeState newRange) { return newRange | (inAsm ? AsmFlag : 0); };

    // A comment or directive left open by the previous line is continued first; if it is still
    // open, the whole line is one token and the same range is passed on.
    if (range != rsDefault) {
        const bool closed = ScanCommentEnd(scanner, range);
        scanner.Emit(range == rsBraceDirective || range == rsParenDirective ? atPreprocessor : atComment);
        if (!closed)
            return withAsm(range);
    }

    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (IsBlank(c)) {
            scanner.AdvanceWhile(IsBlank);
            // Blanks inside an asm block belong to it, so it reads as one token.
            scanner.Emit(inAsm && !scanner.AtEnd() ? atAssembler : atSpace);
            continue;
        }
        if (c == '{') {
            // "{$" starts a directive such as "{$R *.dfm}", which is coloured as Preprocessor
            // instead of Comment.
            const TSynRangeState open = scanner.Peek(1) == '$' ? rsBraceDirective : rsBraceComment;
            scanner.Advance();
            // The search starts after the opening brace, so "{}" closes at once.
            const bool closed = ScanCommentEnd(scanner, open);
            scanner.Emit(open == rsBraceDirective ? atPreprocessor : atComment);
            if (!closed)
                return withAsm(open);
            continue;
        }
        if (c == '(' && scanner.Peek(1) == '*') {
            const TSynRangeState open = scanner.Peek(2) == '$' ? rsParenDirective : rsParenComment;
            // Skipping both characters of "(*" first means "(*)" does not close itself: its ")" is
            // not preceded by a "*" after the opener.
            scanner.Advance(2);
            const bool closed = ScanCommentEnd(scanner, open);
            scanner.Emit(open == rsParenDirective ? atPreprocessor : atComment);
            if (!closed)
                return withAsm(open);
            continue;
        }
        if (c == '/' && scanner.Peek(1) == '/') {
            // A line comment ends the line, so the loop exits on its next test and no range is
            // carried.
            scanner.EmitToEnd(atComment);
            continue;
        }
        if (SynChars::Is(SynChars::Default, c, SynChars::IdentStart) || (c == '&' && SynChars::Is(SynChars::Default, scanner.Peek(1), SynChars::IdentStart))) {
            // "&" escapes a reserved word used as an identifier.
            const bool escaped = c == '&';
            scanner.Advance();
            scanner.AdvanceWhileClass(SynChars::Default, SynChars::IdentPart);
            // An escaped word always gets tag 0, so "&begin" is an identifier, and inside asm
            // "&end" does not close the block.
            const int tag = escaped ? 0 : FKeywords.Find(scanner.TokenText());
            if (inAsm) {
                if (tag == ktEnd) {
                    inAsm = false;
                    // The closing "end" is coloured as a reserved word; later tokens on the line
                    // are tokenized as ordinary Pascal again.
                    scanner.Emit(atReservedWord);
                } else {
                    scanner.Emit(atAssembler);
                }
                continue;
            }
            // Everything after "asm" on this line and on the following lines, until "end", goes
            // through the assembler branches.
            if (tag == ktAsm)
                inAsm = true;
            scanner.Emit(tag != 0 ? atReservedWord : atIdentifier);
            continue;
        }
        if (inAsm) {
            // Inside asm everything but comments and the closing "end" is
            // assembler, strings and numbers included.
            if (c == '\'' || c == '"') {
                scanner.Advance();
                // Either quote character opens an asm string, and it runs to the next matching
                // quote; doubled quotes are not treated specially here.
                scanner.AdvanceTo(scanner.Find(static_cast<char>(c)) + 1);
                scanner.Emit(atAssembler);
                continue;
            }
            // The run stops at blanks and at characters that may start a comment or an identifier,
            // so the branches above get to see them.
            scanner.AdvanceWhile([](unsigned char b) {
                return b > 0x20 && b != '{' && b != '(' && b != '/' && !SynChars::Is(SynChars::Default, b, SynChars::IdentStart);
            });
            scanner.Emit(atAssembler);
            continue;
        }
        if (c == '\'') {
            // Doubled quotes stand for one; the string ends at its closing quote.
            scanner.Advance();
            // A quote that is not closed leaves the string running to the end of the line; no
            // range is carried, so the next line starts fresh.
            while (!scanner.AtEnd()) {
                if (scanner.Peek() == '\'') {
                    scanner.Advance();
                    // For 'it''s', the quote after "it" is followed by a second quote, so the loop
                    // goes on; the advance below steps past that second quote.
                    if (scanner.Peek() != '\'')
                        break;
                }
                scanner.Advance();
            }
            scanner.Emit(atString);
            continue;
        }
        // Character codes are "#" followed by decimal digits or "$" and hex digits; "#13#10"
        // becomes two tokens, "#13" and "#10".
        if (c == '#' && (SynChars::IsDigit(scanner.Peek(1)) || (scanner.Peek(1) == '$' && SynChars::IsHexDigit(scanner.Peek(2))))) {
            // Skips "#" and the first digit, or "#" and "$", before reading the remaining digits.
            scanner.Advance(2);
            scanner.AdvanceWhile(SynChars::IsHexDigit);
            scanner.Emit(atCharacter);
            continue;
        }
        if (c == '$' && SynChars::IsHexDigit(scanner.Peek(1))) {
            scanner.Advance();
            scanner.AdvanceWhile(SynChars::IsHexDigit);
            scanner.Emit(atHexadecimal);
            continue;
        }
        if (SynChars::IsDigit(c)) {
            bool isFloat = false;
            scanner.AdvanceWhile(SynChars::IsDigit);
            // "1..9" is a range, not a float.
            if (scanner.Peek() == '.' && SynChars::IsDigit(scanner.Peek(1))) {
                isFloat = true;
                scanner.Advance();
                scanner.AdvanceWhile(SynChars::IsDigit);
            }
            const unsigned char exponent = SynChars::ToLower(scanner.Peek());
            // An exponent needs a digit, optionally after a sign: "1.5E3" is a float, while "2E"
            // is emitted as the number "2" followed by the identifier "E".
            if (exponent == 'e' && (SynChars::IsDigit(scanner.Peek(1)) || ((scanner.Peek(1) == '+' || scanner.Peek(1) == '-') && SynChars::IsDigit(scanner.Peek(2))))) {
                isFloat = true;
                // Steps over "e" and either the first digit or the sign; for "1e+5" this consumes
                // "e+", and the loop then reads "5".
                scanner.Advance(2);
                scanner.AdvanceWhile(SynChars::IsDigit);
            }
            scanner.Emit(isFloat ? atFloat : atNumber);
            continue;
        }
        // Any character that no branch above claims, such as ";" or ":", is coloured as a symbol.
        scanner.Emit(atSymbol);
    }
    // A line that ends outside any comment keeps only the asm flag, so an open asm block continues
    // onto the next line.
    return withAsm(rsDefault);
}
