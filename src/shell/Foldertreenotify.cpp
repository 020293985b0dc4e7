// How the folder tree keeps itself current: folders created, removed and
// renamed in listed folders, volumes mounted and unmounted, stale paths, and
// the end of the session.

#include "Foldertree.h"

#include "Folderwatcher.h"
#include "platform/Filenames.h"
#include "platform/namespace/Mounttable.h"
#include "platform/namespace/Shellfolder.h"
#include "platform/namespace/Shellnames.h"

#include <QSet>

namespace {

enum : long {
    SHCNE_MKDIR = 0x8,
    SHCNE_RMDIR = 0x10,
    SHCNE_MEDIAINSERTED = 0x20,
    SHCNE_MEDIAREMOVED = 0x40,
    SHCNE_RENAMEFOLDER = 0x20000,
    SHCNE_INTERRUPT = 0x80000000L,
};

// Assumes the item is a TFolderTreeNode; the cast is unchecked.
TFolderTreeNode* NodeOf(QTreeWidgetItem* item)
{
    return static_cast<TFolderTreeNode*>(item);
}

// Cuts at the last slash. A slash at index 0, or no slash at all, gives the root: "/home" → "/",
// "/home/a" → "/home", "a" → "/".
QString ParentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Gives the text after the last slash, or the whole string when there is none, since lastIndexOf
// gives -1 and mid then starts at 0: "/home/a" → "a", "/home/" → "".
QString LastNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

void TFolderTree::RegisterChangeNotify()
{
    if (!FWatcher->Start()) {
        // Without inotify the tree still works; it only stops following changes.
        qWarning("Could not register SHChangeNotify");
        return;
    }
    // Folders listed before registration are watched here too. Computer is skipped because its
    // children are volumes, which MountTableChanged keeps in step.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const TFolderNode& data = NodeOf(*it)->Data;
        if (data.Listed && !data.Path.isEmpty() && data.FolderType != ftMyComputer)
            FWatcher->Watch(data.Path);
    }
}

void TFolderTree::DeregisterChangeNotify()
{
    FWatcher->Stop();
    // Stopping the watcher drops all of its watches, so the leaf table is emptied to match.
    FShownLeaves.clear();
}

// Watches the on-screen folders that have no expand button and were never listed, so that a
// subfolder made in one gives it its button. Leaves that scrolled away or changed state are
// unwatched, and the table is replaced by the new set.
void TFolderTree::FollowShownLeaves()
{
    if (!FWatcher->Started())
        return;
    // Only the rows on screen: their number, not the folder's size, bounds
    // these watches.
    QHash<QString, QPersistentModelIndex> shown;
    const int bottom = viewport()->height();
    // indexBelow only steps into expanded branches, so this visits exactly the visible rows from
    // the top of the viewport down.
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid() && visualRect(index).top() < bottom;
         index = indexBelow(index)) {
        TFolderTreeNode* node = NodeOf(itemFromIndex(index));
        const TFolderNode& data = node->Data;
        // Skips virtual nodes, listed folders (their listing owns the watch), rows whose subfolder
        // state is still unknown, and rows that already show a button.
        if (data.FolderType != ftFolder || data.Path.isEmpty() || data.Listed || data.SubfoldersUnknown ||
            HasChildren(node))
            continue;
        // A path watched for another node (the desktop folder is shown twice)
        // is left to that node.
        const bool ours = FShownLeaves.contains(data.Path) || !FWatcher->Watching(data.Path);
        // Watch can fail, for example when inotify runs out of watches. Such a leaf is not
        // recorded, so it is never unwatched later.
        if (ours && FWatcher->Watch(data.Path))
            shown.insert(data.Path, QPersistentModelIndex(index));
    }
    for (auto it = FShownLeaves.cbegin(); it != FShownLeaves.cend(); ++it) {
        // A leaf that got listed meanwhile keeps the watch its listing owns.
        const TFolderTreeNode* node = NodeOf(itemFromIndex(*it));
        // A row removed meanwhile leaves an invalid index and a null node, and its watch goes.
        if (!shown.contains(it.key()) && !(node && node->Data.Listed))
            FWatcher->Unwatch(it.key());
    }
    FShownLeaves = std::move(shown);
}

void TFolderTree::ForgetShownLeaf(const TFolderTreeNode* node)
{
    // Only the entry of this very row is dropped. A same-path entry that belongs to another row
    // keeps its watch.
    const auto found = FShownLeaves.find(node->Data.Path);
    if (found == FShownLeaves.end() || itemFromIndex(*found) != node)
        return;
    FShownLeaves.erase(found);
    FWatcher->Unwatch(node->Data.Path);
}

bool TFolderTree::ChangeNotifyRegistered() const
{
    return FWatcher->Started();
}

bool TFolderTree::IsParentNodeOf(const TFolderTreeNode* node, const QString& path) const
{
    // The trailing slash is cut unless the path is the root, so "/home/" matches "/home/a", and
    // "/" matches ParentOf's "/". An empty path (a virtual node) never matches.
    QString key = node->Data.Path;
    if (key.size() > 1 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return !key.isEmpty() && key == ParentOf(path);
}

void TFolderTree::AddNotifiedFolder(const QString& path)
{
    // Removed again further on in the same burst: a node would only be made
    // to go (the events still fire, in order).
    if (FWatcher->RemovalQueued(path))
        return;
    TFolderTreeNode* node = FindPath(path, false);
    // A non-exact walk may stop above the direct parent. IsParentNodeOf rejects that case, so no
    // node is made for a folder whose parent is not in the tree.
    if (node == nullptr || !IsParentNodeOf(node, path))
        return;
    // A one-level item for the encoded name, relative to the parent's folder.
    TOwnedItemIDList item(MakeItemIDList(sikFolder, EncodeFileName(LastNameOf(path))));
    bool isVirtual = false;
    // Its subfolders are listed right away, which settles its expand button.
    TFolderTreeNode* created = item ? MakeFolderNode(item.get(), node, true, false, &isVirtual) : nullptr;
    if (created == nullptr)
        return;
    // Goes where a fresh listing would have put it, since the parent's children are already
    // sorted.
    InsertInOrder(created, node, isVirtual);
    CanExpand(created);
}

bool TFolderTree::HandleChangeNotification(long event, const QString& path1, const QString& path2)
{
    // Masks off the interrupt flag, so 0x80000008 dispatches as SHCNE_MKDIR. Each handled event
    // changes the tree before the host's handler runs, so the handler already sees the new state.
    event &= ~SHCNE_INTERRUPT;
    switch (event) {
    case SHCNE_MKDIR:
        AddNotifiedFolder(path1);
        if (OnFolderCreated)
            OnFolderCreated(this, path1);
        return true;
    case SHCNE_RMDIR:
        // An exact lookup lists nothing on the way. A folder that is not in the tree gives null.
        Delete(FindPath(path1, true));
        if (OnFolderRemoved)
            OnFolderRemoved(this, path1);
        return true;
    case SHCNE_MEDIAINSERTED:
    case SHCNE_MEDIAREMOVED:
        // A volume event without a path is accepted but changes nothing.
        if (!path1.isEmpty()) {
            DriveChanged(path1, false);
            if (OnDriveChanged)
                OnDriveChanged(this, path1);
        }
        return true;
    case SHCNE_RENAMEFOLDER:
        // A rename drops the old node with its subtree and adds the new path as a fresh, unlisted
        // node.
        Delete(FindPath(path1, true));
        AddNotifiedFolder(path2);
        if (OnFolderRenamed)
            OnFolderRenamed(this, path1, path2);
        return true;
    default:
        return false;
    }
}

void TFolderTree::DriveChanged(const QString& volume, bool force)
{
    TFolderTreeNode* computer = GetMyComputerNode();
    if (computer == nullptr)
        return;
    TFolderTreeNode* drive = nullptr;
    // Only direct children of Computer are searched, by exact path.
    for (int i = 0; i < computer->childCount() && !drive; ++i)
        if (NodeOf(computer->child(i))->Data.Path == volume)
            drive = NodeOf(computer->child(i));
    TShellFolder* computerFolder = NodeFolder(computer);
    if (drive == nullptr || computerFolder == nullptr)
        return;
    TOwnedItemIDList parsed(computerFolder->ParseDisplayName(volume));
    if (!parsed)
        return;
    // The caption comes from the shell's display name, so a relabelled volume shows up as a
    // changed caption.
    const QString caption = Caption(GetDisplayNames(parsed.get(), computerFolder).DisplayName);
    if (drive->text(0) == caption && !force)
        return;
    // The children go and the node collapses, so its next expansion lists the volume anew.
    FreeChildren(drive);
    drive->setExpanded(false);
    drive->setText(0, caption);
}

void TFolderTree::CheckPath()
{
    TFolderTreeNode* selected = Selected();
    if (selected == nullptr)
        return;
    const QString path = selected->Data.Path;
    if (path.isEmpty() || path.startsWith(QLatin1Char('\\')) || FVolumes.contains(path)) {
        // A volume or a virtual folder: let it list itself again on expansion.
        SetHasChildren(selected, true);
        return;
    }
    // A vanished folder refreshes its whole volume, chosen among FVolumes. It is forced because
    // the volume's caption is usually unchanged.
    if (!PathExists(path))
        DriveChanged(VolumeOfPath(path, FVolumes), true);
}

bool TFolderTree::QueryEndSession()
{
    bool canEndSession = true;
    // Without a handler the session may end.
    if (OnEndSessionQuery)
        OnEndSessionQuery(this, canEndSession);
    if (canEndSession)
        DeregisterChangeNotify();
    return canEndSession;
}

void TFolderTree::MountTableChanged()
{
    const QStringList volumes = MountedVolumes();
    if (volumes == FVolumes)
        return;
    // FVolumes takes the new list and `old` keeps the previous one. For example, old [/, /media/a]
    // and new [/, /media/b] give added [/media/b] and removed [/media/a].
    const QStringList old = std::exchange(FVolumes, volumes);
    QStringList added, removed;
    for (const QString& volume : volumes)
        if (!old.contains(volume))
            added << volume;
    for (const QString& volume : old)
        if (!volumes.contains(volume))
            removed << volume;
    TFolderTreeNode* computer = GetMyComputerNode();
    // An unlisted Computer has no volume rows to edit.
    if (computer && computer->Data.Listed) {
        // Goes backwards so that deleting a row does not shift the rows still to be visited.
        for (int i = computer->childCount() - 1; i >= 0; --i)
            if (removed.contains(NodeOf(computer->child(i))->Data.Path))
                Delete(NodeOf(computer->child(i)));
        for (const QString& volume : added) {
            TOwnedItemIDList item(MakeItemIDList(sikVolume, EncodeFileName(volume)));
            if (item)
                CreateFolderNode(item.get(), computer, true);
        }
        // Volumes keep the mount table's order.
        QList<QTreeWidgetItem*> children = computer->takeChildren();
        std::stable_sort(children.begin(), children.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            // A child whose path is not in the table has index -1 and goes first. The stable sort
            // keeps such children in their old order.
            return volumes.indexOf(NodeOf(a)->Data.Path) < volumes.indexOf(NodeOf(b)->Data.Path);
        });
        computer->addChildren(children);
    }
    // Raised after the rows are updated, so DriveChanged finds each new volume's node. A removed
    // volume has no node any more, so only the host's handler runs.
    for (const QString& volume : added)
        HandleChangeNotification(SHCNE_MEDIAINSERTED, volume, {});
    for (const QString& volume : removed)
        HandleChangeNotification(SHCNE_MEDIAREMOVED, volume, {});
}

void TFolderTree::Resynchronise()
{
    TFolderTreeNode* desktop = GetDesktopNode();
    if (desktop == nullptr)
        return;
    QList<TFolderTreeNode*> listed;
    // Computer is left out because its children are volumes, not subfolders on disk.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (NodeOf(*it)->Data.Listed && NodeOf(*it)->Data.FolderType != ftMyComputer)
            listed << NodeOf(*it);
    // Reconciling a folder may remove listed folders below it: go bottom up
    // and look each node up again.
    QSet<QString> paths;
    // The set also merges nodes that share a path, such as the desktop folder shown twice.
    for (TFolderTreeNode* node : listed)
        paths.insert(node->Data.Path);
    for (const QString& path : paths)
        if (TFolderTreeNode* node = path == desktop->Data.Path ? desktop : FindPath(path, true))
            if (node->Data.Listed)
                ReconcileNode(node);
}

// Compares the plain folder children with the folder names on disk, both taken as encoded bytes.
// Rows that are gone are deleted and new names get nodes, while special and virtual children are
// left alone. If the folder cannot be bound or enumerated, onDisk stays empty and every plain
// folder child is removed.
void TFolderTree::ReconcileNode(TFolderTreeNode* node)
{
    TShellFolder* folder = NodeFolder(node);
    auto items = folder ? folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN) : nullptr;
    QSet<QByteArray> onDisk;
    if (items)
        while (PItemIDList item = items->Next()) {
            if (ItemKind(item) == sikFolder)
                onDisk.insert(ItemName(item));
            // Each enumerated item is owned here and freed once its name is taken.
            ILFree(item);
        }
    QSet<QByteArray> inTree;
    // Backwards, because Delete removes rows.
    for (int i = node->childCount() - 1; i >= 0; --i) {
        auto* child = NodeOf(node->child(i));
        if (child->Data.FolderType != ftFolder)
            continue;
        const QByteArray name = EncodeFileName(LastNameOf(child->Data.Path));
        if (onDisk.contains(name)) {
            inTree.insert(name);
            continue;
        }
        const QString path = child->Data.Path;
        Delete(child);
        if (OnFolderRemoved)
            OnFolderRemoved(this, path);
    }
    for (const QByteArray& name : onDisk) {
        if (inTree.contains(name))
            continue;
        TOwnedItemIDList item(MakeItemIDList(sikFolder, name));
        bool isVirtual = false;
        // Not forced, so a virtual item makes no node. checkSubfolders settles the new node's
        // expand button without listing it.
        TFolderTreeNode* created = item ? MakeFolderNode(item.get(), node, false, true, &isVirtual) : nullptr;
        if (created == nullptr)
            continue;
        InsertInOrder(created, node, isVirtual);
        if (OnFolderCreated)
            OnFolderCreated(this, created->Data.Path);
    }
}
