#pragma once

#include "editor/Lineindex.h"
#include "editor/highlighters/Synhighlighter.h"
#include "platform/Mappedfile.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class QPainter;
class QTimer;
class TLineStates;
class TPagedViewWatch;
class TSearchEngine;
class TSynCustomHighlighter;

// A read-only view of a file too large to load into the editor. The file is
// mapped into memory, never copied; a worker thread indexes its lines while
// the first screen is already shown (the scroll bar and the line count grow
// as the index does), and only the lines on screen are decoded (as UTF-8,
// invalid bytes shown as U+FFFD), coloured and painted. Colouring starts from
// the highlighter's state at a line kept by a second worker that walks the
// lines behind the indexer (TLineStates), so a jump to the end does not
// colour the whole file; until that worker has passed the screen it is
// coloured as if no comment or string were open above it.
//
// Positions are a line (from 0) and a byte offset into that line. A line
// longer than the screen is shown from the byte the horizontal scroll bar
// gives, so even a line of gigabytes pages by byte ranges.
//
// Following: when the file grows and the caret is on its last line, the view
// stays at the end and shows the new lines; moving up stops following, and
// Ctrl+End takes it up again. A file cut short or replaced is mapped and
// indexed again from the start.
class TPagedView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct TPosition {
        std::uint64_t Line = 0;
        std::uint64_t Byte = 0; // offset into the line's bytes
        friend auto operator<=>(const TPosition&, const TPosition&) = default;
    };

    explicit TPagedView(QWidget* parent = nullptr);
    ~TPagedView() override;

    // Maps `path` and starts indexing it; false with `error` set when it
    // cannot be mapped (see TMappedFile::Open).
    bool Open(const QString& path, QString& error);
    const QString& FileName() const { return FFileName; }
    // Colours the lines with `highlighter` (null or disabled: plain). It
    // must outlive the view or be replaced before it goes.
    void SetHighlighter(TSynCustomHighlighter* highlighter);

    // Lines found so far, and whether the whole file has been indexed.
    std::uint64_t LineCount() const { return FIndex.LineCount(); }
    bool IndexComplete() const;
    std::uint64_t FileSize() const;
    std::uint64_t IndexedBytes() const { return FIndex.IndexedBytes(); }

    TPosition Caret() const { return FCaret; }
    // The caret's column as the status bar shows it: characters from the
    // start of the line, from 1 (counted for the bytes before it).
    std::uint64_t CaretColumn() const;
    // Moves the caret to the start of `line` (from 0, clamped to the lines
    // known) and shows it.
    void GoToLine(std::uint64_t line);
    // Selects `length` bytes from byte `byte` of `line` and shows them; a
    // line the index has not reached yet is shown once it has.
    void ShowPlace(std::uint64_t line, std::uint64_t byte, std::uint64_t length);
    // Selects [from, to) and shows `to`.
    void Select(TPosition from, TPosition to);
    bool HasSelection() const { return FAnchor != FCaret; }
    // The selected bytes; empty with `error` set when there are more than
    // CopyLimit of them.
    QByteArray SelectedBytes(QString* error = nullptr) const;
    static constexpr std::uint64_t CopyLimit = 64u << 20;
    // Puts the selection on the clipboard as text.
    void Copy();

    // Searches the file's bytes for `pattern` (in the file's encoding) from
    // the caret, forwards or backwards, on a worker thread: the match is
    // selected and shown when found; FindFinished tells the end. A new
    // search, Escape or CancelFind stops the one running.
    // With `regularExpression` the pattern is an RE2 expression (a pattern
    // that does not compile finds nothing and Notice gives the reason).
    struct TFindOptions {
        bool MatchCase = false;
        bool WholeWord = false;
        bool RegularExpression = false;
        bool Backwards = false;
    };
    void Find(const QByteArray& pattern, TFindOptions options);
    void CancelFind();
    bool Finding() const { return FFinding.load(); }

    bool Following() const { return FFollowing; }
    // Looks at the file again (the document's watcher calls it on a change,
    // a timer now and then): takes in what was appended, or maps and indexes
    // a file cut short or replaced again.
    void CheckFile();

    // The first line on screen.
    std::uint64_t TopLine() const;
    int VisibleLines() const;

signals:
    // The caret or the selection moved.
    void CaretMoved();
    // More of the file was indexed, or the file changed.
    void IndexChanged();
    // Something the user should read in the status bar.
    void Notice(const QString& message);
    // A search ended: found (and selected), or not: nothing more, or
    // cancelled.
    void FindFinished(bool found, bool cancelled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // On the finding thread: the first match from `from` on (or the last one
    // before it), as a byte offset and length, read window by window.
    void FindLoop(std::shared_ptr<const TMappedRegion> region, std::shared_ptr<const TSearchEngine> engine,
                  bool backwards, std::uint64_t from);
    void ShowMatch(std::uint64_t offset, std::uint64_t length);
    std::uint64_t OffsetOf(TPosition position) const;
    void StartIndexing();
    void StopIndexing();
    // On the worker thread: scans the newest region until nothing is left.
    void IndexLoop();
    void OnIndexProgress();
    void StartColouring();
    // On the colouring thread: walks the lines indexed so far.
    void ColourLoop();
    void OnColourProgress();
    // Paints one line's shown bytes [first, last) at `x`, token by token.
    void DrawTokens(QPainter& painter, const TLineIndex::TLineSpan& span, std::uint64_t first, std::uint64_t last,
                    int x, int baseline, const std::vector<TSynToken>& tokens) const;
    void UpdateScrollBars();
    void Remap(const QString& why);

    // The bytes of a line, or an empty span past the end.
    TLineIndex::TLineSpan Span(std::uint64_t line) const;
    // Moves the caret, extending the selection when `extend`, and shows it.
    void MoveCaret(TPosition to, bool extend);
    void EnsureVisible(TPosition position);
    TPosition PositionAt(const QPoint& point) const;
    int MarginWidth() const;
    int LineHeight() const;
    int CharWidth() const;
    std::uint64_t FirstShownByte(const TLineIndex::TLineSpan& span) const;
    // Byte offset into the line after moving `characters` characters
    // (negative: back) from `byte`.
    std::uint64_t StepCharacters(std::uint64_t line, std::uint64_t byte, int characters) const;

    QString FFileName;
    std::unique_ptr<TMappedFile> FFile;
    std::shared_ptr<const TMappedRegion> FRegion; // the one the view reads
    TLineIndex FIndex;

    std::thread FIndexer;
    std::atomic<bool> FCancel = false;
    std::atomic<bool> FProgressPosted = false;
    std::atomic<bool> FIndexing = false;

    TSynCustomHighlighter* FHighlighter = nullptr;
    int FHighlighterListener = 0;
    std::unique_ptr<TLineStates> FLineStates;
    std::thread FColourer;
    std::atomic<bool> FColourCancel = false;
    std::atomic<bool> FColourPosted = false;
    std::atomic<bool> FColouring = false;
    // The screen was coloured before the walk reached it.
    bool FShownProvisionally = false;

    std::thread FFinder;
    std::atomic<bool> FFindCancel = false;
    std::atomic<bool> FFinding = false;
    // Numbers the searches, so that the answer of one cancelled is ignored.
    std::uint64_t FFindGeneration = 0;
    // A match beyond the lines indexed so far, shown once they are.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> FPendingMatch;
    // A place asked for beyond the lines indexed so far: line, byte, length.
    struct TPlace {
        std::uint64_t Line, Byte, Length;
    };
    std::optional<TPlace> FPendingPlace;

    TPosition FCaret;
    TPosition FAnchor;
    bool FFollowing = true;
    bool FMouseSelecting = false;
    // Started by a change of the file, to look at it once a burst is over.
    QTimer* FCheckTimer = nullptr;
    std::unique_ptr<TPagedViewWatch> FWatch;
};
