/*
 * Tokenizes XML one line at a time. TokenizeLine takes the state the previous line ended in, walks
 * the line with a TSynLineScanner, emits tokens tagged with Attribute numbers and returns the
 * state for the next line. That state packs the current range, the namespace and after-equals
 * flags of a tag, and a declaration's open quote, subset and subset-comment bits, so tags, values,
 * comments and DOCTYPE subsets can span lines. ScanValue and ScanDeclaration do the inner
 * scanning.
 */
#include "Synxmlsyn.h"

namespace {

// Line state: where the line ends (bits 0-3); whether the attribute being
// read is a namespace declaration (bit 4); whether a value follows an "="
// that ended the line (bit 5). Inside a markup declaration: the open quote
// (bits 8-15), inside the internal subset [ ... ] (bit 16), inside a comment
// of the subset (bit 17).
enum Range : TSynRangeState {
    rsText = 0,
    rsComment = 1,
    rsCData = 2,
    rsProcessingInstruction = 3,
    rsDeclaration = 4, // <!DOCTYPE ...>, <!ELEMENT ...>
    rsTag = 5,         // after the element name: attributes
    rsDoubleValue = 6,
    rsSingleValue = 7,
};
constexpr TSynRangeState RangeMask = 0x0F;
constexpr TSynRangeState NamespaceFlag = 0x10;
constexpr TSynRangeState AfterEqualsFlag = 0x20;
constexpr int QuoteShift = 8;
constexpr TSynRangeState SubsetFlag = 1u << 16;
constexpr TSynRangeState SubsetCommentFlag = 1u << 17;

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n';
}

// Any byte from 0x80 up counts, so the bytes of UTF-8 encoded letters pass as name characters
// without decoding.
bool IsNameStart(unsigned char c)
{
    return SynChars::IsLetter(c) || c == '_' || c == ':' || c >= 0x80;
}

bool IsNamePart(unsigned char c)
{
    return IsNameStart(c) || SynChars::IsDigit(c) || c == '-' || c == '.';
}

// The length of an entity or character reference at `at` ("&lt;",
// "&#60;", "&#x3C;"), or 0 when the "&" starts none.
std::size_t ReferenceLength(std::string_view line, std::size_t at)
{
    // Scanning starts after the '&'. For "&#x3C;" at 0, the '#' and 'x' move end to 3, the hex
    // digits move it to 5, and the ';' there gives 5 + 1 - 0 = 6. "&#;" or "&amp" without a ';'
    // gives 0.
    std::size_t end = at + 1;
    if (end < line.size() && line[end] == '#') {
        ++end;
        const bool hex = end < line.size() && line[end] == 'x';
        if (hex)
            ++end;
        const std::size_t digits = end;
        while (end < line.size() && (hex ? SynChars::IsHexDigit(static_cast<unsigned char>(line[end])) : SynChars::IsDigit(static_cast<unsigned char>(line[end]))))
            ++end;
        if (end == digits)
            return 0;
    } else {
        if (end >= line.size() || !IsNameStart(static_cast<unsigned char>(line[end])))
            return 0;
        while (end < line.size() && IsNamePart(static_cast<unsigned char>(line[end])))
            ++end;
    }
    return end < line.size() && line[end] == ';' ? end + 1 - at : 0;
}

bool IsNamespaceAttribute(std::string_view name)
{
    return name == "xmlns" || name.starts_with("xmlns:");
}

// Moves through a markup declaration up to and including its final ">",
// keeping track of quotes and the internal subset in `declaration` (the
// state bits above); true when it closed. It stops before a comment, which
// the caller draws as one, and sets the comment bit.
bool ScanDeclaration(TSynLineScanner& scanner, TSynRangeState& declaration)
{
    unsigned char quote = static_cast<unsigned char>(declaration >> QuoteShift);
    bool subset = (declaration & SubsetFlag) != 0;
    bool comment = false;
    bool closed = false;
    while (!scanner.AtEnd() && !closed && !comment) {
        if (quote != 0) {
            // Inside a quote only the same quote matters, so a '>' or '[' there neither closes nor
            // opens anything. When the quote is not on this line, the scan ends with the quote
            // still set.
            const std::size_t end = scanner.Find(static_cast<char>(quote));
            scanner.AdvanceTo(end + 1);
            if (end < scanner.Size())
                quote = 0;
            continue;
        }
        const unsigned char c = scanner.Peek();
        // Stops without consuming the "<!--", so it is not drawn as DOCTYPE text; the caller emits
        // what comes before and then moves past it.
        if (c == '<' && scanner.StartsWith("<!--")) {
            comment = true;
            continue;
        }
        scanner.Advance();
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[')
            subset = true;
        else if (c == ']')
            subset = false;
        else if (c == '>' && !subset)
            closed = true;
    }
    declaration = (static_cast<TSynRangeState>(quote) << QuoteShift) | (subset ? SubsetFlag : 0) | (comment ? SubsetCommentFlag : 0);
    return closed;
}

} // namespace

TSynXMLSyn::TSynXMLSyn()
    : TSynCustomHighlighter(QStringLiteral("Xml"), QStringLiteral("XML Document (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd"))
{
    // The calls follow the order of the Attribute enum in the header, whose values TokenizeLine
    // and ScanValue pass when emitting tokens.
    AddAttribute(QStringLiteral("Attribute Name"), clTeal);
    AddAttribute(QStringLiteral("Attribute Value"), clMaroon);
    AddAttribute(QStringLiteral("CDATA Section"), clOlive);
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("DOCTYPE Section"), clGray);
    AddAttribute(QStringLiteral("Element Name"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Entity Reference"), clPurple);
    AddAttribute(QStringLiteral("Namespace Attribute Name"), clTeal, clNone, fsItalic);
    AddAttribute(QStringLiteral("Namespace Attribute Value"), clMaroon, clNone, fsItalic);
    AddAttribute(QStringLiteral("Processing Instruction"), clGray, clNone, fsItalic);
    AddAttribute(QStringLiteral("Symbol"), clNavy);
    AddAttribute(QStringLiteral("Text"));
    AddAttribute(QStringLiteral("Whitespace"));
}

void TSynXMLSyn::SetWantBracesParsed(bool value)
{
    if (FWantBracesParsed != value) {
        FWantBracesParsed = value;
        Changed();
    }
}

TSynCustomHighlighter* TSynXMLSyn::Clone() const
{
    auto* copy = new TSynXMLSyn;
    copy->Assign(*this);
    copy->FWantBracesParsed = FWantBracesParsed;
    return copy;
}

QString TSynXMLSyn::GetSampleSource() const
{
    // The sample puts state across lines: an internal subset, a two-line comment, and a tag whose
    // attributes continue onto the next line.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE catalog [\n"
        "  <!ENTITY shop \"Corner Books\">\n"
        "]>\n"
        "<!-- The catalog of\n"
        "     the shop -->\n"
        "<catalog xmlns=\"urn:example:catalog\"\n"
        "         xmlns:x=\"urn:example:extra\" updated=\"2024-05-01\">\n"
        "  <book id=\"b1\" x:rating='5'>\n"
        "    <title>Tom &amp; Jerry &#169; &shop;</title>\n"
        "    <note><![CDATA[Prices <b>may</b> change]]></note>\n"
        "    <empty/>\n"
        "  </book>\n"
        "</catalog>\n");
}

// Moves through a quoted value up to and including `quote`, emitting its
// references (and braces, when parsed) on the way; true when it closed. The
// caller emits the rest with `attribute`.
bool TSynXMLSyn::ScanValue(TSynLineScanner& scanner, unsigned char quote, int attribute) const
{
    // Text before a reference or brace is emitted first, splitting the value into runs; the caller
    // emits the last run, closing quote included.
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (c == '&') {
            const std::size_t length = ReferenceLength(scanner.Line(), scanner.Pos());
            if (length != 0) {
                scanner.EmitPending(attribute);
                scanner.Advance(length);
                scanner.Emit(atEntityReference);
                continue;
            }
        }
        if ((c == '{' || c == '}') && FWantBracesParsed) {
            scanner.EmitPending(attribute);
            scanner.Advance();
            scanner.Emit(atSymbol);
            continue;
        }
        scanner.Advance();
        if (c == quote)
            return true;
    }
    return false;
}

TSynRangeState TSynXMLSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    // The declaration bits keep their positions, so they can be ORed back into the returned state
    // unchanged.
    TSynRangeState range = state & RangeMask;
    bool isNamespace = (state & NamespaceFlag) != 0;
    bool afterEquals = (state & AfterEqualsFlag) != 0;
    TSynRangeState declaration = state & ((0xFFu << QuoteShift) | SubsetFlag | SubsetCommentFlag);

    while (!scanner.AtEnd()) {
        switch (range) {
        case rsComment:
        case rsCData:
        case rsProcessingInstruction: {
            // These three ranges differ only in end marker and attribute: everything up to and
            // including the marker is one token, and without the marker the whole line stays in
            // the range.
            const std::string_view end = range == rsComment ? "-->" : (range == rsCData ? "]]>" : "?>");
            const int attribute = range == rsComment ? atComment : (range == rsCData ? atCDATASection : atProcessingInstruction);
            const bool closed = scanner.AdvancePast(end);
            scanner.EmitPending(attribute);
            if (!closed)
                return range;
            range = rsText;
            continue;
        }
        case rsDeclaration: {
            // A comment inside the internal subset is drawn as a comment until "-->"; scanning
            // then resumes in the declaration with its subset and quote bits kept.
            if ((declaration & SubsetCommentFlag) != 0) {
                const bool ended = scanner.AdvancePast("-->");
                scanner.EmitPending(atComment);
                if (!ended)
                    return rsDeclaration | declaration;
                declaration &= ~SubsetCommentFlag;
                continue;
            }
            const bool closed = ScanDeclaration(scanner, declaration);
            scanner.EmitPending(atDOCTYPESection);
            // ScanDeclaration stopped at "<!--": the text before it is already emitted, and the
            // four characters stay pending to start the comment token.
            if ((declaration & SubsetCommentFlag) != 0) {
                scanner.Advance(4); // "<!--", so that "<!-->" is not taken for a whole comment
                continue;
            }
            if (!closed)
                return rsDeclaration | declaration;
            declaration = 0;
            range = rsText;
            continue;
        }
        case rsDoubleValue:
        case rsSingleValue: {
            // For a value left open on an earlier line, the namespace flag carried in the state
            // picks the style, and it goes back into the state while the value stays open.
            const int attribute = isNamespace ? atNamespaceAttributeValue : atAttributeValue;
            const bool closed = ScanValue(scanner, range == rsDoubleValue ? '"' : '\'', attribute);
            scanner.EmitPending(attribute);
            if (!closed)
                return range | (isNamespace ? NamespaceFlag : 0);
            range = rsTag;
            continue;
        }
        case rsTag: {
            const unsigned char c = scanner.Peek();
            // afterEquals holds only for the token right after '='. Whitespace restores it, so in
            // a = b the b is still read as an unquoted value, and any other token clears it.
            const bool wasAfterEquals = afterEquals;
            afterEquals = false;
            if (IsBlank(c)) {
                scanner.AdvanceWhile(IsBlank);
                scanner.Emit(atWhitespace);
                afterEquals = wasAfterEquals;
            } else if (c == '>') {
                scanner.Advance();
                scanner.Emit(atSymbol);
                range = rsText;
            } else if (c == '/' && scanner.Peek(1) == '>') {
                scanner.Advance(2);
                scanner.Emit(atSymbol);
                range = rsText;
            } else if (c == '"' || c == '\'') {
                scanner.Advance();
                const int attribute = isNamespace ? atNamespaceAttributeValue : atAttributeValue;
                const bool closed = ScanValue(scanner, c, attribute);
                scanner.EmitPending(attribute);
                if (!closed)
                    return (c == '"' ? rsDoubleValue : rsSingleValue) | (isNamespace ? NamespaceFlag : 0);
            } else if (c == '=') {
                scanner.Advance();
                scanner.Emit(atSymbol);
                afterEquals = true;
            } else if (wasAfterEquals && c != '<') {
                scanner.AdvanceWhile([](unsigned char b) { return !IsBlank(b) && b != '>' && b != '<'; });
                scanner.Emit(isNamespace ? atNamespaceAttributeValue : atAttributeValue);
            } else if (IsNameStart(c)) {
                scanner.AdvanceWhile(IsNamePart);
                isNamespace = IsNamespaceAttribute(scanner.TokenText());
                scanner.Emit(isNamespace ? atNamespaceAttributeName : atAttributeName);
            } else if (c == '<') {
                // A tag left open: the "<" starts new markup.
                range = rsText;
            } else {
                scanner.Advance();
                scanner.Emit(atSymbol);
            }
            continue;
        }
        default:
            break;
        }

        // Text.
        const unsigned char c = scanner.Peek();
        if (IsBlank(c)) {
            scanner.AdvanceWhile(IsBlank);
            scanner.Emit(atWhitespace);
            continue;
        }
        if (c == '<') {
            if (scanner.StartsWith("<!--")) {
                scanner.Advance(4);
                range = rsComment;
                continue;
            }
            if (scanner.StartsWith("<![CDATA[")) {
                scanner.Advance(9);
                range = rsCData;
                continue;
            }
            if (scanner.StartsWith("<?")) {
                scanner.Advance(2);
                range = rsProcessingInstruction;
                continue;
            }
            if (scanner.StartsWith("<!")) {
                scanner.Advance(2);
                range = rsDeclaration;
                declaration = 0;
                continue;
            }
            // For "</" the name is looked for after the slash. A '<' not followed by a name start,
            // as in "a < b", falls through and is drawn as text.
            const bool closing = scanner.Peek(1) == '/';
            if (IsNameStart(scanner.Peek(closing ? 2 : 1))) {
                scanner.Advance(closing ? 2 : 1);
                scanner.Emit(atSymbol);
                scanner.AdvanceWhile(IsNamePart);
                scanner.Emit(atElementName);
                range = rsTag;
                isNamespace = false;
                afterEquals = false;
                continue;
            }
        }
        if (c == '&') {
            const std::size_t length = ReferenceLength(line, scanner.Pos());
            if (length != 0) {
                scanner.Advance(length);
                scanner.Emit(atEntityReference);
                continue;
            }
        }
        // The first character is taken unconditionally: a '<' or '&' that started nothing would
        // otherwise stop AdvanceWhile at once and the loop would not advance.
        scanner.Advance();
        scanner.AdvanceWhile([](unsigned char b) { return !IsBlank(b) && b != '<' && b != '&'; });
        scanner.Emit(atText);
    }

    // Markup opened at the very end of the line is still pending here. For a line ending in
    // "<!--", those four characters are emitted as a comment and the line ends in rsComment.
    switch (range) {
    case rsComment:
        scanner.EmitPending(atComment);
        return range;
    case rsCData:
        scanner.EmitPending(atCDATASection);
        return range;
    case rsProcessingInstruction:
        scanner.EmitPending(atProcessingInstruction);
        return range;
    case rsDeclaration:
        scanner.EmitPending((declaration & SubsetCommentFlag) != 0 ? atComment : atDOCTYPESection);
        return rsDeclaration | declaration;
    case rsTag:
        // A tag still open keeps both flags, so after a line ending in "x=" the first word of the
        // next line is read as the value.
        return rsTag | (isNamespace ? NamespaceFlag : 0) | (afterEquals ? AfterEqualsFlag : 0);
    default:
        return range;
    }
}
