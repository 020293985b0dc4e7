/*
 * Tokenizes JavaScript one line at a time. Everything the next line needs is packed into the
 * returned state: an open comment, string or template literal, whether a "/" would divide or open
 * a regular expression, and the nesting of ${ } holes with the ordinary braces inside each one.
 * JsState unpacks that integer when TokenizeLine starts and packs it again at every return. The
 * main loop alternates between template text, scanned by ScanTemplateText, and code, where
 * RegexEnd decides whether a "/" opens a regular expression literal. Keyword tags and the last
 * symbol decide what a following "/" means.
 */
#include "Synjscriptsyn.h"

#include <algorithm>

namespace {

// Line state:
//   bits 0-2   the open construct (range)
//   bit  3     an operand has just ended, so a "/" here divides (clear: a
//              "/" starts a regular expression, as at the start of a text)
//   bits 4-6   how many ${ } holes of template literals are open (0..7)
//   bits 7-27  for each open hole, the depth of ordinary braces inside it (3 bits each)
enum Range : TSynRangeState {
    rsDefault = 0,
    rsComment = 1,
    rsTemplate = 2,       // in the text of a template literal
    rsDoubleString = 3,   // a "string" continued by a final backslash
    rsSingleString = 4,
};
// For example, range rsTemplate with the division flag set and two holes holding 1 and 3 braces
// packs as 2 | 8 | (2 << 4) | ((1 | 3 << 3) << 7) = 2 + 8 + 32 + 3200 = 3242.
constexpr TSynRangeState RangeMask = 0x07;
constexpr TSynRangeState DivisionFlag = 0x08;
constexpr int HoleShift = 4;
// Seven holes and seven braces per hole fill their 3-bit fields, and 7 holes times 3 bits gives
// the 21 bits masked by 0x1FFFFF; nesting deeper than that is not recorded.
constexpr TSynRangeState MaxHoles = 7;
constexpr int BraceShift = 7;
constexpr TSynRangeState MaxBraces = 7;

// Keyword tags: after an operand keyword (this, null, ...) a "/" divides;
// after the others an operand follows, so a "/" starts a regular expression.
enum KeywordTag { ktOperator = 1, ktOperand = 2 };

constexpr SynChars::Table JsChars = SynChars::MakeTable("$");

// The unpacked form of a line state. Pack is the inverse of the constructor, so a state survives a
// round trip between lines.
struct JsState {
    TSynRangeState range;
    bool regexAllowed;
    TSynRangeState holes;
    TSynRangeState braces; // 3 bits per hole, hole 1 in the lowest bits

    // A clear division flag means regexAllowed, so state 0 lets a line open with a regular
    // expression.
    explicit JsState(TSynRangeState state)
        : range(state & RangeMask), regexAllowed((state & DivisionFlag) == 0),
          holes(std::min((state >> HoleShift) & 7, MaxHoles)), braces((state >> BraceShift) & 0x1FFFFF)
    {
    }

    TSynRangeState Pack() const
    {
        return range | (regexAllowed ? 0 : DivisionFlag) | (holes << HoleShift) | (braces << BraceShift);
    }

    // The innermost hole's count lies at shift 3 * (holes - 1); with two holes open it is bits 3-5
    // of braces.
    TSynRangeState BracesOfHole() const { return holes == 0 ? 0 : (braces >> (3 * (holes - 1))) & 7; }
    void SetBracesOfHole(TSynRangeState count)
    {
        if (holes == 0)
            return;
        const int shift = 3 * static_cast<int>(holes - 1);
        // Clears the innermost hole's three bits and stores the low three bits of count. Callers
        // cap the count at MaxBraces, so a count never wraps to 0.
        braces = (braces & ~(7u << shift)) | ((count & 7) << shift);
    }
};

// Scans template text up to its closing backquote or to a "${"; the cursor
// stops before either. False when the line ended first.
bool ScanTemplateText(TSynLineScanner& scanner)
{
    // Backslash escapes are skipped whole, so \` and \${ stay text. Stopping before the delimiter
    // lets the caller emit the text and the delimiter as separate tokens.
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (c == '\\') {
            scanner.Advance(2);
            continue;
        }
        if (c == '`' || (c == '$' && scanner.Peek(1) == '{'))
            return true;
        scanner.Advance();
    }
    return false;
}

// With the cursor on the "/" that opens a regular expression literal, finds
// its end (after the flags). Returns 0 when the line holds no closing "/",
// in which case the "/" is not a regular expression after all.
std::size_t RegexEnd(std::string_view line, std::size_t start)
{
    bool inClass = false;
    // Inside a [...] class a "/" does not end the literal, and a backslash skips the next byte.
    for (std::size_t at = start + 1; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '\\') {
            ++at;
        } else if (c == '[') {
            inClass = true;
        } else if (c == ']') {
            inClass = false;
        } else if (c == '/' && !inClass) {
            // Trailing letters are flags. For "/[/]x/g;" starting at 0, the "/" at 2 lies inside
            // the class, the one at 5 closes the literal, "g" is a flag, and 7 is returned.
            ++at;
            while (at < line.size() && SynChars::IsLetter(static_cast<unsigned char>(line[at])))
                ++at;
            return at;
        }
    }
    // A real end is always at least start + 2, so 0 is free to mean not found.
    return 0;
}

} // namespace

TSynJScriptSyn::TSynJScriptSyn()
    : TSynCustomHighlighter(QStringLiteral("JScript"), QStringLiteral("Javascript Files (*.js)|*.js"))
    , FEvents(false)
{
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Event"), clOlive);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Non-reserved Keyword"), clTeal);
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));

    // Operand keywords leave a following "/" as division (this / 2); operator keywords let it open
    // a literal (return /x/).
    FKeywords.Add({"this", "super", "null", "true", "false"}, ktOperand);
    FKeywords.Add({"async", "await", "break", "case", "catch", "class", "const", "continue", "debugger", "default",
                   "delete", "do", "else", "enum", "export", "extends", "finally", "for", "function", "if",
                   "implements", "import", "in", "instanceof", "interface", "let", "new", "of", "package",
                   "private", "protected", "public", "return", "static", "switch", "throw", "try", "typeof", "var",
                   "void", "while", "with", "yield"},
                  ktOperator);
    FNonReserved.Add({"Array", "ArrayBuffer", "BigInt", "Boolean", "DataView", "Date", "Error", "EvalError",
                      "Float32Array", "Float64Array", "Function", "Infinity", "Int8Array", "Int16Array",
                      "Int32Array", "Intl", "JSON", "Map", "Math", "NaN", "Number", "Object", "Promise", "Proxy",
                      "RangeError", "ReferenceError", "Reflect", "RegExp", "Set", "String", "Symbol", "SyntaxError",
                      "TypeError", "Uint8Array", "Uint16Array", "Uint32Array", "URIError", "WeakMap", "WeakSet",
                      "alert", "arguments", "clearInterval", "clearTimeout", "confirm", "console", "constructor",
                      "decodeURI", "decodeURIComponent", "document", "encodeURI", "encodeURIComponent", "escape",
                      "eval", "get", "globalThis", "isFinite", "isNaN", "length", "location", "navigator",
                      "parseFloat", "parseInt", "prompt", "prototype", "set", "setInterval", "setTimeout",
                      "undefined", "unescape", "window"});
    // Event names are checked before non-reserved names, so a word in both lists would be coloured
    // as an event.
    FEvents.Add({"onabort", "onafterprint", "onbeforeprint", "onbeforeunload", "onblur", "onchange", "onclick",
                 "oncontextmenu", "oncopy", "oncut", "ondblclick", "ondrag", "ondragend", "ondragenter",
                 "ondragleave", "ondragover", "ondragstart", "ondrop", "onerror", "onfocus", "onhashchange",
                 "oninput", "oninvalid", "onkeydown", "onkeypress", "onkeyup", "onload", "onmessage",
                 "onmousedown", "onmouseenter", "onmouseleave", "onmousemove", "onmouseout", "onmouseover",
                 "onmouseup", "onmousewheel", "onoffline", "ononline", "onpaste", "onpopstate", "onreset",
                 "onresize", "onscroll", "onsearch", "onselect", "onstorage", "onsubmit", "ontoggle",
                 "ontouchend", "ontouchmove", "ontouchstart", "onunload", "onwheel"});
}

TSynCustomHighlighter* TSynJScriptSyn::Clone() const
{
    auto* copy = new TSynJScriptSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynJScriptSyn::GetSampleSource() const
{
    // The sample contrasts "count / 2" with a regular expression and carries a template literal
    // with holes across two lines.
    return QStringLiteral(
        "// Syntax highlighting\n"
        "function Greet(names) {\n"
        "  /* block\n"
        "     comment */\n"
        "  var count = names.length, half = count / 2;\n"
        "  var pattern = /^[a-z]+\\/?$/gi;\n"
        "  for (var i = 0; i < count; i++) {\n"
        "    document.write(`Hello, ${names[i]}!\n"
        "Number ${i + 1} of ${count}`);\n"
        "  }\n"
        "  window.onload = function () { alert(\"Loaded\"); };\n"
        "  return Math.round(0x1F * 1.5e3);\n"
        "}\n");
}

TSynRangeState TSynJScriptSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    JsState js(state);

    // Values 5-7 of the range field fall to the default case and become rsDefault.
    switch (js.range) {
    case rsComment: {
        const bool closed = scanner.AdvancePast("*/");
        scanner.Emit(atComment);
        if (!closed)
            return js.Pack();
        js.range = rsDefault;
        break;
    }
    case rsDoubleString:
    case rsSingleString: {
        // A true result means the line ended in a backslash, so the string goes on and the state
        // is returned unchanged.
        const bool continued = SynScanQuoted(scanner, js.range == rsDoubleString ? '"' : '\'');
        scanner.Emit(atString);
        if (continued)
            return js.Pack();
        js.range = rsDefault;
        // A finished string is an operand, so a "/" after it divides.
        js.regexAllowed = false;
        break;
    }
    // Template text is handled by the loop below, which checks js.range before anything else.
    case rsTemplate:
        break;
    default:
        js.range = rsDefault;
        // A "#!" line is only recognised when every state bit is zero, not merely when the range
        // is rsDefault.
        if (state == 0 && scanner.StartsWith("#!")) {
            scanner.EmitToEnd(atComment);
            return js.Pack();
        }
        break;
    }

    while (!scanner.AtEnd()) {
        if (js.range == rsTemplate) {
            // Text from before the opening backquote, or from the previous line, becomes a string
            // token only when it is not empty.
            if (ScanTemplateText(scanner) && scanner.TokenStart() < scanner.Pos())
                scanner.Emit(atString);
            if (scanner.AtEnd()) {
                scanner.EmitPending(atString);
                break;
            }
            // The closing backquote ends the literal, which acts as an operand.
            if (scanner.Peek() == '`') {
                scanner.Advance();
                scanner.Emit(atString);
                js.range = rsDefault;
                js.regexAllowed = false;
            } else if (js.holes < MaxHoles) {
                scanner.Advance(2);
                scanner.Emit(atSymbol);
                ++js.holes;
                js.SetBracesOfHole(0);
                js.range = rsDefault;
                js.regexAllowed = true;
            } else {
                // Holes nested deeper than the state can record stay text.
                scanner.Advance(2);
                scanner.Emit(atString);
            }
            continue;
        }

        const unsigned char c = scanner.Peek();
        // SkipSpaces follows its own test for space, unlike the explicit byte list used by the
        // Java highlighter.
        if (SynChars::IsSpace(c)) {
            scanner.SkipSpaces();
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
            if (!closed) {
                js.range = rsComment;
                return js.Pack();
            }
            continue;
        }
        if (c == '/' && js.regexAllowed) {
            // If no closing "/" is on the line, the "/" falls through to be emitted as a symbol
            // below.
            if (const std::size_t end = RegexEnd(line, scanner.Pos()); end != 0) {
                scanner.AdvanceTo(end);
                scanner.Emit(atString);
                js.regexAllowed = false;
                continue;
            }
        }
        if (c == '"' || c == '\'') {
            scanner.Advance();
            // The quote itself is consumed first so that SynScanQuoted starts inside the string.
            const bool continued = SynScanQuoted(scanner, static_cast<char>(c));
            scanner.Emit(atString);
            js.regexAllowed = false;
            if (continued) {
                js.range = c == '"' ? rsDoubleString : rsSingleString;
                return js.Pack();
            }
            continue;
        }
        if (c == '`') {
            scanner.Advance();
            js.range = rsTemplate;
            continue; // the backquote joins the template text token
        }
        // A leading dot followed by a digit also starts a number; "_" is passed as the digit
        // separator.
        if (SynChars::IsDigit(c) || (c == '.' && SynChars::IsDigit(scanner.Peek(1)))) {
            SynScanCNumber(scanner, '_');
            scanner.Emit(atNumber);
            js.regexAllowed = false;
            continue;
        }
        // "#" counts as a private name only when an identifier start follows it; otherwise it
        // falls through to the symbol case.
        if (SynChars::Is(JsChars, c, SynChars::IdentStart) || (c == '#' && SynChars::Is(JsChars, scanner.Peek(1), SynChars::IdentStart))) {
            // "#name" is a private class member.
            const bool privateName = c == '#';
            scanner.Advance();
            scanner.AdvanceWhileClass(JsChars, SynChars::IdentPart);
            const std::string_view word = scanner.TokenText();
            // A name after "." is a property, never a keyword (obj.default, obj.new).
            const bool member = scanner.TokenStart() > 0 && line[scanner.TokenStart() - 1] == '.';
            // Find gives 0 for words not in FKeywords, just as private and member names get 0.
            const int tag = privateName || member ? 0 : FKeywords.Find(word);
            if (tag != 0) {
                scanner.Emit(atReservedWord);
                js.regexAllowed = tag == ktOperator;
                continue;
            }
            // Member names still get the event and non-reserved colours, so in "window.onload" the
            // name onload is an Event.
            int attribute = atIdentifier;
            if (!privateName && FEvents.Contains(word))
                attribute = atEvent;
            else if (!privateName && FNonReserved.Contains(word))
                attribute = atNonReservedKeyword;
            scanner.Emit(attribute);
            js.regexAllowed = false;
            continue;
        }
        // Braces are only counted inside a hole. In `${ {a:1} }` the first "{" raises the count to
        // 1, its "}" lowers it to 0, and the last "}" closes the hole.
        if (c == '{' && js.holes > 0) {
            js.SetBracesOfHole(std::min(js.BracesOfHole() + 1, MaxBraces));
        } else if (c == '}' && js.holes > 0) {
            const TSynRangeState braces = js.BracesOfHole();
            if (braces == 0) {
                // The end of a ${ } hole: back to the template's text.
                scanner.Advance();
                scanner.Emit(atSymbol);
                // The count field of the closed hole is left in place; SetBracesOfHole(0) resets
                // it when the next hole opens.
                --js.holes;
                js.range = rsTemplate;
                continue;
            }
            js.SetBracesOfHole(braces - 1);
        }
        scanner.Advance();
        // After ")" "]" and "++" "--" an operand has just ended, so "/" divides.
        if (c == ')' || c == ']')
            js.regexAllowed = false;
        else if ((c == '+' || c == '-') && scanner.Peek() == c) {
            // The pair is emitted as one symbol, so "i++ / 2" divides.
            scanner.Advance();
            js.regexAllowed = false;
        } else
            js.regexAllowed = true;
        scanner.Emit(atSymbol);
    }
    // A backquote that opened a template at the very end of the line.
    scanner.EmitPending(atString);
    // When a line ends with the template still open, the packed range stays rsTemplate and the
    // next line resumes in template text.
    return js.Pack();
}
