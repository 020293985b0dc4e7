/*
 * Tokenises C and C++ one line at a time: TokenizeLine walks the line with a TSynLineScanner,
 * emits tokens by attribute index, and returns a packed state that the caller passes back in for
 * the next line. That state records what the line leaves open: a block comment, a // comment or
 * literal continued by a backslash, or a raw string whose delimiter is kept only as a 24-bit hash.
 * It also carries flags for a continuing preprocessor directive, an open asm block and an asm
 * keyword still waiting for its brace. ScanRawStringEnd finds where a raw string closes by hashing
 * each candidate delimiter and comparing. The constructor registers the attributes and one keyword
 * table whose tags tell ordinary keywords from asm keywords.
 */
#include "Syncppsyn.h"

namespace {

// Line state: the construct open at the end of the line (bits 0-3), whether
// a preprocessor directive continues (bit 4), whether an asm block is open
// (bit 5) or an asm keyword waits for its "{" (bit 6), and for raw strings
// the hash of the delimiter (bits 8-31).
enum Range : TSynRangeState {
    rsDefault = 0,
    rsBlockComment = 1,
    rsLineComment = 2, // a // comment continued by a final backslash
    rsString = 3,      // a string continued by a final backslash
    rsCharacter = 4,
    rsRawString = 5,
};
// Masks the range out of a state. The flags and the delimiter hash sit above it, so each return
// repacks them, through stateWith or by hand for raw strings.
constexpr TSynRangeState RangeMask = 0x0F;
constexpr TSynRangeState DirectiveFlag = 0x10;
constexpr TSynRangeState AsmBlockFlag = 0x20;
constexpr TSynRangeState AsmPendingFlag = 0x40;
constexpr int DelimiterShift = 8;
constexpr int DelimiterBits = 24;
// A delimiter longer than 16 characters is never recognised. When opening, the R is then read as
// an identifier followed by an ordinary string; when closing, such a candidate is skipped.
constexpr std::size_t MaxRawDelimiter = 16;

// FKeywords.Find yields one of these tags, and TokenizeLine reads 0 as a plain identifier.
enum KeywordTag { ktKeyword = 1, ktAsm = 2 };

// Only the very last character counts, so a blank after the backslash ends the continuation.
bool EndsWithBackslash(std::string_view line)
{
    return !line.empty() && line.back() == '\\';
}

// Characters allowed in a raw string delimiter: printable ASCII other than space, parentheses,
// backslash and the double quote.
bool IsRawDelimiterChar(unsigned char c)
{
    return c > 0x20 && c < 0x7F && c != '(' && c != ')' && c != '\\' && c != '"';
}

// Looks for the end of a raw string ")delim\"" whose delimiter hashes to
// `hash`; moves past it and returns true, or to the end of the line.
bool ScanRawStringEnd(TSynLineScanner& scanner, std::uint32_t hash)
{
    const std::string_view line = scanner.Line();
    // Every ')' from the current position is tried, because the body may hold other ')'. For
    // example, with delimiter ab on the line x)y)ab" the first ')' is followed by y and then ')',
    // not a quote, so only the second one matches.
    for (std::size_t at = scanner.Pos(); at < line.size(); ++at) {
        if (line[at] != ')')
            continue;
        std::size_t end = at + 1;
        // The run may reach 17 characters, so an over-long run fails the length test below instead
        // of being cut down to a shorter delimiter.
        while (end < line.size() && end - at - 1 <= MaxRawDelimiter && IsRawDelimiterChar(static_cast<unsigned char>(line[end])))
            ++end;
        // A match needs the quote right after the run and the same hash as the opening delimiter.
        // The scanner then stands just past that quote.
        if (end < line.size() && line[end] == '"' && end - at - 1 <= MaxRawDelimiter
            && SynTerminatorHash(line.substr(at + 1, end - at - 1), DelimiterBits) == hash) {
            scanner.AdvanceTo(end + 1);
            return true;
        }
    }
    // With no close on this line, the rest of the line is string body and the caller keeps the raw
    // string state.
    scanner.AdvanceToEnd();
    return false;
}

} // namespace

TSynCppSyn::TSynCppSyn()
    : TSynCustomHighlighter(QStringLiteral("Cpp"), QStringLiteral("C++ Files (*.c,*.cpp,*.h,*.hpp,*.cc,*.cxx,*.c++,*.hh,*.hxx,*.tcc,*.ipp,*.inl)|"
                                                     "*.c;*.cpp;*.h;*.hpp;*.cc;*.cxx;*.c++;*.hh;*.hxx;*.tcc;*.ipp;*.inl"))
{
    // Attributes are added in the same order as the Attribute enum in the header, whose values
    // serve as their indexes, so both lists must change together.
    AddAttribute(QStringLiteral("Assembler"), clOlive);
    AddAttribute(QStringLiteral("Character"), clMaroon);
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Float"), clPurple);
    AddAttribute(QStringLiteral("Hexadecimal"), clPurple);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Illegal Char"), clRed, clNone, fsUnderline);
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Octal"), clPurple);
    AddAttribute(QStringLiteral("Preprocessor"), clTeal);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));

    FKeywords.Add({"alignas", "alignof", "and", "and_eq", "auto", "bitand", "bitor", "bool", "break", "case",
                   "catch", "char", "char8_t", "char16_t", "char32_t", "class", "co_await", "co_return",
                   "co_yield", "compl", "concept", "const", "consteval", "constexpr", "constinit", "const_cast",
                   "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
                   "explicit", "export", "extern", "false", "final", "float", "for", "friend", "goto", "if",
                   "import", "inline", "int", "long", "module", "mutable", "namespace", "new", "noexcept", "not",
                   "not_eq", "nullptr", "operator", "or", "or_eq", "override", "private", "protected", "public",
                   "register", "reinterpret_cast", "requires", "restrict", "return", "short", "signed", "sizeof",
                   "static", "static_assert", "static_cast", "struct", "switch", "template", "this",
                   "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned",
                   "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq", "_Alignas",
                   "_Alignof", "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary", "_Noreturn",
                   "_Static_assert", "_Thread_local", "__attribute__", "__cdecl", "__declspec", "__fastcall",
                   "__inline", "__int64", "__stdcall", "__try", "__except", "__finally", "__thread",
                   "__restrict", "__typeof__", "__extension__"}, ktKeyword);
    // The asm spellings get their own tag so TokenizeLine can switch to assembler handling after
    // them.
    FKeywords.Add({"asm", "_asm", "__asm", "__asm__"}, ktAsm);
}

TSynCustomHighlighter* TSynCppSyn::Clone() const
{
    // The constructor rebuilds the attributes and keywords; Assign then brings this instance over
    // to the newly allocated copy.
    auto* copy = new TSynCppSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynCppSyn::GetSampleSource() const
{
    // The sample touches most attributes: a continued #define, a block comment, hex 0x7F, octal
    // 0644, float 1.5e3, an asm block and a stray @ shown as illegal.
    return QStringLiteral(
        "// Counts the words of a file\n"
        "#include <stdio.h>\n"
        "#define IS_BLANK(c) ((c) == ' ' || \\\n"
        "                     (c) == '\\t')\n"
        "\n"
        "/* Returns the number of words,\n"
        "   or -1 on error. */\n"
        "static long CountWords(const char* path)\n"
        "{\n"
        "    FILE* file = fopen(path, \"rb\");\n"
        "    if (file == nullptr)\n"
        "        return -1;\n"
        "    long words = 0, mask = 0x7F, mode = 0644;\n"
        "    double ratio = 1.5e3;\n"
        "    int previous = ' ', c;\n"
        "    while ((c = fgetc(file)) != EOF) {\n"
        "        if (!IS_BLANK(c) && IS_BLANK(previous))\n"
        "            ++words;\n"
        "        previous = c;\n"
        "    }\n"
        "    asm { nop }\n"
        "    fclose(file); @\n"
        "    return words;\n"
        "}\n");
}

TSynRangeState TSynCppSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    // The raw string case below reads the delimiter hash from the upper bits again. asmLine is not
    // stored, so a braceless __asm ends with its line.
    TSynRangeState range = state & RangeMask;
    bool directive = (state & DirectiveFlag) != 0;
    bool asmBlock = (state & AsmBlockFlag) != 0;
    bool asmPending = (state & AsmPendingFlag) != 0;
    bool asmLine = false; // "__asm" without a brace: assembler to the end of the line
    // Directive text outranks assembler text, which outranks the attribute asked for. Comments,
    // raw strings and asm keywords do not go through this and keep their own attribute.
    const auto plainAttribute = [&](int attribute) {
        if (directive)
            return static_cast<int>(atPreprocessor);
        if (asmBlock || asmLine)
            return static_cast<int>(atAssembler);
        return attribute;
    };
    // Repacks the current flags with a new range. Raw string returns do not use it, because they
    // store the delimiter hash in the upper bits.
    const auto stateWith = [&](TSynRangeState newRange) {
        return newRange | (directive ? DirectiveFlag : 0) | (asmBlock ? AsmBlockFlag : 0) | (asmPending ? AsmPendingFlag : 0);
    };

    // Finish what the previous line left open.
    switch (range) {
    case rsBlockComment:
        if (!scanner.AdvancePast("*/")) {
            scanner.Emit(atComment);
            return stateWith(rsBlockComment);
        }
        scanner.Emit(atComment);
        break;
    case rsLineComment:
        scanner.EmitToEnd(atComment);
        // The continued // comment ends here unless this line also ends in a backslash. Ending it
        // also ends any directive it belonged to.
        return EndsWithBackslash(line) ? stateWith(rsLineComment) : stateWith(rsDefault) & ~DirectiveFlag;
    case rsString:
    case rsCharacter: {
        // The result of SynScanQuoted decides whether the literal runs on into yet another line.
        const bool continued = SynScanQuoted(scanner, range == rsString ? '"' : '\'');
        scanner.EmitPending(plainAttribute(range == rsString ? atString : atCharacter));
        if (continued)
            return stateWith(range);
        break;
    }
    case rsRawString: {
        // Recovers the delimiter hash stored from bit 8 when the raw string was opened.
        const std::uint32_t hash = state >> DelimiterShift;
        if (!ScanRawStringEnd(scanner, hash)) {
            scanner.EmitPending(atString);
            // The unchanged state carries the same hash and flags on to the next line.
            return state;
        }
        scanner.Emit(atString);
        break;
    }
    default:
        break;
    }
    // A directive is detected only on a line that starts with nothing carried over; a continued
    // directive keeps its flag from the state instead.
    if (range == rsDefault && !directive) {
        // A directive starts with "#" as the first non-blank of a line.
        std::size_t first = scanner.Pos();
        while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
            ++first;
        directive = first < line.size() && line[first] == '#';
    }

    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r') {
            scanner.AdvanceWhile([](unsigned char b) { return b == ' ' || b == '\t' || b == '\f' || b == '\v' || b == '\r'; });
            // Blanks inside a directive or asm block belong to it, so it reads as one token.
            scanner.Emit(plainAttribute(atSpace));
            continue;
        }
        // A pending asm keyword waits for its brace only across blanks, comments and line ends.
        // Any other character means the asm is not a block.
        if (asmPending && c != '{' && c != '/')
            asmPending = false;
        if (c == '/' && scanner.Peek(1) == '/') {
            scanner.EmitToEnd(atComment);
            if (EndsWithBackslash(line))
                return stateWith(rsLineComment);
            directive = false;
            continue;
        }
        if (c == '/' && scanner.Peek(1) == '*') {
            scanner.Advance(2);
            const bool closed = scanner.AdvancePast("*/");
            scanner.Emit(atComment);
            if (!closed)
                return stateWith(rsBlockComment);
            continue;
        }
        if (asmBlock) {
            // Inside an asm block, each run up to a brace, slash or blank is one assembler token.
            // Only } ends the block; until then the flag carries it across lines.
            if (c == '}') {
                asmBlock = false;
                scanner.Emit(atSymbol);
            } else {
                scanner.AdvanceWhile([](unsigned char b) { return b != '}' && b != '/' && b != ' ' && b != '\t'; });
                scanner.Emit(atAssembler);
            }
            continue;
        }
        if (asmLine) {
            // Braceless asm runs to the line end or a }. The } itself falls through and is emitted
            // further down as an ordinary symbol.
            if (c == '}')
                asmLine = false;
            else {
                scanner.AdvanceWhile([](unsigned char b) { return b != '}' && b != '/'; });
                scanner.Emit(atAssembler);
                continue;
            }
        }
        if (c == '"' || c == '\'') {
            scanner.Advance();
            const bool continued = SynScanQuoted(scanner, static_cast<char>(c));
            scanner.Emit(plainAttribute(c == '"' ? atString : atCharacter));
            if (continued)
                return stateWith(c == '"' ? rsString : rsCharacter);
            continue;
        }
        // A dot starts a number only with a digit after it, so .5 is a number while a
        // member-access dot stays a symbol.
        if (SynChars::IsDigit(c) || (c == '.' && SynChars::IsDigit(scanner.Peek(1)))) {
            const TSynNumberKind kind = SynScanCNumber(scanner, '\'');
            int attribute = atNumber;
            if (kind == TSynNumberKind::Float)
                attribute = atFloat;
            else if (kind == TSynNumberKind::Hexadecimal)
                attribute = atHexadecimal;
            else if (kind == TSynNumberKind::Octal)
                attribute = atOctal;
            scanner.Emit(plainAttribute(attribute));
            continue;
        }
        if (SynChars::Is(SynChars::Default, c, SynChars::IdentStart) || c == '$') {
            scanner.AdvanceWhile([](unsigned char b) { return SynChars::Is(SynChars::Default, b, SynChars::IdentPart) || b == '$'; });
            const std::string_view word = scanner.TokenText();
            const unsigned char next = scanner.Peek();
            if (next == '"' && (word == "R" || word == "u8R" || word == "LR" || word == "uR" || word == "UR")) {
                // Raw string: R"delim( ... )delim"
                std::size_t open = scanner.Pos() + 1;
                // open is the first character after the quote. The delimiter is the run up to the
                // '(' and may hold at most 16 valid characters; otherwise the prefix falls through
                // to the identifier path and the quote later starts an ordinary string.
                std::size_t end = open;
                while (end < line.size() && end - open <= MaxRawDelimiter && IsRawDelimiterChar(static_cast<unsigned char>(line[end])))
                    ++end;
                if (end < line.size() && line[end] == '(' && end - open <= MaxRawDelimiter) {
                    const std::uint32_t hash = SynTerminatorHash(line.substr(open, end - open), DelimiterBits);
                    scanner.AdvanceTo(end + 1);
                    const bool closed = ScanRawStringEnd(scanner, hash);
                    scanner.Emit(atString);
                    if (!closed)
                        return rsRawString | (hash << DelimiterShift);
                    continue;
                }
            }
            // An encoding prefix directly before a quote makes one literal token with it, so L"x"
            // is a single string.
            if ((next == '"' || next == '\'') && (word == "L" || word == "u" || word == "U" || word == "u8")) {
                scanner.Advance();
                const bool continued = SynScanQuoted(scanner, static_cast<char>(next));
                scanner.Emit(plainAttribute(next == '"' ? atString : atCharacter));
                if (continued)
                    return stateWith(next == '"' ? rsString : rsCharacter);
                continue;
            }
            // Keywords are not looked up inside a directive, where every word shows as
            // preprocessor anyway. This also keeps an asm inside a #define from starting assembler
            // handling.
            const int tag = directive ? 0 : FKeywords.Find(word);
            if (tag == ktAsm) {
                scanner.Emit(atReservedWord);
                std::size_t after = scanner.Pos();
                while (after < line.size() && (line[after] == ' ' || line[after] == '\t'))
                    ++after;
                // The asm form is chosen from the next non-blank text. A line end or { waits for a
                // brace. Any of (, volatile, goto, __volatile__ or a comment leaves the following
                // tokens normal. Anything else, as in __asm mov eax, 1, makes the rest of the line
                // assembler.
                if (after >= line.size())
                    asmPending = true;
                else if (line[after] != '{' && line[after] != '(' && !line.substr(after).starts_with("volatile")
                         && !line.substr(after).starts_with("goto") && !line.substr(after).starts_with("__volatile__")
                         && !line.substr(after).starts_with("//") && !line.substr(after).starts_with("/*"))
                    asmLine = true;
                else if (line[after] == '{')
                    asmPending = true;
                continue;
            }
            scanner.Emit(plainAttribute(tag != 0 ? atReservedWord : atIdentifier));
            continue;
        }
        // The pending flag may come from the previous line, as when asm stands alone on one line
        // and { opens the next.
        if (c == '{' && asmPending) {
            asmPending = false;
            asmBlock = true;
            scanner.Emit(atSymbol);
            continue;
        }
        if (c == '\\') {
            scanner.Advance();
            // A final backslash joins the next line; elsewhere it has no place.
            scanner.Emit(scanner.AtEnd() || directive ? plainAttribute(atSymbol) : atIllegalChar);
            continue;
        }
        // Characters with no place in C or C++, and control characters, are illegal outside a
        // directive; inside one they stay part of it.
        if (c == '@' || c == '`' || c < 0x20 || c == 0x7F) {
            scanner.Emit(directive ? atPreprocessor : atIllegalChar);
            continue;
        }
        scanner.Emit(plainAttribute(atSymbol));
    }
    // A directive lasts past this line only when the line ends in a backslash; the returned state
    // then carries DirectiveFlag forward.
    if (directive && !EndsWithBackslash(line))
        directive = false;
    return stateWith(rsDefault);
}
