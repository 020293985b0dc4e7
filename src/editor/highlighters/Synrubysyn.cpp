#include "Synrubysyn.h"

#include <array>
#include <bitset>

namespace {

// Line state: the construct open at the end of the line (bits 0-3).
// rsQuote: bits 4-11 the closing delimiter, bit 12 the literal interpolates
// #{...}, bit 13 modifier letters follow (regular expressions), bits 16-31
// the nesting depth of a bracketing delimiter.
// rsHeredoc: bits 4-31 the number of the pending terminator list in the
// highlighter's terminator table.
enum Range : TSynRangeState {
    rsCode = 0,
    rsEmbeddedDoc = 1, // =begin ... =end
    rsData = 2,        // after __END__
    rsQuote = 3,
    rsHeredoc = 4,
};
constexpr TSynRangeState RangeMask = 0x0F;
constexpr int DelimiterShift = 4;
constexpr TSynRangeState InterpolateFlag = 1u << 12;
constexpr TSynRangeState ModifiersFlag = 1u << 13;
constexpr int DepthShift = 16;
constexpr std::uint32_t MaxDepth = 0xFFFF;
constexpr int ListShift = 4;
// Interpolations inside interpolations are coloured as code this deep.
constexpr int MaxNesting = 4;

enum KeywordTag {
    ktKeyword = 1,
    ktTerm,   // a keyword that is a value of its own (nil, self, end)
    ktSecond, // Kernel and Module methods used like keywords
};

// The terminator list of pending here-documents is one text of entries
// "<indent><interpolate><word>\n": indent "~" when the terminator may be
// indented (<<- and <<~), " " when it must start the line; interpolate "#"
// when the body interpolates #{...}, " " for <<'EOS'.
constexpr char IndentedFlag = '~';
constexpr char InterpolateMark = '#';
constexpr char PlainFlag = ' ';
constexpr std::size_t EntryFlags = 2;

bool StartsWithWord(std::string_view line, std::string_view word)
{
    return line.starts_with(word) && (line.size() == word.size() || SynChars::IsBlank(static_cast<unsigned char>(line[word.size()])));
}

// The position of the "}" that closes the interpolation whose body starts at
// `from`, skipping nested braces and quoted strings; npos when it does not
// close on this line.
std::size_t FindInterpolationEnd(std::string_view line, std::size_t from)
{
    std::size_t depth = 0;
    for (std::size_t at = from; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '\\') {
            ++at;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0)
                return at;
            --depth;
        } else if (c == '"' || c == '\'' || c == '`') {
            for (++at; at < line.size() && line[at] != c; ++at)
                if (line[at] == '\\')
                    ++at;
            if (at >= line.size())
                return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

} // namespace

struct TSynRubySyn::TQuote {
    unsigned char closing = 0;
    bool interpolate = false;
    bool modifiers = false;
    std::uint32_t depth = 0;

    TSynRangeState Encode() const
    {
        return rsQuote | (static_cast<TSynRangeState>(closing) << DelimiterShift) | (interpolate ? InterpolateFlag : 0)
            | (modifiers ? ModifiersFlag : 0) | (std::min(depth, MaxDepth) << DepthShift);
    }
    static TQuote Decode(TSynRangeState state)
    {
        TQuote quote;
        quote.closing = static_cast<unsigned char>(state >> DelimiterShift);
        quote.interpolate = (state & InterpolateFlag) != 0;
        quote.modifiers = (state & ModifiersFlag) != 0;
        quote.depth = state >> DepthShift;
        return quote;
    }
};

// The length of the operator method name that `text` starts with ("<=>",
// "[]=", "/"), or 0.
std::size_t OperatorMethodLength(std::string_view text)
{
    static constexpr std::string_view names[] = {"[]=", "===", "<=>", "[]", "**", "==", "=~", "!=", "!~", "<<", ">>", "<=",
                                                 ">=", "+@", "-@", "!", "<", ">", "+", "-", "*", "/", "%", "&", "|", "^", "~"};
    for (std::string_view name : names)
        if (text.starts_with(name))
            return name.size();
    return 0;
}

// What the code scanner knows about the tokens before the cursor.
struct TSynRubySyn::TCodeContext {
    bool expectOperand = true; // a term may start here, so "/" starts a pattern
    bool afterDot = false;     // a method name follows
    bool afterDef = false;     // a method name being defined follows
    bool afterClass = false;   // "class": "<<" opens a singleton class, not a here-document
    bool afterIdentifier = false; // the previous token was a name (maybe a method call)
    bool afterCommand = false; // that name is a Kernel method such as puts or p
    std::bitset<256> missing;  // bytes known not to occur in the rest of the line
    bool interpolationUnclosed = false; // a "#{" found no "}": later ones on the line are not tried
    std::array<char, TSynTerminatorTable::MaxLength> pending{};
    std::size_t pendingLength = 0;

    bool AddHeredoc(bool indented, bool interpolate, std::string_view word)
    {
        if (pendingLength + word.size() + EntryFlags + 1 > pending.size())
            return false;
        pending[pendingLength++] = indented ? IndentedFlag : PlainFlag;
        pending[pendingLength++] = interpolate ? InterpolateMark : PlainFlag;
        for (char c : word)
            pending[pendingLength++] = c;
        pending[pendingLength++] = '\n';
        return true;
    }
};

TSynRubySyn::TSynRubySyn()
    : TSynCustomHighlighter(QStringLiteral("Ruby"), QStringLiteral("Ruby Files (*.rb;*.rbw)|*.rb;*.rbw")),
      FTerminators(std::make_shared<TSynTerminatorTable>())
{
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Second Reserved Word"), clTeal, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));

    FKeywords.Add({"alias", "and", "begin", "BEGIN", "break", "case", "class", "def", "defined?", "do", "else",
                   "elsif", "END", "ensure", "for", "if", "in", "module", "next", "not", "or", "rescue", "return",
                   "super", "then", "undef", "unless", "until", "when", "while", "yield"},
                  ktKeyword);
    FKeywords.Add({"end", "false", "nil", "redo", "retry", "self", "true", "__FILE__", "__LINE__", "__ENCODING__"},
                  ktTerm);
    FKeywords.Add({"require", "require_relative", "load", "autoload", "include", "extend", "prepend", "using",
                   "refine", "attr", "attr_accessor", "attr_reader", "attr_writer", "private", "protected", "public",
                   "private_constant", "module_function", "define_method", "alias_method", "raise", "fail", "catch",
                   "throw", "loop", "lambda", "proc", "puts", "print", "printf", "p", "pp", "gets", "sprintf",
                   "format", "sleep", "exit", "abort", "at_exit", "binding", "block_given?", "caller", "rand",
                   "srand", "Integer", "Float", "String", "Array", "Hash", "Rational", "Complex", "__method__",
                   "__dir__"},
                  ktSecond);
}

TSynCustomHighlighter* TSynRubySyn::Clone() const
{
    auto* copy = new TSynRubySyn;
    copy->Assign(*this);
    copy->FTerminators = FTerminators;
    return copy;
}

QString TSynRubySyn::GetSampleSource() const
{
    return QStringLiteral(
        "# Prints a report of the orders\n"
        "require 'json'\n"
        "\n"
        "=begin\n"
        "Reads the orders and sums them up.\n"
        "=end\n"
        "\n"
        "module Shop\n"
        "  class Report\n"
        "    attr_reader :orders\n"
        "\n"
        "    def initialize(orders = [])\n"
        "      @orders = orders\n"
        "      @kinds = %w(book music film)\n"
        "    end\n"
        "\n"
        "    def total\n"
        "      @orders.sum { |order| order[:price] * 1.19 }\n"
        "    end\n"
        "\n"
        "    def to_s\n"
        "      <<~TEXT\n"
        "        Orders: #{@orders.size}\n"
        "        Total:  #{format('%.2f', total)}\n"
        "      TEXT\n"
        "    end\n"
        "  end\n"
        "end\n"
        "\n"
        "report = Shop::Report.new([{ price: 0x10 }])\n"
        "puts \"Report: #{report.total.round(2)}\" if report.orders =~ /\\d+/\n");
}

TSynRangeState TSynRubySyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    TCodeContext context;
    switch (state & RangeMask) {
    case rsEmbeddedDoc:
        scanner.EmitToEnd(atComment);
        return StartsWithWord(line, "=end") ? rsCode : rsEmbeddedDoc;
    case rsData:
        scanner.EmitToEnd(atComment);
        return rsData;
    case rsHeredoc: {
        const std::string_view terminators = FTerminators->Text(state >> ListShift);
        if (!terminators.empty())
            return HeredocLine(scanner, tokens, state, terminators);
        break;
    }
    case rsQuote: {
        const TSynRangeState next = FinishQuote(scanner, tokens, TQuote::Decode(state), 0, context);
        scanner.EmitPending(atString);
        if (next != rsCode)
            return next;
        context.expectOperand = false;
        break;
    }
    default:
        break;
    }
    if (scanner.AtLineStart()) {
        if (StartsWithWord(line, "=begin")) {
            scanner.EmitToEnd(atComment);
            return rsEmbeddedDoc;
        }
        if (line == "__END__") {
            scanner.EmitToEnd(atReservedWord);
            return rsData;
        }
    }
    return TokenizeCode(scanner, tokens, context, 0);
}

TSynRangeState TSynRubySyn::HeredocLine(TSynLineScanner& scanner, std::vector<TSynToken>& tokens, TSynRangeState state,
                                        std::string_view terminators) const
{
    const std::size_t entryEnd = std::min(terminators.find('\n'), terminators.size());
    if (entryEnd < EntryFlags)
        return rsCode;
    const bool indented = terminators[0] == IndentedFlag;
    const bool interpolate = terminators[1] == InterpolateMark;
    const std::string_view word = terminators.substr(EntryFlags, entryEnd - EntryFlags);
    std::string_view candidate = scanner.Line();
    if (indented) {
        const std::size_t first = candidate.find_first_not_of(" \t");
        candidate = first == std::string_view::npos ? std::string_view() : candidate.substr(first);
    }
    if (candidate != word) {
        bool interpolationUnclosed = false;
        while (interpolate && !scanner.AtEnd()) {
            if (scanner.Peek() == '\\') {
                scanner.Advance(2);
                continue;
            }
            if (scanner.Peek() == '#' && scanner.Peek(1) == '{' && !interpolationUnclosed) {
                const std::size_t end = FindInterpolationEnd(scanner.Line(), scanner.Pos() + 2);
                if (end != std::string_view::npos) {
                    Interpolation(scanner, tokens, end, 0);
                    continue;
                }
                interpolationUnclosed = true;
            }
            scanner.Advance();
        }
        scanner.EmitToEnd(atString);
        return state;
    }
    scanner.EmitToEnd(atString);
    const std::string_view rest = terminators.substr(std::min(entryEnd + 1, terminators.size()));
    if (rest.empty())
        return rsCode;
    const std::uint32_t number = FTerminators->Intern(rest);
    return number != 0 ? (rsHeredoc | (number << ListShift)) : rsCode;
}

// Colours the interpolation "#{...}" at the cursor, whose "}" is at `end`:
// the braces as symbols, the inside as code of its own.
void TSynRubySyn::Interpolation(TSynLineScanner& scanner, std::vector<TSynToken>& tokens, std::size_t end, int nesting) const
{
    scanner.EmitPending(atString);
    scanner.Advance(2);
    scanner.Emit(atSymbol);
    const std::size_t bodyStart = scanner.Pos();
    if (end > bodyStart) {
        // Let the outer scanner take the body as one token, then put the
        // inner tokens in its place.
        scanner.AdvanceTo(end);
        scanner.Emit(atIdentifier);
        tokens.pop_back();
        const std::size_t first = tokens.size();
        TSynLineScanner inner(scanner.Line().substr(bodyStart, end - bodyStart), tokens);
        TCodeContext context;
        TokenizeCode(inner, tokens, context, nesting + 1);
        for (std::size_t index = first; index < tokens.size(); ++index)
            tokens[index].start += static_cast<std::uint32_t>(bodyStart);
    }
    scanner.Advance();
    scanner.Emit(atSymbol);
}

// Moves past the body of a literal up to and including its closing
// delimiter; true when it closed on this line. Interpolations are emitted on
// the way; the rest of the body is left for the caller to emit.
bool TSynRubySyn::ScanQuoteBody(TSynLineScanner& scanner, std::vector<TSynToken>& tokens, TQuote& quote, int nesting,
                                TCodeContext& context) const
{
    const unsigned char opening = SynChars::OpeningOf(quote.closing);
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (c == '\\') {
            scanner.Advance(2);
            continue;
        }
        if (c == '#' && scanner.Peek(1) == '{' && quote.interpolate && nesting < MaxNesting && !context.interpolationUnclosed) {
            const std::size_t end = FindInterpolationEnd(scanner.Line(), scanner.Pos() + 2);
            if (end != std::string_view::npos) {
                Interpolation(scanner, tokens, end, nesting);
                continue;
            }
            context.interpolationUnclosed = true;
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

TSynRangeState TSynRubySyn::FinishQuote(TSynLineScanner& scanner, std::vector<TSynToken>& tokens, TQuote quote, int nesting,
                                        TCodeContext& context) const
{
    if (!ScanQuoteBody(scanner, tokens, quote, nesting, context))
        return quote.Encode();
    if (quote.modifiers)
        scanner.AdvanceWhile(SynChars::IsLetter);
    return rsCode;
}

TSynRangeState TSynRubySyn::TokenizeCode(TSynLineScanner& scanner, std::vector<TSynToken>& tokens, TCodeContext& context, int nesting) const
{
    const std::string_view line = scanner.Line();
    // A line that ends inside a literal while here-documents are pending
    // continues with the here-documents, as Ruby reads them.
    const auto lineEnd = [this, &context](TSynRangeState next) -> TSynRangeState {
        if (context.pendingLength == 0)
            return next;
        const std::uint32_t number = FTerminators->Intern(std::string_view(context.pending.data(), context.pendingLength));
        return number != 0 ? (rsHeredoc | (number << ListShift)) : next;
    };
    const auto quoted = [&](TQuote quote) -> TSynRangeState {
        const TSynRangeState end = FinishQuote(scanner, tokens, quote, nesting, context);
        scanner.EmitPending(atString);
        context.expectOperand = false;
        return end;
    };

    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (SynChars::IsBlank(c)) {
            scanner.AdvanceWhile(SynChars::IsBlank);
            scanner.Emit(atSpace);
            continue;
        }
        const bool afterDot = context.afterDot;
        const bool afterDef = context.afterDef;
        const bool afterClass = context.afterClass;
        const bool afterIdentifier = context.afterIdentifier;
        const bool afterCommand = context.afterCommand;
        context.afterDot = context.afterDef = context.afterClass = context.afterIdentifier = context.afterCommand = false;
        const unsigned char next = scanner.Peek(1);
        // "run /y/" and "list %w(a)": after a name and a blank, a literal
        // start with no blank after it is the first argument of a call.
        const bool spacedArgument = afterIdentifier && scanner.Pos() > 0 && SynChars::IsBlank(scanner.PeekBack()) && next != 0
            && !SynChars::IsBlank(next) && next != '=';
        const bool literalAllowed = context.expectOperand || spacedArgument;
        // A guess from spacing alone must not colour the following lines:
        // it holds only when the literal closes on this line.
        const auto closesOnLine = [&](unsigned char delimiter, std::size_t from) {
            if (context.expectOperand)
                return true;
            const unsigned char closing = SynChars::ClosingOf(delimiter);
            if (context.missing.test(closing))
                return false;
            if (line.find(static_cast<char>(closing), from) != std::string_view::npos)
                return true;
            context.missing.set(closing); // absent after `from`, so after any later point too
            return false;
        };

        if (c == '#') {
            scanner.EmitToEnd(atComment);
            break;
        }
        // Operator method names: "def /(other)", ":<=>", "send(:/, 2)".
        const std::size_t operatorName = (afterDef || (c == ':' && next != ':' && context.expectOperand && scanner.PeekBack() != ':'))
            ? OperatorMethodLength(line.substr(scanner.Pos() + (afterDef ? 0 : 1)))
            : 0;
        if (operatorName != 0) {
            scanner.Advance(operatorName + (afterDef ? 0 : 1));
            scanner.Emit(afterDef ? atIdentifier : atString);
            context.expectOperand = false;
            continue;
        }
        if (c == '"' || c == '`' || c == '\'') {
            scanner.Advance();
            TQuote quote;
            quote.closing = c;
            quote.interpolate = c != '\'';
            const TSynRangeState end = quoted(quote);
            if (end != rsCode)
                return lineEnd(end);
            continue;
        }
        if (c == '/' && literalAllowed && closesOnLine('/', scanner.Pos() + 1)) {
            scanner.Advance();
            TQuote quote;
            quote.closing = '/';
            quote.interpolate = true;
            quote.modifiers = true;
            const TSynRangeState end = quoted(quote);
            if (end != rsCode)
                return lineEnd(end);
            continue;
        }
        if (c == '%' && literalAllowed) {
            unsigned char kind = 0;
            std::size_t delimiterAt = scanner.Pos() + 1;
            if (SynChars::IsLetter(next) && std::string_view("qQwWiIrxs").find(static_cast<char>(next)) != std::string_view::npos) {
                kind = next;
                ++delimiterAt;
            }
            const unsigned char delimiter = delimiterAt < line.size() ? static_cast<unsigned char>(line[delimiterAt]) : 0;
            // "eval %[" and "class_eval %{" at a line's end: a call's first
            // argument, a literal that goes on over the next lines. An
            // operator would have a blank after it or an operand on the line.
            const bool openAtLineEnd = spacedArgument && SynChars::ClosingOf(delimiter) != delimiter
                && line.find_first_not_of(" \t", delimiterAt + 1) == std::string_view::npos;
            if (delimiter > 0x20 && delimiter < 0x7F && !SynChars::IsIdentPart(delimiter)
                && (openAtLineEnd
                    || ((kind != 0 || context.expectOperand || (spacedArgument && afterCommand))
                        && closesOnLine(delimiter, delimiterAt + 1)))) {
                scanner.AdvanceTo(delimiterAt + 1);
                TQuote quote;
                quote.closing = SynChars::ClosingOf(delimiter);
                quote.interpolate = kind == 0 || kind == 'Q' || kind == 'W' || kind == 'I' || kind == 'r' || kind == 'x';
                quote.modifiers = kind == 'r';
                const TSynRangeState end = quoted(quote);
                if (end != rsCode)
                    return lineEnd(end);
                continue;
            }
        }
        if (c == '?' && (context.expectOperand || (spacedArgument && afterCommand)) && next > 0x20 && next < 0x7F
            && (next == '\\' || !SynChars::IsIdentPart(scanner.Peek(2)))) {
            scanner.Advance(next == '\\' ? 3 : 2);
            scanner.Emit(atString);
            context.expectOperand = false;
            continue;
        }
        if (c == ':' && next == ':') {
            scanner.Advance(2);
            scanner.Emit(atSymbol);
            context.afterDot = true;
            continue;
        }
        if (c == ':' && (next == '"' || next == '\'') && scanner.PeekBack() != ':') {
            scanner.Advance(2);
            TQuote quote;
            quote.closing = next;
            quote.interpolate = next == '"';
            const TSynRangeState end = quoted(quote);
            if (end != rsCode)
                return lineEnd(end);
            continue;
        }
        if (c == ':' && next == '$' && !SynChars::IsIdentPart(scanner.PeekBack())) {
            // The symbol of a global: ":$stdout", ":$1", ":$-w", or one of
            // punctuation (":$\"", ":$/", ":$;"), whose character is part of
            // the name and opens nothing.
            scanner.Advance(2);
            const unsigned char first = scanner.Peek();
            if (SynChars::IsIdentStart(first))
                scanner.AdvanceWhile(SynChars::IsIdentPart);
            else if (SynChars::IsDigit(first))
                scanner.AdvanceWhile(SynChars::IsDigit);
            else if (first == '-' && SynChars::IsIdentPart(scanner.Peek(1)))
                scanner.Advance(2);
            else if (first > 0x20 && first < 0x7F)
                scanner.Advance();
            scanner.Emit(atString);
            context.expectOperand = false;
            continue;
        }
        if (c == ':' && (SynChars::IsIdentStart(next) || next == '@') && !SynChars::IsIdentPart(scanner.PeekBack())) {
            scanner.Advance(2);
            scanner.AdvanceWhile([](unsigned char b) { return SynChars::IsIdentPart(b) || b == '@'; });
            if ((scanner.Peek() == '?' || scanner.Peek() == '!' || scanner.Peek() == '=') && scanner.Peek(1) != '=')
                scanner.Advance();
            scanner.Emit(atString);
            context.expectOperand = false;
            continue;
        }
        if (c == '<' && next == '<') {
            std::size_t at = scanner.Pos() + 2;
            const bool indented = at < line.size() && (line[at] == '~' || line[at] == '-');
            if (indented)
                ++at;
            std::string_view word;
            std::size_t end = 0;
            const unsigned char first = at < line.size() ? static_cast<unsigned char>(line[at]) : 0;
            if (first == '"' || first == '\'' || first == '`') {
                const std::size_t close = line.find(static_cast<char>(first), at + 1);
                if (close != std::string_view::npos) {
                    word = line.substr(at + 1, close - at - 1);
                    end = close + 1;
                }
            } else if (SynChars::IsIdentStart(first)) {
                end = at;
                while (end < line.size() && SynChars::IsIdentPart(static_cast<unsigned char>(line[end])))
                    ++end;
                word = line.substr(at, end - at);
            }
            if (end != 0 && !afterClass && (indented || literalAllowed) && context.AddHeredoc(indented, first != '\'', word)) {
                scanner.AdvanceTo(end);
                scanner.Emit(atString);
                context.expectOperand = false;
                continue;
            }
        }
        if (c == '@' || c == '$') {
            scanner.Advance();
            if (c == '@' && scanner.Peek() == '@')
                scanner.Advance();
            if (SynChars::IsIdentStart(scanner.Peek()))
                scanner.AdvanceWhile(SynChars::IsIdentPart);
            else if (c == '$' && SynChars::IsDigit(scanner.Peek()))
                scanner.AdvanceWhile(SynChars::IsDigit);
            else if (c == '$' && scanner.Peek() > 0x20 && scanner.Peek() < 0x7F)
                scanner.Advance();
            scanner.Emit(atIdentifier);
            context.expectOperand = false;
            continue;
        }
        if (SynChars::IsDigit(c)) {
            SynScanCNumber(scanner, '_');
            scanner.Emit(atNumber);
            context.expectOperand = false;
            continue;
        }
        if (SynChars::IsIdentStart(c)) {
            scanner.AdvanceWhile(SynChars::IsIdentPart);
            if ((scanner.Peek() == '?' || scanner.Peek() == '!') && scanner.Peek(1) != '=')
                scanner.Advance();
            const std::string_view word = scanner.TokenText();
            const bool label = scanner.Peek() == ':' && scanner.Peek(1) != ':';
            const int tag = (afterDot || afterDef || label) ? 0 : FKeywords.Find(word);
            if (tag == ktKeyword || tag == ktTerm) {
                scanner.Emit(atReservedWord);
                context.expectOperand = tag == ktKeyword;
                context.afterDef = word == "def";
                context.afterClass = word == "class";
            } else if (tag == ktSecond) {
                // Also names a local variable often ("p", "format"): the
                // spacing decides as after any name ("p / r" divides).
                scanner.Emit(atSecondReservedWord);
                context.expectOperand = false;
                context.afterIdentifier = true;
                context.afterCommand = true;
            } else {
                scanner.Emit(atIdentifier);
                context.expectOperand = false;
                context.afterIdentifier = !label;
            }
            continue;
        }
        scanner.Advance();
        if (c == '.' && next != '.') {
            context.afterDot = true;
            context.expectOperand = false;
        } else if (c == '&' && next == '.') {
            scanner.Advance();
            context.afterDot = true;
            context.expectOperand = false;
        } else {
            context.expectOperand = c != ')' && c != ']' && c != '}';
        }
        scanner.Emit(atSymbol);
    }
    return lineEnd(rsCode);
}
