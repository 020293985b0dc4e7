#pragma once

#include "platform/Colors.h"
#include "platform/Formconvert.h"
#include "platform/Textencoding.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class TDocumentHost;
class TFileWatcher;
class TStatusMessagePanel;
struct TSnapshot;
class TSynCustomHighlighter;
class TSynMemo;
struct TBufferCoord;
enum class TSearchOutcome;
class TPagedView;

// When a document's unsaved text is kept on disk: once the document has been
// quiet for a while after its last change, and at the latest a few seconds
// after the first change the disk does not hold, however the typing goes on.
// A write that failed is tried again later.
struct TSnapshotTiming {
    int QuietMilliseconds = 3000;
    int LongestMilliseconds = 5000;
    int RetryMilliseconds = 10000;
};

// A document window: one open file in an editor, with a status bar showing a
// padlock while the editor is read-only, the caret's row and column and a
// short coloured message; it can mark one line (a search hit) and asks to
// save a modified text when it closes. It lives in an MDI sub-window of the
// frame and its caption is the file's full path.
class TChildForm : public QWidget {
    Q_OBJECT
public:
    // `host`: what holds the document (the document manager), for the
    // highlighters and to hear of its changes; null for a document alone.
    explicit TChildForm(const QString& path, TDocumentHost* host = nullptr, QWidget* parent = nullptr);
    ~TChildForm() override;

    TSynMemo* SynMemo1 = nullptr;
    // In place of the editor for a file too large to load (LoadLargeFile);
    // null otherwise.
    TPagedView* PagedView = nullptr;
    QWidget* StatusBar1 = nullptr;
    QLabel* LockImage = nullptr;
    QLabel* RowPanel = nullptr;
    QLabel* ColPanel = nullptr;
    // The file's encoding and line-end style; a click offers to reopen the
    // file in another encoding.
    QToolButton* EncodingPanel = nullptr;
    TStatusMessagePanel* MessagePanel = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* GoToLine1 = nullptr;
    QAction* ReadOnly1 = nullptr;

    QString FileName;
    // 1-based line drawn in the marked-line colours; -1 when none.
    int MarkedLine = -1;
    // The format a form file was in when loaded; Unknown for any other load.
    TFormFileFormat FormFileFormat = TFormFileFormat::Unknown;
    TColor StatusBackColor = clBtnFace;
    TColor StatusTextColor = clBtnText;
    bool StatusBold = false;

    // (Re)reads FileName into the editor with `highlighter` (null: plain
    // text) and puts the caret at character index `position` (-1: none).
    bool LoadFile(TSynCustomHighlighter* highlighter, qint64 position);
    // Shows FileName read-only in a paged view in place of the editor: the
    // file is mapped, not read, and its lines are indexed in the background.
    // False with the reason in the status bar when it cannot be mapped.
    bool LoadLargeFile(TSynCustomHighlighter* highlighter);
    void ShowPosition(qint64 position);
    // Caret to `line` and `column` (from 1; 0: the line's start), kept
    // within the text, the line centred and marked.
    void ShowPlace(int line, int column);
    void UpdateCaretPanels();
    void SetStatus(const QString& text, TColor backColor, bool bold, TColor textColor);
    void ShowStatus(const QString& text);
    void ShowError(const QString& text);
    void ShowNotice(const QString& text);
    // Runs one search for `Text` in the editor with the Find dialog's options
    // (frDown, frMatchCase, frWholeWord, frRegularExpression); reports "No
    // More Matches Found!" when there is no further match. A regular
    // expression over a large text may end after this returns (the status
    // says it is searching meanwhile).
    void FindInDocument(const QString& Text, int Options);
    // Replace: the selection, when it is a match of `Text` (the Find
    // dialog's options), becomes `Replacement` (with \1..\9 for the groups of
    // a regular expression); then the next match is found.
    void ReplaceInDocument(const QString& Text, const QString& Replacement, int Options);
    // Replaces every match in the text as one step of undo and says in the
    // status bar how many there were.
    void ReplaceAllInDocument(const QString& Text, const QString& Replacement, int Options);
    // The end of a search that found nothing: red in the status bar, and a
    // box while the Find dialog is shown.
    void ShowNoMoreMatches();
    // The question before a modified document closes; true when it may.
    bool QuerySave();
    QString StatusText() const;

    // Saving, the read-only attribute and the watch on the file.
    bool Save();
    bool SaveAs(const QString& path);
    bool SaveToPath(const QString& path, bool saveAs);
    // Saving in another encoding than the document's (SaveWithEncoding).
    struct TTargetEncoding {
        QByteArray Name;
        TByteOrderMark Mark;
    };
    bool SaveToPath(const QString& path, bool saveAs, const std::optional<TTargetEncoding>& target);
    void RegisterChangeNotify();
    void UnregisterChangeNotify();
    bool IsWatching() const;
    // The file on disk changed (posted by the watch): asks to reload it
    // (TReloadQuestionBox). A file that is gone leaves its text in the
    // document, which becomes modified so that Save writes it back.
    void UmFileChanged(int change);
    // Reads the file again in place of the text (the answer Yes). A file that
    // cannot be read leaves the text as it is, modified, with the reason in
    // the status bar; false then.
    bool ReloadFile();
    // Reads the file again in `encoding`, which later reloads keep to. Asks
    // first when that throws away changes that are not saved; false when
    // the user keeps them, or the file cannot be read (the text stays).
    bool ReopenWithEncoding(const QByteArray& encoding);
    // Writes the file in `encoding` with `mark`, which the document keeps
    // from then on. A character the encoding cannot hold is refused, with
    // its line and column, and nothing is written.
    bool SaveWithEncoding(const QByteArray& encoding, TByteOrderMark mark);
    // The dialogs of the two commands above (TEncodingChoiceForm).
    void ChooseEncodingToReopen();
    void ChooseEncodingToSave();
    // Whether the commands above apply: a loaded text, not a form file
    // (which keeps its own notation) or a large file.
    bool EncodingCommandsApply() const;
    void UpdateEncodingPanel();
    // A reload would throw away edits that are not saved.
    bool ReloadDiscardsChanges() const;
    // In place of loading a file that no longer exists, shows the text a
    // program left of it and takes that snapshot over (AdoptSnapshot): the
    // document is modified and said to be gone as a reload leaves it, so
    // that Save writes the text back; the file's return is watched for.
    void ShowKeptTextOfGoneFile(TSynCustomHighlighter* highlighter, const TSnapshot& snapshot);

    // The unsaved text is kept on disk (TSnapshotStore): each edit goes to
    // the snapshot's journal as it is made, after a full copy of the text
    // that the store makes from the file while the file holds the text as
    // it was before the first change, and that is handed over otherwise (as
    // TSnapshotTiming says); the snapshot is dropped once the document is
    // saved or its changes are given up. Tests shorten the times.
    static inline TSnapshotTiming SnapshotTiming;
    // Makes sure the snapshot of a modified document holds its text: a full
    // copy is queued now unless the journal already takes every edit.
    void WriteSnapshot();
    // Takes over a snapshot a program left behind, whose text the document
    // now shows (RestoreText), as its own: the file moves, it is not written.
    void AdoptSnapshot(const TSnapshot& snapshot);
    // Puts a kept text in place of the loaded one as one edit, so the
    // document shows it modified and Undo brings back the file's text.
    void RestoreText(const QByteArray& text);

    // Handlers.
    void SynMemo1StatusChange(int changes);
    void SynMemo1SpecialLineColors(int line, bool& special, TColor& foreground, TColor& background) const;
    void PopupMenu1Popup();
    void GoToLine1Click();
    void ReadOnly1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FinishFind(TSearchOutcome outcome, const std::optional<std::pair<TBufferCoord, TBufferCoord>>& droppedBlock,
                    const QString& Text);

    TDocumentHost* FHost;
    void CreateStatusBar();
    void CreatePopupMenu();
    void RepaintMarkedLine();
    void LoadEditor(TSynCustomHighlighter* highlighter);
    // The encoding the user chose to read the file in; empty while the
    // file's own bytes decide.
    QByteArray FChosenEncoding;
    // The paged view's line count and indexing progress in the status bar.
    void ShowLargeFileStatus();
    // Reads FileName into the editor; the failure's message, or empty.
    QString ReadIntoEditor(TSynCustomHighlighter* highlighter);
    // The reload of ReloadFile in `encoding` (empty: detected).
    // (By value: the encoding may be FChosenEncoding itself, which this
    // changes meanwhile.)
    bool ReloadIn(QByteArray encoding);
    // What follows a successful read: highlighter, read-only state, caret,
    // watch, "Ready".
    void FinishLoad(TSynCustomHighlighter* highlighter, qint64 position);
    // The file no longer gives back the text on screen: it stays, modified
    // and kept as a snapshot, with `notice` in the status bar (red when
    // `error`).
    void KeepTextNotOnDisk(const QString& notice, bool error);

    // Tells, once per document, that its file is not watched because the
    // user's watches ran out.
    void ShowWatchRefusal();
    void SnapshotTimerTimer();
    void DropSnapshot();
    // A change the snapshot does not hold yet: the timer runs to the quiet
    // time, or to the longest wait when that comes first.
    void ScheduleSnapshot();
    // The store's word on a write: a failure is told once until a write
    // works again, and tried again later.
    void SnapshotWritten(const QString& error);
    // The document's number in the store, made on first use; its writes are
    // reported here.
    int SnapshotId();
    // An edit of the text, for the snapshot's journal.
    void TextEdited(int position, int modificationType, const char* text, int length);
    // The file now holds the text as the editor shows it (loaded, saved):
    // its bytes can stand for the text before the next change.
    void RememberFileText(std::uint64_t hash);
    // Neither the file nor the journal can be trusted to hold the text any
    // more: the next snapshot is a full copy.
    void ForgetSnapshotBase();
    // The editor's bytes are the file's (UTF-8), so an edit's place in the
    // editor is its place in the snapshot's text.
    bool JournalFits() const;

    std::unique_ptr<TFileWatcher> FWatcher;
    bool FWatchesRanOut = false;
    bool FToldWatchesRanOut = false;
    QTimer* FSnapshotTimer = nullptr;
    // Runs from the first change that no snapshot holds; invalid while the
    // snapshot (or the file) holds the text.
    QElapsedTimer FUnkeptSince;
    // This document's number in the snapshot store; 0 while it has none.
    int FSnapshotId = 0;
    // The failure to keep the text has been told and no write worked since.
    bool FToldSnapshotFailed = false;
    // The store takes each edit into the snapshot's journal; the length of
    // the byte-order mark the journal's positions count with.
    bool FJournalRunning = false;
    qsizetype FJournalMark = 0;
    // The file FileName holds the text as it was before the first unsaved
    // change; the TContentHash of those bytes.
    bool FFileHoldsText = false;
    std::uint64_t FFileTextHash = 0;
};

// True when the file exists and the user may not write it.
bool IsFileReadOnly(const QString& path);
// True when nothing is at the path any more (a link to nothing counts as
// nothing), as opposed to a file that is there but cannot be read.
bool IsFileGone(const QString& path);
// Clears all write bits (read-only) or adds the owner's write bit; true when
// the file ends in the wanted state.
bool SetFileReadOnly(const QString& path, bool readOnly);
