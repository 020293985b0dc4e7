#include "Synmemo.h"

#include "platform/Contenthash.h"
#include "platform/Exception.h"
#include "platform/Filedescriptor.h"
#include "editor/Synmemoaccessible.h"
#include "editor/highlighters/Synlexeradapter.h"
#include "editor/highlighters/Synlexerfactory.h"
#include "editor/highlighters/Synlexersyn.h"
#include "platform/Filenames.h"

#include <QAccessible>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MarkedLineMarker = 1;
constexpr int MarkedLineIndicator = 8;
// The pieces grow with the text read (fewer appends); their size bounds the
// memory that a load needs beyond the editor's own copy.
constexpr qint64 MinReadPiece = 16 * 1024 * 1024;
constexpr qint64 MaxReadPiece = 256 * 1024 * 1024;
// Scintilla addresses its text with signed 32-bit positions in places.
constexpr qint64 MaxTextSize = 0x7FFFFFFF - 1024;

QFont FixedFont(int pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(pointSize);
    return font;
}

constexpr int TextPointSize = 10;
constexpr int LineNumberPointSize = 8;
// Right of a line number the editor leaves this many pixels, whatever the
// font or the zoom.
constexpr int EditorNumberPadding = 3;

// Bytes the UTF-8 text of a file of `fileSize` bytes beginning with `start`
// takes, about: half a UTF-16 file's, a quarter of a UTF-32 file's (more for
// text beyond ASCII, for which the editor grows its buffer).
qint64 TextSizeEstimate(qint64 fileSize, QByteArrayView start, const QByteArray& encoding)
{
    const QByteArray name = encoding.isEmpty() ? EncodingOfMark(LeadingByteOrderMark(start)) : encoding;
    if (name.startsWith("UTF-16"))
        return fileSize / 2;
    if (name.startsWith("UTF-32"))
        return fileSize / 4;
    return fileSize;
}

} // namespace

// Lets text be replaced in a read-only editor, which refuses the user's edits
// but not a reload.
class TSynMemo::TWritableWhileLoading {
public:
    explicit TWritableWhileLoading(TSynMemo& memo) : FMemo(memo), FWasReadOnly(memo.isReadOnly())
    {
        if (FWasReadOnly)
            FMemo.SendScintilla(SCI_SETREADONLY, 0);
    }
    ~TWritableWhileLoading()
    {
        if (FWasReadOnly || FMemo.FLongLinesBroken)
            FMemo.SendScintilla(SCI_SETREADONLY, 1);
    }
    TWritableWhileLoading(const TWritableWhileLoading&) = delete;
    TWritableWhileLoading& operator=(const TWritableWhileLoading&) = delete;

private:
    TSynMemo& FMemo;
    bool FWasReadOnly;
};

// Keeps the editor from reporting each piece of a file as it is appended:
// each report would copy the piece as UTF-16 for accessibility and count the
// characters from the start of the text to it, so a large file would cost
// several times its reading. Nothing listens while a text is replaced whole;
// the editor's users learn of the new text when loading finishes.
class TSynMemo::TQuietWhileLoading {
public:
    explicit TQuietWhileLoading(TSynMemo& memo) : FMemo(memo), FMask(memo.SendScintilla(SCI_GETMODEVENTMASK))
    {
        FMemo.SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    }
    ~TQuietWhileLoading() { FMemo.SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(FMask)); }
    TQuietWhileLoading(const TQuietWhileLoading&) = delete;
    TQuietWhileLoading& operator=(const TQuietWhileLoading&) = delete;

private:
    TSynMemo& FMemo;
    long FMask;
};

TSynMemo::TSynMemo(QWidget* parent) : QsciScintilla(parent)
{
    ApplyDefaults();
    TSynMemoAccessible::InstallFactory();
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) {
        CheckCaretChange();
        TellReadersOfCaret();
    });
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length) { TellReadersOfEdit(position, type, text, length); });
    connect(this, &QsciScintilla::modificationChanged, this, [this](bool) { ModifiedChanged(); });
    connect(this, &QsciScintilla::linesChanged, this, &TSynMemo::UpdateGutterWidth);
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        UpdateGutterWidth();
        emit ZoomChanged(Zoom());
    });
}

TSynMemo::~TSynMemo() = default;

void TSynMemo::ApplyDefaults()
{
    setFont(FixedFont(TextPointSize));
    setMarginsFont(FixedFont(LineNumberPointSize));
    setMarginLineNumbers(0, true);
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    UpdateGutterWidth();
    setEdgeMode(QsciScintilla::EdgeLine);
    setEdgeColumn(80);
    setEdgeColor(ColorToQColor(clSilver));
    setTabWidth(8);
    setIndentationsUseTabs(true);
    setAutoIndent(true);
    setBackspaceUnindents(true);
    setUtf8(true);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);
    SendScintilla(SCI_SETEOLMODE, SC_EOL_LF);
    // Redo on Ctrl+Shift+Z as well as Ctrl+Y, as Linux editors have it.
    SendScintilla(SCI_ASSIGNCMDKEY, 'Z' + ((SCMOD_CTRL | SCMOD_SHIFT) << 16), SCI_REDO);

    ShowPlaceholdersInHex();

    SendScintilla(SCI_MARKERDEFINE, MarkedLineMarker, SC_MARK_BACKGROUND);
    SendScintilla(SCI_MARKERSETBACK, MarkedLineMarker, ColorToQColor(clMaroon));
    SendScintilla(SCI_INDICSETSTYLE, MarkedLineIndicator, INDIC_TEXTFORE);
    SendScintilla(SCI_INDICSETFORE, MarkedLineIndicator, ColorToQColor(clWhite));
}

void TSynMemo::ShowPlaceholdersInHex()
{
    // As the editor shows a byte that is not UTF-8: its value in hex, boxed.
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray character = QString::fromUcs4(std::array{char32_t(FirstPlaceholder + byte)}.data(), 1).toUtf8();
        const QByteArray shown = QByteArray("x") + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        SendScintilla(SCI_SETREPRESENTATION, character.constData(), shown.constData());
    }
}

void TSynMemo::UpdateGutterWidth()
{
    const int digits = static_cast<int>(QString::number(std::max(lines(), 1)).size());
    const int zoom = Zoom();
    if (digits == FGutterDigits && zoom == FGutterZoom)
        return;
    FGutterDigits = digits;
    FGutterZoom = zoom;
    // Measured in the font the numbers are drawn in, at the zoom's size (the
    // editor draws no font below 2 points), on this screen: the editor's own
    // measure of a sample text is cut to whole pixels and its room beside
    // the number does not grow with the font, so at large scales the digits
    // met the text. Half a digit of room on each side, the editor's fixed
    // padding on the right besides.
    QFont font = FixedFont(LineNumberPointSize);
    font.setPointSizeF(std::max(2.0, font.pointSizeF() + zoom));
    const QFontMetricsF metrics(font, viewport());
    const int room = static_cast<int>(std::ceil(metrics.horizontalAdvance(u'9') / 2));
    const qreal number = metrics.horizontalAdvance(QString(digits, u'9'));
    setMarginWidth(0, static_cast<int>(std::ceil(number)) + room + EditorNumberPadding);
    SendScintilla(SCI_SETMARGINLEFT, 0UL, static_cast<long>(std::max(room, 1)));
}

int TSynMemo::Zoom() const
{
    return static_cast<int>(const_cast<TSynMemo*>(this)->SendScintilla(SCI_GETZOOM));
}

void TSynMemo::SetZoom(int zoom)
{
    zoomTo(std::clamp(zoom, MinZoom, MaxZoom));
}

void TSynMemo::SetWordWrap(bool wrap)
{
    setWrapMode(wrap ? WrapWord : WrapNone);
}

void TSynMemo::LoadFromFile(const QString& path, const QByteArray& encoding)
{
    struct stat info {};
    QString error;
    TFileDescriptor file(OpenRegularFile(path, info, error));
    if (file.get() < 0)
        throw Exception(error);
    if (info.st_size > MaxTextSize)
        throw Exception(QStringLiteral("The file is too large (%1 MB); files up to 2047 MB can be opened")
                            .arg(info.st_size / (1024 * 1024)));

    // The bytes go to the editor piece by piece, so the file never sits in
    // memory twice.
    Clear();
    const TWritableWhileLoading writable(*this);
    // A failure empties the editor once it reports changes again, so that
    // what listens to them sees the text go.
    try {
        const TQuietWhileLoading quiet(*this);
        SendScintilla(SCI_SETUNDOCOLLECTION, 0);
        TTextLoader loader([this](QByteArrayView bytes) { AppendLoaded(bytes); }, encoding);
        QByteArray piece(static_cast<qsizetype>(std::min<qint64>(MinReadPiece, std::max<qint64>(info.st_size + 1, 4096))),
                         Qt::Uninitialized);
        qint64 total = 0;
        while (true) {
            const ssize_t got = ::read(file.get(), piece.data(), static_cast<size_t>(piece.size()));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                const int error = errno;
                throw Exception(SystemErrorMessage(error));
            }
            if (got == 0)
                break;
            if (total == 0) {
                // Room for the text and the breaks of long lines as well, so
                // that breaking them does not copy the whole text into a
                // larger buffer; the editor zeroes what it allocates, so no
                // more than the text takes.
                const qint64 size = TextSizeEstimate(info.st_size, QByteArrayView(piece.constData(), got), encoding);
                SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(size + 2 * (size / LongLineLimit) + 1));
            }
            total += got;
            if (total > MaxTextSize)
                throw Exception(QStringLiteral("The file is too large; files up to 2047 MB can be opened"));
            loader.Add(QByteArrayView(piece.constData(), got));
            const qint64 wanted = std::clamp(total / 2, MinReadPiece, MaxReadPiece);
            if (wanted > piece.size() && total < info.st_size)
                piece.resize(static_cast<qsizetype>(std::min(wanted, info.st_size - total + 1)));
        }
        loader.Finish();
        if (SendScintilla(SCI_GETSTATUS) == SC_STATUS_BADALLOC) {
            SendScintilla(SCI_SETSTATUS, 0);
            throw Exception(QStringLiteral("Not enough memory to load the file"));
        }
        FinishLoading(loader);
    } catch (...) {
        Clear();
        throw;
    }
}

void TSynMemo::LoadFromBytes(QByteArrayView bytes, TLongLines longLines, const QByteArray& encoding)
{
    Clear();
    const TWritableWhileLoading writable(*this);
    const TQuietWhileLoading quiet(*this);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    TTextLoader loader([this](QByteArrayView piece) { AppendLoaded(piece); }, encoding);
    loader.Add(bytes);
    loader.Finish();
    FinishLoading(loader, longLines);
}

void TSynMemo::AppendLoaded(QByteArrayView bytes)
{
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
}

void TSynMemo::FinishLoading(const TTextLoader& loader, TLongLines longLines)
{
    TTextScanner scanner = loader.Scanner();
    FEncoding = loader.Encoding();
    if (loader.Undecided()) {
        FEncoding = UnmarkedEncoding(QByteArrayView(CharacterPointer(), Length()), FallbackEncoding());
        if (FEncoding != Utf8Encoding)
            scanner = DecodeLoadedText();
    }
    FUtf8 = true;
    FByteOrderMark = loader.Mark();
    FLineEndStyle = scanner.LineEndStyle();
    FUniformLineEnd = scanner.UniformLineEndLength();
    FMixedLineEnds = FUniformLineEnd == 0;
    setUtf8(FUtf8);
    SendScintilla(SCI_SETEOLMODE, FLineEndStyle == TLineEndStyle::LF ? SC_EOL_LF
                                  : FLineEndStyle == TLineEndStyle::CR ? SC_EOL_CR
                                                                        : SC_EOL_CRLF);
    if (longLines == TLongLines::Break && scanner.LongestLine() > LongLineLimit)
        BreakLongLines();
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_GOTOPOS, 0);
    UpdateGutterWidth();
    CheckCaretChange();
}

TTextScanner TSynMemo::DecodeLoadedText()
{
    // Read as UTF-8 on the way in, the bytes are decoded again now that the
    // whole text has shown it is not.
    const QByteArray decoded = DecodeText(GetBytes(), FEncoding);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(decoded.size() + 2 * (decoded.size() / LongLineLimit) + 1));
    AppendLoaded(decoded);
    TTextScanner scanner;
    scanner.Add(decoded);
    return scanner;
}

void TSynMemo::BreakLongLines()
{
    // Built anew from a copy, in large appends.
    const QByteArray text = GetBytes();
    const QByteArrayView lineEnd = LineEndBytes(FLineEndStyle);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(text.size() + 2 * (text.size() / LongLineLimit) + 1));
    auto isLineEnd = [](char c) { return c == '\n' || c == '\r'; };
    const char* const begin = text.constData();
    const char* const end = begin + text.size();
    QByteArray pieces;
    for (const char* at = begin; at < end;) {
        const char* lineEndAt = std::find_if(at, end, isLineEnd);
        while (lineEndAt - at > LongLineLimit) {
            qsizetype cut = LongLineLimit;
            // A UTF-8 character stays whole.
            while (FUtf8 && cut > 1 && (static_cast<unsigned char>(at[cut]) & 0xC0) == 0x80)
                --cut;
            pieces.append(at, cut);
            pieces.append(lineEnd);
            at += cut;
            FLongLinesBroken = true;
        }
        const char* next = std::find_if_not(lineEndAt, end, isLineEnd);
        pieces.append(at, next - at);
        at = next;
        if (pieces.size() >= MinReadPiece || at == end) {
            SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(pieces.size()), pieces.constData());
            pieces.clear();
        }
    }
    if (!FLongLinesBroken)
        return;
    FUniformLineEnd = 0;
    AttachLexer();
}

void TSynMemo::Clear()
{
    const TWritableWhileLoading writable(*this);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    FSpecialLine = -1;
    FLineEndStyle = TLineEndStyle::LF;
    FByteOrderMark = TByteOrderMark::None;
    FEncoding = Utf8Encoding.toByteArray();
    FUniformLineEnd = 1;
    FMixedLineEnds = false;
    SendScintilla(SCI_SETEOLMODE, SC_EOL_LF);
    FLongLinesBroken = false;
    // Reported now, not when the editor next updates, so a message shown
    // right after clearing stays.
    CheckCaretChange();
}

QByteArray TSynMemo::GetBytes() const
{
    const qint64 length = Length();
    auto* self = const_cast<TSynMemo*>(this);
    const auto* text = reinterpret_cast<const char*>(self->SendScintilla(SCI_GETCHARACTERPOINTER));
    return QByteArray(text, static_cast<qsizetype>(length));
}

QByteArray TSynMemo::GetFileBytes() const
{
    const QByteArrayView mark = ByteOrderMarkBytes(FByteOrderMark);
    const QByteArrayView text(CharacterPointer(), Length());
    QByteArray bytes;
    bytes.reserve(mark.size() + text.size());
    bytes.append(mark);
    if (EncodeText(text, FEncoding, bytes)) {
        // A character the file's encoding cannot hold: the text is kept as
        // UTF-8 behind UTF-8's mark, which tells ReplaceWithFileBytes to read
        // it so. Only code pages fail here, and they have no mark of their own.
        bytes = ByteOrderMarkBytes(TByteOrderMark::Utf8).toByteArray();
        bytes.append(text);
    }
    return bytes;
}

// Bytes GetFileBytes wrote in UTF-8 for a text its code page cannot hold;
// bytes of the code page itself that happen to start as that mark do not
// read as UTF-8 holding such a character.
static bool IsKeptAsUtf8(QByteArrayView bytes, const QByteArray& encoding)
{
    const QByteArrayView mark = ByteOrderMarkBytes(TByteOrderMark::Utf8);
    if (MarkOfEncoding(encoding) != TByteOrderMark::None || KnownEncodingName(encoding) == Utf8Encoding ||
        !bytes.startsWith(mark))
        return false;
    const QByteArrayView text = bytes.sliced(mark.size());
    QByteArray encoded;
    return CountUtf8(text).InvalidBytes == 0 && EncodeText(text, encoding, encoded).has_value();
}

std::optional<QByteArray> TSynMemo::EncodeFileBytes(const QByteArray& encoding, TByteOrderMark mark,
                                                    TUnencodable& failure) const
{
    const QByteArrayView text(CharacterPointer(), Length());
    if (encoding != FEncoding) {
        const qsizetype standIn = FirstByteStandIn(text);
        if (standIn >= 0) {
            failure = {PlaceOf(standIn), 0};
            return std::nullopt;
        }
    }
    QByteArray bytes(ByteOrderMarkBytes(mark).toByteArray());
    bytes.reserve(bytes.size() + text.size());
    if (const std::optional<TEncodeFailure> stop = EncodeText(text, encoding, bytes)) {
        failure = {PlaceOf(stop->Offset), stop->Character};
        return std::nullopt;
    }
    return bytes;
}

void TSynMemo::SetFileEncoding(const QByteArray& encoding, TByteOrderMark mark)
{
    FEncoding = encoding;
    FByteOrderMark = mark;
}

QString TSynMemo::LineEndCaption() const
{
    if (FMixedLineEnds)
        return QStringLiteral("Mixed");
    switch (FLineEndStyle) {
    case TLineEndStyle::LF: return QStringLiteral("LF");
    case TLineEndStyle::CR: return QStringLiteral("CR");
    case TLineEndStyle::CRLF: break;
    }
    return QStringLiteral("CR LF");
}

std::uint64_t TSynMemo::FileBytesHash() const
{
    TContentHash hash;
    hash.Add(ByteOrderMarkBytes(FByteOrderMark));
    // The two sides of the editor's gap, read where they lie.
    auto* self = const_cast<TSynMemo*>(this);
    const long length = static_cast<long>(Length());
    const long gap = std::clamp(static_cast<long>(self->SendScintilla(SCI_GETGAPPOSITION)), 0L, length);
    for (const auto& [from, to] : {std::pair(0L, gap), std::pair(gap, length)}) {
        if (to <= from)
            continue;
        const auto* bytes = reinterpret_cast<const char*>(
            self->SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
        hash.Add(QByteArrayView(bytes, to - from));
    }
    return hash.Value();
}

void TSynMemo::ReplaceWithFileBytes(QByteArrayView bytes)
{
    if (IsKeptAsUtf8(bytes, FEncoding)) {
        const QByteArrayView text = bytes.sliced(ByteOrderMarkBytes(TByteOrderMark::Utf8).size());
        SendScintilla(SCI_TARGETWHOLEDOCUMENT);
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.data());
        return;
    }
    const TByteOrderMark own = MarkOfEncoding(FEncoding);
    FByteOrderMark = own != TByteOrderMark::None && bytes.startsWith(ByteOrderMarkBytes(own)) ? own : TByteOrderMark::None;
    bytes = bytes.sliced(ByteOrderMarkBytes(FByteOrderMark).size());
    const QByteArray text = DecodeText(bytes, FEncoding);
    SendScintilla(SCI_TARGETWHOLEDOCUMENT);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.constData());
}

void TSynMemo::SetHighlighter(TSynCustomHighlighter* highlighter)
{
    FHighlighter = highlighter;
    AttachLexer();
}

void TSynMemo::AttachLexer()
{
    TSynCustomHighlighter* wanted = FLongLinesBroken ? nullptr : FHighlighter;
    if (FLexerHighlighter == wanted)
        return;
    QsciLexer* old = std::exchange(FLexer, nullptr);
    FLexerHighlighter = wanted;
    auto* component = dynamic_cast<TSynLexerSyn*>(wanted);
    FComponentLexer = component != nullptr;
    // A component lexer colours the screen it shows at once, and at most a
    // few milliseconds' worth beyond it; the rest in idle time, so that a
    // jump into a large file does not wait for the text above it.
    SendScintilla(SCI_SETIDLESTYLING, FComponentLexer ? SC_IDLESTYLING_ALL : SC_IDLESTYLING_NONE);
    if (component)
        FLexer = CreateComponentLexer(component, this);
    else if (wanted)
        FLexer = new TSynLexerAdapter(wanted, this);
    if (FLexer) {
        setLexer(FLexer);
    } else {
        setLexer(nullptr);
        // Without a lexer QScintilla falls back to its own fonts.
        setFont(FixedFont(TextPointSize));
    }
    setMarginsFont(FixedFont(LineNumberPointSize));
    delete old;
    FGutterDigits = 0;
    UpdateGutterWidth();
}

void TSynMemo::recolor(int start, int end)
{
    if (!FComponentLexer) {
        QsciScintilla::recolor(start, end);
        return;
    }
    // Setting a lexer asks for the whole text; a 10 MB file would take the
    // component's lexers a second or more.
    if (start < SendScintilla(SCI_GETENDSTYLED))
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(std::max(start, 0)), 0L);
    viewport()->update();
}

qint64 TSynMemo::Length() const
{
    return const_cast<TSynMemo*>(this)->SendScintilla(SCI_GETLENGTH);
}

qint64 TSynMemo::LinePosition(int line0) const
{
    return const_cast<TSynMemo*>(this)->SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line0));
}

qint64 TSynMemo::LineEndPosition(int line0) const
{
    return const_cast<TSynMemo*>(this)->SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line0));
}

int TSynMemo::LineOfPosition(qint64 position) const
{
    return static_cast<int>(
        const_cast<TSynMemo*>(this)->SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
}

TBufferCoord TSynMemo::PlaceOf(qint64 position) const
{
    const int line0 = LineOfPosition(position);
    return {static_cast<int>(position - LinePosition(line0)) + 1, line0 + 1};
}

qint64 TSynMemo::PositionOf(const TBufferCoord& place) const
{
    const int line0 = std::clamp(place.Line - 1, 0, std::max(lines() - 1, 0));
    const qint64 start = LinePosition(line0);
    return std::clamp<qint64>(start + place.Char - 1, start, LineEndPosition(line0));
}

int TSynMemo::CaretX() const
{
    return CaretXY().Char;
}

int TSynMemo::CaretY() const
{
    return CaretXY().Line;
}

TBufferCoord TSynMemo::CaretXY() const
{
    return PlaceOf(const_cast<TSynMemo*>(this)->SendScintilla(SCI_GETCURRENTPOS));
}

void TSynMemo::SetCaretXY(const TBufferCoord& place)
{
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(PositionOf(place)));
    CheckCaretChange();
}

bool TSynMemo::GetSelAvail() const
{
    return hasSelectedText();
}

QString TSynMemo::GetSelText() const
{
    return selectedText();
}

TBufferCoord TSynMemo::GetBlockBegin() const
{
    return PlaceOf(const_cast<TSynMemo*>(this)->SendScintilla(SCI_GETSELECTIONSTART));
}

TBufferCoord TSynMemo::GetBlockEnd() const
{
    return PlaceOf(const_cast<TSynMemo*>(this)->SendScintilla(SCI_GETSELECTIONEND));
}

void TSynMemo::SetBlockBegin(const TBufferCoord& place)
{
    const qint64 end = const_cast<TSynMemo*>(this)->SendScintilla(SCI_GETSELECTIONEND);
    const qint64 begin = PositionOf(place);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(begin), static_cast<long>(std::max(begin, end)));
    CheckCaretChange();
}

void TSynMemo::SetBlockEnd(const TBufferCoord& place)
{
    const qint64 begin = SendScintilla(SCI_GETSELECTIONSTART);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(begin), static_cast<long>(PositionOf(place)));
    CheckCaretChange();
}

qint64 TSynMemo::LineStartIndex(int line0) const
{
    if (FUniformLineEnd > 0)
        return LinePosition(line0) + static_cast<qint64>(line0) * (2 - FUniformLineEnd);
    // Mixed line ends: every line counts its own bytes plus 2.
    qint64 index = 0;
    for (int line = 0; line < line0; ++line)
        index += LineEndPosition(line) - LinePosition(line) + 2;
    return index;
}

TBufferCoord TSynMemo::CharIndexToRowCol(qint64 index) const
{
    const int lineCount = std::max(lines(), 1);
    index = std::max<qint64>(index, 0);
    // The last line whose start index is at or before `index`.
    int low = 0;
    int high = lineCount - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (LineStartIndex(middle) <= index)
            low = middle;
        else
            high = middle - 1;
    }
    const qint64 column = index - LineStartIndex(low);
    const qint64 lineLength = LineEndPosition(low) - LinePosition(low);
    return {static_cast<int>(std::min(column, lineLength)) + 1, low + 1};
}

qint64 TSynMemo::RowColToCharIndex(const TBufferCoord& place) const
{
    const int line0 = std::clamp(place.Line - 1, 0, std::max(lines() - 1, 0));
    return LineStartIndex(line0) + place.Char - 1;
}

void TSynMemo::SetSelStart(qint64 index)
{
    SetCaretXY(CharIndexToRowCol(index));
}

void TSynMemo::SetSelection(qint64 anchorIndex, qint64 caretIndex)
{
    const auto anchor = static_cast<unsigned long>(PositionOf(CharIndexToRowCol(anchorIndex)));
    const auto caret = static_cast<long>(PositionOf(CharIndexToRowCol(caretIndex)));
    SendScintilla(SCI_SETSEL, anchor, caret);
    SendScintilla(SCI_SCROLLRANGE, anchor, caret);
    CheckCaretChange();
}

void TSynMemo::CenterCaretLine()
{
    const int visibleLines = static_cast<int>(SendScintilla(SCI_LINESONSCREEN));
    const long caretLine = static_cast<long>(SendScintilla(SCI_VISIBLEFROMDOCLINE, CaretY() - 1));
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(caretLine - visibleLines / 2, 0L)));
}

void TSynMemo::GotoLineAndCenter(int line)
{
    const int line0 = std::clamp(line - 1, 0, std::max(lines() - 1, 0));
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(LinePosition(line0)));
    CenterCaretLine();
    CheckCaretChange();
}

void TSynMemo::SetReadOnly(bool readOnly)
{
    readOnly = readOnly || FLongLinesBroken;
    if (readOnly == isReadOnly())
        return;
    setReadOnly(readOnly);
    Notify(scReadOnly);
}

void TSynMemo::SetModified(bool modified)
{
    if (!modified) {
        setModified(false);
        return;
    }
    // Scintilla knows "modified" only as "away from the save point" in the
    // undo history. A marker action is made the save point and undone; a
    // second marker put in its place makes Scintilla drop the save point, so
    // no undo or redo comes back to it until the next save. Undoing markers
    // only scrolls to the caret, which the view is kept from.
    const TWritableWhileLoading writable(*this);
    const long firstLine = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long xOffset = SendScintilla(SCI_GETXOFFSET);
    SendScintilla(SCI_ADDUNDOACTION, 0UL, 0L);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_UNDO);
    SendScintilla(SCI_ADDUNDOACTION, 0UL, 0L);
    SendScintilla(SCI_UNDO);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstLine));
    SendScintilla(SCI_SETXOFFSET, static_cast<unsigned long>(xOffset));
}

void TSynMemo::SetSpecialLine(int line, TColor foreground, TColor background)
{
    if (FSpecialLine >= 1) {
        SendScintilla(SCI_MARKERDELETEALL, MarkedLineMarker);
        SendScintilla(SCI_SETINDICATORCURRENT, MarkedLineIndicator);
        SendScintilla(SCI_INDICATORCLEARRANGE, 0, static_cast<long>(Length()));
    }
    FSpecialLine = line;
    if (line < 1 || line > lines())
        return;
    SendScintilla(SCI_MARKERSETBACK, MarkedLineMarker, ColorToQColor(background));
    SendScintilla(SCI_INDICSETFORE, MarkedLineIndicator, ColorToQColor(foreground));
    SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(line - 1), MarkedLineMarker);
    const qint64 start = LinePosition(line - 1);
    SendScintilla(SCI_SETINDICATORCURRENT, MarkedLineIndicator);
    SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start),
                  static_cast<long>(LineEndPosition(line - 1) - start));
}

void TSynMemo::Notify(int changes)
{
    if (OnStatusChange && changes)
        OnStatusChange(changes);
}

void TSynMemo::CheckCaretChange()
{
    const TBufferCoord caret = CaretXY();
    int changes = 0;
    if (caret.Char != FLastCaretX)
        changes |= scCaretX;
    if (caret.Line != FLastCaretY)
        changes |= scCaretY;
    FLastCaretX = caret.Char;
    FLastCaretY = caret.Line;
    Notify(changes);
}

// Screen readers hear of edits and of the caret only while one listens: an
// offset costs a look at the line, and nothing when nobody asks.
void TSynMemo::TellReadersOfEdit(int position, int type, const char* text, int length)
{
    if (!QAccessible::isActive() || !text || !(type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        return;
    const QString piece = FUtf8 ? QString::fromUtf8(text, length) : QString::fromLatin1(text, length);
    const int offset = static_cast<int>(TSynMemoAccessible::OffsetOfPosition(this, position));
    if (type & SC_MOD_INSERTTEXT) {
        QAccessibleTextInsertEvent event(this, offset, piece);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextRemoveEvent event(this, offset, piece);
        QAccessible::updateAccessibility(&event);
    }
}

void TSynMemo::TellReadersOfCaret()
{
    if (!QAccessible::isActive())
        return;
    const qint64 caret = SendScintilla(SCI_GETCURRENTPOS);
    const qint64 anchor = SendScintilla(SCI_GETANCHOR);
    if (caret == FReaderCaret && anchor == FReaderAnchor)
        return;
    FReaderCaret = caret;
    FReaderAnchor = anchor;
    const int caretOffset = static_cast<int>(TSynMemoAccessible::OffsetOfPosition(this, caret));
    if (anchor != caret) {
        const int anchorOffset = static_cast<int>(TSynMemoAccessible::OffsetOfPosition(this, anchor));
        QAccessibleTextSelectionEvent event(this, std::min(caretOffset, anchorOffset), std::max(caretOffset, anchorOffset));
        event.setCursorPosition(caretOffset);
        QAccessible::updateAccessibility(&event);
        return;
    }
    QAccessibleTextCursorEvent event(this, caretOffset);
    QAccessible::updateAccessibility(&event);
}

void TSynMemo::ModifiedChanged()
{
    Notify(scModified);
}

bool TSynMemo::SmartTab()
{
    // Tab moves to where the next word of the nearest non-blank line above
    // starts, filling with blanks; with no such word it inserts a tab.
    const TBufferCoord caret = CaretXY();
    const int caretColumn = static_cast<int>(SendScintilla(SCI_GETCOLUMN, SendScintilla(SCI_GETCURRENTPOS)));
    for (int line0 = caret.Line - 2; line0 >= 0; --line0) {
        const QByteArray text = QsciScintilla::text(line0).toUtf8();
        if (text.trimmed().isEmpty())
            continue;
        const qint64 start = LinePosition(line0);
        const qint64 end = LineEndPosition(line0);
        bool sawBlank = false;
        for (qint64 position = start; position < end; ++position) {
            const int column = static_cast<int>(SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(position)));
            const char c = static_cast<char>(SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(position)));
            const bool blank = c == ' ' || c == '\t';
            if (column > caretColumn && sawBlank && !blank) {
                insert(QString(column - caretColumn, u' '));
                SendScintilla(SCI_GOTOPOS, SendScintilla(SCI_GETCURRENTPOS) + (column - caretColumn));
                return true;
            }
            sawBlank = blank || column < caretColumn;
        }
        return false;
    }
    return false;
}

void TSynMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier && !isReadOnly()
        && !hasSelectedText() && SmartTab()) {
        event->accept();
        return;
    }
    // F1 asks for no help here.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    // The editor takes a UTF-8 key's text as one character (and throws on
    // more); a keyboard layout or input method may deliver several at once,
    // which are typed as the editor types one, in place of the selection.
    if (event->text().toUcs4().size() > 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (!isReadOnly())
            SendScintilla(SCI_REPLACESEL, 0UL, event->text().toUtf8().constData());
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}
