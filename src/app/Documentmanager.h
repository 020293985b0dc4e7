#pragma once

#include "config/Previousfiles.h"
#include "config/Recentfiles.h"
#include "documents/Documenthost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QFileDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QWidget;
class TChildForm;
class TIniFile;
class TSnapshotRestorer;
struct TSnapshot;
class TSynCustomHighlighter;

// The open documents and everything that brings a file to the screen or
// takes it away: opening (the one way, OpenFile), closing and saving, the
// recent and previous files, the highlighters the documents share, and the
// offer to restore unsaved text a program left behind. It is no window: the
// documents live in the frame's MDI area, and the frame follows them through
// the signals below. Each document it makes is handed the manager as its
// TDocumentHost.
class TDocumentManager : public QObject, public TDocumentHost {
    Q_OBJECT
public:
    // Documents open in `area`; `window` (the frame) owns the dialogs and
    // boxes; `iniFile` holds the lists and settings. All three outlive the
    // manager's documents.
    TDocumentManager(TIniFile& iniFile, QMdiArea& area, QWidget& window);
    ~TDocumentManager() override;

    // --- The documents ---
    // Most recently activated first.
    QList<TChildForm*> Documents() const;
    TChildForm* ActiveDocument() const;
    int Count() const;
    // The index in Documents() of the document showing `FileName`, or -1.
    int FindOpenDocument(const QString& FileName) const;
    // Shows the file at character index `Position` (-1: where it is): the
    // open document when there is one, else a new one. What is not an
    // existing regular file is ignored.
    void OpenFile(const QString& FileName, qint64 Position = -1);
    // How a file that is not open yet is shown: loaded into the editor
    // (a file of LargeFileMegabytes or more in the paged view), or in the
    // paged view whatever its size.
    enum class TOpenMode { Ordinary, Large };
    void OpenFile(const QString& FileName, qint64 Position, TOpenMode mode);
    // Shows the file with the caret at `line` and `column` (from 1; a line
    // past the end is the last line, a column past the line's end its end)
    // and that line marked, as a search hit is.
    void OpenFileAt(const QString& FileName, int line, int column = 0);

    // --- The File menu's commands ---
    // The Open dialog, in the active document's folder, else in
    // `browsedFolder`, else where the user last chose a file.
    void ShowOpenDialog(const QString& browsedFolder, TOpenMode mode = TOpenMode::Ordinary);
    void CloseActive();
    // Closes every document whose changes may go; the others stay.
    void CloseAll();
    void SaveActive();
    void SaveActiveAs();
    // Runs a save dialog until it names a file that no document shows (its
    // own included): saving over a shown file would pull other text into
    // it. False when the user cancels.
    bool AskNameNotOpen(QFileDialog& dialog, QString& chosen);
    // Asks each modified document whether it may close; false when one may not.
    bool QueryCloseAll();

    // --- The highlighters the documents share ---
    const std::vector<TSynCustomHighlighter*>& Highlighters() const { return FHighlighters; }
    // The Open and Save dialogs' filter, built once at start.
    const QString& DialogFilter() const { return FDialogFilter; }
    TSynCustomHighlighter* Dfm() const override;
    TSynCustomHighlighter* PickHighlighter(const QString& FileName) override;
    // The 1-based entry of the dialogs' filter for the document's highlighter.
    int FilterIndexOf(const TChildForm* document) const;

    // --- Recent and previous files ---
    TLectornRecentFiles& RecentFiles() { return FRecentFiles; }
    TLectornPreviousFiles& PreviousFiles() { return FPreviousFiles; }
    // The Recent Files menu, its separator and its "More" item, which the
    // recent-files list keeps its entries beside.
    void SetRecentFilesMenu(QMenu* menu, QAction* splitter, QAction* more);
    // Files named on the command line; opened after the previous run's files,
    // each at its line when it names one.
    struct TStartupFile {
        QString FileName;
        int Line = 0;
        int Column = 0;
    };
    void SetStartupPlaces(const QList<TStartupFile>& files) { FStartupFiles = files; }
    void SetStartupFiles(const QStringList& paths);
    // Reads the recent files now; once the event loop runs, reopens the
    // previous run's files and the startup files, then offers recovery.
    void Start();
    // Takes over what the Settings dialog changed in the recent files.
    void ApplySettings();

    // --- The documents' zoom ---
    // Points added to every document's fonts (kept in "EditorZoom" by the
    // frame), new documents' too; a document zoomed on its own (Ctrl+wheel)
    // sets it for all of them.
    int Zoom() const { return FZoom; }
    void SetZoom(int zoom);

    // --- Unsaved text ---
    // Writes the unsaved text of every modified document to disk and waits
    // for it: the program may have to end before anyone answers a question.
    void KeepUnsavedTexts();
    // Offers the unsaved text a program left behind when it ended; restores
    // it in slices while the event loop runs (Documentmanagerrecovery.cpp).
    void OfferRecovery();
    // Restored documents are still being opened.
    bool IsRestoring() const { return FRestorer != nullptr; }

    // The program ends: documents that close change nothing any more and
    // restoring stops.
    void BeginEnding();
    // Whether the modeless Find dialog is on screen (a document then reports
    // a search that found nothing in a box as well).
    void SetFindDialogShown(bool shown) { FFindDialogShown = shown; }
    bool IsFindDialogShown() const override { return FFindDialogShown; }

signals:
    // A document was opened or went away, or all were closed: the commands
    // that act on documents follow. Sent when the change is complete.
    void DocumentsChanged();
    // A document's text was changed.
    void TextModified();
    // A new document's window, not yet shown: the frame gives it its place.
    void WindowCreated(QMdiSubWindow* window);

private:
    // TDocumentHost
    void PostChildChanged() override;
    void DocumentModified() override;

    void WireLists();
    void CreateHighlighters();
    QMdiSubWindow* SubWindowOf(const TChildForm* document) const;
    // Opens a document window on the file; `goneFileSnapshot`, when given, is
    // the kept text of a file that no longer exists, shown in place of
    // loading it. The document, or null when the file cannot be opened.
    TChildForm* CreateDocument(const QString& FileName, qint64 Position, const TSnapshot* goneFileSnapshot = nullptr,
                               TOpenMode mode = TOpenMode::Ordinary);
    // Whether the file is too large to load (LargeFileMegabytes).
    bool IsLargeFile(const QString& FileName) const;
    // The loaded document's changes (closing, its caret) are recorded.
    void WatchForSessionRecord(QMdiSubWindow* window);
    void LoadPrevious();
    // Records the open documents and their carets (soon, once for a burst of
    // changes), so that an end without closing still reopens them.
    void ScheduleSessionRecord();
    void RecordSession();
    QString OpenDialogFolder(const QString& browsedFolder) const;

    // --- Documentmanagerrecovery.cpp ---
    // Opens the files named on the command line; those that are no files say
    // so on standard error.
    void OpenStartupFiles();
    // A file could not be opened: its window is gone, so a box tells why;
    // `details` behind the box's button for them, when there are any.
    void ShowOpenError(const QString& message, const QString& details = QString());
    // Opens the document of a kept text and puts the text in (a file that
    // no longer exists comes back as a document of that text alone); false
    // when the file cannot be opened.
    bool RestoreSnapshot(const TSnapshot& snapshot);
    void FinishRecovery();

    TIniFile& FIniFile;
    QPointer<QMdiArea> FArea;
    QWidget& FWindow;
    TLectornRecentFiles FRecentFiles;
    TLectornPreviousFiles FPreviousFiles;
    std::vector<std::unique_ptr<TSynCustomHighlighter>> FHighlighterObjects;
    std::vector<TSynCustomHighlighter*> FHighlighters;
    QString FDialogFilter;
    QList<TStartupFile> FStartupFiles;
    // The Open dialog's last type and folder, kept for the run.
    QString FOpenDialogFilter;
    QString FOpenDialogFolder;
    QTimer* FCaretRecordTimer = nullptr;
    bool FSessionRecordPending = false;
    bool FSessionRecordFailed = false;
    bool FFindDialogShown = false;
    int FZoom = 0;
    bool FEnding = false;
    // Restores kept texts while the user watches; null when it does not.
    TSnapshotRestorer* FRestorer = nullptr;
};
