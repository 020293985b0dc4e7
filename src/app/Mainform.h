#pragma once

#include "config/Bookmarks.h"
#include "config/Favoritefiles.h"
#include "config/Previousfiles.h"
#include "config/Recentfiles.h"
#include "documents/Documenthost.h"

#include <QCursor>
#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QFileDialog;
class QIcon;
class TACEdit;
class TBookmarksTreeView;
class TFavoriteFilesListView;
class TFileNamesModel;
class TFilesListView;
class TFileListWatcher;
class QLineEdit;
class QListView;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TChildForm;
class TFolderTree;
class TFindDialog;
class TMainFormDropTarget;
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
    QWidget* FoldersFilesPanel = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* FoldersTabSheet = nullptr;
    QWidget* BookmarksTabSheet = nullptr;
    QWidget* FavoriteFilesTabSheet = nullptr;
    TFolderTree* FoldersTreeView = nullptr;
    TBookmarksTreeView* BookmarksTreeView = nullptr;
    TFavoriteFilesListView* FavoriteFilesListView = nullptr;
    TSplitter* HorzSplitter = nullptr;
    TACEdit* FileNameEdit = nullptr;
    TFilesListView* FilesListView = nullptr;
    TSplitter* VertSplitter = nullptr;
    QMainWindow* DockPanel = nullptr;
    QMdiArea* MDIClient = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QTimer* AutoHideTimer = nullptr;
    QAction* AddToBookmarks1 = nullptr;
    QAction* AddToFavoriteFiles1 = nullptr;
    QAction* SetBookmarkAsCurrentFolder1 = nullptr;
    QAction* Remove1 = nullptr;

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
    int FPanelWidth = 0;
    QString FCurrentFolder;
    QStringList FFileNames;
    bool FPanelVisible = true;
    bool FAutoHide = false;
    TLectornBookmarks FBookmarks;
    TLectornFavoriteFiles FFavoriteFiles;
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
    void ShowPanel();
    void HidePanel();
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
    void UmMouseMoved(const QPoint& P);
    Q_INVOKABLE void UmChildChanged();
    Q_INVOKABLE void UmLoadPrevious();
    // Records the open documents and their carets (soon, once for a burst of
    // changes), so that an end without closing still reopens them.
    void ScheduleSessionRecord();
    void RecordSession();

    // --- Handlers ---
    void ShowFoldersFilesClick();
    void HideFoldersFilesClick();
    void AutoHideTimerTimer();
    void VertSplitterCanResize(int& NewSize, bool& Accept);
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
    void PageControl1Change();
    // The folder tree's selection changed.
    void FoldersTreeViewChange();
    void CreateFoldersTreeView();

    // --- The Folders/Files panel (Mainformfilelist.cpp) ---
    // Lists the files of `Folder` (empty: nothing) as the filter settings say.
    void FillFileList(const QString& Folder);
    // Opens the panel's menu at `at` (screen coordinates: the mouse cursor,
    // or the current row when asked from the keyboard) for one of its
    // contexts: 1 folder tree, 2 file list, 3 bookmarks tree, 4 favourite files.
    void ShowPanelPopup(int Context, const QPoint& at);
    void PopupMenu1Popup();
    void FoldersTreeViewContextPopup(const QPoint& at = QCursor::pos());
    void FilesListViewContextPopup(const QPoint& at = QCursor::pos());
    void FilesListViewDblClick(int row);
    void FileNameEditKeyUp(int& Key, Qt::KeyboardModifiers Shift);
    // The small system icon of a file.
    static QIcon FileItemIcon(const QString& FileName);
    // Lists the current folder again after other programs changed it,
    // keeping the selected file and the scroll position.
    void RefreshFileList();

    // --- Bookmarks and favourite files views (Mainformbookmarks.cpp) ---
    void BookmarkAdded(const QString& path, const QString& friendlyName);
    void BookmarkRemoved(const QString& path);
    void FavoriteFileAdded(const QString& path);
    void FavoriteFileRemoved(const QString& path);
    void AddToBookmarks1Click();
    void AddToFavoriteFiles1Click();
    void SetBookmarkAsCurrentFolder1Click();
    void Remove1Click();
    void BookmarksTreeViewChange(QTreeWidgetItem* Node);
    void BookmarksTreeViewExpanding(QTreeWidgetItem* Node);
    void BookmarksTreeViewCollapsed(QTreeWidgetItem* Node);
    void BookmarksTreeViewContextPopup(const QPoint& at = QCursor::pos());
    void FavoriteFilesListViewContextPopup(const QPoint& at = QCursor::pos());
    void FavoriteFilesListViewDblClick(QTreeWidgetItem* item);
    void SetBookmarkNodeIcons(QTreeWidgetItem* Node);
    void FillBookmarkNode(QTreeWidgetItem* Node, const QString& Folder);
    // Shows the entries the lists reported while loading, each page in one
    // change of its view (ten thousand rows one by one would take minutes).
    void ShowLoadedLists();

    int FindOpenDocument(const QString& FileName) const;
    bool AskNameNotOpen(QFileDialog& dialog, QString& chosen);
    void CreateDocument(const QString& FileName, qint64 Position);
    // The loaded document's changes (closing, its caret) are recorded.
    void WatchForSessionRecord(QMdiSubWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Coming to the front, the frame takes over what another running copy
    // changed in the lists meanwhile.
    void changeEvent(QEvent* event) override;

private:
    void CreateLayout();
    void CreatePanelControls(QWidget* panel);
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
    void LoadPanelSettings();
    void WriteFrameSettings();
    void ReadAutoHideDelay();
    void HideDocumentMenus();
    void InstallMouseHook();
    void RemoveMouseHook();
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
    // Opens the document of a kept text and puts the text in; false when the
    // file cannot be opened.
    bool RestoreSnapshot(const TSnapshot& snapshot);
    void FinishRecovery();
    QString OpenDialogFolder() const;
    TFindDialog* CreateFindDialog();

    QStringList FStartupFiles;
    TMainFormDropTarget* FDropTarget = nullptr;
    TFileNamesModel* FFileNamesModel = nullptr;
    std::unique_ptr<TFileListWatcher> FFolderWatcher;
    // Reported while the lists load, not shown yet (ShowLoadedLists):
    // bookmarks as path and friendly name, favourites as paths.
    QList<QPair<QString, QString>> FLoadedBookmarks;
    QStringList FLoadedFavorites;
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
