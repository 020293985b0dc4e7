/*
 * Tokenizes HTML one line at a time and carries a packed state between lines, so that comments,
 * tags, quoted values and script or style content can continue onto later lines. TokenizeLine
 * unpacks the state into a range, a pending raw-content kind and an after-"=" flag. It then loops:
 * a switch handles each non-text range, and rsText falls through to the text scanner at the bottom
 * of the loop. The anonymous-namespace helpers classify characters, measure character references,
 * find end tags in any case and scan quoted values. The constructor registers attributes in the
 * same order as the Attribute enum and fills FTags with element names.
 */
#include "Synhtmlsyn.h"

namespace {

// Line state: where the line ends (bits 0-3); inside a tag, whether its
// ">" opens raw content (bits 4-5) and whether a value follows an "=" that
// ended the line (bit 6).
enum Range : TSynRangeState {
    rsText = 0,
    rsComment = 1,
    rsTag = 2,          // after the tag name: attributes
    rsDoubleValue = 3,  // inside a "..." value
    rsSingleValue = 4,  // inside a '...' value
    rsScript = 5,       // raw content up to </script
    rsStyle = 6,        // raw content up to </style
};
// Example: a line ending inside "<script src=" packs as rsTag 2 | rkScript 1 << 4 | 0x40, which
// gives 0x52.
constexpr TSynRangeState RangeMask = 0x0F;
constexpr int RawShift = 4;
constexpr TSynRangeState RawMask = 0x30;
constexpr TSynRangeState AfterEqualsFlag = 0x40;

enum RawKind : TSynRangeState { rkNone = 0, rkScript = 1, rkStyle = 2 };

// Unlike the INI highlighter's test, other control characters are not blanks here.
bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n';
}

// Decides whether "<" opens a tag. The "!" admits "<!DOCTYPE". Anything else, as in "a < b", stays
// text.
bool IsNameStart(unsigned char c)
{
    return SynChars::IsLetter(c) || c == '!' || c >= 0x80;
}

bool IsNamePart(unsigned char c)
{
    // Besides tag names, FindEndTag uses this test so that "</scripts" is not taken as "</script".
    return SynChars::Is(SynChars::Default, c, SynChars::IdentPart) || c == '-' || c == ':' || c == '.';
}

bool IsAttributeNamePart(unsigned char c)
{
    // Attribute names stop at blanks, "=", ">", "/", either quote, "<" and control characters.
    return !IsBlank(c) && c != '=' && c != '>' && c != '/' && c != '"' && c != '\'' && c != '<' && c >= 0x20;
}

// The length of a character reference at `at` ("&amp;", "&#123;",
// "&#x7B;"), or 0 when the "&" starts none.
std::size_t ReferenceLength(std::string_view line, std::size_t at)
{
    // Trace for "&#x7B;" at 0: "#" moves end to 2, "x" moves it to 3, digits stay 3, "7B" moves
    // end to 5. line[5] is ";", so the result is 6.
    std::size_t end = at + 1;
    if (end < line.size() && line[end] == '#') {
        ++end;
        const bool hex = end < line.size() && (line[end] == 'x' || line[end] == 'X');
        if (hex)
            ++end;
        const std::size_t digits = end;
        while (end < line.size() && (hex ? SynChars::IsHexDigit(static_cast<unsigned char>(line[end])) : SynChars::IsDigit(static_cast<unsigned char>(line[end]))))
            ++end;
        // "&#;" and "&#x;" have no digits and are not references.
        if (end == digits)
            return 0;
    } else {
        if (end >= line.size() || !SynChars::IsLetter(static_cast<unsigned char>(line[end])))
            return 0;
        while (end < line.size() && (SynChars::IsLetter(static_cast<unsigned char>(line[end])) || SynChars::IsDigit(static_cast<unsigned char>(line[end]))))
            ++end;
    }
    // Without a closing ";", as in "&amp " or "&amp" at the end of the line, the "&" is treated as
    // ordinary text.
    return end < line.size() && line[end] == ';' ? end + 1 - at : 0;
}

// Only `text` is lowered, so `lower` must already be lowercase.
bool EqualsNoCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (SynChars::ToLower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lower[i]))
            return false;
    return true;
}

// The position of "</name" (any case) at or after `from`, or npos.
std::size_t FindEndTag(std::string_view line, std::size_t from, std::string_view name)
{
    // At the line end, substr returns fewer characters than the name, and the size check rejects
    // it. The name must also be followed by the line end or a non-name character.
    for (std::size_t at = line.find("</", from); at != std::string_view::npos; at = line.find("</", at + 1))
        if (EqualsNoCase(line.substr(at + 2, name.size()), name)
            && (at + 2 + name.size() >= line.size() || !IsNamePart(static_cast<unsigned char>(line[at + 2 + name.size()]))))
            return at;
    return std::string_view::npos;
}

// Moves through a quoted value up to and including `quote`, emitting its
// character references; true when it closed. The caller emits the rest.
bool ScanValue(TSynLineScanner& scanner, unsigned char quote)
{
    using A = TSynHTMLSyn::Attribute;
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (c == '&') {
            const std::size_t length = ReferenceLength(scanner.Line(), scanner.Pos());
            if (length != 0) {
                // Flushes the value text before the reference, so a value is split into value,
                // reference and value tokens.
                scanner.EmitPending(A::atValue);
                scanner.Advance(length);
                scanner.Emit(A::atEscapeAmpersand);
                continue;
            }
        }
        // The opening quote stays in the token, since callers advance past it before calling. The
        // closing quote is consumed here and emitted by the caller.
        scanner.Advance();
        if (c == quote)
            return true;
    }
    // Reached only at the end of the line. The caller emits the unclosed remainder as a value and
    // keeps the quote range.
    return false;
}

} // namespace

TSynHTMLSyn::TSynHTMLSyn()
    : TSynCustomHighlighter(QStringLiteral("HTML"), QStringLiteral("HTML Documents (*.htm;*.html)|*.htm;*.html")),
      FTags(false)
{
    // Added in enum order (Comment is 0 through Value is 8), so the enum names can be passed as
    // token attributes.
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Escape Ampersand"), clPurple);
    AddAttribute(QStringLiteral("Identifier"), clTeal);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("Symbol"), clNavy);
    AddAttribute(QStringLiteral("Text"));
    AddAttribute(QStringLiteral("Unknown Word"), clRed, clNone, fsBold);
    AddAttribute(QStringLiteral("Value"), clMaroon);

    FTags.Add({"!doctype", "a", "abbr", "acronym", "address", "applet", "area", "article", "aside", "audio", "b",
               "base", "basefont", "bdi", "bdo", "bgsound", "big", "blink", "blockquote", "body", "br", "button",
               "canvas", "caption", "center", "cite", "code", "col", "colgroup", "data", "datalist", "dd", "del",
               "details", "dfn", "dialog", "dir", "div", "dl", "dt", "em", "embed", "fieldset", "figcaption",
               "figure", "font", "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head",
               "header", "hgroup", "hr", "html", "i", "iframe", "ilayer", "img", "input", "ins", "isindex", "kbd",
               "keygen", "label", "layer", "legend", "li", "link", "listing", "main", "map", "mark", "marquee",
               "math", "menu", "meta", "meter", "multicol", "nav", "nobr", "noembed", "noframes", "nolayer",
               "noscript", "object", "ol", "optgroup", "option", "output", "p", "param", "picture", "plaintext",
               "pre", "progress", "q", "rb", "rp", "rt", "rtc", "ruby", "s", "samp", "script", "search", "section",
               "select", "slot", "small", "source", "spacer", "span", "strike", "strong", "style", "sub", "summary",
               "sup", "svg", "table", "tbody", "td", "template", "textarea", "tfoot", "th", "thead", "time", "title",
               "tr", "track", "tt", "u", "ul", "var", "video", "wbr", "xmp"});
}

TSynCustomHighlighter* TSynHTMLSyn::Clone() const
{
    auto* copy = new TSynHTMLSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynHTMLSyn::GetSampleSource() const
{
    return QStringLiteral(
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "  <title>Price list</title>\n"
        "  <!-- The layout\n"
        "       comes from site.css -->\n"
        "  <link rel=\"stylesheet\" href='site.css'>\n"
        "</head>\n"
        "<body class=main>\n"
        "  <h1>Prices &amp; offers &#8364;</h1>\n"
        "  <p id=\"note\"\n"
        "     title=\"Valid until &quot;May&quot;\">All prices in euro.</p>\n"
        "  <blink2>Unknown tag</blink2>\n"
        "  <script>if (a < b) show();</script>\n"
        "</body>\n"
        "</html>\n");
}

TSynRangeState TSynHTMLSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    // Splits the incoming state; bits 7 and up are ignored.
    TSynRangeState range = state & RangeMask;
    TSynRangeState raw = (state & RawMask) >> RawShift;
    bool afterEquals = (state & AfterEqualsFlag) != 0;
    // Repacks the state for a line that ends inside a tag, so the next line still knows whether
    // ">" opens script or style content and whether a value follows a trailing "=".
    const auto tagState = [&]() { return rsTag | (raw << RawShift) | (afterEquals ? AfterEqualsFlag : 0); };

    while (!scanner.AtEnd()) {
        switch (range) {
        case rsComment:
            // The comment token starts at "<!--", which the text branch skipped without emitting.
            // It ends just after "-->" or, failing that, at the end of the line.
            if (!scanner.AdvancePast("-->")) {
                scanner.EmitPending(atComment);
                return rsComment;
            }
            scanner.Emit(atComment);
            range = rsText;
            continue;
        case rsScript:
        case rsStyle: {
            // When an end tag is found, only the content before "</" is text. The range returns to
            // rsText, so the next pass scans "</script" as a closing tag.
            const std::size_t end = FindEndTag(line, scanner.Pos(), range == rsScript ? "script" : "style");
            if (end == std::string_view::npos) {
                scanner.EmitToEnd(atText);
                return range;
            }
            scanner.AdvanceTo(end);
            scanner.EmitPending(atText);
            range = rsText;
            continue;
        }
        case rsDoubleValue:
        case rsSingleValue: {
            // Continues a quoted value left open on an earlier line. The raw kind is kept, but the
            // after-"=" flag is dropped, as a quoted value already satisfied it.
            const bool closed = ScanValue(scanner, range == rsDoubleValue ? '"' : '\'');
            scanner.EmitPending(atValue);
            if (!closed)
                return range | (raw << RawShift);
            range = rsTag;
            continue;
        }
        case rsTag: {
            const unsigned char c = scanner.Peek();
            // The flag is cleared for every token. Only blanks restore it, so in "a= b" the "b" is
            // still a value, while in "a=x y" the "y" becomes a name.
            const bool wasAfterEquals = afterEquals;
            afterEquals = false;
            if (IsBlank(c)) {
                scanner.AdvanceWhile(IsBlank);
                scanner.Emit(atSpace);
                afterEquals = wasAfterEquals;
            } else if (c == '>') {
                scanner.Advance();
                scanner.Emit(atSymbol);
                // For example, ">" after "<style media=x" switches to raw style content; any other
                // tag returns to text.
                range = raw == rkScript ? rsScript : (raw == rkStyle ? rsStyle : rsText);
                raw = rkNone;
            } else if (c == '/' && scanner.Peek(1) == '>') {
                scanner.Advance(2);
                scanner.Emit(atSymbol);
                range = rsText;
                raw = rkNone;
            } else if (c == '"' || c == '\'') {
                scanner.Advance();
                const bool closed = ScanValue(scanner, c);
                scanner.EmitPending(atValue);
                if (!closed)
                    return (c == '"' ? rsDoubleValue : rsSingleValue) | (raw << RawShift);
            } else if (c == '=') {
                scanner.Advance();
                scanner.Emit(atSymbol);
                afterEquals = true;
            } else if (wasAfterEquals) {
                scanner.AdvanceWhile([](unsigned char b) { return !IsBlank(b) && b != '>'; });
                scanner.Emit(atValue);
            } else if (IsAttributeNamePart(c)) {
                scanner.AdvanceWhile(IsAttributeNamePart);
                scanner.Emit(atIdentifier);
            } else {
                scanner.Advance();
                scanner.Emit(atSymbol);
            }
            continue;
        }
        // rsText leaves the switch and is handled by the text code below.
        default:
            break;
        }

        // Text.
        const unsigned char c = scanner.Peek();
        if (IsBlank(c)) {
            scanner.AdvanceWhile(IsBlank);
            scanner.Emit(atSpace);
            continue;
        }
        // Advances without emitting, so the comment branch emits "<!--" together with the comment
        // body.
        if (c == '<' && scanner.StartsWith("<!--")) {
            scanner.Advance(4);
            range = rsComment;
            continue;
        }
        const bool closing = c == '<' && scanner.Peek(1) == '/';
        // A tag needs a name-start character after "<" or "</"; "a < b" and "</ x" stay text.
        if (c == '<' && IsNameStart(scanner.Peek(closing ? 2 : 1))) {
            scanner.Advance(closing ? 2 : 1);
            // The "<" or "</" is a symbol. Then the first name character is taken unconditionally,
            // so "!" in "<!DOCTYPE" is kept, and the name continues with name-part characters.
            scanner.Emit(atSymbol);
            scanner.Advance();
            scanner.AdvanceWhile(IsNamePart);
            const std::string_view name = scanner.TokenText();
            // Names missing from FTags, such as "blink2" in the sample, are shown as unknown
            // words.
            scanner.Emit(FTags.Contains(name) ? atReservedWord : atUnknownWord);
            // Only opening script and style tags arm raw content. A closing "</script>" clears it,
            // so its ">" returns to text.
            raw = rkNone;
            if (!closing && EqualsNoCase(name, "script"))
                raw = rkScript;
            else if (!closing && EqualsNoCase(name, "style"))
                raw = rkStyle;
            range = rsTag;
            afterEquals = false;
            continue;
        }
        // An "&" that starts no reference falls through to the text run below, which takes the "&"
        // as its first character.
        if (c == '&') {
            const std::size_t length = ReferenceLength(line, scanner.Pos());
            if (length != 0) {
                scanner.Advance(length);
                scanner.Emit(atEscapeAmpersand);
                continue;
            }
        }
        scanner.Advance();
        // The run stops before blanks, "<" and "&", so each of these gets its own check on the
        // next pass.
        scanner.AdvanceWhile([](unsigned char b) { return !IsBlank(b) && b != '<' && b != '&'; });
        scanner.Emit(atText);
    }

    // Only tag states carry the raw kind and the "=" flag. Text, comment and raw-content ranges
    // are returned alone; rsText is 0.
    switch (range) {
    case rsTag:
        return tagState();
    case rsComment:
        // "<!--" at the very end of the line: nothing was emitted for it yet.
        scanner.EmitPending(atComment);
        return rsComment;
    default:
        return range;
    }
}
