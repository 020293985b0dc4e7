// The Bookmarks and Favorite Files pages of the panel and the commands that
// change the two lists. The views show only what the lists report.
#include "Bookmarkstreeview.h"
#include "Favoritefileslistview.h"
#include "Fileslistview.h"
#include "Panelwidget.h"

#include "config/Utilfunctions.h"
#include "config/Utilwidgets.h"
#include "platform/Dialogflags.h"
#include "platform/Stringlists.h"
#include "platform/namespace/Systemicons.h"
#include "shell/Foldertree.h"
#include "shell/Systemimagelist.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QTabWidget>

namespace {

// Modal; the path stands alone after a blank line.
void Inform(QWidget* parent, const QString& caption, const QString& text, const QString& path)
{
    QMessageBox box(QMessageBox::Information, caption, text + QStringLiteral("\n\n") + path, QMessageBox::Ok, parent);
    box.exec();
}

// ShowIndicator shows the expand arrow even before any children exist, because subfolders are
// listed only when a node is expanded.
void SetHasChildren(QTreeWidgetItem* node, bool hasChildren)
{
    node->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// With no friendly name, the text is the path itself and no path is stored in the item's data.
QTreeWidgetItem* NewBookmarkNode(const QString& path, const QString& friendlyName)
{
    auto* node = new QTreeWidgetItem(QStringList{friendlyName.isEmpty() ? path : friendlyName});
    if (!friendlyName.isEmpty())
        node->setData(0, Qt::UserRole, path);
    return node;
}

} // namespace

// While loading, entries are collected and shown together later. Otherwise, anything still waiting
// is shown first, so the duplicate check sees it; a path already in the tree is dropped with no
// message.
void TPanelWidget::BookmarkAdded(const QString& path, const QString& friendlyName)
{
    if (FBookmarks.Loading) {
        FLoadedBookmarks.append({path, friendlyName});
        QueueShowLoadedLists();
        return;
    }
    ShowLoadedLists();
    if (BookmarksTreeView->BookmarkNode(path))
        return;
    BookmarksTreeView->AppendBookmarks({NewBookmarkNode(path, friendlyName)}, {path});
    Inform(this, QStringLiteral("Bookmark Added"), QStringLiteral("Bookmark has been added:"), path);
}

void TPanelWidget::BookmarkRemoved(const QString& path)
{
    // Removed in another running copy, perhaps with thousands of others:
    // taken out together, and its user was told there. An addition still
    // waiting is shown first, so that the removal finds its node.
    if (FBookmarks.Loading) {
        // Additions still waiting go in before the removal is recorded, because ShowLoadedLists
        // applies removals before additions.
        if (!FLoadedBookmarks.isEmpty())
            ShowLoadedLists();
        FRemovedBookmarks << path;
        QueueShowLoadedLists();
        return;
    }
    ShowLoadedLists();
    QTreeWidgetItem* node = BookmarksTreeView->BookmarkNode(path);
    if (!node)
        return;
    BookmarksTreeView->RemoveBookmark(node);
    Inform(this, QStringLiteral("Bookmark Removed"), QStringLiteral("Bookmark has been removed:"), path);
}

// Same pattern as a bookmark: collected while loading; otherwise waiting rows are shown first, and
// a duplicate is dropped quietly.
void TPanelWidget::FavoriteFileAdded(const QString& path)
{
    if (FFavoriteFiles.Loading) {
        FLoadedFavorites << path;
        QueueShowLoadedLists();
        return;
    }
    ShowLoadedLists();
    if (FavoriteFilesListView->FindRow(path))
        return;
    FavoriteFilesListView->AddRows({path});
    Inform(this, QStringLiteral("Favorite File Added"), QStringLiteral("Favorite File has been added:"), path);
}

void TPanelWidget::FavoriteFileRemoved(const QString& path)
{
    // As for a bookmark.
    if (FFavoriteFiles.Loading) {
        if (!FLoadedFavorites.isEmpty())
            ShowLoadedLists();
        FRemovedFavorites << path;
        QueueShowLoadedLists();
        return;
    }
    ShowLoadedLists();
    QTreeWidgetItem* row = FavoriteFilesListView->FindRow(path);
    if (!row)
        return;
    FavoriteFilesListView->RemoveRow(row);
    Inform(this, QStringLiteral("Favorite File Removed"), QStringLiteral("Favorite File has been removed:"), path);
}

// std::exchange returns the old flag, so only the first report since the last run posts a call.
// Being queued, the call runs after the current load returns to the event loop.
void TPanelWidget::QueueShowLoadedLists()
{
    if (!std::exchange(FLoadedListsQueued, true))
        QMetaObject::invokeMethod(this, &TPanelWidget::ShowLoadedLists, Qt::QueuedConnection);
}

// May run both directly and from the queue; a later run finds everything empty and does nothing.
void TPanelWidget::ShowLoadedLists()
{
    // The flag is cleared first, so anything reported during this run queues a new one.
    FLoadedListsQueued = false;
    if (!FRemovedBookmarks.isEmpty())
        BookmarksTreeView->RemoveBookmarks(std::exchange(FRemovedBookmarks, {}));
    if (!FRemovedFavorites.isEmpty())
        FavoriteFilesListView->RemoveRows(std::exchange(FRemovedFavorites, {}));
    if (!FLoadedBookmarks.isEmpty()) {
        QList<QTreeWidgetItem*> nodes;
        QStringList paths;
        nodes.reserve(FLoadedBookmarks.size());
        paths.reserve(FLoadedBookmarks.size());
        // The list reports each folder once.
        for (const auto& [path, friendlyName] : std::exchange(FLoadedBookmarks, {})) {
            nodes << NewBookmarkNode(path, friendlyName);
            paths << path;
        }
        BookmarksTreeView->AppendBookmarks(nodes, paths);
    }
    if (!FLoadedFavorites.isEmpty())
        FavoriteFilesListView->AddRows(std::exchange(FLoadedFavorites, {}));
}

// The tree is not touched here; the node appears when the list reports the addition through
// BookmarkAdded.
void TPanelWidget::AddToBookmarks1Click()
{
    const QString folder = FoldersTreeView->Directory();
    // Said before a friendly name is asked for, not silently dropped after.
    if (const QString reason = TLectornBookmarks::WhyNotStorable(folder); !reason.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Cannot Bookmark Folder"),
                        QStringLiteral("This folder cannot be bookmarked:\n\n") + folder + QStringLiteral("\n\n") + reason,
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    QString friendlyName;
    QMessageBox question(QMessageBox::Question, QStringLiteral("Friendly Name?"),
                         QStringLiteral("Would you like to specify a friendly name?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    // No means no friendly name; cancelling the input dialog drops the whole addition.
    if (question.exec() == QMessageBox::Yes) {
        QInputDialog input(this, DialogWindowFlags);
        input.setObjectName(QStringLiteral("FriendlyNameInput"));
        input.setWindowTitle(QStringLiteral("Friendly Name"));
        input.setLabelText(QStringLiteral("Type in a friendly name:"));
        FixAtContentSize(input);
        if (input.exec() != QDialog::Accepted)
            return;
        friendlyName = input.textValue();
    }
    FBookmarks.Add(folder, friendlyName);
}

void TPanelWidget::AddToFavoriteFiles1Click()
{
    const int row = FilesListView->SelectedRow();
    // The row is checked against FFileNames, so a stale selection adds nothing. FCurrentFolder
    // already ends in '/'.
    if (row >= 0 && row < FFileNames.size())
        FFavoriteFiles.Add(FCurrentFolder + FFileNames.at(row));
}

// The tree's change is ignored by FoldersTreeViewChange while this page shows, so the Bookmarks
// list stays as it is.
void TPanelWidget::SetBookmarkAsCurrentFolder1Click()
{
    QString path;
    if (GetTreeNodePath(BookmarksTreeView->currentItem(), path))
        FoldersTreeView->SetDirectory(path);
}

// Only a selected top-level node is a bookmark; its children are subfolders. On Favorite Files,
// only the first selected row is removed.
void TPanelWidget::Remove1Click()
{
    QWidget* page = PageControl1->currentWidget();
    if (page == BookmarksTabSheet) {
        const QTreeWidgetItem* node = BookmarksTreeView->currentItem();
        if (node && node->isSelected() && !node->parent())
            FBookmarks.Remove(TreeNodePath(node));
    } else if (page == FavoriteFilesTabSheet) {
        const QList<QTreeWidgetItem*> rows = FavoriteFilesListView->selectedItems();
        if (!rows.isEmpty())
            FFavoriteFiles.Remove(rows.front()->text(0));
    }
}

void TPanelWidget::BookmarksTreeViewChange(QTreeWidgetItem* Node)
{
    if (PageControl1->currentWidget() == BookmarksTabSheet)
        FillFileList(TreeNodePath(Node));
}

// A node whose path cannot be found is folded back instead of listed.
void TPanelWidget::BookmarksTreeViewExpanding(QTreeWidgetItem* Node)
{
    QString path;
    if (!GetTreeNodePath(Node, path)) {
        Node->setExpanded(false);
        return;
    }
    FillBookmarkNode(Node, path);
}

// The Finally guard turns updates back on however the function is left.
void TPanelWidget::FillBookmarkNode(QTreeWidgetItem* Node, const QString& Folder)
{
    TWaitCursor waitCursor;
    BookmarksTreeView->setUpdatesEnabled(false);
    struct Finally {
        QWidget* tree;
        ~Finally() { tree->setUpdatesEnabled(true); }
    } finally{BookmarksTreeView};
    // A node expanded again keeps no children of an earlier expansion.
    qDeleteAll(Node->takeChildren());
    QStringList names;
    ListSubfolders(Folder, names);
    SortIgnoringCase(names);
    for (const QString& name : names) {
        auto* child = new QTreeWidgetItem(Node, {name});
        // Each child gets its arrow only if it has subfolders of its own. The node loses its arrow
        // when it has none.
        SetHasChildren(child, HasSubfolders(IncludeTrailingPathDelimiter(Folder) + name));
        SetBookmarkNodeIcons(child);
    }
    SetHasChildren(Node, !names.isEmpty());
}

// Children are dropped on collapse and listed afresh on the next expansion. The arrow is forced on
// so the node can be expanded again.
void TPanelWidget::BookmarksTreeViewCollapsed(QTreeWidgetItem* Node)
{
    TWaitCursor waitCursor;
    qDeleteAll(Node->takeChildren());
    SetHasChildren(Node, true);
}

// The cache is static: it lives for the program and is shared by every panel.
void TPanelWidget::SetBookmarkNodeIcons(QTreeWidgetItem* Node)
{
    QString path;
    if (!GetTreeNodePath(Node, path))
        return;
    // The open-folder icon shows while the node is selected. One icon for
    // each pair, however many folders show it.
    static QHash<QPair<int, int>, QIcon> pairs;
    const QPair<int, int> pair(FolderIconIndex(path, false), FolderIconIndex(path, true));
    auto known = pairs.find(pair);
    if (known == pairs.end()) {
        QIcon icon;
        const TSystemIconList& icons = TSystemIconList::Small();
        icon.addPixmap(icons.Icon(pair.first).pixmap(icons.Width()), QIcon::Normal, QIcon::Off);
        icon.addPixmap(icons.Icon(pair.second).pixmap(icons.Width()), QIcon::Selected, QIcon::Off);
        known = pairs.insert(pair, icon);
    }
    Node->setIcon(0, *known);
}

// Opens the menu only on a selected top-level node, under the same rule as Remove1Click.
void TPanelWidget::BookmarksTreeViewContextPopup(const QPoint& at)
{
    const QTreeWidgetItem* node = BookmarksTreeView->currentItem();
    if (node && node->isSelected() && !node->parent())
        ShowPanelPopup(3, at);
}

void TPanelWidget::FavoriteFilesListViewContextPopup(const QPoint& at)
{
    if (!FavoriteFilesListView->selectedItems().isEmpty())
        ShowPanelPopup(4, at);
}

// A favourite's row text is its full path.
void TPanelWidget::FavoriteFilesListViewDblClick(QTreeWidgetItem* item)
{
    if (item)
        emit OpenFileRequested(item->text(0));
}

// Each stored entry is converted with BookmarkPath.
QStringList TPanelWidget::BookmarkedFolders() const
{
    QStringList folders;
    for (const QString& entry : FBookmarks.Items)
        folders << BookmarkPath(entry);
    return folders;
}
