#include "Synperlsyn.h"

#include <array>

namespace {

// Line state: the construct open at the end of the line (bits 0-3).
// rsQuote: bits 4-11 the closing delimiter, bit 12 modifier letters follow
// the last delimiter (m//i), bit 13 a second part follows (s///, tr///),
// bits 16-31 the nesting depth of a bracketing delimiter.
// rsQuoteOpen: bit 12 as above; the second part's opening delimiter is still
// to come (s{...} on one line, {...} on a later one).
// rsHeredoc: bits 4-31 the number of the pending terminator list in the
// highlighter's terminator table.
enum Range : TSynRangeState {
    rsCode = 0,
    rsPod = 1,
    rsData = 2,
    rsQuote = 3,
    rsQuoteOpen = 4,
    rsHeredoc = 5,
};
constexpr TSynRangeState RangeMask = 0x0F;
constexpr int DelimiterShift = 4;
constexpr TSynRangeState ModifiersFlag = 1u << 12;
constexpr TSynRangeState SecondPartFlag = 1u << 13;
constexpr int DepthShift = 16;
constexpr std::uint32_t MaxDepth = 0xFFFF;
constexpr int ListShift = 4;

enum KeywordTag {
    ktKeyword = 1,
    ktTerm,         // a keyword usually followed by an operator ("time / 60")
    ktOperator,     // eq, ne, and, ...
    ktQuote,        // q, qq, qw, qx
    ktMatch,        // m, qr: modifiers follow
    ktSubstitute,   // s, tr, y: two parts, modifiers follow
    ktDataEnd,      // __END__, __DATA__
};

// The terminator list of pending here-documents is one text of entries
// "<flag><word>\n", flag "~" for an indented terminator, " " otherwise.
constexpr char IndentedFlag = '~';
constexpr char PlainFlag = ' ';

struct TQuote {
    unsigned char closing = 0;
    bool modifiers = false;
    bool secondPart = false;
    std::uint32_t depth = 0;
};

TSynRangeState EncodeQuote(const TQuote& quote)
{
    return rsQuote | (static_cast<TSynRangeState>(quote.closing) << DelimiterShift) | (quote.modifiers ? ModifiersFlag : 0)
        | (quote.secondPart ? SecondPartFlag : 0) | (std::min(quote.depth, MaxDepth) << DepthShift);
}

TQuote DecodeQuote(TSynRangeState state)
{
    TQuote quote;
    quote.closing = static_cast<unsigned char>(state >> DelimiterShift);
    quote.modifiers = (state & ModifiersFlag) != 0;
    quote.secondPart = (state & SecondPartFlag) != 0;
    quote.depth = state >> DepthShift;
    return quote;
}

// Moves past the body of a quote-like construct up to and including its
// closing delimiter; true when it closed on this line.
bool ScanQuoteBody(TSynLineScanner& scanner, TQuote& quote)
{
    const unsigned char opening = SynChars::OpeningOf(quote.closing);
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (c == '\\') {
            scanner.Advance(2);
            continue;
        }
        scanner.Advance();
        if (opening != 0 && c == opening) {
            if (quote.depth < MaxDepth)
                ++quote.depth;
        } else if (c == quote.closing) {
            if (quote.depth == 0)
                return true;
            --quote.depth;
        }
    }
    return false;
}

// Moves past blanks and the opening delimiter of the second part of
// s{...}{...}; false when the line ends first.
bool OpenSecondPart(TSynLineScanner& scanner, TQuote& quote)
{
    scanner.AdvanceWhile(SynChars::IsBlank);
    if (scanner.AtEnd())
        return false;
    quote.closing = SynChars::ClosingOf(scanner.Peek());
    quote.depth = 0;
    scanner.Advance();
    return true;
}

// Finishes a quote-like construct from the cursor: the rest of its body, the
// second part of s/// or tr///, and the modifiers. Returns rsCode when it
// ended on this line, else the state for the next line. The caller emits.
TSynRangeState FinishQuote(TSynLineScanner& scanner, TQuote quote)
{
    for (;;) {
        if (!ScanQuoteBody(scanner, quote))
            return EncodeQuote(quote);
        if (!quote.secondPart)
            break;
        quote.secondPart = false;
        if (SynChars::OpeningOf(quote.closing) != 0 && !OpenSecondPart(scanner, quote))
            return rsQuoteOpen | (quote.modifiers ? ModifiersFlag : 0);
    }
    if (quote.modifiers)
        scanner.AdvanceWhile(SynChars::IsLetter);
    return rsCode;
}

bool IsPodCommand(std::string_view line, std::string_view command)
{
    return line.size() > command.size() && line[0] == '=' && line.substr(1).starts_with(command)
        && (line.size() == command.size() + 1 || !SynChars::IsIdentPart(static_cast<unsigned char>(line[command.size() + 1])));
}

bool StartsPod(std::string_view line)
{
    return line.size() >= 2 && line[0] == '=' && SynChars::IsLetter(static_cast<unsigned char>(line[1]));
}

// What the code scanner knows about the tokens before the cursor.
struct TCodeContext {
    bool expectOperand = true; // a term may start here, so "/" starts a pattern
    bool afterUse = false;     // the previous word was "use" or "no"
    bool afterSub = false;     // the previous word was "sub": a name follows
    bool afterArrow = false;   // the previous token was "->": a method name follows
    std::array<char, TSynTerminatorTable::MaxLength> pending{};
    std::size_t pendingLength = 0;

    bool AddHeredoc(bool indented, std::string_view word)
    {
        if (pendingLength + word.size() + 2 > pending.size())
            return false;
        pending[pendingLength++] = indented ? IndentedFlag : PlainFlag;
        for (char c : word)
            pending[pendingLength++] = c;
        pending[pendingLength++] = '\n';
        return true;
    }
};

// A here-document introducer at the cursor ("<<" already seen): the
// terminator word and the end of the introducer; false when "<<" is a shift.
bool ParseHeredoc(std::string_view line, std::size_t at, bool expectOperand, bool& indented, std::string_view& word, std::size_t& end)
{
    indented = at < line.size() && line[at] == '~';
    if (indented)
        ++at;
    std::size_t quoteAt = at;
    while (quoteAt < line.size() && (line[quoteAt] == ' ' || line[quoteAt] == '\t'))
        ++quoteAt;
    if (quoteAt < line.size() && (line[quoteAt] == '"' || line[quoteAt] == '\'' || line[quoteAt] == '`')) {
        const std::size_t close = line.find(line[quoteAt], quoteAt + 1);
        if (close == std::string_view::npos)
            return false;
        word = line.substr(quoteAt + 1, close - quoteAt - 1);
        end = close + 1;
        return true;
    }
    std::size_t wordAt = at;
    if (wordAt < line.size() && line[wordAt] == '\\')
        ++wordAt;
    else if (!expectOperand && !indented)
        return false;
    if (wordAt >= line.size() || !SynChars::IsIdentStart(static_cast<unsigned char>(line[wordAt])))
        return false;
    end = wordAt;
    while (end < line.size() && SynChars::IsIdentPart(static_cast<unsigned char>(line[end])))
        ++end;
    word = line.substr(wordAt, end - wordAt);
    return true;
}

// The variable at the cursor, which stands on "$": moves past it.
void ScanScalar(TSynLineScanner& scanner)
{
    scanner.Advance();
    if (scanner.Peek() == '#') {
        // $#array, $#{expr}, $#$ref; a lone $# is a variable of its own
        scanner.Advance();
        if (!SynChars::IsIdentStart(scanner.Peek()))
            return;
    }
    scanner.AdvanceWhile([](unsigned char c) { return c == '$'; });
    const unsigned char c = scanner.Peek();
    if (c == '^' && scanner.Peek(1) >= 'A' && scanner.Peek(1) <= 'Z') {
        scanner.Advance(2);
        return;
    }
    if (SynChars::IsIdentStart(c) || (c == ':' && scanner.Peek(1) == ':')) {
        scanner.AdvanceWhile(SynChars::IsIdentPart);
        while (scanner.Peek() == ':' && scanner.Peek(1) == ':') {
            scanner.Advance(2);
            scanner.AdvanceWhile(SynChars::IsIdentPart);
        }
        return;
    }
    if (SynChars::IsDigit(c)) {
        scanner.AdvanceWhile(SynChars::IsDigit);
        return;
    }
    if (c == '{') {
        // ${name} and ${^NAME}; other blocks ${ ... } are dereferences
        std::size_t at = scanner.Pos() + 1;
        const std::string_view line = scanner.Line();
        if (at < line.size() && line[at] == '^')
            ++at;
        const std::size_t nameStart = at;
        while (at < line.size() && SynChars::IsIdentPart(static_cast<unsigned char>(line[at])))
            ++at;
        if (at > nameStart && at < line.size() && line[at] == '}')
            scanner.AdvanceTo(at + 1);
        return;
    }
    if (c != 0 && std::string_view("&`'+!@/\\,;.<>[]^~=|?:-\"0").find(static_cast<char>(c)) != std::string_view::npos)
        scanner.Advance();
}

// The name after "@" or "%" at the cursor: moves past the sigil and name.
void ScanAggregate(TSynLineScanner& scanner)
{
    scanner.Advance();
    scanner.AdvanceWhile([](unsigned char c) { return c == '$'; });
    if (scanner.Peek() == '^' && scanner.Peek(1) >= 'A' && scanner.Peek(1) <= 'Z') {
        scanner.Advance(2);
        return;
    }
    if (scanner.Peek() == '+' || scanner.Peek() == '-') {
        scanner.Advance();
        return;
    }
    scanner.AdvanceWhile(SynChars::IsIdentPart);
    while (scanner.Peek() == ':' && scanner.Peek(1) == ':') {
        scanner.Advance(2);
        scanner.AdvanceWhile(SynChars::IsIdentPart);
    }
}

// True when a quote-like operator word is followed by a usable delimiter,
// which starts at `delimiterAt`. Perl takes any non-blank byte: s,a,b, and
// qw;a b; are as common in old code as s/a/b/, and s\a...\a...\a with a
// control character as delimiter occurs too.
bool FindQuoteDelimiter(std::string_view line, std::size_t wordEnd, std::size_t& delimiterAt)
{
    std::size_t at = wordEnd;
    while (at < line.size() && SynChars::IsBlank(static_cast<unsigned char>(line[at])))
        ++at;
    if (at >= line.size())
        return false;
    const unsigned char c = static_cast<unsigned char>(line[at]);
    if (SynChars::IsBlank(c))
        return false;
    if (SynChars::IsIdentPart(c) && at != wordEnd)
        return false; // "s x" is a word followed by a word, as far as a reader can tell
    if (c == '=' && at + 1 < line.size() && line[at + 1] == '>')
        return false; // q => 1 is a hash key
    if (c == '#' && at != wordEnd)
        return false; // "q #" starts a comment
    delimiterAt = at;
    return true;
}

} // namespace

TSynPerlSyn::TSynPerlSyn()
    : TSynCustomHighlighter(QStringLiteral("Perl"), QStringLiteral("Perl Files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi")),
      FTerminators(std::make_shared<TSynTerminatorTable>())
{
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Illegal Char"), clRed, clNone, fsUnderline);
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Operator"), clNavy);
    AddAttribute(QStringLiteral("Pragma"), clOlive, clNone, fsBold);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));
    AddAttribute(QStringLiteral("Variable"), clTeal);

    FKeywords.Add({"if", "elsif", "else", "unless", "while", "until", "for", "foreach", "do", "last", "next", "redo",
                   "return", "sub", "my", "our", "local", "state", "package", "use", "no", "require", "BEGIN", "END",
                   "INIT", "CHECK", "UNITCHECK", "AUTOLOAD", "DESTROY", "continue", "given", "when", "default",
                   "goto", "eval", "defined", "undef", "ref", "bless", "die", "warn", "exit", "abs", "accept",
                   "alarm", "atan2", "bind", "binmode", "caller", "chdir", "chmod", "chomp", "chop", "chown", "chr",
                   "chroot", "close", "closedir", "connect", "cos", "crypt", "dbmclose", "dbmopen", "delete", "each",
                   "eof", "exec", "exists", "exp", "fcntl", "fileno", "flock", "fork", "format", "formline", "getc",
                   "glob", "gmtime", "grep", "hex", "index", "int", "ioctl", "join", "keys", "kill", "lc", "lcfirst",
                   "length", "link", "listen", "localtime", "lock", "log", "lstat", "map", "mkdir", "oct", "open",
                   "opendir", "ord", "pack", "pipe", "pos", "print", "printf", "prototype", "push", "quotemeta",
                   "rand", "read", "readdir", "readline", "readlink", "readpipe", "recv", "rename", "reset",
                   "reverse", "rewinddir", "rindex", "rmdir", "say", "scalar", "seek", "seekdir", "select", "send",
                   "setpgrp", "shutdown", "sin", "sleep", "socket", "sort", "splice", "split", "sprintf", "sqrt",
                   "srand", "stat", "study", "substr", "symlink", "syscall", "sysopen", "sysread", "sysseek",
                   "system", "syswrite", "tell", "telldir", "tie", "tied", "truncate", "uc", "ucfirst", "umask",
                   "unlink", "unpack", "unshift", "untie", "utime", "values", "vec", "waitpid", "write"},
                  ktKeyword);
    FKeywords.Add({"time", "times", "wait", "wantarray", "shift", "pop", "__PACKAGE__", "__FILE__", "__LINE__",
                   "__SUB__"},
                  ktTerm);
    FKeywords.Add({"and", "or", "not", "xor", "eq", "ne", "lt", "gt", "le", "ge", "cmp", "x"}, ktOperator);
    FKeywords.Add({"q", "qq", "qw", "qx"}, ktQuote);
    FKeywords.Add({"m", "qr"}, ktMatch);
    FKeywords.Add({"s", "tr", "y"}, ktSubstitute);
    FKeywords.Add({"__END__", "__DATA__"}, ktDataEnd);

    FPragmas.Add({"attributes", "autodie", "autouse", "base", "bigint", "bignum", "bigrat", "blib", "bytes",
                  "charnames", "constant", "diagnostics", "encoding", "experimental", "feature", "fields",
                  "filetest", "if", "integer", "less", "lib", "locale", "mro", "open", "ops", "overload",
                  "overloading", "parent", "re", "sigtrap", "sort", "strict", "subs", "threads", "utf8", "vars",
                  "vmsish", "warnings"});
}

TSynCustomHighlighter* TSynPerlSyn::Clone() const
{
    auto* copy = new TSynPerlSyn;
    copy->Assign(*this);
    copy->FTerminators = FTerminators;
    return copy;
}

QString TSynPerlSyn::GetSampleSource() const
{
    return QStringLiteral(
        "#!/usr/bin/perl\n"
        "# Prints a summary of a log file\n"
        "use strict;\n"
        "use warnings;\n"
        "\n"
        "=pod\n"
        "\n"
        "Reads the lines of the log and counts the errors.\n"
        "\n"
        "=cut\n"
        "\n"
        "my %count = (error => 0, warning => 0);\n"
        "my @names = qw(alpha beta gamma);\n"
        "while (my $line = <STDIN>) {\n"
        "    chomp $line;\n"
        "    next if $line =~ /^\\s*#/;\n"
        "    $line =~ s{\\s+$}{}g;\n"
        "    $count{error}++ if $line =~ m/ERROR/i;\n"
        "}\n"
        "printf \"%d errors in %.1f s\\n\", $count{error}, 0x1F / 2.5;\n"
        "print <<\"END\";\n"
        "Names: @names\n"
        "END\n"
        "exit $#names ? 0 : 1;\n");
}

TSynRangeState TSynPerlSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    switch (state & RangeMask) {
    case rsPod:
        scanner.EmitToEnd(atComment);
        return IsPodCommand(line, "cut") ? rsCode : rsPod;
    case rsData:
        scanner.EmitToEnd(atComment);
        return rsData;
    case rsHeredoc: {
        const std::string_view terminators = FTerminators->Text(state >> ListShift);
        if (!terminators.empty())
            return HeredocLine(scanner, state, terminators);
        break;
    }
    case rsQuote: {
        const TSynRangeState next = FinishQuote(scanner, DecodeQuote(state));
        scanner.EmitPending(atString);
        if (next != rsCode)
            return next;
        break;
    }
    case rsQuoteOpen: {
        TQuote quote;
        quote.modifiers = (state & ModifiersFlag) != 0;
        if (!OpenSecondPart(scanner, quote)) {
            scanner.EmitPending(atSpace);
            return state;
        }
        const TSynRangeState next = FinishQuote(scanner, quote);
        scanner.EmitPending(atString);
        if (next != rsCode)
            return next;
        break;
    }
    default:
        break;
    }
    if (scanner.AtLineStart() && StartsPod(line)) {
        scanner.EmitToEnd(atComment);
        return IsPodCommand(line, "cut") ? rsCode : rsPod;
    }
    return TokenizeCode(scanner);
}

TSynRangeState TSynPerlSyn::HeredocLine(TSynLineScanner& scanner, TSynRangeState state, std::string_view terminators) const
{
    const std::size_t entryEnd = std::min(terminators.find('\n'), terminators.size());
    const bool indented = terminators[0] == IndentedFlag;
    const std::string_view word = terminators.substr(1, entryEnd - 1);
    std::string_view candidate = scanner.Line();
    if (indented) {
        const std::size_t first = candidate.find_first_not_of(" \t");
        candidate = first == std::string_view::npos ? std::string_view() : candidate.substr(first);
    }
    scanner.EmitToEnd(atString);
    if (candidate != word)
        return state;
    const std::string_view rest = terminators.substr(std::min(entryEnd + 1, terminators.size()));
    if (rest.empty())
        return rsCode;
    const std::uint32_t number = FTerminators->Intern(rest);
    return number != 0 ? (rsHeredoc | (number << ListShift)) : rsCode;
}

TSynRangeState TSynPerlSyn::TokenizeCode(TSynLineScanner& scanner) const
{
    const std::string_view line = scanner.Line();
    TCodeContext context;
    // A line that ends inside a construct while here-documents are pending
    // continues with the here-documents, as Perl reads them.
    const auto lineEnd = [this, &context](TSynRangeState next) -> TSynRangeState {
        if (context.pendingLength == 0)
            return next;
        const std::uint32_t number = FTerminators->Intern(std::string_view(context.pending.data(), context.pendingLength));
        return number != 0 ? (rsHeredoc | (number << ListShift)) : next;
    };

    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (SynChars::IsBlank(c)) {
            scanner.AdvanceWhile(SynChars::IsBlank);
            scanner.Emit(atSpace);
            continue;
        }
        const bool afterUse = context.afterUse;
        const bool afterSub = context.afterSub;
        const bool afterArrow = context.afterArrow;
        context.afterUse = context.afterSub = context.afterArrow = false;

        if (c == '#') {
            scanner.EmitToEnd(atComment);
            break;
        }
        if (c == '"' || c == '\'' || c == '`') {
            scanner.Advance();
            TQuote quote;
            quote.closing = c;
            const TSynRangeState next = FinishQuote(scanner, quote);
            scanner.Emit(atString);
            context.expectOperand = false;
            if (next != rsCode)
                return lineEnd(next);
            continue;
        }
        if (c == '$') {
            ScanScalar(scanner);
            scanner.Emit(atVariable);
            context.expectOperand = false;
            continue;
        }
        const unsigned char next = scanner.Peek(1);
        if ((c == '@' && (SynChars::IsIdentStart(next) || next == '$' || next == ':' || next == '{' || next == '^'))
            || (c == '%' && context.expectOperand
                && (SynChars::IsIdentStart(next) || next == '$' || next == ':' || next == '{' || next == '^' || next == '+' || next == '-'))) {
            ScanAggregate(scanner);
            scanner.Emit(atVariable);
            context.expectOperand = false;
            continue;
        }
        if (c == '*' && context.expectOperand && next != 0
            && std::string_view("\"';,./\\|&`+!@$<>[]^~=?:-0").find(static_cast<char>(next)) != std::string_view::npos) {
            // The typeglob of a punctuation variable (*" for $"), not a
            // multiplication: there is no term before it.
            scanner.Advance(2);
            scanner.Emit(atVariable);
            context.expectOperand = false;
            continue;
        }
        if (SynChars::IsDigit(c) || (c == '.' && SynChars::IsDigit(next) && context.expectOperand)) {
            SynScanCNumber(scanner, '_');
            scanner.Emit(atNumber);
            context.expectOperand = false;
            continue;
        }
        if (SynChars::IsIdentStart(c)) {
            scanner.AdvanceWhile(SynChars::IsIdentPart);
            while (scanner.Peek() == ':' && scanner.Peek(1) == ':') {
                scanner.Advance(2);
                scanner.AdvanceWhile(SynChars::IsIdentPart);
            }
            const std::string_view word = scanner.TokenText();
            std::size_t after = scanner.Pos();
            while (after < line.size() && SynChars::IsBlank(static_cast<unsigned char>(line[after])))
                ++after;
            const bool fatComma = line.substr(after).starts_with("=>");
            const bool hashKey = scanner.TokenStart() > 0 && line[scanner.TokenStart() - 1] == '{' && after < line.size()
                && line[after] == '}';
            // -s $file, -e $path: a file test, not s/// or y///
            const bool fileTest = word.size() == 1 && scanner.TokenStart() > 0 && line[scanner.TokenStart() - 1] == '-';
            if (afterArrow || afterSub || fatComma || hashKey || fileTest) {
                scanner.Emit(atIdentifier);
                context.expectOperand = false;
                continue;
            }
            const int tag = FKeywords.Find(word);
            std::size_t delimiterAt = 0;
            if ((tag == ktQuote || tag == ktMatch || tag == ktSubstitute) && FindQuoteDelimiter(line, scanner.Pos(), delimiterAt)) {
                TQuote quote;
                quote.closing = SynChars::ClosingOf(static_cast<unsigned char>(line[delimiterAt]));
                quote.modifiers = tag != ktQuote;
                quote.secondPart = tag == ktSubstitute;
                scanner.AdvanceTo(delimiterAt + 1);
                const TSynRangeState end = FinishQuote(scanner, quote);
                scanner.Emit(atString);
                context.expectOperand = false;
                if (end != rsCode)
                    return lineEnd(end);
                continue;
            }
            if (tag == ktDataEnd && scanner.TokenStart() == 0) {
                scanner.Emit(atReservedWord);
                scanner.EmitToEnd(atComment);
                return lineEnd(rsData);
            }
            if (afterUse && FPragmas.Contains(word)) {
                scanner.Emit(atPragma);
                context.expectOperand = true;
                continue;
            }
            if (tag == ktOperator && !(word == "x" && context.expectOperand)) {
                scanner.Emit(atOperator);
                context.expectOperand = true;
                continue;
            }
            if (tag == ktKeyword || tag == ktTerm || tag == ktDataEnd) {
                scanner.Emit(atReservedWord);
                context.expectOperand = tag == ktKeyword;
                context.afterUse = word == "use" || word == "no";
                context.afterSub = word == "sub";
                continue;
            }
            scanner.Emit(atIdentifier);
            context.expectOperand = false;
            continue;
        }
        if (c == '/' && context.expectOperand) {
            scanner.Advance();
            TQuote quote;
            quote.closing = '/';
            quote.modifiers = true;
            const TSynRangeState end = FinishQuote(scanner, quote);
            scanner.Emit(atString);
            context.expectOperand = false;
            if (end != rsCode)
                return lineEnd(end);
            continue;
        }
        if (c == '<' && next == '<') {
            bool indented = false;
            std::string_view word;
            std::size_t end = 0;
            if (ParseHeredoc(line, scanner.Pos() + 2, context.expectOperand, indented, word, end)
                && context.AddHeredoc(indented, word)) {
                scanner.AdvanceTo(end);
                scanner.Emit(atString);
                context.expectOperand = false;
                continue;
            }
        }
        if (c < 0x20 || c == 0x7F) {
            scanner.Emit(atIllegalChar);
            continue;
        }
        if (c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ';' || c == ',') {
            scanner.Advance();
            scanner.Emit(atSymbol);
            context.expectOperand = c != ')' && c != ']' && c != '}';
            continue;
        }
        if (c == '-' && next == '>') {
            scanner.Advance(2);
            scanner.Emit(atOperator);
            context.afterArrow = true;
            context.expectOperand = false;
            continue;
        }
        if (c == '/' && next == '/') {
            // Defined-or after a term ("$x // 0", "$h{k} //= 1"); before a
            // term "//" is an empty pattern and was taken above.
            scanner.Advance(scanner.Peek(2) == '=' ? 3 : 2);
            scanner.Emit(atOperator);
            context.expectOperand = true;
            continue;
        }
        if ((c == '+' || c == '-') && next == c) {
            // "++" and "--" leave the expectation as it was: after a term
            // they end it, before one they start it.
            scanner.Advance(2);
            scanner.Emit(atOperator);
            continue;
        }
        scanner.Advance();
        scanner.Emit(atOperator);
        context.expectOperand = true;
    }
    return lineEnd(rsCode);
}
