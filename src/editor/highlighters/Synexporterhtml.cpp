#include "Synexporterhtml.h"

#include "Synlexersyn.h"

#include "editor/Textmodel.h"
#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"

#include <QFileInfo>
#include <QIODevice>

#include <array>

namespace {

// The buffer goes to the output whenever it holds this much.
constexpr std::size_t FlushSize = 64 * 1024;
constexpr qsizetype ReadPiece = 1024 * 1024;

// Bytes that cannot be copied as they are: markup, control characters and,
// depending on the text's encoding, everything above ASCII.
enum : std::uint8_t { kPlain = 0, kEscape = 1, kHigh = 2 };

constexpr std::array<std::uint8_t, 256> MakeByteKinds()
{
    std::array<std::uint8_t, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        // Tab and form feed are white space to an HTML reader and come back
        // as themselves when the page is copied, so they stay as they are.
        if (c == '&' || c == '<' || c == '>' || (c < 0x20 && c != '\t' && c != '\f') || c == 0x7F)
            kinds[static_cast<std::size_t>(c)] = kEscape;
        else if (c >= 0x80)
            kinds[static_cast<std::size_t>(c)] = kHigh;
    }
    return kinds;
}
constexpr std::array<std::uint8_t, 256> ByteKinds = MakeByteKinds();

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

void AppendEscaped(std::string& out, unsigned char c)
{
    switch (c) {
    case '&': out.append("&amp;"); break;
    case '<': out.append("&lt;"); break;
    case '>': out.append("&gt;"); break;
    case 0x7F: AppendUtf8(out, 0x2421); break;
    default: AppendUtf8(out, 0x2400 + c); break; // C0 control pictures
    }
}

// The length of the valid UTF-8 sequence at `at` (which holds a byte of
// 0x80 or above), or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

QString CssColor(TColor color, const QPalette& palette)
{
    const QColor qcolor = ColorToQColor(color, palette);
    return qcolor.isValid() ? qcolor.name(QColor::HexRgb) : QString();
}

// Whether runs of the attribute look like the editor's default text.
bool IsPlain(const TSynHighlighterAttributes& attribute)
{
    return attribute.Foreground() == clNone && attribute.Background() == clNone && attribute.Style() == 0;
}

QString CssRule(const QString& className, const TSynHighlighterAttributes& attribute, const QPalette& palette)
{
    QString rule = u'.' + className + QStringLiteral(" {");
    const QString foreground = CssColor(attribute.Foreground(), palette);
    const QString background = CssColor(attribute.Background(), palette);
    if (!foreground.isEmpty())
        rule += QStringLiteral(" color: ") + foreground + u';';
    if (!background.isEmpty())
        rule += QStringLiteral(" background-color: ") + background + u';';
    if (attribute.Style() & fsBold)
        rule += QStringLiteral(" font-weight: bold;");
    if (attribute.Style() & fsItalic)
        rule += QStringLiteral(" font-style: italic;");
    if (attribute.Style() & (fsUnderline | fsStrikeOut)) {
        rule += QStringLiteral(" text-decoration:");
        if (attribute.Style() & fsUnderline)
            rule += QStringLiteral(" underline");
        if (attribute.Style() & fsStrikeOut)
            rule += QStringLiteral(" line-through");
        rule += u';';
    }
    return rule + QStringLiteral(" }\n");
}

// Calls `line` for each line of `text`, split at CR LF, LF or CR. `pendingCR`
// carries a CR that ended the previous piece, so that a CR LF cut in two
// ends one line only; `partial` carries the unfinished last line.
template <typename LineFunction>
void SplitPiece(std::string_view text, std::string& partial, bool& pendingCR, LineFunction line)
{
    std::size_t start = 0;
    if (pendingCR && !text.empty() && text[0] == '\n')
        start = 1;
    pendingCR = false;
    for (std::size_t at = start; at < text.size(); ++at) {
        const char c = text[at];
        if (c != '\n' && c != '\r')
            continue;
        if (partial.empty()) {
            line(text.substr(start, at - start));
        } else {
            partial.append(text.substr(start, at - start));
            line(std::string_view(partial));
            partial.clear();
        }
        if (c == '\r') {
            if (at + 1 < text.size()) {
                if (text[at + 1] == '\n')
                    ++at;
            } else {
                pendingCR = true;
            }
        }
        start = at + 1;
    }
    partial.append(text.substr(start));
}

} // namespace

TSynExporterHTML::TSynExporterHTML(QIODevice& output, const TSynCustomHighlighter* highlighter, bool utf8,
                                   const QPalette& palette)
    : FOutput(output), FHighlighter(highlighter && highlighter->Enabled() ? highlighter : nullptr), FUtf8(utf8),
      FPalette(palette)
{
    if (FHighlighter) {
        for (int i = 0; i < FHighlighter->GetAttribCount(); ++i) {
            const TSynHighlighterAttributes& attribute = *FHighlighter->GetAttribute(i);
            FClasses.push_back(IsPlain(attribute) ? std::string() : ClassName(attribute.Name()).toStdString());
        }
    }
}

QString TSynExporterHTML::ClassName(const QString& attributeName)
{
    QString name = attributeName.toLower();
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_')
            c = u'-';
    return QStringLiteral("hl-") + name;
}

void TSynExporterHTML::WriteHeader(const QString& title)
{
    QString style = QStringLiteral(
        "body { margin: 0; }\n"
        "pre { margin: 0; padding: 8px; color: #000000; background-color: #ffffff; tab-size: 8;"
        " font-family: \"DejaVu Sans Mono\", monospace; }\n");
    if (FHighlighter) {
        for (int i = 0; i < FHighlighter->GetAttribCount(); ++i) {
            if (!FClasses[static_cast<std::size_t>(i)].empty())
                style += CssRule(QString::fromStdString(FClasses[static_cast<std::size_t>(i)]),
                                 *FHighlighter->GetAttribute(i), FPalette);
        }
    }
    FBuffer.append("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
    const QByteArray titleBytes = DisplayFileName(title).toUtf8();
    const bool utf8 = FUtf8;
    FUtf8 = true;
    WriteText(std::string_view(titleBytes.constData(), static_cast<std::size_t>(titleBytes.size())));
    FUtf8 = utf8;
    FBuffer.append("</title>\n<style>\n");
    FBuffer.append(style.toStdString());
    // A line end right after <pre> is dropped by every HTML reader, so the
    // text's own first line, empty or not, starts after this one.
    FBuffer.append("</style>\n</head>\n<body>\n<pre>\n");
    Flush();
}

void TSynExporterHTML::WriteLine(std::string_view line)
{
    if (!FFirstLine)
        FBuffer.push_back('\n');
    FFirstLine = false;
    if (!FHighlighter) {
        WriteText(line);
    } else {
        FTokens.clear();
        FState = FHighlighter->TokenizeLine(line, FState, FTokens);
        for (const TSynToken& token : FTokens)
            WriteRun(line.substr(token.start, token.length), token.attribute);
    }
    if (FBuffer.size() >= FlushSize)
        Flush();
}

void TSynExporterHTML::WriteStyledLine(std::string_view line, const unsigned char* styles)
{
    const auto* lexerHighlighter = dynamic_cast<const TSynLexerSyn*>(FHighlighter);
    if (!lexerHighlighter) {
        WriteLine(line);
        return;
    }
    if (!FFirstLine)
        FBuffer.push_back('\n');
    FFirstLine = false;
    for (std::size_t start = 0; start < line.size();) {
        std::size_t end = start + 1;
        while (end < line.size() && styles[end] == styles[start])
            ++end;
        const int attribute = lexerHighlighter->AttributeOfStyle(styles[start]);
        if (attribute < 0)
            WriteText(line.substr(start, end - start));
        else
            WriteRun(line.substr(start, end - start), static_cast<std::uint32_t>(attribute));
        start = end;
    }
    if (FBuffer.size() >= FlushSize)
        Flush();
}

void TSynExporterHTML::WriteRun(std::string_view text, std::uint32_t attribute)
{
    const std::string& className = FClasses[attribute];
    if (className.empty()) {
        WriteText(text);
        return;
    }
    FBuffer.append("<span class=\"");
    FBuffer.append(className);
    FBuffer.append("\">");
    WriteText(text);
    FBuffer.append("</span>");
}

bool TSynExporterHTML::Finish()
{
    FBuffer.append("</pre>\n</body>\n</html>\n");
    Flush();
    return !FFailed;
}

void TSynExporterHTML::WriteText(std::string_view text)
{
    std::size_t runStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::uint8_t kind = ByteKinds[c];
        if (kind == kPlain) {
            ++at;
            continue;
        }
        FBuffer.append(text.substr(runStart, at - runStart));
        if (kind == kEscape) {
            AppendEscaped(FBuffer, c);
            ++at;
        } else if (FUtf8) {
            WriteUtf8Sequence(text, at);
        } else {
            AppendUtf8(FBuffer, c); // Latin-1: the byte is the code point
            ++at;
        }
        runStart = at;
    }
    FBuffer.append(text.substr(runStart));
}

void TSynExporterHTML::WriteUtf8Sequence(std::string_view text, std::size_t& at)
{
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) {
        FBuffer.append("&#xFFFD;");
        ++at;
        return;
    }
    FBuffer.append(text.substr(at, length));
    at += length;
}

void TSynExporterHTML::Flush()
{
    if (FBuffer.empty())
        return;
    if (!FFailed && FOutput.write(FBuffer.data(), static_cast<qint64>(FBuffer.size())) != static_cast<qint64>(FBuffer.size()))
        FFailed = true;
    FBuffer.clear();
}

namespace {

TComponentStyler ComponentStyler = nullptr;

// Writes the lines of the whole text coloured by the highlighter's
// component lexer; false when no lexer could run.
bool WriteStyledText(TSynExporterHTML& exporter, const TSynCustomHighlighter* highlighter, QByteArrayView text)
{
    const auto* lexerHighlighter = dynamic_cast<const TSynLexerSyn*>(highlighter);
    if (!lexerHighlighter || !lexerHighlighter->Enabled() || !ComponentStyler)
        return false;
    std::vector<unsigned char> styles;
    if (!ComponentStyler(*lexerHighlighter, text, styles) || styles.size() != static_cast<std::size_t>(text.size()))
        return false;
    const std::string_view all(text.data(), static_cast<std::size_t>(text.size()));
    std::size_t start = 0;
    for (std::size_t at = 0; at < all.size(); ++at) {
        if (all[at] != '\n' && all[at] != '\r')
            continue;
        exporter.WriteStyledLine(all.substr(start, at - start), styles.data() + start);
        if (all[at] == '\r' && at + 1 < all.size() && all[at + 1] == '\n')
            ++at;
        start = at + 1;
    }
    exporter.WriteStyledLine(all.substr(start), styles.data() + start);
    return true;
}

} // namespace

void SetComponentStyler(TComponentStyler styler)
{
    ComponentStyler = styler;
}

bool ExportHtml(QByteArrayView text, bool utf8, const TSynCustomHighlighter* highlighter, const QString& title,
                QIODevice& output, const QPalette& palette)
{
    TSynExporterHTML exporter(output, highlighter, utf8, palette);
    exporter.WriteHeader(title);
    if (WriteStyledText(exporter, highlighter, text))
        return exporter.Finish();
    std::string partial;
    bool pendingCR = false;
    SplitPiece(std::string_view(text.data(), static_cast<std::size_t>(text.size())), partial, pendingCR,
               [&exporter](std::string_view line) { exporter.WriteLine(line); });
    exporter.WriteLine(partial);
    return exporter.Finish();
}

namespace {

// Reads the descriptor to its end in pieces; false (with `error`) when a
// read fails.
template <typename PieceFunction>
bool ReadPieces(int descriptor, QByteArray& piece, QString& error, PieceFunction use)
{
    for (;;) {
        const ssize_t got = ::read(descriptor, piece.data(), static_cast<size_t>(piece.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = SystemErrorMessage(errno);
            return false;
        }
        if (got == 0)
            return true;
        use(std::string_view(piece.constData(), static_cast<std::size_t>(got)));
    }
}

} // namespace

bool ExportHtmlFile(const QString& path, const TSynCustomHighlighter* highlighter, QIODevice& output, QString& error,
                    const QPalette& palette)
{
    struct stat info {};
    TFileDescriptor file(OpenRegularFile(path, info, error));
    if (file.get() < 0)
        return false;
    QByteArray piece(ReadPiece, Qt::Uninitialized);
    // The first pass tells the encoding as opening the file would.
    TTextLoader loader([](QByteArrayView) {});
    if (!ReadPieces(file.get(), piece, error, [&loader](std::string_view bytes) {
            loader.Add(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        }))
        return false;
    loader.Finish();
    QByteArray encoding = loader.Encoding();
    if (loader.Undecided()) {
        QByteArray content;
        if (!ReadRegularFile(path, content, error))
            return false;
        encoding = UnmarkedEncoding(content, FallbackEncoding());
    }
    if (::lseek(file.get(), 0, SEEK_SET) != 0) {
        error = SystemErrorMessage(errno);
        return false;
    }

    TSynExporterHTML exporter(output, highlighter, true, palette);
    exporter.WriteHeader(QFileInfo(path).fileName());
    std::string partial;
    bool pendingCR = false;
    // A component lexer needs the whole text at once.
    const bool whole = ComponentStyler && highlighter && highlighter->Enabled()
        && dynamic_cast<const TSynLexerSyn*>(highlighter) != nullptr;
    QByteArray wholeText;
    const auto writeText = [&](QByteArrayView text) {
        if (whole) {
            wholeText.append(text);
            return;
        }
        SplitPiece(std::string_view(text.data(), static_cast<std::size_t>(text.size())), partial, pendingCR,
                   [&exporter](std::string_view line) { exporter.WriteLine(line); });
    };
    // The mark belongs to the file, not to the text the page shows.
    auto markLeft = static_cast<std::size_t>(ByteOrderMarkBytes(loader.Mark()).size());
    TTextDecoder decoder(encoding);
    QByteArray decoded;
    const bool read = ReadPieces(file.get(), piece, error, [&](std::string_view bytes) {
        const std::size_t skipped = std::min(markLeft, bytes.size());
        markLeft -= skipped;
        decoded.clear();
        decoder.Decode(QByteArrayView(bytes.data() + skipped, static_cast<qsizetype>(bytes.size() - skipped)), decoded);
        writeText(decoded);
    });
    if (!read)
        return false;
    decoded.clear();
    decoder.Finish(decoded);
    writeText(decoded);
    if (!whole || !WriteStyledText(exporter, highlighter, wholeText)) {
        // The lexer did not run after all: the text goes out uncoloured.
        if (whole)
            SplitPiece(std::string_view(wholeText.constData(), static_cast<std::size_t>(wholeText.size())), partial,
                       pendingCR, [&exporter](std::string_view line) { exporter.WriteLine(line); });
        exporter.WriteLine(partial);
    }
    if (!exporter.Finish()) {
        error = QStringLiteral("Cannot write the output");
        return false;
    }
    return true;
}
