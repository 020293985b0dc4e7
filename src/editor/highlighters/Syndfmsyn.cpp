#include "Syndfmsyn.h"

namespace {

enum Range : TSynRangeState {
    rsDefault = 0,
    rsBinaryData = 1, // inside { hex digits }
    rsComment = 2,    // inside (* *)
};

bool IsBlank(unsigned char c)
{
    return c <= 0x20;
}

bool IsNamePart(unsigned char c)
{
    return SynChars::Is(SynChars::Default, c, SynChars::IdentPart) || c == '.';
}

} // namespace

TSynDfmSyn::TSynDfmSyn()
    : TSynCustomHighlighter(QStringLiteral("Dfm"), QStringLiteral("Delphi/C++ Builder Form Files (*.dfm;*.xfm)|*.dfm;*.xfm"))
    , FKeywords(false, {"object", "inherited", "inline", "end", "item"})
{
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Key"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));
}

TSynCustomHighlighter* TSynDfmSyn::Clone() const
{
    auto* copy = new TSynDfmSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynDfmSyn::GetSampleSource() const
{
    return QStringLiteral(
        "object Form1: TForm1\n"
        "  Left = 200\n"
        "  Top = 108\n"
        "  Width = 544\n"
        "  Caption = 'Sample form'#13#10'with two lines'\n"
        "  Font.Style = [fsBold]\n"
        "  OnCreate = FormCreate\n"
        "  object Memo1: TMemo\n"
        "    Align = alClient\n"
        "    Lines.Strings = (\n"
        "      'First line'\n"
        "      'It''s the ' +\n"
        "        'second line')\n"
        "  end\n"
        "  object Image1: TImage\n"
        "    Picture.Data = {\n"
        "      07544269746D6170F6000000424DF600000000000000760000002800\n"
        "      0000100000001000000001000400}\n"
        "  end\n"
        "end\n");
}

TSynRangeState TSynDfmSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    TSynRangeState range = state <= rsComment ? state : rsDefault;

    if (range == rsComment) {
        const bool closed = scanner.AdvancePast("*)");
        scanner.Emit(atComment);
        if (!closed)
            return rsComment;
        range = rsDefault;
    }

    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (IsBlank(c)) {
            scanner.AdvanceWhile(IsBlank);
            scanner.Emit(atSpace);
            continue;
        }
        if (range == rsBinaryData) {
            if (c == '}') {
                range = rsDefault;
                scanner.Emit(atSymbol);
            } else {
                scanner.AdvanceWhile([](unsigned char b) { return b > 0x20 && b != '}'; });
                scanner.Emit(atNumber);
            }
            continue;
        }
        if (c == '{') {
            range = rsBinaryData;
            scanner.Emit(atSymbol);
            continue;
        }
        if (c == '/' && scanner.Peek(1) == '/') {
            scanner.EmitToEnd(atComment);
            continue;
        }
        if (c == '(' && scanner.Peek(1) == '*') {
            scanner.Advance(2);
            const bool closed = scanner.AdvancePast("*)");
            scanner.Emit(atComment);
            if (!closed)
                return rsComment;
            continue;
        }
        if (c == '\'' || c == '#') {
            // A string is a run of quoted parts and #n character codes.
            while (scanner.Peek() == '\'' || (scanner.Peek() == '#' && (SynChars::IsDigit(scanner.Peek(1)) || scanner.Peek(1) == '$'))) {
                if (scanner.Peek() == '#') {
                    scanner.Advance(2);
                    scanner.AdvanceWhile(SynChars::IsHexDigit);
                    continue;
                }
                scanner.Advance();
                while (!scanner.AtEnd()) {
                    if (scanner.Peek() == '\'') {
                        scanner.Advance();
                        if (scanner.Peek() != '\'')
                            break;
                    }
                    scanner.Advance();
                }
            }
            scanner.Emit(scanner.Pos() == scanner.TokenStart() ? atSymbol : atString);
            continue;
        }
        if (SynChars::IsDigit(c) || ((c == '-' || c == '+') && SynChars::IsDigit(scanner.Peek(1)))
            || (c == '$' && SynChars::IsHexDigit(scanner.Peek(1)))) {
            scanner.Advance();
            if (c == '$') {
                scanner.AdvanceWhile(SynChars::IsHexDigit);
            } else {
                scanner.AdvanceWhile(SynChars::IsDigit);
                if (scanner.Peek() == '.' && SynChars::IsDigit(scanner.Peek(1))) {
                    scanner.Advance();
                    scanner.AdvanceWhile(SynChars::IsDigit);
                }
                if (SynChars::ToLower(scanner.Peek()) == 'e'
                    && (SynChars::IsDigit(scanner.Peek(1)) || ((scanner.Peek(1) == '+' || scanner.Peek(1) == '-') && SynChars::IsDigit(scanner.Peek(2))))) {
                    scanner.Advance(2);
                    scanner.AdvanceWhile(SynChars::IsDigit);
                }
            }
            scanner.Emit(atNumber);
            continue;
        }
        if (SynChars::Is(SynChars::Default, c, SynChars::IdentStart)) {
            scanner.AdvanceWhile(IsNamePart);
            std::size_t after = scanner.Pos();
            while (after < line.size() && (line[after] == ' ' || line[after] == '\t'))
                ++after;
            // A property name stands before "="; the structure words are keys too.
            const bool property = after < line.size() && line[after] == '=';
            scanner.Emit(property || FKeywords.Contains(scanner.TokenText()) ? atKey : atIdentifier);
            continue;
        }
        scanner.Emit(atSymbol);
    }
    return range;
}
