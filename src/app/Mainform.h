#pragma once

#include "config/Previousfiles.h"
#include "config/Recentfiles.h"
#include "documents/Documenthost.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QFileDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QTimer;
class TChildForm;
class TFindDialog;
class TMainFormDropTarget;
class TPanelWidget;
class TIniFile;
class TSnapshotRestorer;
class TSplitter;
struct TSnapshot;
class TSynCustomHighlighter;

// The frame: one window from start to exit holding the Folders/Files panel on
// the left, the documents (MDI children) on the right above the dock site for
// the search results, and the menus. It owns the configuration file object,
// the persisted lists and the highlighters that all documents share.
class TMainForm : public QMainWindow, public TDocumentHost {
    Q_OBJECT
public:
    // `iniPath`: the configuration file (see ConfigFilePath).
    explicit TMainForm(const QString& iniPath, QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- Controls, named as their object names ---
    TPanelWidget* FoldersFilesPanel = nullptr;
    TSplitter* VertSplitter = nullptr;
    QMainWindow* DockPanel = nullptr;
    QMdiArea* MDIClient = nullptr;
    QMenuBar* MainMenu1 = nullptr;

    // --- Menu items ---
    QMenu* File1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* ExportHtml1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* CloseAll1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Search1 = nullptr;
    QAction* Find1 = nullptr;
    QAction* FindNext1 = nullptr;
    QAction* FindInFiles1 = nullptr;
    QMenu* RecentFilesMenu = nullptr;
    QAction* RecentFilesSplitter = nullptr;
    QAction* RecentFilesMore = nullptr;
    QAction* ClearRecentFilesList1 = nullptr;
    QMenu* Options1 = nullptr;
    QAction* Configure1 = nullptr;
    QAction* ShowFoldersFiles = nullptr;
    QAction* HideFoldersFiles = nullptr;
    QMenu* View1 = nullptr;
    QAction* Arrange1 = nullptr;
    QAction* Cascade1 = nullptr;
    QAction* Tile1 = nullptr;
    QAction* About1 = nullptr;

    // --- State ---
    TLectornRecentFiles FRecentFiles;
    TLectornPreviousFiles FPreviousFiles;
    std::vector<TSynCustomHighlighter*> Highlighters;
    bool FindDialogShown = false;
    // The modeless Find dialog, created with the frame and only shown and hidden.
    TFindDialog* FindDialog1 = CreateFindDialog();
    std::unique_ptr<TIniFile> IniFile;

    // The form highlighter, whose files load and save through the form
    // conversion; null when the table has none.
    TSynCustomHighlighter* Dfm() const override;
    // The highlighter for a file by its extension; several candidates let the
    // user choose. Null means plain text.
    TSynCustomHighlighter* PickHighlighter(const QString& FileName) override;
    int FilterIndexOf(const TChildForm* document) const;
    // The Open and Save dialogs' filter, built once at start.
    QString DialogFilter;

    // Files named on the command line; opened after the previous run's files.
    void SetStartupFiles(const QStringList& paths) { FStartupFiles = paths; }

    // --- Operations other windows call ---
    void OpenFile(const QString& FileName, qint64 Position = -1);
    void PostChildChanged() override;
    void DocumentModified() override;
    bool IsFindDialogShown() const override { return FindDialogShown; }
    // Writes the unsaved text of every modified document to disk and waits
    // for it: the program may have to end before anyone answers a question.
    void KeepUnsavedTexts();
    // Offers the unsaved text a program left behind when it ended; restores
    // it in slices while the event loop runs (Mainformrecovery.cpp).
    void OfferRecovery();
    // Restored documents are still being opened.
    bool IsRestoring() const { return FRestorer != nullptr; }
    // Shows the results window (made and docked when there is none) and
    // starts a find in files there.
    void StartFindInFiles(const QString& Folder, const QString& Text, bool IncludeSubfolders, int Options);

    // The documents, most recently activated first.
    QList<TChildForm*> Documents() const;
    TChildForm* ActiveDocument() const;
    int MDIChildCount() const;

    // --- Private messages ---
    Q_INVOKABLE void UmChildChanged();
    Q_INVOKABLE void UmLoadPrevious();
    // Records the open documents and their carets (soon, once for a burst of
    // changes), so that an end without closing still reopens them.
    void ScheduleSessionRecord();
    void RecordSession();

    // --- Handlers ---
    void ShowFoldersFilesClick();
    void HideFoldersFilesClick();
    void FormClose();
    void Exit1Click();
    void ClearRecentFilesList1Click();
    void RecentFilesMoreClick();
    void Open1Click();
    void Close1Click();
    void CloseAll1Click();
    void Save1Click();
    void SaveAs1Click();
    // File > Export as HTML (Mainformexport.cpp).
    void CreateExportMenu();
    void ExportHtml1Click();
    void Arrange1Click();
    void Cascade1Click();
    void Tile1Click();
    void Configure1Click();
    void FindInFiles1Click();
    void Find1Click();
    void FindNext1Click();
    void FindDialog1Find();
    void FindDialog1Show();
    void FindDialog1Close();
    // Searches the active document for `Text` with the Find dialog's options.
    void SearchActiveDocument(const QString& Text);
    void About1Click();
    int FindOpenDocument(const QString& FileName) const;
    bool AskNameNotOpen(QFileDialog& dialog, QString& chosen);
    // Opens a document window on the file; `goneFileSnapshot`, when given, is
    // the kept text of a file that no longer exists, shown in place of
    // loading it. The document, or null when the file cannot be opened.
    TChildForm* CreateDocument(const QString& FileName, qint64 Position, const TSnapshot* goneFileSnapshot = nullptr);
    // The loaded document's changes (closing, its caret) are recorded.
    void WatchForSessionRecord(QMdiSubWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Coming to the front, the frame takes over what another running copy
    // changed in the lists meanwhile.
    void changeEvent(QEvent* event) override;

private:
    void CreateLayout();
    void WirePanel();
    void CreateMenus();
    void WireLists();
    void LoadWindowSettings();
    // Outer bounds from the stored "left,top,width,height", or the centred
    // default when they are missing or cannot be reached on any screen.
    void PlaceFrame(const QString& stored);
    QString FrameBoundsText() const;
    void SetProgramIcon();
    void NameControlsForScreenReaders();
    void UpdateCaption();
    QRect DocumentArea() const;
    void PlaceNewDocument(QMdiSubWindow* window);
    void ActivateFromWindowList(QMdiSubWindow* window);
    void WriteFrameSettings();
    void HideDocumentMenus();
    bool CloseQueryDocuments();
    QMdiSubWindow* SubWindowOf(const TChildForm* document) const;
    void UpdateDocumentMenus(bool loaded);
    void FillViewMenu();
    void CreateHighlighters();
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
    QString OpenDialogFolder() const;
    TFindDialog* CreateFindDialog();

    QStringList FStartupFiles;
    TMainFormDropTarget* FDropTarget = nullptr;
    std::vector<std::unique_ptr<TSynCustomHighlighter>> FHighlighterObjects;
    QList<QAction*> FViewMenuDocuments;
    // The Open dialog's last type and folder, kept for the run.
    QString FOpenDialogFilter;
    QString FOpenDialogFolder;
    QTimer* FCaretRecordTimer = nullptr;
    bool FSessionRecordPending = false;
    bool FSessionRecordFailed = false;
    // Steps from the area's corner of the next new document window.
    int FDocumentSteps = 0;
    // Restores kept texts while the user watches; null when it does not.
    TSnapshotRestorer* FRestorer = nullptr;
};

// The frame, from its construction to its destruction; null otherwise.
extern TMainForm* MainForm;
