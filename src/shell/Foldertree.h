#pragma once

// The folder tree: the shell namespace as a tree, the way a file manager's
// folder pane shows it. Desktop is the single root; under it Computer (with
// the mounted volumes), the desktop's folders and, on request, the trash and
// the network. Nodes are listed lazily, one level at a time, when they are
// expanded or when a path lookup passes through them. While active, the tree
// follows folders created, removed and renamed by other programs in every
// folder it has listed, and volumes mounted and unmounted.

#include "platform/namespace/Shellfolder.h"

#include <QHash>
#include <QSet>
#include <QTreeWidget>

#include <functional>
#include <memory>

class TFolderWatcher;
class TSystemImageList;
class QSessionManager;

enum TFolderOption : unsigned {
    foNetworkNeighborhood = 1, // show the Network node
    foRecycleBin = 2,          // show the trash
    foVirtualFirst = 4,        // a virtual node goes first among its siblings, not last
};
using TFolderOptions = unsigned;

enum TDisplayMode { dmAsis, dmUppercase, dmLowercase };

enum TFolderType : std::uint8_t { ftFolder, ftNetHood, ftBitBucket, ftMyComputer, ftDesktop, ftNetHoodItem };

class TFolderTreeNode;

// What a node knows of its shell item.
struct TFolderNode {
    TFolderNode() = default;
    TFolderNode(const TFolderNode&) = delete;
    TFolderNode& operator=(const TFolderNode&) = delete;
    ~TFolderNode() { ILFree(Pidl); }

    QString Path; // the path key: the full path of a file-system folder
    QString Name; // what the caption is made from
    bool HasParent = false;
    TFolderType FolderType = ftFolder;
    bool Listed = false;            // its children were listed (and it is watched)
    bool SubfoldersUnknown = false; // shows an expand button until a look says otherwise
    std::uint16_t PidlSize = 0;
    std::int8_t OverlayIndex = -1; // 0 shared, 1 link, -1 none
    bool FolderBound = false;      // Folder was bound (it may have failed)
    int ImageIndex = -1;
    int SelectedIndex = -1;
    PItemIDList Pidl = nullptr; // absolute, owned
    // The node's own folder, bound when first needed (a node that is never
    // expanded never needs one).
    std::unique_ptr<TShellFolder> Folder;
    // A big folder finds its children by path through this index, made on
    // the first lookup and kept in step with the rows from then on.
    std::unique_ptr<QHash<QString, TFolderTreeNode*>> ChildIndex;
};

class TFolderTreeNode : public QTreeWidgetItem {
public:
    TFolderNode Data;
};

class TFolderTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFolderTree(QWidget* owner = nullptr);
    ~TFolderTree() override;

    bool Active() const { return FActive; }
    void SetActive(bool value);
    void Activate();
    void Deactivate();

    TFolderOptions FolderOptions() const { return FFolderOptions; }
    void SetFolderOptions(TFolderOptions value);
    TDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TDisplayMode value);

    // The path of the selected folder; empty for a virtual node or no selection.
    QString Directory() const { return GetDirectory(); }
    QString GetDirectory() const;
    // Selects the folder of `path` (listing on the way), or the deepest
    // folder reached; an empty path clears the selection.
    void SetDirectory(const QString& path);
    // Walks from the root to the node of an absolute path. Not exact: lists
    // unlisted folders on the way and returns the deepest node reached.
    // Exact: lists nothing and returns null unless every step was found.
    TFolderTreeNode* FindPath(const QString& path, bool exact);
    QString GetPath(const QTreeWidgetItem* node) const;

    // Creates a node for `list` (relative to the parent's folder, absolute
    // without a parent; the list stays the caller's); null for a virtual
    // item unless `force`.
    TFolderTreeNode* CreateFolderNode(PCItemIDList list, TFolderTreeNode* parent, bool force);
    // Lists the subfolders of `node`; true when at least one node was made.
    bool AttachFolders(TFolderTreeNode* node);
    // May `node` be expanded: lists it when it has no children yet.
    bool CanExpand(TFolderTreeNode* node);
    // Removes `node` with its subtree.
    void Delete(TFolderTreeNode* node);
    // Removes the children of `node` (but Computer and Network), so that it
    // lists itself again on its next expansion.
    void FreeChildren(TFolderTreeNode* node);
    void ShowDesktop();
    void ShowRecycleBin();
    void ShowNetHood();

    TFolderTreeNode* GetSpecialNode(TFolderType kind) const;
    TFolderTreeNode* GetDesktopNode() const;
    TFolderTreeNode* GetMyComputerNode() const;
    TFolderTreeNode* GetNetHoodNode() const;
    TFolderTreeNode* GetBitBucketNode() const;
    TFolderTreeNode* Selected() const;
    // Whether `node` shows an expand button.
    static bool HasChildren(const QTreeWidgetItem* node);
    static void SetHasChildren(QTreeWidgetItem* node, bool value);

    // Change tracking.
    void RegisterChangeNotify();
    void DeregisterChangeNotify();
    bool ChangeNotifyRegistered() const;
    // Handles one change of the namespace: SHCNE_MKDIR, SHCNE_RMDIR,
    // SHCNE_RENAMEFOLDER (path1 → path2) or a volume event (path1 is the
    // volume's mount path). Unknown events are not handled (false).
    bool HandleChangeNotification(long event, const QString& path1, const QString& path2);
    // Refreshes the node of the volume mounted at `volume` when its name
    // changed or `force` is set: its children go and it collapses.
    void DriveChanged(const QString& volume, bool force);
    // The selected folder is gone: refresh its volume.
    void CheckPath();
    // The session is ending: asks the host, and stops following changes when
    // it agrees. Returns whether the session may end.
    bool QueryEndSession();
    // The mount table changed: volumes that came or went are added to or
    // removed from Computer and reported as media events.
    void MountTableChanged();
    // Compares every listed folder with the disk (after lost notifications).
    void Resynchronise();

    TSystemImageList* Images() const { return FImages; }
    TFolderWatcher* Watcher() const { return FWatcher.get(); }

    std::function<void(TFolderTree* sender)> OnChange;
    std::function<void(TFolderTree* sender, const QString& path)> OnFolderCreated;
    std::function<void(TFolderTree* sender, const QString& path)> OnFolderRemoved;
    std::function<void(TFolderTree* sender, const QString& path1, const QString& path2)> OnFolderRenamed;
    std::function<void(TFolderTree* sender, const QString& volume)> OnDriveChanged;
    std::function<void(TFolderTree* sender, bool& canEndSession)> OnEndSessionQuery;

protected:
    // The user's clicks and keys: a folder they expand shows its children.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;

private:
    struct TNewNode;
    TFolderTreeNode* MakeFolderNode(PCItemIDList list, TFolderTreeNode* parent, bool force, bool checkSubfolders,
                                    bool* isVirtual);
    void InsertNode(TFolderTreeNode* node, TFolderTreeNode* parent, bool isVirtual);
    // Inserts a node that came after its parent was listed where a fresh
    // listing would have put it.
    void InsertInOrder(TFolderTreeNode* node, TFolderTreeNode* parent, bool isVirtual);
    // Drives and network items stay in the order the shell gives them.
    static bool KeepsShellOrder(const TFolderTreeNode* node);
    void SortChildren(TFolderTreeNode* node);
    TShellFolder* NodeFolder(TFolderTreeNode* node);
    QIcon NodeIcon(const TFolderNode& data);
    QString Caption(const QString& name) const;
    void Recaption(QTreeWidgetItem* node);
    void ForgetSubtree(TFolderTreeNode* node);
    void StopWatching(TFolderTreeNode* node);
    void DeleteSpecial(TFolderType kind);
    TFolderTreeNode* CreateSpecialNode(int csidl, TFolderTreeNode* parent, TFolderType kind, const QString& path);
    bool IsParentNodeOf(const TFolderTreeNode* node, const QString& path) const;
    void AddNotifiedFolder(const QString& path);
    void ReconcileNode(TFolderTreeNode* node);
    void AfterPaint();
    void CheckShownSubfolders();
    void FollowShownLeaves();
    void ForgetShownLeaf(const TFolderTreeNode* node);
    void ExpandToShow(QTreeWidgetItem* node);
    // Scrolls so that as many of the children of `node` as fit are shown,
    // with `node` itself still in view above them.
    void ShowChildrenOf(QTreeWidgetItem* node);
    TFolderTreeNode* FindChild(TFolderTreeNode* node, const QString& path);
    void IndexRows(const QModelIndex& parent, int first, int last, bool inserted);

    bool FActive = false;
    TFolderOptions FFolderOptions = 0;
    TDisplayMode FDisplayMode = dmAsis;
    QString FDesktopPath;
    std::unique_ptr<TShellFolder> FDesktopFolder;
    TSystemImageList* FImages;
    std::unique_ptr<TFolderWatcher> FWatcher;
    QStringList FVolumes; // the volumes of the last mount table read
    QHash<quint64, QIcon> FIcons; // by image, selected image and overlay
    // Rows painted with an unknown subfolder state, looked at after the paint.
    mutable QList<QPersistentModelIndex> FShownUnknown;
    mutable bool FAfterPaintScheduled = false;
    // Inside the handling of a click or key of the user's (nested count).
    int FUserInput = 0;
    // Folders shown without an expand button and never listed, watched while
    // they are shown so that a subfolder made in one gives it its button.
    QHash<QString, QPersistentModelIndex> FShownLeaves;
};
