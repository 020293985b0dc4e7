// The Bookmarks and Favorite Files pages of the panel and the commands that
// change the two lists. The views show only what the lists report.
#include "Bookmarkstreeview.h"
#include "Fileslistview.h"
#include "Mainform.h"

#include "config/Utilfunctions.h"
#include "config/Utilwidgets.h"
#include "platform/Stringlists.h"
#include "platform/namespace/Systemicons.h"
#include "shell/Foldertree.h"
#include "shell/Systemimagelist.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QTabWidget>

namespace {

// Where a top-level bookmark node keeps the identity of its folder, so that
// finding a bookmark's node costs no file-system call per node.
constexpr int IdentityRole = Qt::UserRole + 1;

// The path a bookmark node stands for: the path kept in Qt::UserRole when the node shows a
// friendly name, otherwise the node's own text.
QString NodePathText(const QTreeWidgetItem* node)
{
    const QVariant data = node->data(0, Qt::UserRole);
    return data.isValid() ? data.toString() : node->text(0);
}

// Top-level nodes that stored a (device, inode) pair are matched by that pair, so a path spelled
// differently but naming the same folder still finds them. Nodes without one fall back to SamePath
// on their path text. Returns null when `path` itself yields no identity.
QTreeWidgetItem* FindBookmarkNode(const QTreeWidget* tree, const QString& path)
{
    const std::optional<TFileIdentity> identity = FileIdentity(path);
    if (!identity)
        return nullptr;
    const QVariant wanted = QVariant::fromValue(QPair<quint64, quint64>(identity->Device, identity->Inode));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        const QVariant stored = node->data(0, IdentityRole);
        if (stored.isValid() ? stored == wanted : SamePath(NodePathText(node), path))
            return node;
    }
    return nullptr;
}

// Rows are matched on their text ignoring case, so "/a/B.txt" finds a row holding "/a/b.txt".
QTreeWidgetItem* FindFavoriteRow(const QTreeWidget* list, const QString& path)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).compare(path, Qt::CaseInsensitive) == 0)
            return list->topLevelItem(i);
    return nullptr;
}

// The message box shows the text, a blank line, then the path.
void Inform(QWidget* parent, const QString& caption, const QString& text, const QString& path)
{
    QMessageBox box(QMessageBox::Information, caption, text + QStringLiteral("\n\n") + path, QMessageBox::Ok, parent);
    box.exec();
}

void SetHasChildren(QTreeWidgetItem* node, bool hasChildren)
{
    // DontShowIndicatorWhenChildless hides the expander only once a node has been filled and
    // proved empty; ShowIndicator offers it before any children exist, so expanding can fill them
    // lazily.
    node->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

} // namespace

void TMainForm::BookmarkAdded(const QString& path, const QString& friendlyName)
{
    // A folder that is already bookmarked adds no second node.
    if (FindBookmarkNode(BookmarksTreeView, path))
        return;
    // With a friendly name the node shows that name and keeps the path in UserRole for
    // NodePathText; with none the text is the path itself.
    auto* node = new QTreeWidgetItem(BookmarksTreeView, {friendlyName.isEmpty() ? path : friendlyName});
    if (!friendlyName.isEmpty())
        node->setData(0, Qt::UserRole, path);
    // Only a path that yields an identity gets IdentityRole; FindBookmarkNode falls back to the
    // path text for the rest.
    if (const std::optional<TFileIdentity> identity = FileIdentity(path))
        node->setData(0, IdentityRole, QVariant::fromValue(QPair<quint64, quint64>(identity->Device, identity->Inode)));
    SetHasChildren(node, HasSubfolders(path));
    SetBookmarkNodeIcons(node);
    // No message while the list is loading, so startup does not raise one box per stored bookmark.
    if (!FBookmarks.Loading)
        Inform(this, QStringLiteral("Bookmark Added"), QStringLiteral("Bookmark has been added:"), path);
}

void TMainForm::BookmarkRemoved(const QString& path)
{
    QTreeWidgetItem* node = FindBookmarkNode(BookmarksTreeView, path);
    if (!node)
        return;
    // Deleting the item also takes it and its expanded subfolder nodes out of the tree.
    delete node;
    Inform(this, QStringLiteral("Bookmark Removed"), QStringLiteral("Bookmark has been removed:"), path);
}

void TMainForm::FavoriteFileAdded(const QString& path)
{
    if (FindFavoriteRow(FavoriteFilesListView, path))
        return;
    auto* row = new QTreeWidgetItem(FavoriteFilesListView, {path});
    row->setIcon(0, FileItemIcon(path));
    if (!FFavoriteFiles.Loading)
        Inform(this, QStringLiteral("Favorite File Added"), QStringLiteral("Favorite File has been added:"), path);
}

void TMainForm::FavoriteFileRemoved(const QString& path)
{
    QTreeWidgetItem* row = FindFavoriteRow(FavoriteFilesListView, path);
    if (!row)
        return;
    delete row;
    Inform(this, QStringLiteral("Favorite File Removed"), QStringLiteral("Favorite File has been removed:"), path);
}

void TMainForm::AddToBookmarks1Click()
{
    QString friendlyName;
    QMessageBox question(QMessageBox::Question, QStringLiteral("Friendly Name?"),
                         QStringLiteral("Would you like to specify a friendly name?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    // Answering No adds the bookmark without a name; cancelling the name dialog adds nothing.
    if (question.exec() == QMessageBox::Yes) {
        QInputDialog input(this);
        input.setObjectName(QStringLiteral("FriendlyNameInput"));
        input.setWindowTitle(QStringLiteral("Friendly Name"));
        input.setLabelText(QStringLiteral("Type in a friendly name:"));
        if (input.exec() != QDialog::Accepted)
            return;
        friendlyName = input.textValue();
    }
    FBookmarks.Add(FoldersTreeView->Directory(), friendlyName);
}

void TMainForm::AddToFavoriteFiles1Click()
{
    const int row = FilesListView->SelectedRow();
    // The row is checked against FFileNames, since the list view's selection may not match the
    // stored names; the name is appended to FCurrentFolder without adding a separator.
    if (row >= 0 && row < FFileNames.size())
        FFavoriteFiles.Add(FCurrentFolder + FFileNames.at(row));
}

void TMainForm::SetBookmarkAsCurrentFolder1Click()
{
    QString path;
    if (GetTreeNodePath(BookmarksTreeView->currentItem(), path))
        FoldersTreeView->SetDirectory(path);
}

void TMainForm::Remove1Click()
{
    QWidget* page = PageControl1->currentWidget();
    if (page == BookmarksTabSheet) {
        const QTreeWidgetItem* node = BookmarksTreeView->currentItem();
        // Only a selected top-level node is a bookmark; subfolder nodes beneath it cannot be
        // removed.
        if (node && node->isSelected() && !node->parent())
            FBookmarks.Remove(TreeNodePath(node));
    } else if (page == FavoriteFilesTabSheet) {
        const QList<QTreeWidgetItem*> rows = FavoriteFilesListView->selectedItems();
        // Only the first selected row is removed.
        if (!rows.isEmpty())
            FFavoriteFiles.Remove(rows.front()->text(0));
    }
}

void TMainForm::BookmarksTreeViewChange(QTreeWidgetItem* Node)
{
    // Selection changes while another page is shown leave the file list alone.
    if (PageControl1->currentWidget() == BookmarksTabSheet)
        FillFileList(TreeNodePath(Node));
}

void TMainForm::BookmarksTreeViewExpanding(QTreeWidgetItem* Node)
{
    QString path;
    // A node whose path cannot be resolved stays collapsed.
    if (!GetTreeNodePath(Node, path)) {
        Node->setExpanded(false);
        return;
    }
    FillBookmarkNode(Node, path);
}

void TMainForm::FillBookmarkNode(QTreeWidgetItem* Node, const QString& Folder)
{
    TWaitCursor waitCursor;
    BookmarksTreeView->setUpdatesEnabled(false);
    // Restores repainting on every way out of the method.
    struct Finally {
        QWidget* tree;
        ~Finally() { tree->setUpdatesEnabled(true); }
    } finally{BookmarksTreeView};
    // A node expanded again keeps no children of an earlier expansion.
    qDeleteAll(Node->takeChildren());
    QStringList names;
    ListSubfolders(Folder, names);
    // Subfolders are listed in case-insensitive order.
    SortIgnoringCase(names);
    for (const QString& name : names) {
        auto* child = new QTreeWidgetItem(Node, {name});
        // Each child gets an expander only if it has subfolders of its own.
        SetHasChildren(child, HasSubfolders(IncludeTrailingPathDelimiter(Folder) + name));
        SetBookmarkNodeIcons(child);
    }
    // An expanded folder with no subfolders loses its expander.
    SetHasChildren(Node, !names.isEmpty());
}

void TMainForm::BookmarksTreeViewCollapsed(QTreeWidgetItem* Node)
{
    TWaitCursor waitCursor;
    // Children are dropped on collapse and the expander is forced back, so the next expansion
    // lists the folder afresh.
    qDeleteAll(Node->takeChildren());
    SetHasChildren(Node, true);
}

void TMainForm::SetBookmarkNodeIcons(QTreeWidgetItem* Node)
{
    QString path;
    if (!GetTreeNodePath(Node, path))
        return;
    // The open-folder icon shows while the node is selected.
    QIcon icon;
    const TSystemIconList& icons = TSystemIconList::Small();
    // The Normal pixmap is the closed-folder icon; the Selected one is the open-folder icon.
    icon.addPixmap(icons.Icon(FolderIconIndex(path, false)).pixmap(icons.Width()), QIcon::Normal, QIcon::Off);
    icon.addPixmap(icons.Icon(FolderIconIndex(path, true)).pixmap(icons.Width()), QIcon::Selected, QIcon::Off);
    Node->setIcon(0, icon);
}

void TMainForm::BookmarksTreeViewContextPopup(const QPoint& at)
{
    const QTreeWidgetItem* node = BookmarksTreeView->currentItem();
    // The context menu appears only for a selected top-level bookmark node, the same rule
    // Remove1Click applies.
    if (node && node->isSelected() && !node->parent())
        ShowPanelPopup(3, at);
}

void TMainForm::FavoriteFilesListViewContextPopup(const QPoint& at)
{
    // No menu without a selected favorite.
    if (!FavoriteFilesListView->selectedItems().isEmpty())
        ShowPanelPopup(4, at);
}

void TMainForm::FavoriteFilesListViewDblClick(QTreeWidgetItem* item)
{
    // The row text is the full path of the file.
    if (item)
        OpenFile(item->text(0));
}
