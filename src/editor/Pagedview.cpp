/*
 * Shows a memory-mapped file of any size as read-only lines with a caret and a selection, coloured
 * when a highlighter is set. Up to three worker threads read the mapping while the window stays
 * responsive: the indexer fills FIndex with line starts, the colourer walks highlighter states in
 * FLineStates behind it, and the finder searches its own pointer to the region. Each worker
 * reports only by a queued call to the view. An inotify watch arms a short timer whose CheckFile
 * takes in growth; truncation or replacement goes through Remap. The workers are stopped before
 * anything they read is replaced.
 */
#include "Pagedview.h"
#include "editor/Linestates.h"
#include "editor/Regexsearch.h"
#include "editor/Syneditsearch.h"
#include "platform/Colors.h"
#include "platform/Filenames.h"
#include "platform/Inotifyservice.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstring>

#include <sys/inotify.h>

namespace {

constexpr int TabWidth = 8;
// Counting characters from a line's start to keep the caret's column when it
// moves up or down is given up past this many bytes: the byte offset is kept.
constexpr std::uint64_t ColumnCountLimit = 1u << 20;

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 masks to 0x80 and is one; 'a' (0x61) masks
// to 0x40 and is not.
bool IsContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The text shown for bytes [from, to): UTF-8 (invalid bytes as U+FFFD), tabs
// widened to the next multiple of TabWidth counted from `from`, and control
// characters as their visible pictures, so a NUL shows and is never drawn as
// the end of the string.
QString DisplayText(const char* from, const char* to)
{
    const QString decoded = QString::fromUtf8(from, qsizetype(to - from));
    QString shown;
    shown.reserve(decoded.size());
    // A tab's width comes from the characters shown so far in this call: after "ab" it adds six
    // spaces to reach column 8. C0 controls map onto the Unicode Control Pictures block at U+2400
    // plus their code, and DEL gets U+2421.
    for (const QChar character : decoded) {
        if (character == u'\t')
            shown.append(QString(TabWidth - shown.size() % TabWidth, u' '));
        else if (character.unicode() < 0x20)
            shown.append(QChar(0x2400 + character.unicode()));
        else if (character.unicode() == 0x7F)
            shown.append(QChar(0x2421));
        else
            shown.append(character);
    }
    return shown;
}

} // namespace

// The view's part as a client of the program's inotify service: a change of
// its file schedules a look at the file.
class TPagedViewWatch : public TInotifyClient {
public:
    explicit TPagedViewWatch(QTimer* check) : FCheck(check) {}
    bool Watch(const QString& path)
    {
        // Without the shared service there is no watch, and Open reports that changes are not
        // followed.
        TInotifyService* service = TInotifyService::Shared();
        if (!service)
            return false;
        const QByteArray bytes = EncodeFileName(path);
        const qsizetype slash = bytes.lastIndexOf('/');
        FName = bytes.mid(slash + 1);
        // The folder is watched rather than the file, so the watch stays when the file is deleted,
        // renamed over or created again; events are then filtered by name. For "/var/log/app.log"
        // the folder is "/var/log", "/app.log" gives "/" and a bare "app.log" gives ".".
        const QByteArray folder = slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : bytes.left(slash);
        constexpr std::uint32_t Events = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
        return service->AddWatch(folder, Events, this) >= 0;
    }
    void InotifyEvent(const inotify_event& event) override
    {
        // Events for other files in the folder are ignored. While the single-shot timer runs,
        // further changes are absorbed, so a burst of appends leads to one CheckFile.
        if (event.len > 0 && FName == event.name && !FCheck->isActive())
            FCheck->start();
    }
    // Events were lost in the overflow, so the file is checked whatever changed.
    void InotifyOverflow() override { FCheck->start(); }

private:
    QTimer* FCheck;
    QByteArray FName;
};

TPagedView::TPagedView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setAccessibleName(QStringLiteral("Large file view"));
    FCheckTimer = new QTimer(this);
    FCheckTimer->setSingleShot(true);
    // Writers append in bursts: one look after the burst's first change.
    FCheckTimer->setInterval(20);
    connect(FCheckTimer, &QTimer::timeout, this, &TPagedView::CheckFile);
}

TPagedView::~TPagedView()
{
    // The watch goes first so no event restarts the timer. Then the finder and both workers are
    // joined before the members they read are destroyed.
    FWatch.reset();
    CancelFind();
    StopIndexing();
    // The listener captures this view and is removed before the view goes.
    if (FHighlighter)
        FHighlighter->RemoveChangeListener(FHighlighterListener);
}

void TPagedView::SetHighlighter(TSynCustomHighlighter* highlighter)
{
    // The colourer reads FLineStates, which is replaced below, so the workers stop first.
    // StopIndexing stops the indexer too, hence the restart further down.
    StopIndexing();
    if (FHighlighter)
        FHighlighter->RemoveChangeListener(FHighlighterListener);
    FHighlighter = highlighter;
    FLineStates.reset();
    if (FHighlighter) {
        FHighlighterListener = FHighlighter->AddChangeListener([this] { viewport()->update(); });
        FLineStates = std::make_unique<TLineStates>(*FHighlighter);
    }
    if (FFile)
        StartIndexing();
    viewport()->update();
}

bool TPagedView::Open(const QString& path, QString& error)
{
    // The new file is opened before anything else is touched: on failure the current file stays
    // shown and `error` holds the reason.
    std::unique_ptr<TMappedFile> file = TMappedFile::Open(path, error);
    if (!file)
        return false;
    // The finder and the workers read the old mapping and index, so they are stopped before these
    // are replaced.
    CancelFind();
    StopIndexing();
    FFileName = path;
    FFile = std::move(file);
    FRegion = FFile->Region();
    FIndex.Reset();
    if (FLineStates)
        FLineStates->Reset();
    FCaret = FAnchor = {};
    FPendingPlace.reset();
    FFollowing = false;
    FWatch = std::make_unique<TPagedViewWatch>(FCheckTimer);
    if (!FWatch->Watch(path))
        emit Notice(QStringLiteral("Changes to the file are not followed: no file watches left"));
    StartIndexing();
    UpdateScrollBars();
    viewport()->update();
    emit CaretMoved();
    return true;
}

bool TPagedView::IndexComplete() const
{
    // Complete only when no indexer runs and all of the region the view holds has been scanned; a
    // file that grew since may still reach past FRegion.
    return !FIndexing.load() && FRegion && FIndex.IndexedBytes() >= FRegion->Size();
}

std::uint64_t TPagedView::FileSize() const
{
    return FRegion ? FRegion->Size() : 0;
}

void TPagedView::StartIndexing()
{
    // Assigning to a std::thread that is still joinable terminates the program, so an indexer that
    // has ended by itself is joined first.
    if (FIndexer.joinable())
        FIndexer.join();
    FCancel = false;
    // Both flags are set before the thread starts, so nothing on this thread sees FIndexing false
    // while the new worker runs.
    FIndexing = true;
    FIndexer = std::thread([this] { IndexLoop(); });
}

// Stops both workers that read the index: the indexer and the colourer.
void TPagedView::StopIndexing()
{
    FCancel = true;
    // Both cancel flags are raised before either join, so the two workers wind down together.
    FColourCancel = true;
    if (FIndexer.joinable())
        FIndexer.join();
    if (FColourer.joinable())
        FColourer.join();
    FIndexing = false;
    FColouring = false;
}

void TPagedView::StartColouring()
{
    // One colourer at a time: one already running rereads LineCount on each round and so goes on
    // with the lines found meanwhile.
    if (!FLineStates || FColouring.load() || !FHighlighter->Enabled())
        return;
    if (FColourer.joinable())
        FColourer.join();
    FColourCancel = false;
    // Raised here, on the window's thread, so a second call made before the thread runs does not
    // start another.
    FColouring = true;
    FColourer = std::thread([this] { ColourLoop(); });
}

// Runs on the colouring thread, a stretch of lines at a time, telling the
// view after each so that a screen coloured too early is coloured again.
void TPagedView::ColourLoop()
{
    // Each Walk goes at most 64 groups of Step lines (16384 lines) past those known, so progress
    // is reported after every stretch rather than once at the end.
    constexpr std::uint64_t Stretch = 64 * TLineStates::Step;
    const auto post = [this] {
        // FColourPosted keeps at most one OnColourProgress queued, however many stretches end
        // before the window runs it.
        if (!FColourPosted.exchange(true))
            QMetaObject::invokeMethod(this, [this] { OnColourProgress(); }, Qt::QueuedConnection);
    };
    while (!FColourCancel.load()) {
        // The lines counted first, the mapping taken after: it holds them.
        const std::uint64_t lines = std::min(FIndex.LineCount(), FLineStates->KnownLines() + Stretch);
        const std::shared_ptr<const TMappedRegion> region = FFile->Region();
        const std::uint64_t before = FLineStates->KnownLines();
        FLineStates->Walk(region->Data(), FIndex, lines, FColourCancel);
        // No new group means the index has not found enough lines yet or a cancel came. The loop
        // ends, and OnIndexProgress starts it again as more lines are found.
        if (FLineStates->KnownLines() == before)
            break;
        post();
    }
    FColouring = false;
    post();
}

void TPagedView::OnColourProgress()
{
    // The flag is lowered first so the next stretch can queue a call. A screen painted from known
    // states needs no repaint.
    FColourPosted = false;
    if (FShownProvisionally)
        viewport()->update();
}

// Runs on the indexing thread: it touches no widget, and tells the view of
// its progress by a queued call, one at a time.
void TPagedView::IndexLoop()
{
    const auto post = [this] {
        if (!FProgressPosted.exchange(true))
            QMetaObject::invokeMethod(this, [this] { OnIndexProgress(); }, Qt::QueuedConnection);
    };
    // The first screen needs a few kilobytes: they are counted and shown
    // before the first large slice.
    if (FIndex.IndexedBytes() == 0) {
        const std::shared_ptr<const TMappedRegion> region = FFile->Region();
        FIndex.Scan(region->Data(), std::min<std::uint64_t>(region->Size(), 256u << 10), &FCancel);
        post();
    }
    for (;;) {
        const std::shared_ptr<const TMappedRegion> region = FFile->Region();
        // Pages before `released` were given back already; each slice returns those from there to
        // the bytes now indexed.
        std::uint64_t released = FIndex.IndexedBytes();
        const bool finished = FIndex.Scan(region->Data(), region->Size(), &FCancel, [&](std::uint64_t indexed) {
            // The pages scanned are not needed for the screen: give them back.
            region->Release(released, indexed);
            released = indexed;
            post();
        });
        // A false result means a cancel. Otherwise, when the file grew during the scan, the loop
        // scans again with the larger region, from where the index stopped.
        if (!finished || FFile->Region()->Size() == region->Size())
            break;
    }
    // Lowered before the last post, so OnIndexProgress sees that the worker has ended and can
    // decide whether to start it again.
    FIndexing = false;
    post();
}

void TPagedView::OnIndexProgress()
{
    FProgressPosted = false;
    // The region was cut short under the scan, so the file is opened and indexed again rather than
    // read further.
    if (FRegion && FRegion->Damaged()) {
        Remap(QStringLiteral("The file was cut short while it was read; it is read again"));
        return;
    }
    // The worker may have ended just before the file grew again.
    if (!FIndexing.load() && FIndex.IndexedBytes() < FFile->Region()->Size())
        StartIndexing();
    StartColouring();
    UpdateScrollBars();
    if (FPendingPlace && (FPendingPlace->Line + 1 < LineCount() || IndexComplete())) {
        const TPlace place = *FPendingPlace;
        ShowPlace(place.Line, place.Byte, place.Length);
    }
    // A match the finder returned beyond the bytes indexed is selected once the index has scanned
    // past its end.
    if (FPendingMatch && FIndex.IndexedBytes() >= FPendingMatch->first + FPendingMatch->second) {
        const auto [offset, length] = *FPendingMatch;
        ShowMatch(offset, length);
    }
    // Following keeps the caret at the start of the last line found and the view scrolled to the
    // bottom as lines arrive.
    if (FFollowing) {
        const std::uint64_t last = LineCount() - 1;
        FCaret = FAnchor = {last, 0};
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        emit CaretMoved();
    }
    viewport()->update();
    emit IndexChanged();
}

void TPagedView::CheckFile()
{
    if (!FFile)
        return;
    QString error;
    // Refresh may also set `error`, which is reported whatever kind of change comes back.
    switch (FFile->Refresh(error)) {
    case TMappedFile::TChange::None:
        break;
    case TMappedFile::TChange::Grew:
        // A running indexer rereads the file's region on each round and takes in the growth
        // itself; only an idle one needs starting.
        FRegion = FFile->Region();
        if (!FIndexing.load())
            StartIndexing();
        break;
    case TMappedFile::TChange::Shrank:
        Remap(QStringLiteral("The file was cut short; it is read again"));
        break;
    case TMappedFile::TChange::Replaced:
        Remap(QStringLiteral("The file was replaced; it is read again"));
        break;
    case TMappedFile::TChange::Gone:
        // FFile and FRegion are kept, so the lines read so far stay on screen.
        emit Notice(QStringLiteral("The file no longer exists; the view shows what was read"));
        break;
    }
    if (!error.isEmpty())
        emit Notice(error);
}

void TPagedView::Remap(const QString& why)
{
    // Everything that reads the old mapping or index stops before the file is opened again. If
    // that open fails, the notice is all that follows and the workers stay stopped.
    CancelFind();
    StopIndexing();
    QString error;
    std::unique_ptr<TMappedFile> file = TMappedFile::Open(FFileName, error);
    if (!file) {
        emit Notice(error);
        return;
    }
    FFile = std::move(file);
    FRegion = FFile->Region();
    FIndex.Reset();
    if (FLineStates)
        FLineStates->Reset();
    // The lines are counted again from the start; until the caret's line is
    // found again the caret waits at the top (or, following, goes on to the
    // end as the lines are found).
    FCaret = FAnchor = {};
    StartIndexing();
    UpdateScrollBars();
    viewport()->update();
    emit Notice(why);
    emit CaretMoved();
}

TLineIndex::TLineSpan TPagedView::Span(std::uint64_t line) const
{
    // An empty span stands for no file or a line not found yet, so callers measure a length of 0.
    if (!FRegion)
        return {};
    if (const auto span = FIndex.Line(line, FRegion->Data()))
        return *span;
    return {};
}

int TPagedView::LineHeight() const
{
    return fontMetrics().height();
}

int TPagedView::CharWidth() const
{
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

int TPagedView::MarginWidth() const
{
    // The margin fits the line count's digits, at least three, plus two characters: 12345 lines
    // give seven character widths.
    const int digits = int(QString::number(qulonglong(std::max<std::uint64_t>(LineCount(), 1))).size());
    return CharWidth() * (std::max(digits, 3) + 2);
}

int TPagedView::VisibleLines() const
{
    // At least one line, even in a viewport shorter than a line, so paging always moves.
    return std::max(1, viewport()->height() / LineHeight());
}

std::uint64_t TPagedView::TopLine() const
{
    return std::uint64_t(verticalScrollBar()->value());
}

void TPagedView::UpdateScrollBars()
{
    const std::uint64_t lines = LineCount();
    const int visible = VisibleLines();
    // The vertical bar counts lines and tops out at the last page's first line: 100 lines with 40
    // visible allow tops 0 to 60.
    const std::uint64_t last = lines > std::uint64_t(visible) ? lines - std::uint64_t(visible) : 0;
    verticalScrollBar()->setRange(0, int(std::min<std::uint64_t>(last, INT_MAX)));
    verticalScrollBar()->setPageStep(visible);
    // Horizontally in bytes, as far as the longest line on screen reaches.
    std::uint64_t longest = 0;
    // One row more than VisibleLines, for the partly shown row at the bottom.
    for (std::uint64_t line = TopLine(); line < std::min(lines, TopLine() + std::uint64_t(visible) + 1); ++line) {
        const TLineIndex::TLineSpan span = Span(line);
        longest = std::max(longest, span.End - span.Start);
    }
    const int columns = std::max(1, (viewport()->width() - MarginWidth()) / CharWidth());
    // The horizontal bar counts bytes: a 200-byte longest line in 80 columns gives a range of 0 to
    // 121.
    const std::uint64_t reach = longest > std::uint64_t(columns) ? longest - std::uint64_t(columns) + 1 : 0;
    horizontalScrollBar()->setRange(0, int(std::min<std::uint64_t>(reach, INT_MAX)));
    horizontalScrollBar()->setPageStep(columns);
}

void TPagedView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TPagedView::scrollContentsBy(int, int dy)
{
    if (dy != 0) {
        // Looking above the end pauses following; moving the caret to the
        // last line (Ctrl+End) takes it up again.
        if (verticalScrollBar()->value() != verticalScrollBar()->maximum())
            FFollowing = false;
        // A vertical scroll changes which lines are on screen, and with them the horizontal range.
        UpdateScrollBars();
    }
    viewport()->update();
}

std::uint64_t TPagedView::FirstShownByte(const TLineIndex::TLineSpan& span) const
{
    // The horizontal value is a byte offset into every line, clamped to each line's length so a
    // short line shows empty.
    std::uint64_t first = span.Start + std::min<std::uint64_t>(std::uint64_t(horizontalScrollBar()->value()), span.End - span.Start);
    // Start on a character, not inside one.
    const char* data = FRegion->Data();
    // A UTF-8 character has at most three continuation bytes, so three steps reach the next
    // character's first byte in valid text.
    for (int step = 0; step < 3 && first < span.End && IsContinuationByte(data[first]); ++step)
        ++first;
    return first;
}

void TPagedView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.fillRect(viewport()->rect(), colours.base());
    if (!FRegion)
        return;
    const int height = LineHeight();
    const int margin = MarginWidth();
    const int ascent = fontMetrics().ascent();
    const QFontMetrics metrics = fontMetrics();
    painter.fillRect(QRect(0, 0, margin - CharWidth() / 2, viewport()->height()), colours.window());
    const std::uint64_t lines = LineCount();
    const std::uint64_t top = TopLine();
    // Enough bytes for a row of characters of up to four UTF-8 bytes each, plus two: an 800-pixel
    // viewport with 10-pixel characters takes 328 bytes.
    const std::uint64_t shownBytes = std::uint64_t((viewport()->width() / CharWidth() + 2) * 4);
    const TPosition selectionStart = std::min(FCaret, FAnchor);
    const TPosition selectionEnd = std::max(FCaret, FAnchor);
    const char* data = FRegion->Data();
    std::vector<std::vector<TSynToken>> tokens;
    if (FLineStates && FHighlighter->Enabled()) {
        // One token list per row drawn, the partial bottom row included; Colour fills them
        // starting at the top line.
        tokens.resize(std::size_t(VisibleLines()) + 1);
        // A screen coloured from an assumed state is painted again by OnColourProgress after the
        // walk goes further.
        FShownProvisionally = !FLineStates->Colour(data, FIndex, top, tokens);
    }
    for (int row = 0; row <= VisibleLines() && top + std::uint64_t(row) < lines; ++row) {
        const std::uint64_t line = top + std::uint64_t(row);
        const int y = row * height;
        painter.setPen(colours.color(QPalette::PlaceholderText));
        painter.drawText(QRect(0, y, margin - CharWidth(), height), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(qulonglong(line + 1)));
        const TLineIndex::TLineSpan span = Span(line);
        const std::uint64_t first = FirstShownByte(span);
        const std::uint64_t last = std::min(span.End, first + shownBytes);
        const auto xOf = [&](std::uint64_t byte) {
            // Positions are measured only within the bytes shown, so a caret or a selection end
            // scrolled off either side is pinned to the row's edge.
            const std::uint64_t at = std::clamp(span.Start + byte, first, last);
            return margin + metrics.horizontalAdvance(DisplayText(data + first, data + at));
        };
        if (HasSelection() && selectionStart.Line <= line && line <= selectionEnd.Line) {
            const int from = line == selectionStart.Line ? xOf(selectionStart.Byte) : margin;
            // A line the selection runs through is filled one character past its end, to show that
            // its line end is selected.
            const int to = line == selectionEnd.Line ? xOf(selectionEnd.Byte) : xOf(span.End - span.Start) + CharWidth();
            painter.fillRect(QRect(from, y, std::max(0, to - from), height), colours.highlight());
        }
        painter.setPen(colours.color(QPalette::Text));
        // An empty list means the line is shown plain: too long, beyond the budget, or not
        // coloured at all.
        if (std::size_t(row) < tokens.size() && !tokens[std::size_t(row)].empty())
            DrawTokens(painter, span, first, last, margin, y + ascent, tokens[std::size_t(row)]);
        else
            painter.drawText(margin, y + ascent, DisplayText(data + first, data + last));
        // The caret is drawn only while the view has focus and when it is not scrolled off to the
        // left.
        if (line == FCaret.Line && hasFocus() && span.Start + FCaret.Byte >= first)
            painter.fillRect(QRect(xOf(FCaret.Byte), y, 2, height), colours.text());
    }
}

void TPagedView::DrawTokens(QPainter& painter, const TLineIndex::TLineSpan& span, std::uint64_t first,
                            std::uint64_t last, int x, int baseline, const std::vector<TSynToken>& tokens) const
{
    const char* data = FRegion->Data();
    const QFont plainFont = painter.font();
    const QColor plainText = palette().color(QPalette::Text);
    const int height = LineHeight();
    for (const TSynToken& token : tokens) {
        // Token positions count from the line's start. Each token is cut to the bytes shown, and a
        // token wholly outside them is skipped.
        const std::uint64_t from = std::max(span.Start + token.start, first);
        const std::uint64_t to = std::min(span.Start + token.start + token.length, last);
        if (from >= to)
            continue;
        const TSynHighlighterAttributes& attribute = *FHighlighter->GetAttribute(int(token.attribute));
        QFont font = plainFont;
        font.setBold(attribute.Style() & fsBold);
        font.setItalic(attribute.Style() & fsItalic);
        font.setUnderline(attribute.Style() & fsUnderline);
        font.setStrikeOut(attribute.Style() & fsStrikeOut);
        painter.setFont(font);
        const QString text = DisplayText(data + from, data + to);
        const int width = QFontMetrics(font).horizontalAdvance(text);
        const QColor background = ColorToQColor(attribute.Background(), palette());
        // An attribute colour that gives no valid QColor leaves the default background, or the
        // plain text colour.
        if (background.isValid())
            painter.fillRect(QRect(x, baseline - QFontMetrics(font).ascent(), width, height), background);
        const QColor foreground = ColorToQColor(attribute.Foreground(), palette());
        painter.setPen(foreground.isValid() ? foreground : plainText);
        painter.drawText(x, baseline, text);
        // Tokens are drawn left to right, each starting where the previous one's width ended.
        x += width;
    }
    painter.setFont(plainFont);
    painter.setPen(plainText);
    // Bytes after the last token (the part of a line beyond the budget).
    const std::uint64_t coloured = tokens.empty() ? first : span.Start + tokens.back().start + tokens.back().length;
    if (coloured < last)
        painter.drawText(x, baseline, DisplayText(data + std::max(coloured, first), data + last));
}

std::uint64_t TPagedView::CaretColumn() const
{
    if (!FRegion)
        return 1;
    const TLineIndex::TLineSpan span = Span(FCaret.Line);
    const char* data = FRegion->Data();
    std::uint64_t column = 1;
    // Columns count characters from 1, not bytes: on a line starting with a two-byte "é", a caret
    // at byte 2 is in column 2.
    for (std::uint64_t at = span.Start; at < span.Start + FCaret.Byte && at < span.End; ++at)
        column += IsContinuationByte(data[at]) ? 0 : 1;
    return column;
}

std::uint64_t TPagedView::StepCharacters(std::uint64_t line, std::uint64_t byte, int characters) const
{
    const TLineIndex::TLineSpan span = Span(line);
    const char* data = FRegion->Data();
    std::uint64_t at = span.Start + std::min(byte, span.End - span.Start);
    // A forward step passes a character's first byte and its continuation bytes; a backward step
    // stops on a first byte. Both stop at the line's ends, so surplus steps land there.
    for (; characters > 0 && at < span.End; --characters)
        do
            ++at;
        while (at < span.End && IsContinuationByte(data[at]));
    for (; characters < 0 && at > span.Start; ++characters)
        do
            --at;
        while (at > span.Start && IsContinuationByte(data[at]));
    return at - span.Start;
}

void TPagedView::MoveCaret(TPosition to, bool extend)
{
    FPendingPlace.reset(); // the user went elsewhere meanwhile
    const std::uint64_t lines = LineCount();
    // The target is clamped to the lines found and to its line's length, so a place past the end
    // lands at the last line's end.
    to.Line = std::min(to.Line, lines - 1);
    const TLineIndex::TLineSpan span = Span(to.Line);
    to.Byte = std::min(to.Byte, span.End - span.Start);
    FCaret = to;
    if (!extend)
        FAnchor = to;
    // Reaching the last line found turns following on, and any other line turns it off; Ctrl+End
    // does so through here.
    FFollowing = to.Line + 1 == lines;
    EnsureVisible(to);
    viewport()->update();
    emit CaretMoved();
}

void TPagedView::EnsureVisible(TPosition position)
{
    // The lines known may have grown since the last word from the indexer.
    UpdateScrollBars();
    QScrollBar* vertical = verticalScrollBar();
    const auto line = std::uint64_t(position.Line);
    if (line < TopLine())
        vertical->setValue(int(std::min<std::uint64_t>(line, INT_MAX)));
    else if (line >= TopLine() + std::uint64_t(VisibleLines()))
        vertical->setValue(int(std::min<std::uint64_t>(line - std::uint64_t(VisibleLines()) + 1, INT_MAX)));
    // Called again because the vertical move changes the lines on screen, and with them the
    // horizontal range used below.
    UpdateScrollBars();
    QScrollBar* horizontal = horizontalScrollBar();
    const int columns = horizontal->pageStep();
    const std::uint64_t byte = position.Byte;
    // Eight bytes are kept in view beyond the caret: with 80 columns at value 0, a caret at byte
    // 100 scrolls to 28; with the view at 30, a caret at byte 20 scrolls to 12.
    if (byte < std::uint64_t(horizontal->value()))
        horizontal->setValue(int(std::min<std::uint64_t>(byte > 8 ? byte - 8 : 0, INT_MAX)));
    else if (byte >= std::uint64_t(horizontal->value() + columns))
        horizontal->setValue(int(std::min<std::uint64_t>(byte - std::uint64_t(columns) + 8, INT_MAX)));
}

void TPagedView::GoToLine(std::uint64_t line)
{
    MoveCaret({line, 0}, false);
    // Put the line near the middle of the screen, as Go To Line does.
    const std::uint64_t half = std::uint64_t(VisibleLines() / 2);
    verticalScrollBar()->setValue(int(std::min<std::uint64_t>(FCaret.Line > half ? FCaret.Line - half : 0, INT_MAX)));
}

void TPagedView::ShowPlace(std::uint64_t line, std::uint64_t byte, std::uint64_t length)
{
    // The last line found may still grow: a place in it waits as well.
    if (line + 1 >= LineCount() && !IndexComplete()) {
        FPendingPlace = TPlace{line, byte, length};
        // Following stops, so OnIndexProgress does not move the caret to the end while the place
        // waits.
        FFollowing = false;
        return;
    }
    FPendingPlace.reset();
    line = std::min(line, LineCount() - 1);
    const TLineIndex::TLineSpan span = Span(line);
    const std::uint64_t start = std::min(byte, span.End - span.Start);
    GoToLine(line);
    // The anchor goes to the end of the place and the caret to its start, with the length cut at
    // the line's end.
    Select({line, start + std::min(length, span.End - span.Start - start)}, {line, start});
}

void TPagedView::Select(TPosition from, TPosition to)
{
    MoveCaret(from, false);
    MoveCaret(to, true);
}

QByteArray TPagedView::SelectedBytes(QString* error) const
{
    if (!HasSelection() || !FRegion)
        return {};
    const TPosition from = std::min(FCaret, FAnchor);
    const TPosition to = std::max(FCaret, FAnchor);
    const std::uint64_t begin = Span(from.Line).Start + from.Byte;
    const std::uint64_t end = Span(to.Line).Start + to.Byte;
    // CopyLimit bounds the bytes copied into memory; the message gives the sizes in whole MiB,
    // rounded down.
    if (end - begin > CopyLimit) {
        if (error)
            *error = QStringLiteral("The selection is too large to copy (%1 MB; at most %2 MB)")
                         .arg((end - begin) >> 20)
                         .arg(CopyLimit >> 20);
        return {};
    }
    return QByteArray(FRegion->Data() + begin, qsizetype(end - begin));
}

void TPagedView::Copy()
{
    QString error;
    const QByteArray bytes = SelectedBytes(&error);
    if (!error.isEmpty()) {
        emit Notice(error);
        return;
    }
    // Invalid UTF-8 in the selection reaches the clipboard as replacement characters.
    if (!bytes.isEmpty())
        QApplication::clipboard()->setText(QString::fromUtf8(bytes));
}

void TPagedView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        MoveCaret({0, 0}, false);
        const std::uint64_t last = LineCount() - 1;
        // The anchor goes to the top and the caret to the end of the last line found so far.
        MoveCaret({last, Span(last).End - Span(last).Start}, true);
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const std::uint64_t lines = LineCount();
    const auto page = std::uint64_t(VisibleLines());
    TPosition to = FCaret;
    // Up and down keep the caret's column in characters where lines are short
    // enough to count them.
    const auto onLine = [&](std::uint64_t line) {
        // Past ColumnCountLimit bytes the caret keeps its byte offset, so moving up or down from
        // far into a huge line counts no characters.
        if (FCaret.Byte > ColumnCountLimit)
            return TPosition{line, FCaret.Byte};
        // The column is counted on the caret's line and walked out again on the target line; a
        // shorter line stops the walk at its end.
        return TPosition{line, StepCharacters(line, 0, int(CaretColumn() - 1))};
    };
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape cancels a running search and is passed on otherwise.
        if (!Finding())
            return QAbstractScrollArea::keyPressEvent(event);
        CancelFind();
        return;
    case Qt::Key_Up:
        to = onLine(FCaret.Line > 0 ? FCaret.Line - 1 : 0);
        break;
    case Qt::Key_Down:
        to = onLine(std::min(FCaret.Line + 1, lines - 1));
        break;
    case Qt::Key_PageUp:
        to = onLine(FCaret.Line > page ? FCaret.Line - page : 0);
        break;
    case Qt::Key_PageDown:
        to = onLine(std::min(FCaret.Line + page, lines - 1));
        break;
    case Qt::Key_Left:
        // Left at a line's start goes to the end of the line above.
        if (FCaret.Byte > 0)
            to.Byte = StepCharacters(FCaret.Line, FCaret.Byte, -1);
        else if (FCaret.Line > 0)
            to = {FCaret.Line - 1, Span(FCaret.Line - 1).End - Span(FCaret.Line - 1).Start};
        break;
    case Qt::Key_Right: {
        const TLineIndex::TLineSpan span = Span(FCaret.Line);
        // Right at a line's end goes to the start of the next line, if that line has been found.
        if (span.Start + FCaret.Byte < span.End)
            to.Byte = StepCharacters(FCaret.Line, FCaret.Byte, 1);
        else if (FCaret.Line + 1 < lines)
            to = {FCaret.Line + 1, 0};
        break;
    }
    case Qt::Key_Home:
        // Ctrl+Home goes to the file's start.
        to = control ? TPosition{} : TPosition{FCaret.Line, 0};
        break;
    case Qt::Key_End: {
        const std::uint64_t line = control ? lines - 1 : FCaret.Line;
        to = {line, Span(line).End - Span(line).Start};
        break;
    }
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    MoveCaret(to, extend);
}

TPagedView::TPosition TPagedView::PositionAt(const QPoint& point) const
{
    const std::uint64_t lines = LineCount();
    // A click above the viewport counts as its top row, and one below the last line found counts
    // as that line.
    const std::uint64_t line = std::min(TopLine() + std::uint64_t(std::max(0, point.y()) / LineHeight()), lines - 1);
    const TLineIndex::TLineSpan span = Span(line);
    const std::uint64_t first = FirstShownByte(span);
    const char* data = FRegion->Data();
    const QFontMetrics metrics = fontMetrics();
    const int x = point.x() - MarginWidth();
    std::uint64_t at = first;
    // The character whose middle is past the click ends the walk.
    while (at < span.End) {
        std::uint64_t next = at + 1;
        while (next < span.End && IsContinuationByte(data[next]))
            ++next;
        const int before = metrics.horizontalAdvance(DisplayText(data + first, data + at));
        const int after = metrics.horizontalAdvance(DisplayText(data + first, data + next));
        // The caret goes before the first character whose middle is at or right of the click, so a
        // click in a character's left half lands before it.
        if ((before + after) / 2 >= x)
            break;
        at = next;
        // The walk stops once it is past the viewport's right edge, so a far click does not
        // measure the whole line.
        if (before > viewport()->width())
            break;
    }
    return {line, at - span.Start};
}

void TPagedView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FRegion)
        return QAbstractScrollArea::mousePressEvent(event);
    // Shift+click extends the selection from the anchor; a plain click moves both ends.
    MoveCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    // Dragging then extends the selection from the place set by this press.
    FMouseSelecting = true;
}

void TPagedView::mouseMoveEvent(QMouseEvent* event)
{
    if (FMouseSelecting && (event->buttons() & Qt::LeftButton) && FRegion)
        MoveCaret(PositionAt(event->position().toPoint()), true);
}

namespace {

// Searches are made in windows of about this many bytes, each ending at a
// line end, so that a cancel is heard between them and a match (which never
// spans lines) is never cut.
constexpr std::uint64_t FindWindow = 64u << 20;

std::uint64_t LineStartAtOrBefore(const char* data, std::uint64_t offset)
{
    // Walks back byte by byte to just after the nearest CR or LF, or to 0.
    while (offset > 0 && data[offset - 1] != '\n' && data[offset - 1] != '\r')
        --offset;
    return offset;
}

std::uint64_t LineEndAtOrAfter(const char* data, std::uint64_t offset, std::uint64_t size)
{
    if (offset >= size)
        return size;
    // Only an LF ends a window: the result is just past it, or `size` when no LF follows.
    const auto* end = static_cast<const char*>(std::memchr(data + offset, '\n', std::size_t(size - offset)));
    return end ? std::uint64_t(end - data) + 1 : size;
}

} // namespace

std::uint64_t TPagedView::OffsetOf(TPosition position) const
{
    return Span(position.Line).Start + position.Byte;
}

namespace {

// The engine a search uses, set up for the pattern and options; null with
// `error` set when a regular expression does not compile.
std::shared_ptr<const TSearchEngine> MakeEngine(const QByteArray& pattern, const TPagedView::TFindOptions& options,
                                                QString& error)
{
    const std::string_view text(pattern.constData(), std::size_t(pattern.size()));
    // A regular expression that does not compile yields no engine; the plain engine is returned
    // without such a check.
    if (options.RegularExpression) {
        auto engine = std::make_shared<TRegexSearch>();
        engine->SetPattern(text);
        engine->SetMatchCase(options.MatchCase);
        engine->SetWholeWord(options.WholeWord);
        if (!engine->IsValid()) {
            error = QString::fromStdString(engine->Error());
            return nullptr;
        }
        return engine;
    }
    auto engine = std::make_shared<TSynEditSearch>();
    engine->SetPattern(text);
    engine->SetMatchCase(options.MatchCase);
    engine->SetWholeWord(options.WholeWord);
    return engine;
}

} // namespace

void TPagedView::Find(const QByteArray& pattern, TFindOptions options)
{
    CancelFind();
    if (!FRegion)
        return;
    QString error;
    std::shared_ptr<const TSearchEngine> engine = MakeEngine(pattern, options, error);
    if (!engine) {
        // A pattern that does not compile ends the find at once. It is reported as cancelled
        // rather than as not found, with the reason given as a notice.
        emit FindFinished(false, true);
        emit Notice(error);
        return;
    }
    const bool backwards = options.Backwards;
    // Forwards from the end of the selection (the last match), backwards
    // from its start, so the selection is not found again.
    const std::uint64_t from = backwards ? OffsetOf(std::min(FCaret, FAnchor)) : OffsetOf(std::max(FCaret, FAnchor));
    FFindCancel = false;
    FFinding = true;
    // The generation tells this search's result apart from an earlier search's queued result that
    // may still arrive.
    ++FFindGeneration;
    // CancelFind above has joined any earlier finder, so FFinder can take the new thread.
    FFinder = std::thread([this, region = FRegion, engine, backwards, from] { FindLoop(region, engine, backwards, from); });
}

void TPagedView::CancelFind()
{
    FFindCancel = true;
    if (FFinder.joinable())
        FFinder.join();
    FFinding = false;
    // A match still waiting for the index is dropped as well.
    FPendingMatch.reset();
}

// Runs on the finding thread: reads the region it was given (kept alive by
// its pointer), touches no widget, and hands its result to the view by a
// queued call.
void TPagedView::FindLoop(std::shared_ptr<const TMappedRegion> region, std::shared_ptr<const TSearchEngine> engine,
                          bool backwards, std::uint64_t from)
{
    const std::uint64_t generation = FFindGeneration; // set before this thread started
    const char* data = region->Data();
    const std::uint64_t size = region->Size();
    std::optional<TSynSearchHit> hit;
    std::uint64_t windowStart = 0;
    if (!backwards) {
        // Forwards, the first window starts at the line holding `from` and is searched from
        // `from`: from 100 on a line starting at 90 searches from 10. Later windows start at the
        // previous window's end and are searched from 0.
        for (windowStart = LineStartAtOrBefore(data, std::min(from, size)); windowStart < size && !hit;) {
            if (FFindCancel.load())
                break;
            // Each window ends just past the first LF at or after windowStart + FindWindow, or at
            // the end of the file.
            const std::uint64_t windowEnd = LineEndAtOrAfter(data, std::min(size, windowStart + FindWindow), size);
            const std::uint64_t start = std::max(from, windowStart) - windowStart;
            hit = engine->FindNext(data + windowStart, windowEnd - windowStart, start, false);
            if (!hit)
                windowStart = windowEnd;
        }
    } else {
        // Backwards, every window reaches up to the end of the line holding `from`. The point
        // searched back from, `until`, moves back about FindWindow bytes per round, to a line
        // start, until a hit or a window that starts at 0.
        const std::uint64_t end = LineEndAtOrAfter(data, std::min(from, size), size);
        for (std::uint64_t until = std::min(from, size); !hit;) {
            if (FFindCancel.load())
                break;
            windowStart = LineStartAtOrBefore(data, until > FindWindow ? until - FindWindow : 0);
            hit = engine->FindNext(data + windowStart, end - windowStart, until - windowStart, true);
            if (hit || windowStart == 0)
                break;
            until = windowStart;
        }
    }
    // A region damaged during the search gives up its result, which is reported as cancelled.
    const bool cancelled = FFindCancel.load() || region->Damaged();
    // The hit's offset is relative to its window, whose start windowStart still holds: forwards it
    // advances only on a miss, and backwards the loop breaks before moving it.
    QMetaObject::invokeMethod(
        this,
        [this, generation, cancelled, found = hit.has_value(), offset = hit ? windowStart + hit->offset : 0,
         length = hit ? hit->length : 0] {
            // The result of an earlier search than the latest one is dropped.
            if (generation != FFindGeneration)
                return;
            FFinding = false;
            if (cancelled || !found)
                emit FindFinished(false, cancelled);
            else if (FIndex.IndexedBytes() >= offset + length)
                ShowMatch(offset, length);
            else
                FPendingMatch.emplace(offset, length);
        },
        Qt::QueuedConnection);
}

void TPagedView::ShowMatch(std::uint64_t offset, std::uint64_t length)
{
    FPendingMatch.reset();
    const char* data = FRegion->Data();
    // LineOf counts a line end as part of its line, so a match ending at its line's end gets that
    // line as its end line.
    const std::uint64_t startLine = FIndex.LineOf(offset, data);
    const std::uint64_t endLine = FIndex.LineOf(offset + length, data);
    // The anchor goes to the match's start and the caret to its end, where the next forward search
    // begins.
    Select({startLine, offset - Span(startLine).Start}, {endLine, offset + length - Span(endLine).Start});
    emit FindFinished(true, false);
}
