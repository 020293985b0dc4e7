/*
 * Colours Python one line at a time, carrying the open string, bracket depth, backslash
 * continuation and docstring bookkeeping between lines in the packed line state. TokenizeLine
 * first finishes a string carried over from the previous line. It then reads blanks, comments,
 * names, strings, numbers and symbols, and at the end decides whether the next line may open a
 * docstring. ScanString, ScanReplacementField and ScanFormatSpec call one another to pass over
 * f-strings whose fields hold strings and fields of their own, down to MaxFieldNesting. ScanNumber
 * sorts numbers by kind and marks malformed ones as syntax errors.
 */
#include "Synpythonsyn.h"

namespace {

// Line state: the string open at the end of the line (bits 0-3), whether it
// is a docstring (bit 4), whether a docstring may NOT open the next line
// (bit 5; clear at the start of a text, so a module docstring is found),
// whether a def or class header is still open (bit 6), whether the line
// ended with a backslash continuation (bit 7), the depth of open
// brackets (bits 8-11, at most 15), and whether the open string is an
// f-string (bit 12).
enum Range : TSynRangeState {
    rsCode = 0,
    rsTripleSingle = 1, // '''
    rsTripleDouble = 2, // """
    rsSingle = 3,       // '...\ continued
    rsDouble = 4,       // "...\ continued
};
constexpr TSynRangeState RangeMask = 0x0F;
constexpr TSynRangeState DocFlag = 0x10;
constexpr TSynRangeState NoDocFlag = 0x20;
constexpr TSynRangeState HeaderFlag = 0x40;
constexpr TSynRangeState ContinuedFlag = 0x80;
// Example: two open brackets and a backslash continuation with no string open give (2 << 8) | 0x80
// = 0x280.
constexpr int DepthShift = 8;
constexpr TSynRangeState MaxDepth = 15;
constexpr TSynRangeState FormatFlag = 1u << 12;
// Replacement fields nest (f"{f'{x:{w}}'}"); deeper ones are read as text.
constexpr int MaxFieldNesting = 8;

// Tags start at 1 because a Find result of 0 means the word is no keyword.
enum KeywordTag { ktReserved = 1, ktNonReserved, ktSystem };

// r, u, b, f and the two-letter combinations Python accepts, in any case.
bool IsStringPrefix(std::string_view word)
{
    // Examples: "rb", "Br", "fR" and "ur" pass, while "bf", "ub" and "rr" do not, since a pair
    // must hold r and no letter may repeat.
    if (word.empty() || word.size() > 2)
        return false;
    bool raw = false, bytes = false, format = false, unicode = false;
    for (char c : word) {
        switch (SynChars::ToLower(static_cast<unsigned char>(c))) {
        case 'r': if (raw) return false; raw = true; break;
        case 'b': if (bytes) return false; bytes = true; break;
        case 'f': if (format) return false; format = true; break;
        case 'u': if (unicode) return false; unicode = true; break;
        default: return false;
        }
    }
    if (word.size() == 1)
        return true;
    return raw && (bytes || format || unicode);
}

bool IsFormatPrefix(std::string_view word)
{
    return IsStringPrefix(word) && word.find_first_of("fF") != std::string_view::npos;
}

// Declared ahead because strings, replacement fields and format specifiers nest in one another.
bool ScanString(TSynLineScanner& scanner, unsigned char quote, bool triple, bool format, bool& continued, int nesting = 0);
bool ScanReplacementField(TSynLineScanner& scanner, int nesting);

// Moves past the format specifier of a replacement field, the cursor on its ":",
// up to and including the field's closing "}"; it may hold fields of its own.
bool ScanFormatSpec(TSynLineScanner& scanner, int nesting)
{
    scanner.Advance();
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        // At MaxFieldNesting a '{' is no longer a field and is read as plain text.
        if (c == '{' && nesting < MaxFieldNesting) {
            if (!ScanReplacementField(scanner, nesting + 1))
                return false;
            continue;
        }
        // A backslash takes the next character along, and the first '}' not inside a nested field
        // ends both specifier and field; in "{x:{w}}" the inner "{w}" is its own field and the
        // last '}' closes.
        scanner.Advance(c == '\\' ? 2 : 1);
        if (c == '}')
            return true;
    }
    return false;
}

// Moves past a replacement field of an f-string, the cursor on its "{", up
// to and including its "}"; false when the line ends first. Strings inside
// may reuse the enclosing quote, as Python 3.12 allows.
bool ScanReplacementField(TSynLineScanner& scanner, int nesting)
{
    // Skips the '{'; `brackets` counts brackets opened inside the field, so a '}' or ':' within
    // them does not end it.
    scanner.Advance();
    const std::string_view line = scanner.Line();
    int brackets = 0;
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (c == '"' || c == '\'') {
            // Walks back over name characters before the quote to find its prefix, so f'{x}'
            // inside a field is itself read as an f-string; a longer run such as "xf" fails
            // IsStringPrefix.
            std::size_t prefixStart = scanner.Pos();
            while (prefixStart > 0 && SynChars::IsIdentPart(static_cast<unsigned char>(line[prefixStart - 1])))
                --prefixStart;
            const bool format = IsFormatPrefix(line.substr(prefixStart, scanner.Pos() - prefixStart));
            const bool triple = scanner.Peek(1) == c && scanner.Peek(2) == c;
            scanner.Advance(triple ? 3 : 1);
            bool continued = false;
            // A string that does not close on this line leaves the field, and so the enclosing
            // string, unclosed.
            if (!ScanString(scanner, c, triple, format && nesting < MaxFieldNesting, continued, nesting + 1))
                return false;
            continue;
        }
        // Only a ':' outside brackets starts the format specifier, so the slice in "{a[1:2]}" does
        // not.
        if (c == ':' && brackets == 0)
            return ScanFormatSpec(scanner, nesting);
        scanner.Advance(c == '\\' ? 2 : 1);
        if (c == '(' || c == '[' || c == '{') {
            ++brackets;
        } else if (c == ')' || c == ']' || c == '}') {
            // A '}' at bracket depth 0 closes the field; unmatched closers never push the count
            // below 0.
            if (c == '}' && brackets == 0)
                return true;
            if (brackets > 0)
                --brackets;
        }
    }
    return false;
}

// Moves past a string body up to and including its closing quote(s); true
// when it closed. `continued` tells whether a single-quoted string ended the
// line with a backslash (it goes on in the next line). In an f-string
// (`format`) the replacement fields are passed over whole.
bool ScanString(TSynLineScanner& scanner, unsigned char quote, bool triple, bool format, bool& continued, int nesting)
{
    // Reset first so a closed string always reports false.
    continued = false;
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (format && c == '{') {
            // "{{" is an escaped brace, not a field.
            if (scanner.Peek(1) == '{') {
                scanner.Advance(2);
                continue;
            }
            if (!ScanReplacementField(scanner, nesting))
                return false;
            continue;
        }
        if (c == '\\') {
            // A backslash as the last character: a single-quoted string goes on in the next line
            // through it, while a triple-quoted one stays open anyway, so only the former sets
            // `continued`.
            if (scanner.Pos() + 1 >= scanner.Size()) {
                scanner.Advance();
                continued = !triple;
                return false;
            }
            scanner.Advance(2);
            continue;
        }
        if (c == quote) {
            if (!triple) {
                scanner.Advance();
                return true;
            }
            // Inside a triple-quoted string a lone quote is text; only three in a row close it.
            if (scanner.Peek(1) == quote && scanner.Peek(2) == quote) {
                scanner.Advance(3);
                return true;
            }
        }
        scanner.Advance();
    }
    // The line ended with the string open; for a single-quoted string without a trailing backslash
    // the caller takes it as ended.
    return false;
}

// Moves past the number at the cursor and returns its attribute.
int ScanNumber(TSynLineScanner& scanner)
{
    using A = TSynPythonSyn::Attribute;
    // Reads digits and '_' separators and returns only the digit count, so "0x_" counts 0 digits
    // and is invalid.
    auto digitsWhile = [&scanner](auto isDigit) {
        std::size_t count = 0;
        while (!scanner.AtEnd() && (isDigit(scanner.Peek()) || scanner.Peek() == '_')) {
            if (scanner.Peek() != '_')
                ++count;
            scanner.Advance();
        }
        return count;
    };
    int attribute = A::atNumber;
    bool valid = true;
    const unsigned char prefix = SynChars::ToLower(scanner.Peek(1));
    if (scanner.Peek() == '0' && (prefix == 'x' || prefix == 'o' || prefix == 'b')) {
        scanner.Advance(2);
        if (prefix == 'x') {
            valid = digitsWhile(SynChars::IsHexDigit) > 0;
            attribute = A::atHexadecimal;
        } else {
            // Binary and octal digits are read as decimal and checked afterwards, so "0b102" is
            // consumed whole and then made invalid by its '2'.
            const std::size_t start = scanner.Pos();
            valid = digitsWhile(SynChars::IsDigit) > 0;
            const unsigned char highest = prefix == 'o' ? '7' : '1';
            for (std::size_t at = start; at < scanner.Pos(); ++at)
                if (scanner.Line()[at] > static_cast<char>(highest))
                    valid = false;
            // Binary numbers keep the plain Number attribute.
            attribute = prefix == 'o' ? A::atOctal : A::atNumber;
        }
        // A trailing 'l' or 'L' is taken into the number.
        if (SynChars::ToLower(scanner.Peek()) == 'l')
            scanner.Advance();
    } else {
        bool isFloat = false;
        const bool leadingZero = scanner.Peek() == '0';
        digitsWhile(SynChars::IsDigit);
        // The token so far holds only the integer digits, used below for the leading-zero octal
        // check.
        const std::string_view integer = scanner.TokenText();
        // A '.' followed by a second '.' is not read as the fraction point.
        if (scanner.Peek() == '.' && scanner.Peek(1) != '.') {
            isFloat = true;
            scanner.Advance();
            digitsWhile(SynChars::IsDigit);
        }
        const unsigned char exponent = SynChars::ToLower(scanner.Peek());
        // An 'e' is an exponent only with a digit, or a sign and a digit, after it; otherwise "1e"
        // is caught by the trailing name check below and becomes an error.
        if (exponent == 'e'
            && (SynChars::IsDigit(scanner.Peek(1)) || ((scanner.Peek(1) == '+' || scanner.Peek(1) == '-') && SynChars::IsDigit(scanner.Peek(2))))) {
            isFloat = true;
            scanner.Advance(2);
            digitsWhile(SynChars::IsDigit);
        }
        // Examples: "1.5e-3" is a float, "0755" octal, "0789" an error, while "00" and "0_0" stay
        // Number.
        if (isFloat) {
            attribute = A::atFloat;
        } else if (leadingZero && integer.find_first_not_of("0_") != std::string_view::npos) {
            // Python 2 octal (0755); with an 8 or 9 it is no number at all.
            attribute = A::atOctal;
            valid = integer.find_first_of("89") == std::string_view::npos;
        }
        // 'j' makes any number imaginary; 'l' is taken only after integers.
        if (SynChars::ToLower(scanner.Peek()) == 'j' || (!isFloat && SynChars::ToLower(scanner.Peek()) == 'l'))
            scanner.Advance();
    }
    // Name characters glued to the number, as in "12abc", are swallowed into it and make it a
    // syntax error.
    if (SynChars::IsIdentPart(scanner.Peek())) {
        scanner.AdvanceWhile(SynChars::IsIdentPart);
        valid = false;
    }
    return valid ? attribute : A::atSyntaxError;
}

} // namespace

TSynPythonSyn::TSynPythonSyn()
    : TSynCustomHighlighter(QStringLiteral("Python"), QStringLiteral("Python Files (*.py)|*.py"))
{
    // Attributes are added in the order of the Attribute enum, whose values are their indexes, so
    // the two lists must change together.
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Documentation"), clTeal, clNone, fsItalic);
    AddAttribute(QStringLiteral("Float"), clPurple);
    AddAttribute(QStringLiteral("Hexadecimal"), clPurple);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Non-reserved Keyword"), clNavy);
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Octal"), clPurple);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));
    AddAttribute(QStringLiteral("Syntax Error"), clRed, clNone, fsUnderline);
    AddAttribute(QStringLiteral("System Functions and Variables"), clOlive);

    // Each group carries a tag that TokenizeLine maps to Reserved Word, Non-reserved Keyword or
    // System Functions and Variables.
    FKeywords.Add({"and", "as", "assert", "async", "await", "break", "class", "continue", "def", "del", "elif",
                   "else", "except", "exec", "finally", "for", "from", "global", "if", "import", "in", "is",
                   "lambda", "nonlocal", "not", "or", "pass", "raise", "return", "try", "while", "with", "yield"},
                  ktReserved);
    FKeywords.Add({"None", "True", "False", "self", "cls", "Ellipsis", "NotImplemented", "__debug__", "match",
                   "case", "type"},
                  ktNonReserved);
    FKeywords.Add({"abs", "aiter", "all", "anext", "any", "ascii", "bin", "bool", "breakpoint", "bytearray", "bytes",
                   "callable", "chr", "classmethod", "compile", "complex", "delattr", "dict", "dir", "divmod",
                   "enumerate", "eval", "filter", "float", "format", "frozenset", "getattr", "globals", "hasattr",
                   "hash", "help", "hex", "id", "input", "int", "isinstance", "issubclass", "iter", "len", "list",
                   "locals", "map", "max", "memoryview", "min", "next", "object", "oct", "open", "ord", "pow",
                   "print", "property", "range", "repr", "reversed", "round", "set", "setattr", "slice", "sorted",
                   "staticmethod", "str", "sum", "super", "tuple", "vars", "zip", "__import__", "unicode",
                   "basestring", "long", "xrange", "raw_input", "reduce", "__name__", "__file__", "__doc__",
                   "__all__", "__builtins__", "__package__", "__spec__", "__loader__", "BaseException", "Exception",
                   "ArithmeticError", "AssertionError", "AttributeError", "BlockingIOError", "BrokenPipeError",
                   "BufferError", "ConnectionError", "EOFError", "EnvironmentError", "FileExistsError",
                   "FileNotFoundError", "FloatingPointError", "GeneratorExit", "IOError", "ImportError",
                   "IndentationError", "IndexError", "InterruptedError", "IsADirectoryError", "KeyError",
                   "KeyboardInterrupt", "LookupError", "MemoryError", "ModuleNotFoundError", "NameError",
                   "NotADirectoryError", "NotImplementedError", "OSError", "OverflowError", "PermissionError",
                   "RecursionError", "ReferenceError", "RuntimeError", "StopAsyncIteration", "StopIteration",
                   "SyntaxError", "SystemError", "SystemExit", "TabError", "TimeoutError", "TypeError",
                   "UnboundLocalError", "UnicodeDecodeError", "UnicodeEncodeError", "UnicodeError", "ValueError",
                   "ZeroDivisionError", "Warning", "DeprecationWarning", "UserWarning", "RuntimeWarning"},
                  ktSystem);
}

TSynCustomHighlighter* TSynPythonSyn::Clone() const
{
    auto* copy = new TSynPythonSyn;
    // Only the attributes are copied over; the keyword table is already built by the constructor.
    copy->Assign(*this);
    return copy;
}

QString TSynPythonSyn::GetSampleSource() const
{
    // The comment line shows a module docstring still found after it, the class docstring spans
    // lines, and the final "$" shows the Syntax Error attribute.
    return QStringLiteral(
        "#!/usr/bin/env python3\n"
        "\"\"\"Counts the words of the files given.\"\"\"\n"
        "import sys\n"
        "\n"
        "\n"
        "class Counter:\n"
        "    \"\"\"Keeps a running total.\n"
        "\n"
        "    Lines are counted too.\n"
        "    \"\"\"\n"
        "\n"
        "    def __init__(self, limit=0x10, mode=0o644):\n"
        "        self.total = 0\n"
        "        self.ratio = 1.5e-3\n"
        "        self.pattern = r'\\w+'\n"
        "\n"
        "    def add(self, text):\n"
        "        # Words are separated by blanks\n"
        "        self.total += len(text.split())\n"
        "        return self.total if text else None\n"
        "\n"
        "\n"
        "if __name__ == \"__main__\":\n"
        "    counter = Counter()\n"
        "    for name in sys.argv[1:]:\n"
        "        with open(name) as file:\n"
        "            counter.add(file.read())\n"
        "    print(f\"{counter.total} words\") $\n");
}

TSynRangeState TSynPythonSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    // Only the low bits select the string; the flags and depth are read out separately and packed
    // back by stateWith.
    const TSynRangeState range = state & RangeMask;
    bool noDoc = (state & NoDocFlag) != 0;
    bool header = (state & HeaderFlag) != 0;
    TSynRangeState depth = (state >> DepthShift) & MaxDepth;
    // Whether the first token of this line begins a statement.
    const bool statementStart = (state & ContinuedFlag) == 0 && depth == 0 && range == rsCode;
    bool sawToken = false;   // a token other than blanks and comments
    // The last character of the last significant token; a header line ending in ':' lets the next
    // line open a docstring.
    unsigned char lastSignificant = 0;
    bool continued = false;  // the line ends with a backslash continuation

    // Leaves out the doc and format flags; only the paths that return an open string add them.
    const auto stateWith = [&](TSynRangeState newRange) {
        return newRange | (noDoc ? NoDocFlag : 0) | (header ? HeaderFlag : 0) | (depth << DepthShift)
            | (continued ? ContinuedFlag : 0);
    };

    // A carried-over string: ranges 1 and 2 are triple-quoted, 3 and 4 single-quoted strings
    // continued by a backslash.
    if (range >= rsTripleSingle && range <= rsDouble) {
        const bool triple = range <= rsTripleDouble;
        const unsigned char quote = (range == rsTripleSingle || range == rsSingle) ? '\'' : '"';
        // A docstring keeps the Documentation attribute on every line it spans.
        const int attribute = (state & DocFlag) != 0 ? atDocumentation : atString;
        bool stringContinued = false;
        const bool closed = ScanString(scanner, quote, triple, (state & FormatFlag) != 0, stringContinued);
        scanner.EmitPending(attribute);
        // A single-quoted string that fails to close without a trailing backslash is taken as
        // ended here, and the line goes on as code.
        if (!closed) {
            if (triple || stringContinued)
                return stateWith(range) | (state & (DocFlag | FormatFlag));
        } else {
            sawToken = true;
            lastSignificant = quote;
        }
    }

    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (SynChars::IsBlank(c)) {
            scanner.AdvanceWhile(SynChars::IsBlank);
            scanner.Emit(atSpace);
            continue;
        }
        if (c == '#') {
            // Comment lines never set sawToken, so they leave the docstring bookkeeping as it was.
            scanner.EmitToEnd(atComment);
            break;
        }
        // Read before sawToken is set: only the first real token of a line that starts a statement
        // can open a header or a docstring.
        const bool firstToken = !sawToken && statementStart;
        sawToken = true;
        lastSignificant = c;

        bool isString = c == '"' || c == '\'';
        int attribute = atIdentifier;
        if (SynChars::IsIdentStart(c)) {
            scanner.AdvanceWhile(SynChars::IsIdentPart);
            const std::string_view word = scanner.TokenText();
            const unsigned char next = scanner.Peek();
            // A prefix counts only when the quote follows at once, so "rb'x'" is one string token
            // while "rb 'x'" is a name and then a string.
            if ((next == '"' || next == '\'') && IsStringPrefix(word)) {
                isString = true;
            } else {
                const int tag = FKeywords.Find(word);
                // A name after '.' is an attribute and never a keyword, so the "open" in "os.open"
                // stays an identifier.
                const bool member = scanner.TokenStart() > 0 && line[scanner.TokenStart() - 1] == '.';
                // A statement starting with def, class or async followed by def opens a header,
                // which stays open until a line ends outside brackets and without a backslash.
                if (firstToken && depth == 0
                    && (word == "def" || word == "class"
                        || (word == "async" && line.substr(scanner.Pos()).find_first_not_of(" \t") != std::string_view::npos
                            && line.substr(scanner.Pos() + line.substr(scanner.Pos()).find_first_not_of(" \t")).starts_with("def"))))
                    header = true;
                if (member || tag == 0)
                    attribute = atIdentifier;
                else if (tag == ktReserved)
                    attribute = atReservedWord;
                else if (tag == ktNonReserved)
                    attribute = atNonReservedKeyword;
                else
                    attribute = atSystemFunctions;
                scanner.Emit(attribute);
                // Records the word's last character, so a header line ending in a name rather than
                // ':' lets no docstring follow.
                lastSignificant = static_cast<unsigned char>(word.back());
                continue;
            }
        }
        if (isString) {
            // TokenText holds only the prefix letters, or nothing for a bare quote, which tells
            // whether this is an f-string.
            const bool format = IsFormatPrefix(scanner.TokenText());
            const unsigned char quote = scanner.Peek();
            const bool triple = scanner.Peek(1) == quote && scanner.Peek(2) == quote;
            // A docstring needs a triple quote as the first token of a statement with noDoc clear,
            // such as the line after "class Counter:".
            const bool documentation = triple && firstToken && !noDoc;
            scanner.Advance(triple ? 3 : 1);
            bool stringContinued = false;
            const bool closed = ScanString(scanner, quote, triple, format, stringContinued);
            attribute = documentation ? atDocumentation : atString;
            scanner.Emit(attribute);
            lastSignificant = quote;
            // A multi-line string ends the line: noDoc is set and the range, doc flag and format
            // flag go on to the next line.
            if (!closed && (triple || stringContinued)) {
                noDoc = true;
                const TSynRangeState open = quote == '\'' ? (triple ? rsTripleSingle : rsSingle) : (triple ? rsTripleDouble : rsDouble);
                return stateWith(open) | (documentation ? DocFlag : 0) | (format ? FormatFlag : 0);
            }
            continue;
        }
        if (SynChars::IsDigit(c) || (c == '.' && SynChars::IsDigit(scanner.Peek(1)))) {
            scanner.Emit(ScanNumber(scanner));
            continue;
        }
        // A backslash is valid only as the last character, where it continues the line; anywhere
        // else it alone is a syntax error.
        if (c == '\\') {
            scanner.Advance();
            if (scanner.AtEnd()) {
                continued = true;
                scanner.Emit(atSymbol);
            } else {
                scanner.Emit(atSyntaxError);
            }
            continue;
        }
        // Depth saturates at 15 to fit its four bits and never drops below 0; while it is above 0
        // the next line starts no statement.
        if (c == '(' || c == '[' || c == '{') {
            if (depth < MaxDepth)
                ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth > 0)
                --depth;
        }
        scanner.Advance();
        // '!' is an error unless it begins "!=".
        if (c == '$' || c == '?' || c == '`' || (c == '!' && scanner.Peek() != '=') || c < 0x20 || c == 0x7F)
            scanner.Emit(atSyntaxError);
        else
            scanner.Emit(atSymbol);
    }

    // Lines holding only blanks and comments leave noDoc untouched, so such lines may sit between
    // a header and its docstring.
    if (sawToken) {
        if (header) {
            // A finished header allows a docstring next only if it ended in ':', as in "def
            // add(self, text):"; a header still inside brackets or continued keeps waiting but
            // blocks a docstring on the next line.
            if (depth == 0 && !continued) {
                header = false;
                noDoc = lastSignificant != ':';
            } else {
                noDoc = true;
            }
        } else {
            // Any other statement blocks a docstring on the next line.
            noDoc = true;
        }
    }
    return stateWith(rsCode);
}
