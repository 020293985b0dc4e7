/*
 * Colours PHP embedded in HTML one line at a time. TokenizeLine takes the state left by the
 * previous line and first resumes any open comment, string or here-document. It then walks the
 * rest of the line, switching between HTML text and code at the open and close tags. The free
 * helpers scan tag lengths, variables and string bodies through the shared TSynLineScanner, which
 * emits the tokens. The returned state keeps the range in its low four bits and, for an open
 * here-document or nowdoc, the number the terminator table gave its closing word in the bits
 * above.
 */
#include "Synphpsyn.h"

namespace {

// Line state: where the line ends (bits 0-3); for here-documents and nowdocs
// bits 4-31 hold the number of the closing word in the terminator table.
enum Range : TSynRangeState {
    rsHtml = 0, // outside PHP code
    rsCode = 1,
    rsBlockComment = 2,
    rsDoubleString = 3,
    rsSingleString = 4,
    rsBacktick = 5,
    rsHeredoc = 6,
    rsNowdoc = 7,
};
// Masks the range out of a state; the word number is state >> WordShift, so state 0x36 is
// rsHeredoc with word 3.
constexpr TSynRangeState RangeMask = 0x0F;
constexpr int WordShift = 4;

// The length of the PHP open tag at `at`, or 0: "<?php" (any case, not
// followed by a name character), "<?=", or a short "<?" that does not open
// an XML declaration.
std::size_t OpenTagLength(std::string_view line, std::size_t at)
{
    const std::string_view rest = line.substr(at);
    if (!rest.starts_with("<?"))
        return 0;
    // Examples: "<?PHP echo" gives 5, "<?=$x" gives 3, and "<?xml version" gives 0, so an XML
    // declaration stays HTML text.
    if (rest.size() >= 5 && SynChars::ToLower(static_cast<unsigned char>(rest[2])) == 'p'
        && SynChars::ToLower(static_cast<unsigned char>(rest[3])) == 'h' && SynChars::ToLower(static_cast<unsigned char>(rest[4])) == 'p'
        && (rest.size() == 5 || !SynChars::IsIdentPart(static_cast<unsigned char>(rest[5]))))
        return 5;
    if (rest.size() >= 3 && rest[2] == '=')
        return 3;
    // Checked after "<?=", so only the xml prefix, in any case, turns the short tag off.
    if (rest.size() >= 5 && SynChars::ToLower(static_cast<unsigned char>(rest[2])) == 'x'
        && SynChars::ToLower(static_cast<unsigned char>(rest[3])) == 'm' && SynChars::ToLower(static_cast<unsigned char>(rest[4])) == 'l')
        return 0;
    return 2;
}

// Moves past "$name" (or "$$name") at the cursor, which stands on "$";
// false, without moving, when no name follows.
bool ScanVariable(TSynLineScanner& scanner)
{
    // `ahead` counts the whole run of '$', so "$$$a" is read as one variable; the name must start
    // right after the last '$'.
    std::size_t ahead = 1;
    while (scanner.Peek(ahead) == '$')
        ++ahead;
    // Checking before moving keeps the cursor on "$", so the caller can emit a bare "$" as a
    // symbol.
    if (!SynChars::IsIdentStart(scanner.Peek(ahead)))
        return false;
    scanner.Advance(ahead);
    scanner.AdvanceWhile(SynChars::IsIdentPart);
    return true;
}

// Moves through a string body up to and including `quote`, emitting the
// variables of interpolating strings on the way; true when it closed. The
// caller emits the rest.
bool ScanStringBody(TSynLineScanner& scanner, unsigned char quote, bool interpolate)
{
    using A = TSynPHPSyn::Attribute;
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (c == '\\') {
            // A backslash always takes the next character with it, so an escaped quote does not
            // close the string; this holds for single-quoted strings too.
            scanner.Advance(2);
            continue;
        }
        // Only a name counts: "$5" or a trailing "$" stays string text.
        if (c == '$' && interpolate && SynChars::IsIdentStart(scanner.Peek(1))) {
            // The text scanned before the variable is emitted first, so "a $b c" becomes string "a
            // ", variable "$b", then string " c" emitted by the caller.
            scanner.EmitPending(A::atString);
            ScanVariable(scanner);
            scanner.Emit(A::atVariable);
            continue;
        }
        scanner.Advance();
        if (c == quote)
            return true;
    }
    return false;
}

// A here-document body line: the string with its variables.
void ScanHeredocText(TSynLineScanner& scanner, std::size_t end, bool interpolate)
{
    using A = TSynPHPSyn::Attribute;
    while (scanner.Pos() < end) {
        const unsigned char c = scanner.Peek();
        // A nowdoc takes backslashes literally, so only here-documents skip the escaped character.
        if (c == '\\' && interpolate) {
            scanner.Advance(2);
            continue;
        }
        if (c == '$' && interpolate && SynChars::IsIdentStart(scanner.Peek(1))) {
            scanner.EmitPending(A::atString);
            ScanVariable(scanner);
            scanner.Emit(A::atVariable);
            continue;
        }
        scanner.Advance();
    }
    scanner.AdvanceTo(end);
    scanner.EmitPending(A::atString);
}

} // namespace

// Attributes are added in the order of the Attribute enum, whose values are their indexes, so the
// two lists must change together.
TSynPHPSyn::TSynPHPSyn()
    : TSynCustomHighlighter(QStringLiteral("PHP"), QStringLiteral("PHP Files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc")),
      FKeywords(false),
      FTerminators(std::make_shared<TSynTerminatorTable>())
{
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));
    AddAttribute(QStringLiteral("Variable"), clTeal);

    FKeywords.Add({"abstract", "and", "array", "as", "break", "callable", "case", "catch", "class", "clone", "const",
                   "continue", "declare", "default", "die", "do", "echo", "else", "elseif", "empty", "enddeclare",
                   "endfor", "endforeach", "endif", "endswitch", "endwhile", "enum", "eval", "exit", "extends",
                   "false", "final", "finally", "fn", "for", "foreach", "function", "global", "goto", "if",
                   "implements", "include", "include_once", "instanceof", "insteadof", "interface", "isset", "list",
                   "match", "namespace", "new", "null", "or", "parent", "print", "private", "protected", "public",
                   "readonly", "require", "require_once", "return", "self", "static", "switch", "throw", "trait",
                   "true", "try", "unset", "use", "var", "while", "xor", "yield", "__CLASS__", "__DIR__", "__FILE__",
                   "__FUNCTION__", "__LINE__", "__METHOD__", "__NAMESPACE__", "__TRAIT__", "__halt_compiler"});
}

TSynCustomHighlighter* TSynPHPSyn::Clone() const
{
    auto* copy = new TSynPHPSyn;
    copy->Assign(*this);
    // The terminator table is shared rather than copied, so a here-document state made by one
    // highlighter decodes to the same closing word in the other.
    copy->FTerminators = FTerminators;
    return copy;
}

QString TSynPHPSyn::GetSampleSource() const
{
    // The sample shows each token kind: HTML text, both open tags, block and line comments,
    // strings with variables, a hexadecimal number and an indented here-document closing word
    // followed by ";".
    return QStringLiteral(
        "<html><body>\n"
        "<?php\n"
        "/* Lists the users\n"
        "   of the site */\n"
        "$users = ['ann' => 42, 'bob' => 0x1F];\n"
        "foreach ($users as $name => $age) {\n"
        "    // one row per user\n"
        "    echo \"<p>$name is $age</p>\\n\";\n"
        "}\n"
        "$footer = <<<EOT\n"
        "  Shown: {$users['ann']} of 2.5\n"
        "  EOT;\n"
        "?>\n"
        "<p><?= htmlspecialchars($footer) ?></p>\n"
        "</body></html>\n");
}

TSynRangeState TSynPHPSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    // Only the low four bits select the range; `state` itself is returned unchanged while a
    // comment, string or here-document stays open.
    TSynRangeState range = state & RangeMask;
    // Set when "<<<WORD" appears in code; if the scan reaches the end of the line it becomes the
    // result, so the body starts on the next line. A later opener on the same line replaces an
    // earlier one.
    std::uint32_t pendingWord = 0;   // a here-document opened on this line
    bool pendingNowdoc = false;

    switch (range) {
    case rsBlockComment:
        if (!scanner.AdvancePast("*/")) {
            scanner.EmitPending(atComment);
            return state;
        }
        scanner.Emit(atComment);
        range = rsCode;
        break;
    case rsDoubleString:
    case rsSingleString:
    case rsBacktick: {
        // Single-quoted strings do not interpolate; double-quoted and backtick strings show their
        // variables.
        const unsigned char quote = range == rsDoubleString ? '"' : (range == rsSingleString ? '\'' : '`');
        const bool closed = ScanStringBody(scanner, quote, quote != '\'');
        scanner.EmitPending(atString);
        if (!closed)
            return state;
        range = rsCode;
        break;
    }
    case rsHeredoc:
    case rsNowdoc: {
        // The closing word is looked up from the number stored above the range bits; when the
        // table gives an empty word, no line can close the body.
        const std::string_view word = FTerminators->Text(state >> WordShift);
        std::size_t first = 0;
        while (first < line.size() && SynChars::IsBlank(static_cast<unsigned char>(line[first])))
            ++first;
        // The word may be indented but must not run on into a name: with word EOT, "  EOT;" closes
        // while "EOTS" does not.
        const bool closing = !word.empty() && line.substr(first).starts_with(word)
            && (first + word.size() == line.size() || !SynChars::IsIdentPart(static_cast<unsigned char>(line[first + word.size()])));
        if (!closing) {
            ScanHeredocText(scanner, line.size(), range == rsHeredoc);
            // With no word to look for, the body ends and the next line starts in code.
            return word.empty() ? rsCode : state;
        }
        // On the closing line the indent is emitted as space and the word as string, then scanning
        // goes on in code, so "  EOT;" yields space, string "EOT" and symbol ";".
        scanner.AdvanceTo(first);
        scanner.EmitPending(atSpace);
        scanner.AdvanceTo(first + word.size());
        scanner.Emit(atString);
        range = rsCode;
        break;
    }
    case rsCode:
        break;
    // rsHtml and any value without a case of its own start the line as HTML text.
    default:
        range = rsHtml;
        break;
    }

    while (!scanner.AtEnd()) {
        if (range == rsHtml) {
            std::size_t at = scanner.Pos();
            std::size_t tagLength = 0;
            // Looks for the next '<' that begins an open tag; any other '<', such as an HTML tag
            // or "<?xml", stays inside the text.
            for (; at < line.size(); ++at)
                if (line[at] == '<' && (tagLength = OpenTagLength(line, at)) != 0)
                    break;
            scanner.AdvanceTo(at);
            // HTML between tags is shown with the Identifier attribute; if no tag was found the
            // cursor is now at the end and the loop stops.
            scanner.EmitPending(atIdentifier);
            if (tagLength != 0) {
                scanner.Advance(tagLength);
                scanner.Emit(atReservedWord);
                range = rsCode;
            }
            continue;
        }

        const unsigned char c = scanner.Peek();
        const unsigned char next = scanner.Peek(1);
        if (SynChars::IsBlank(c)) {
            scanner.AdvanceWhile(SynChars::IsBlank);
            scanner.Emit(atSpace);
            continue;
        }
        // "?>" leaves code even inside an unfinished expression; the close tag is a reserved word
        // like the open one.
        if (c == '?' && next == '>') {
            scanner.Advance(2);
            scanner.Emit(atReservedWord);
            range = rsHtml;
            continue;
        }
        // "#[" is not taken as a comment and falls through to the symbol case.
        if ((c == '#' && next != '[') || (c == '/' && next == '/')) {
            // A line comment ends at the end of the line or at "?>".
            const std::size_t close = line.find("?>", scanner.Pos());
            // Stopping before "?>" lets the next pass see the close tag and switch back to HTML.
            scanner.AdvanceTo(close == std::string_view::npos ? line.size() : close);
            scanner.Emit(atComment);
            continue;
        }
        if (c == '/' && next == '*') {
            scanner.Advance(2);
            const bool closed = scanner.AdvancePast("*/");
            scanner.Emit(atComment);
            if (!closed)
                return rsBlockComment;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`') {
            scanner.Advance();
            const bool closed = ScanStringBody(scanner, c, c != '\'');
            scanner.EmitPending(atString);
            // The range records which quote the next line must look for.
            if (!closed)
                return c == '"' ? rsDoubleString : (c == '\'' ? rsSingleString : rsBacktick);
            continue;
        }
        // Accepted openers are <<<EOT, <<< EOT, <<<"EOT" and <<<'EOT'; the word must begin with a
        // name start character, and a quote must close right after it.
        if (c == '<' && scanner.StartsWith("<<<")) {
            std::size_t at = scanner.Pos() + 3;
            while (at < line.size() && SynChars::IsBlank(static_cast<unsigned char>(line[at])))
                ++at;
            const unsigned char quote = at < line.size() ? static_cast<unsigned char>(line[at]) : 0;
            if (quote == '"' || quote == '\'')
                ++at;
            const std::size_t wordStart = at;
            while (at < line.size() && SynChars::IsIdentPart(static_cast<unsigned char>(line[at])))
                ++at;
            const bool wordFound = at > wordStart && SynChars::IsIdentStart(static_cast<unsigned char>(line[wordStart]));
            const bool quoteClosed = quote != '"' && quote != '\'' ? true : (at < line.size() && static_cast<unsigned char>(line[at]) == quote);
            if (wordFound && quoteClosed) {
                // Intern gives the word the number that goes into the state bits; a number of 0 is
                // not stored, and then the '<' falls through to become a symbol.
                const std::uint32_t number = FTerminators->Intern(line.substr(wordStart, at - wordStart));
                if (number != 0) {
                    pendingWord = number;
                    // Only the single-quoted form is a nowdoc; bare and double-quoted words open
                    // here-documents.
                    pendingNowdoc = quote == '\'';
                    scanner.AdvanceTo(at + ((quote == '"' || quote == '\'') ? 1 : 0));
                    scanner.Emit(atString);
                    continue;
                }
            }
        }
        if (c == '$') {
            if (ScanVariable(scanner)) {
                scanner.Emit(atVariable);
            } else {
                // A '$' with no name after it, as in "$ x", is emitted with the rest of its '$'
                // run as one symbol.
                scanner.AdvanceWhile([](unsigned char b) { return b == '$'; });
                scanner.Emit(atSymbol);
            }
            continue;
        }
        // ".5" counts as a number too; a lone "." stays a symbol.
        if (SynChars::IsDigit(c) || (c == '.' && SynChars::IsDigit(next))) {
            SynScanCNumber(scanner, '_');
            scanner.Emit(atNumber);
            continue;
        }
        if (SynChars::IsIdentStart(c)) {
            scanner.AdvanceWhile(SynChars::IsIdentPart);
            const std::size_t start = scanner.TokenStart();
            // After "->" or "::" a word is a member name and never a keyword, so "$obj->list"
            // shows an identifier; "Foo::class" is the exception and stays a reserved word.
            const bool member = (start >= 2 && line[start - 1] == '>' && line[start - 2] == '-')
                || (start >= 2 && line[start - 1] == ':' && line[start - 2] == ':' && scanner.TokenText() != "class");
            scanner.Emit(!member && FKeywords.Contains(scanner.TokenText()) ? atReservedWord : atIdentifier);
            continue;
        }
        scanner.Advance();
        scanner.Emit(atSymbol);
    }

    // Example: word number 3 in a nowdoc gives 7 | (3 << 4) = 0x37.
    if (pendingWord != 0)
        return (pendingNowdoc ? rsNowdoc : rsHeredoc) | (pendingWord << WordShift);
    return range;
}
