/*
 * Tokenises CSS one line at a time, tracking enough structure to tell selectors, property names,
 * values and at-rule preludes apart. CssState unpacks the incoming line state, changes as braces,
 * semicolons, colons and at-keywords are met, and is packed again as the result the caller passes
 * to the next line. Each block depth records whether its block holds declarations or nested rules,
 * so a closing brace restores the right context, for example after the rules inside @media. Three
 * keyword tables steer the choices: property names, color names and group at-rules.
 */
#include "Syncsssyn.h"

namespace {

// Line state:
//   bits 0-1   the open construct: none, comment, "string", 'string'
//   bits 2-3   where the text stands: selector, property name, value, at-rule prelude
//   bit  4     the at-rule is a group rule (@media ...) whose block holds rules
//   bits 5-9   block depth (0..31)
//   bits 10-25 one bit per depth 1..16: the block at that depth holds declarations
enum Range : TSynRangeState { rsNone = 0, rsComment = 1, rsDoubleString = 2, rsSingleString = 3 };
// The context decides how names and punctuation read. A brace or a ; resets it from the kind
// recorded for the current block.
enum Context : TSynRangeState { ctSelector = 0, ctProperty = 1, ctValue = 2, ctAtRule = 3 };
constexpr int ContextShift = 2;
constexpr TSynRangeState GroupRuleFlag = 1u << 4;
constexpr int DepthShift = 5;
// Depth saturates at 31, the largest 5-bit value. Only levels 1-16 have a stack bit; deeper levels
// are assumed to hold declarations.
constexpr TSynRangeState MaxDepth = 31;
constexpr int StackShift = 10;
constexpr TSynRangeState StackLevels = 16;

constexpr SynChars::Table CssChars = SynChars::MakeTable("-");

// The unpacked form of the line state. It is built from the incoming state and packed back for
// every return of TokenizeLine.
struct CssState {
    TSynRangeState range = rsNone;
    TSynRangeState context = ctSelector;
    bool groupRule = false;
    TSynRangeState depth = 0;
    TSynRangeState stack = 0; // bit (level - 1): declarations at that level

    // Each field is masked to its width. For example, state 2116 gives range 0, context 1
    // (property), depth 2 and stack 2: the block at depth 2 holds declarations and the one at
    // depth 1 holds rules.
    explicit CssState(TSynRangeState state)
        : range(state & 3), context((state >> ContextShift) & 3), groupRule((state & GroupRuleFlag) != 0),
          depth((state >> DepthShift) & MaxDepth), stack((state >> StackShift) & 0xFFFF)
    {
    }

    TSynRangeState Pack() const
    {
        // Open only writes stack bits 0-15 and caps depth at 31, so no field spills into its
        // neighbour.
        return range | (context << ContextShift) | (groupRule ? GroupRuleFlag : 0) | (depth << DepthShift) | (stack << StackShift);
    }

    // Depth 0 is the top level, which holds rules, so a selector is expected there.
    bool DeclarationsAt(TSynRangeState level) const
    {
        // Deeper than the stack records: assume declarations, the common case.
        return level == 0 ? false : level > StackLevels || ((stack >> (level - 1)) & 1) != 0;
    }

    // Depth grows up to 31. For levels 1-16, the bit for the new level is written every time, so a
    // level reused by a later block never keeps an old value.
    void Open(bool declarations)
    {
        if (depth < MaxDepth)
            ++depth;
        if (depth <= StackLevels) {
            const TSynRangeState bit = 1u << (depth - 1);
            stack = declarations ? (stack | bit) : (stack & ~bit);
        }
        context = declarations ? ctProperty : ctSelector;
        groupRule = false;
    }

    // Depth never goes below 0, so a stray } at top level only resets the context. The enclosing
    // block's kind then picks the context; for example, closing h1 { } inside @media returns to a
    // selector.
    void Close()
    {
        if (depth > 0)
            --depth;
        context = DeclarationsAt(depth) ? ctProperty : ctSelector;
        groupRule = false;
    }

    // The context at the start of a new statement in the current block.
    void EndStatement()
    {
        // After a ; in a declaration block the next word is a property again; at top level, as
        // after @import ...;, it is a selector.
        context = DeclarationsAt(depth) ? ctProperty : ctSelector;
        groupRule = false;
    }
};

// An identifier may start with "-" only when a name follows ("-webkit-x", "--custom").
bool StartsName(const TSynLineScanner& scanner)
{
    // A lone - or a - before a digit is not a name, so -5px reaches the number branch in values.
    const unsigned char c = scanner.Peek();
    if (c == '-')
        return SynChars::Is(CssChars, scanner.Peek(1), SynChars::IdentStart) && !SynChars::IsDigit(scanner.Peek(1));
    return SynChars::Is(CssChars, c, SynChars::IdentStart);
}

bool StartsNumber(const TSynLineScanner& scanner)
{
    // Accepts a sign or a leading dot, as in -.5em or +2, but not a bare dot or sign.
    const unsigned char c = scanner.Peek();
    if (SynChars::IsDigit(c))
        return true;
    if (c == '.')
        return SynChars::IsDigit(scanner.Peek(1));
    if (c == '-' || c == '+')
        return SynChars::IsDigit(scanner.Peek(1)) || (scanner.Peek(1) == '.' && SynChars::IsDigit(scanner.Peek(2)));
    return false;
}

} // namespace

TSynCssSyn::TSynCssSyn()
    : TSynCustomHighlighter(QStringLiteral("Css"), QStringLiteral("Cascading Stylesheets (*.css)|*.css"))
    , FProperties(false), FColors(false), FGroupRules(false)
{
    AddAttribute(QStringLiteral("Color Value"), clFuchsia);
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));
    AddAttribute(QStringLiteral("Text"), clMaroon, clNone, fsBold);
    AddAttribute(QStringLiteral("Value"), clBlue);

    // Known property names. In a declaration block a listed name, or any name starting with -,
    // shows as a reserved word; other names show as text.
    FProperties.Add({"align-content", "align-items", "align-self", "all", "animation", "animation-delay",
                     "animation-direction", "animation-duration", "animation-fill-mode", "animation-iteration-count",
                     "animation-name", "animation-play-state", "animation-timing-function", "appearance",
                     "aspect-ratio", "backdrop-filter", "backface-visibility", "background", "background-attachment",
                     "background-blend-mode", "background-clip", "background-color", "background-image",
                     "background-origin", "background-position", "background-repeat", "background-size", "border",
                     "border-bottom", "border-bottom-color", "border-bottom-left-radius",
                     "border-bottom-right-radius", "border-bottom-style", "border-bottom-width", "border-collapse",
                     "border-color", "border-image", "border-left", "border-left-color", "border-left-style",
                     "border-left-width", "border-radius", "border-right", "border-right-color",
                     "border-right-style", "border-right-width", "border-spacing", "border-style", "border-top",
                     "border-top-color", "border-top-left-radius", "border-top-right-radius", "border-top-style",
                     "border-top-width", "border-width", "bottom", "box-shadow", "box-sizing", "break-after",
                     "break-before", "break-inside", "caption-side", "caret-color", "clear", "clip", "clip-path",
                     "color", "column-count", "column-gap", "column-rule", "column-width", "columns", "content",
                     "counter-increment", "counter-reset", "cursor", "direction", "display", "empty-cells", "fill",
                     "filter", "flex", "flex-basis", "flex-direction", "flex-flow", "flex-grow", "flex-shrink",
                     "flex-wrap", "float", "font", "font-family", "font-feature-settings", "font-size",
                     "font-size-adjust", "font-stretch", "font-style", "font-variant", "font-weight", "gap", "grid",
                     "grid-area", "grid-auto-columns", "grid-auto-flow", "grid-auto-rows", "grid-column",
                     "grid-column-end", "grid-column-gap", "grid-column-start", "grid-gap", "grid-row",
                     "grid-row-end", "grid-row-gap", "grid-row-start", "grid-template", "grid-template-areas",
                     "grid-template-columns", "grid-template-rows", "height", "hyphens", "inset", "isolation",
                     "justify-content", "justify-items", "justify-self", "left", "letter-spacing", "line-height",
                     "list-style", "list-style-image", "list-style-position", "list-style-type", "margin",
                     "margin-bottom", "margin-left", "margin-right", "margin-top", "max-height", "max-width",
                     "min-height", "min-width", "mix-blend-mode", "object-fit", "object-position", "opacity",
                     "order", "orphans", "outline", "outline-color", "outline-offset", "outline-style",
                     "outline-width", "overflow", "overflow-wrap", "overflow-x", "overflow-y", "padding",
                     "padding-bottom", "padding-left", "padding-right", "padding-top", "page-break-after",
                     "page-break-before", "page-break-inside", "perspective", "place-content", "place-items",
                     "pointer-events", "position", "quotes", "resize", "right", "row-gap", "scroll-behavior", "src",
                     "stroke", "stroke-width", "tab-size", "table-layout", "text-align", "text-align-last",
                     "text-decoration", "text-decoration-color", "text-decoration-line", "text-decoration-style",
                     "text-indent", "text-overflow", "text-shadow", "text-transform", "top", "transform",
                     "transform-origin", "transition", "transition-delay", "transition-duration",
                     "transition-property", "transition-timing-function", "unicode-bidi", "unicode-range",
                     "user-select", "vertical-align", "visibility", "white-space", "widows", "width", "will-change",
                     "word-break", "word-spacing", "word-wrap", "writing-mode", "z-index", "zoom"});
    // Named colors recognised in values and at-rule preludes; any other word there shows as a
    // plain value.
    FColors.Add({"aqua", "black", "blue", "fuchsia", "gray", "grey", "green", "lime", "maroon", "navy", "olive",
                 "orange", "purple", "red", "silver", "teal", "white", "yellow", "transparent", "currentcolor",
                 "aliceblue", "beige", "brown", "coral", "crimson", "cyan", "darkblue", "darkgray", "darkgreen",
                 "darkred", "gold", "goldenrod", "indigo", "ivory", "khaki", "lavender", "lightblue", "lightgray",
                 "lightgreen", "magenta", "orchid", "pink", "plum", "salmon", "skyblue", "tan", "tomato",
                 "turquoise", "violet", "wheat", "whitesmoke", "yellowgreen"});
    // At-rules whose block holds rules rather than declarations. The entries include the @ because
    // the looked-up token does.
    FGroupRules.Add({"@media", "@supports", "@document", "@-moz-document", "@layer", "@container", "@keyframes",
                     "@-webkit-keyframes", "@-moz-keyframes", "@scope", "@starting-style"});
}

TSynCustomHighlighter* TSynCssSyn::Clone() const
{
    // The constructor rebuilds the tables and attributes; Assign then brings this instance over to
    // the newly allocated copy.
    auto* copy = new TSynCssSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynCssSyn::GetSampleSource() const
{
    // The sample covers an @import prelude with url(), a declaration block, a group rule holding a
    // nested rule, hex colors, numbers with units and !important.
    return QStringLiteral(
        "/* Syntax highlighting */\n"
        "@import url(\"print.css\") print;\n"
        "body {\n"
        "  font-family: \"Courier New\", monospace;\n"
        "  color: #000080;\n"
        "  background: white url(images/back.png) no-repeat;\n"
        "  margin: 0 auto !important;\n"
        "}\n"
        "\n"
        "@media screen and (max-width: 600px) {\n"
        "  h1.title, #main > p:first-child {\n"
        "    font-size: 1.5em;\n"
        "    border: 1px solid #ccc;\n"
        "  }\n"
        "}\n");
}

TSynRangeState TSynCssSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    CssState css(state);

    // A comment or string left open by the previous line is finished first, from the start of this
    // line. The context and depth stay as they were.
    if (css.range == rsComment) {
        const bool closed = scanner.AdvancePast("*/");
        scanner.Emit(atComment);
        if (!closed)
            return css.Pack();
        css.range = rsNone;
    } else if (css.range == rsDoubleString || css.range == rsSingleString) {
        const bool continued = SynScanQuoted(scanner, css.range == rsDoubleString ? '"' : '\'');
        scanner.Emit(atString);
        if (continued)
            return css.Pack();
        css.range = rsNone;
    }

    // Blanks, comments, strings, braces, semicolons and at-keywords read the same in every
    // context; only what follows depends on it.
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (SynChars::IsSpace(c)) {
            scanner.SkipSpaces();
            scanner.Emit(atSpace);
            continue;
        }
        if (c == '/' && scanner.Peek(1) == '*') {
            scanner.Advance(2);
            const bool closed = scanner.AdvancePast("*/");
            scanner.Emit(atComment);
            if (!closed) {
                css.range = rsComment;
                return css.Pack();
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            scanner.Advance();
            const bool continued = SynScanQuoted(scanner, static_cast<char>(c));
            scanner.Emit(atString);
            if (continued) {
                css.range = c == '"' ? rsDoubleString : rsSingleString;
                return css.Pack();
            }
            continue;
        }
        if (c == '{') {
            // A group rule's block holds rules; any other block holds declarations.
            css.Open(!(css.context == ctAtRule && css.groupRule));
            scanner.Emit(atSymbol);
            continue;
        }
        if (c == '}') {
            css.Close();
            scanner.Emit(atSymbol);
            continue;
        }
        if (c == ';') {
            css.EndStatement();
            scanner.Emit(atSymbol);
            continue;
        }
        if (c == '@' && SynChars::Is(CssChars, scanner.Peek(1), SynChars::IdentStart)) {
            scanner.Advance();
            scanner.AdvanceWhileClass(CssChars, SynChars::IdentPart);
            // Any at-keyword switches to the prelude context until its { or ;. The group flag
            // comes from the token text, which includes the @.
            css.context = ctAtRule;
            css.groupRule = FGroupRules.Contains(scanner.TokenText());
            scanner.Emit(atReservedWord);
            continue;
        }
        switch (css.context) {
        case ctSelector:
            if (c == ':' || c == '.' || c == '#' || StartsName(scanner) || c == '\\') {
                // A name with its leading "." "#" ":" or "::".
                scanner.AdvanceWhile([](unsigned char b) { return b == ':' || b == '.' || b == '#'; });
                scanner.AdvanceWhile([](unsigned char b) { return SynChars::Is(CssChars, b, SynChars::IdentPart) || b == '\\'; });
                scanner.Emit(atText);
            } else if (SynChars::IsDigit(c)) {
                // Keyframe selectors: 50%
                scanner.AdvanceWhile([](unsigned char b) { return SynChars::IsDigit(b) || b == '.' || b == '%'; });
                scanner.Emit(atNumber);
            } else {
                // Combinators, commas, brackets, * and similar characters are symbols.
                scanner.Emit(atSymbol);
            }
            continue;
        case ctProperty:
            // A leading * is taken with the name after it, so *zoom is one token; as it is
            // unlisted and does not start with -, it shows as text.
            if (StartsName(scanner) || c == '*') {
                scanner.Advance();
                scanner.AdvanceWhileClass(CssChars, SynChars::IdentPart);
                const std::string_view name = scanner.TokenText();
                // Vendor prefixes and custom properties start with "-".
                scanner.Emit(name.front() == '-' || FProperties.Contains(name) ? atReservedWord : atText);
            } else {
                // The colon after a property name switches to the value until the next ; or brace.
                if (c == ':')
                    css.context = ctValue;
                scanner.Emit(atSymbol);
            }
            continue;
        default:
            break;
        }
        // Values and at-rule preludes.
        if (c == '#' && SynChars::IsHexDigit(scanner.Peek(1))) {
            scanner.Advance();
            scanner.AdvanceWhileClass(CssChars, SynChars::IdentPart);
            const std::string_view text = scanner.TokenText();
            // The token includes the #, so lengths 4, 5, 7 and 9 are the 3, 4, 6 and 8 digit
            // forms. For example, #ccc is a color, while #abcde or #12g4 shows as a plain value.
            bool hex = text.size() == 4 || text.size() == 5 || text.size() == 7 || text.size() == 9;
            for (std::size_t i = 1; hex && i < text.size(); ++i)
                hex = SynChars::IsHexDigit(static_cast<unsigned char>(text[i]));
            scanner.Emit(hex ? atColorValue : atValue);
            continue;
        }
        if (StartsNumber(scanner)) {
            // The first character (digit, sign or dot) is taken unconditionally; digits and dots
            // follow.
            scanner.Advance();
            scanner.AdvanceWhile([](unsigned char b) { return SynChars::IsDigit(b) || b == '.'; });
            // An e counts as an exponent only before a digit, so 1.5e3 stays one number while in
            // 1em the e begins the unit. The unit loop below also takes the exponent digits.
            if (SynChars::ToLower(scanner.Peek()) == 'e' && SynChars::IsDigit(scanner.Peek(1)))
                scanner.Advance();
            // The unit belongs to the number: 10px, 1.5em, 50%.
            scanner.AdvanceWhile([](unsigned char b) { return SynChars::IsLetter(b) || SynChars::IsDigit(b) || b == '%'; });
            scanner.Emit(atNumber);
            continue;
        }
        // Blanks may follow the !, so ! important becomes one reserved-word token. Otherwise only
        // the ! is emitted and the blanks are scanned again.
        if (c == '!') {
            scanner.Advance();
            scanner.SkipSpaces();
            if (scanner.StartsWithNoCase("important")) {
                scanner.Advance(9);
                scanner.Emit(atReservedWord);
            } else {
                scanner.MoveTo(scanner.TokenStart() + 1);
                scanner.Emit(atSymbol);
            }
            continue;
        }
        if (StartsName(scanner)) {
            scanner.AdvanceWhileClass(CssChars, SynChars::IdentPart);
            const std::string_view word = scanner.TokenText();
            // url is matched in any letter case, and only with ( directly after it.
            if (scanner.Peek() == '(' && word.size() == 3 && SynChars::ToLower(static_cast<unsigned char>(word[0])) == 'u'
                && SynChars::ToLower(static_cast<unsigned char>(word[1])) == 'r' && SynChars::ToLower(static_cast<unsigned char>(word[2])) == 'l') {
                // url(address): an unquoted address is a string too.
                scanner.Emit(atValue);
                scanner.Emit(atSymbol);
                scanner.SkipSpaces();
                scanner.EmitPending(atSpace);
                // A quoted address is left to the string branch on the next pass. An unquoted one
                // runs to the ) with trailing blanks trimmed, so url( a.png ) gives the string
                // a.png.
                if (scanner.Peek() != '"' && scanner.Peek() != '\'' && scanner.Peek() != ')') {
                    std::size_t end = scanner.Find(')');
                    while (end > scanner.Pos() && SynChars::IsSpace(static_cast<unsigned char>(line[end - 1])))
                        --end;
                    scanner.AdvanceTo(end);
                    scanner.EmitPending(atString);
                }
                continue;
            }
            // Any other word is a value unless it names a color, as white does in background:
            // white.
            scanner.Emit(FColors.Contains(word) ? atColorValue : atValue);
            continue;
        }
        // Leftover punctuation in values and preludes, such as , / ( ) and :, is a symbol.
        scanner.Emit(atSymbol);
    }
    return css.Pack();
}
