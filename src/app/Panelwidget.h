#pragma once

#include "config/Bookmarks.h"
#include "config/Favoritefiles.h"

#include <QCursor>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QTabWidget;
class QTimer;
class QTreeWidgetItem;
class TACEdit;
class TBookmarksTreeView;
class TFavoriteFilesListView;
class TFileListWatcher;
class TFileNamesModel;
class TFilesListView;
class TFolderTree;
class TIniFile;
class TSplitter;

// The Folders/Files panel at the frame's left: the folder tree, the
// bookmarked folders and the favourite files on three pages above the list
// of the chosen folder's files, the file-name edit and the panel's context
// menu. It owns its pages and the two lists they show, keeps itself out of
// the way when auto-hide is on, and asks for a file to be opened
// (OpenFileRequested) rather than opening it: it knows nothing of documents.
class TPanelWidget : public QWidget {
    Q_OBJECT
public:
    // `iniFile` holds the panel's settings and lists; it outlives the panel.
    explicit TPanelWidget(TIniFile& iniFile, QWidget* parent = nullptr);
    ~TPanelWidget() override;

    // The panel's width as designed, and the least the user can give it.
    static constexpr int DesignWidth = 225;

    // The divider beside the panel: part of the panel for auto-hide, and
    // allowed to resize it only while it shows (CanResizeTo).
    void SetEdge(QWidget* edge);
    bool CanResizeTo(int width) const;

    // Reads the page, the dividers (kept inside `frameSize`; without a stored
    // one the pages take half the panel), whether the panel shows and how it
    // hides itself.
    void LoadSettings(const QSize& frameSize);
    // Reads the bookmarks and favourite files and shows them.
    void LoadLists();
    // Writes the panel's keys (inside the caller's batch, if any).
    void WriteSettings();
    // Takes over what the Settings dialog changed: auto-hide, its delay and
    // the file filter.
    void ApplySettings();
    // Takes over what another running copy changed in the two lists.
    void RereadLists();

    // Shown at its width, or hidden to a one-pixel strip.
    void ShowPanel();
    void HidePanel();
    bool PanelVisible() const { return FPanelVisible; }
    bool AutoHide() const { return FAutoHide; }
    // Auto-hide hides the panel only while documents are open; with none,
    // it shows and stays.
    void SetDocumentsOpen(bool open);
    // Stops following the mouse, for good (the program ends).
    void EndAutoHide();

    // Lists the files of `Folder` (empty: nothing) as the filter settings say.
    void FillFileList(const QString& Folder);
    // The listed folder with a trailing '/', empty when none; its file names.
    const QString& CurrentFolder() const { return FCurrentFolder; }
    const QStringList& FileNames() const { return FFileNames; }
    // The folder the user is looking at: the folder tree's on the Folders
    // page, the listed one on the Bookmarks page; empty on Favorite Files.
    QString BrowsedFolder() const;
    // The bookmarked folders' paths, in the bookmarks' order.
    QStringList BookmarkedFolders() const;
    // Shows the panel on its Folders page with the folder of `fileName`
    // selected in the tree (and the file in the list, when the filter lists
    // it), the tree focused.
    void ShowFolderOf(const QString& fileName);

signals:
    // The user chose a file: a double-click, Enter in the file-name edit.
    void OpenFileRequested(const QString& path);
    // The panel was shown or hidden.
    void VisibilityChanged(bool visible);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreatePages();
    void CreateFoldersTreeView();
    void CreatePanelControls();
    void CreatePopupMenu();
    void WirePanel();
    void NameControlsForScreenReaders();
    void ReadAutoHideDelay();
    // Gives the pages half the panel's height.
    void FollowPanelHeight();
    void InstallMouseHook();
    void RemoveMouseHook();
    void MouseMoved(const QPoint& P);

    void PageControl1Change();
    // The folder tree's selection changed.
    void FoldersTreeViewChange();

    // --- The file list (Panelwidgetfiles.cpp) ---
    // Opens the panel's menu at `at` (screen coordinates: the mouse cursor,
    // or the current row when asked from the keyboard) for one of its
    // contexts: 1 folder tree, 2 file list, 3 bookmarks tree, 4 favourite files.
    void ShowPanelPopup(int Context, const QPoint& at);
    void PopupMenu1Popup();
    void FoldersTreeViewContextPopup(const QPoint& at = QCursor::pos());
    void FilesListViewContextPopup(const QPoint& at = QCursor::pos());
    void FilesListViewDblClick(int row);
    void FileNameEditKeyUp(int& Key, Qt::KeyboardModifiers Shift);
    // Lists the current folder again after other programs changed it,
    // keeping the selected file and the scroll position.
    void RefreshFileList();

    // --- Bookmarks and favourite files (Panelwidgetbookmarks.cpp) ---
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
    // Shows the entries the lists reported while loading or taking over
    // another running copy's change, each page in one change of its view
    // (ten thousand rows one by one would take minutes): the removed ones go
    // first, then the added ones come.
    void ShowLoadedLists();
    void QueueShowLoadedLists();

    TIniFile& FIniFile;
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
    QMenu* PopupMenu1 = nullptr;
    QAction* AddToBookmarks1 = nullptr;
    QAction* AddToFavoriteFiles1 = nullptr;
    QAction* SetBookmarkAsCurrentFolder1 = nullptr;
    QAction* Remove1 = nullptr;
    QTimer* AutoHideTimer = nullptr;
    QWidget* FEdge = nullptr;

    TLectornBookmarks FBookmarks;
    TLectornFavoriteFiles FFavoriteFiles;
    QString FCurrentFolder;
    QStringList FFileNames;
    TFileNamesModel* FFileNamesModel = nullptr;
    std::unique_ptr<TFileListWatcher> FFolderWatcher;
    // Reported while the lists load or take over another copy's change, not
    // shown yet (ShowLoadedLists): bookmarks as path and friendly name,
    // favourites as paths, and the paths of those removed.
    QList<QPair<QString, QString>> FLoadedBookmarks;
    QStringList FLoadedFavorites;
    QStringList FRemovedBookmarks;
    QStringList FRemovedFavorites;
    bool FLoadedListsQueued = false;
    int FPanelWidth = 0;
    bool FPanelVisible = true;
    bool FAutoHide = false;
    bool FDocumentsOpen = false;
    // The divider between the pages and the file list keeps the pages at half
    // the panel until the user drags it or the INI file holds its place.
    bool FDividerFollows = true;
};
