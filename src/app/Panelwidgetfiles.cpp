// The panel's controls, the file list of the chosen folder, the file-name
// edit and the panel's context menu.
#include "Bookmarkstreeview.h"
#include "Favoritefileslistview.h"
#include "Fileslistview.h"
#include "Panelwidget.h"

#include "config/Utilfunctions.h"
#include "config/Utilwidgets.h"
#include "platform/Filedescriptor.h"
#include "platform/Inifile.h"
#include "platform/namespace/Systemicons.h"
#include "shell/Acedit.h"
#include "shell/Filelistwatcher.h"
#include "shell/Foldertree.h"
#include "shell/Systemimagelist.h"

#include <QCursor>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeView>

namespace {

// Like the other Named, but also sets the name spoken by screen readers.
template <typename T>
T* Named(T* control, const char* name, const QString& accessibleName)
{
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(accessibleName);
    return control;
}

// The small system icon of a file. Listed names are files: no look at the
// disk per row painted, and the icon theme is asked once per type in the
// whole program.
QIcon FileItemIcon(const QString& FileName)
{
    return TSystemIconList::Small().Icon(FileIconIndex(FileName));
}

} // namespace

// Needs the tab sheets and the folder tree built first (see CreatePages). The model reads
// FFileNames through a reference, but its row count is set only by SetItemCount, so every change
// to FFileNames must be followed by one.
void TPanelWidget::CreatePanelControls()
{
    BookmarksTreeView = Named(new TBookmarksTreeView(BookmarksTabSheet), "BookmarksTreeView", QStringLiteral("Bookmarks"));
    BookmarksTreeView->setHeaderHidden(true);
    BookmarksTreeView->setIndentation(35);
    BookmarksTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BookmarksTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FavoriteFilesListView = Named(new TFavoriteFilesListView(FavoriteFilesTabSheet), "FavoriteFilesListView",
                                  QStringLiteral("Favorite Files"));
    FavoriteFilesListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FavoriteFilesListView->setContextMenuPolicy(Qt::CustomContextMenu);
    FavoriteFilesListView->OnGetIcon = [](const QString& path) { return FileItemIcon(path); };
    FoldersTreeView->setAccessibleName(QStringLiteral("Folders"));
    FoldersTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    FileNameEdit = Named(new TACEdit(this), "FileNameEdit", QStringLiteral("File name"));
    FilesListView = Named(new TFilesListView(this), "FilesListView", QStringLiteral("Files"));
    FFileNamesModel = new TFileNamesModel(FFileNames, FilesListView);
    // Icons are looked up by the full path, so they follow FCurrentFolder.
    FFileNamesModel->OnGetImage = [this](const QString& caption) { return FileItemIcon(FCurrentFolder + caption); };
    FilesListView->setModel(FFileNamesModel);
}

void TPanelWidget::WirePanel()
{
    FilesListView->OnContextPopup = [this](const QPoint& at) { FilesListViewContextPopup(at); };
    FilesListView->OnDblClick = [this](int row) { FilesListViewDblClick(row); };
    // Autocomplete reads FFileNames directly; value() gives an empty string for an index out of
    // range.
    FileNameEdit->OnGetItemCount = [this](TACEdit*, uint32_t& count) { count = uint32_t(FFileNames.size()); };
    FileNameEdit->OnGetItem = [this](TACEdit*, uint32_t index, QString& value) { value = FFileNames.value(int(index)); };
    FileNameEdit->OnKeyUp = [this](int& key, Qt::KeyboardModifiers shift) { FileNameEditKeyUp(key, shift); };
    FileNameEdit->AutoComplete().SetOptions(acoAutoAppend | acoAutoSuggest | acoUpDownKeyDropsList);
    // The view reports viewport coordinates; the menu needs screen coordinates.
    connect(FoldersTreeView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FoldersTreeViewContextPopup(FoldersTreeView->viewport()->mapToGlobal(at)); });
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TPanelWidget::PopupMenu1Popup);
    connect(AddToBookmarks1, &QAction::triggered, this, &TPanelWidget::AddToBookmarks1Click);
    connect(AddToFavoriteFiles1, &QAction::triggered, this, &TPanelWidget::AddToFavoriteFiles1Click);
    connect(SetBookmarkAsCurrentFolder1, &QAction::triggered, this, &TPanelWidget::SetBookmarkAsCurrentFolder1Click);
    connect(Remove1, &QAction::triggered, this, &TPanelWidget::Remove1Click);

    BookmarksTreeView->OnChange = [this](QTreeWidgetItem* node) { BookmarksTreeViewChange(node); };
    BookmarksTreeView->OnExpanding = [this](QTreeWidgetItem* node) { BookmarksTreeViewExpanding(node); };
    BookmarksTreeView->OnCollapsed = [this](QTreeWidgetItem* node) { BookmarksTreeViewCollapsed(node); };
    BookmarksTreeView->OnHasSubfolders = [](QTreeWidgetItem* node) {
        QString path;
        return GetTreeNodePath(node, path) && HasSubfolders(path);
    };
    BookmarksTreeView->OnFirstShown = [this](QTreeWidgetItem* node) { SetBookmarkNodeIcons(node); };
    BookmarksTreeView->OnContextPopup = [this](const QPoint& at) { BookmarksTreeViewContextPopup(at); };
    connect(FavoriteFilesListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                FavoriteFilesListViewContextPopup(FavoriteFilesListView->viewport()->mapToGlobal(at));
            });
    connect(FavoriteFilesListView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { FavoriteFilesListViewDblClick(item); });
    // The lists' reports are wired last; every view they update exists by now.
    FBookmarks.OnAdded = [this](const QString& path, const QString& name) { BookmarkAdded(path, name); };
    FBookmarks.OnRemoved = [this](const QString& path) { BookmarkRemoved(path); };
    FFavoriteFiles.OnAdded = [this](const QString& path) { FavoriteFileAdded(path); };
    FFavoriteFiles.OnRemoved = [this](const QString& path) { FavoriteFileRemoved(path); };
}

// Tag 1 marks a fill in progress, and RefreshFileList ignores the watcher meanwhile. The count
// drops to 0 and the view repaints before the slow listing, so old names do not stay on screen and
// the model never reads a half-built list. The old folder's watcher is dropped. The Finally guard
// runs on every exit, including an empty Folder, restoring the count and autocomplete.
void TPanelWidget::FillFileList(const QString& Folder)
{
    TWaitCursor waitCursor;
    FilesListView->Tag = 1;
    FFileNamesModel->SetItemCount(0);
    FilesListView->viewport()->repaint();
    FFolderWatcher.reset();
    struct Finally {
        TPanelWidget& frame;
        ~Finally()
        {
            frame.FilesListView->Tag = 0;
            frame.FFileNamesModel->SetItemCount(int(frame.FFileNames.size()));
            frame.FilesListView->viewport()->update();
            frame.FileNameEdit->AutoComplete().ResetItems();
        }
    } finally{*this};
    FFileNames.clear();
    FilesListView->SetNotice(QString());
    if (Folder.isEmpty()) {
        FCurrentFolder.clear();
        return;
    }
    // The trailing delimiter lets FCurrentFolder + name form a path.
    FCurrentFolder = IncludeTrailingPathDelimiter(Folder);
    QStringList extensions;
    int mode = ffmAll;
    // The filter is read on each fill, so ApplySettings picks up a changed one.
    ReadFileFilterSettings(FIniFile, &extensions, mode);
    int error = 0;
    ListFiles(Folder, mode, &extensions, FFileNames, &error);
    // An unreadable folder would look empty.
    FilesListView->SetNotice(error ? SystemErrorMessage(error) : QString());
    // Other programs' changes to the folder show without a new choice.
    FFolderWatcher = TFileListWatcher::Create(FCurrentFolder);
    // Create may give null; then the list is not refreshed by itself.
    if (FFolderWatcher)
        connect(FFolderWatcher.get(), &TFileListWatcher::Changed, this, &TPanelWidget::RefreshFileList);
}

// An unchanged listing returns early, but only after the notice is updated. The selection is kept
// by name: if "b.txt" was row 1 and "a0.txt" appears before it, it is selected again at row 2. The
// scroll position is put back as a raw value.
void TPanelWidget::RefreshFileList()
{
    if (FCurrentFolder.isEmpty() || FilesListView->Tag == 1)
        return;
    QStringList extensions;
    int mode = ffmAll;
    ReadFileFilterSettings(FIniFile, &extensions, mode);
    QStringList names;
    int error = 0;
    ListFiles(FCurrentFolder, mode, &extensions, names, &error);
    FilesListView->SetNotice(error ? SystemErrorMessage(error) : QString());
    if (names == FFileNames)
        return;
    const int selectedRow = FilesListView->SelectedRow();
    const QString selected = selectedRow >= 0 ? FFileNames.value(selectedRow) : QString();
    const int scroll = FilesListView->verticalScrollBar()->value();
    FFileNames = names;
    FFileNamesModel->SetItemCount(int(FFileNames.size()));
    const qsizetype again = selected.isEmpty() ? -1 : FFileNames.indexOf(selected);
    if (again >= 0)
        FilesListView->setCurrentIndex(FFileNamesModel->index(int(again)));
    FilesListView->verticalScrollBar()->setValue(scroll);
    FileNameEdit->AutoComplete().ResetItems();
}

void TPanelWidget::FilesListViewDblClick(int row)
{
    if (FCurrentFolder.isEmpty() || row < 0 || row >= FFileNames.size())
        return;
    emit OpenFileRequested(FCurrentFolder + FFileNames.at(row));
}

// Ctrl+Enter is left alone. Setting Key to 0 consumes the key. With no folder listed, a relative
// name is passed on as typed.
void TPanelWidget::FileNameEditKeyUp(int& Key, Qt::KeyboardModifiers Shift)
{
    if ((Key != Qt::Key_Return && Key != Qt::Key_Enter) || (Shift & Qt::ControlModifier))
        return;
    Key = 0;
    // A full path stands for itself, whichever folder is listed.
    const QString typed = FileNameEdit->text();
    emit OpenFileRequested(typed.startsWith(u'/') ? typed : FCurrentFolder + typed);
}

// The context rides on the menu as a property; aboutToShow (PopupMenu1Popup) reads it before the
// menu appears.
void TPanelWidget::ShowPanelPopup(int Context, const QPoint& at)
{
    PopupMenu1->setProperty("Tag", Context);
    PopupMenu1->popup(at);
}

// Context 1 shows only Add To Bookmarks, 2 only Add To Favorite Files, 3 Set Bookmark and Remove,
// and 4 only Remove.
void TPanelWidget::PopupMenu1Popup()
{
    const int tag = PopupMenu1->property("Tag").toInt();
    AddToBookmarks1->setVisible(tag == 1);
    AddToFavoriteFiles1->setVisible(tag == 2);
    SetBookmarkAsCurrentFolder1->setVisible(tag == 3);
    Remove1->setVisible(tag == 3 || tag == 4);
}

// No menu when the tree has no folder chosen.
void TPanelWidget::FoldersTreeViewContextPopup(const QPoint& at)
{
    if (!FoldersTreeView->Directory().isEmpty())
        ShowPanelPopup(1, at);
}

// No menu without a selected file.
void TPanelWidget::FilesListViewContextPopup(const QPoint& at)
{
    if (FilesListView->SelectedRow() >= 0)
        ShowPanelPopup(2, at);
}
