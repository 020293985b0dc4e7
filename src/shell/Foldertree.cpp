/*
 * Shows the shell namespace as a lazily filled folder tree: a desktop root, Computer with its
 * volumes, and optional trash and network nodes. Each node keeps its absolute item ID list,
 * parsing path and name, and binds its folder only when first needed. Children are listed only on
 * expansion, and the expand buttons of rows listed without the subfolder check are settled after
 * those rows are painted. Listed folders are watched, and their changes are filtered into change
 * notifications. Large child lists get a path index that follows the model's row signals, and
 * FindPath walks path components from the desktop or from the volume mounted deepest.
 */
#include "Foldertree.h"

#include "Folderwatcher.h"
#include "Systemimagelist.h"
#include "platform/Filenames.h"
#include "platform/namespace/Mounttable.h"
#include "platform/namespace/Shellfolder.h"
#include "platform/namespace/Shellnames.h"
#include "platform/namespace/Systemicons.h"

#include <QCollator>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QSessionManager>
#include <QTimer>

#include <algorithm>

namespace {

// Below this many children a lookup by path walks them; from it on, an index.
constexpr int IndexedChildren = 32;
// Rows added or removed at once beyond which an index is made again rather
// than updated.
constexpr int IndexedRowsChange = 64;

// Everything the tree asks of an item when it makes its node.
constexpr unsigned NodeAttributes = SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_SHARE | SFGAO_LINK;

// The busy cursor for the length of a listing.
class THourglass {
public:
    THourglass()
    {
        // Without a GUI application there is no cursor to override, and the destructor skips the
        // restore to match.
        if (qGuiApp)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~THourglass()
    {
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
    }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};

// Counts one more for its lifetime.
class TCount {
public:
    explicit TCount(int& count) : FCount(count) { ++FCount; }
    ~TCount() { --FCount; }
    TCount(const TCount&) = delete;
    TCount& operator=(const TCount&) = delete;

private:
    int& FCount;
};

TFolderTreeNode* NodeOf(QTreeWidgetItem* item)
{
    // Every item put in this tree is a TFolderTreeNode, so the cast is unchecked; a null item
    // gives a null node, which callers test.
    return static_cast<TFolderTreeNode*>(item);
}

bool IsSpecial(TFolderType kind)
{
    // The desktop is not among these: they are the nodes GetPath gives no path for and that
    // sorting keeps ahead of the others.
    return kind == ftNetHood || kind == ftBitBucket || kind == ftMyComputer;
}

// The order of a folder's listed children: the special nodes first, the
// others by caption ignoring case in the user's locale.
class TChildOrder {
public:
    TChildOrder() { FCollator.setCaseSensitivity(Qt::CaseInsensitive); }
    // Folded first, so that the order ignores case also where the locale's
    // collation does not (the C locale).
    QCollatorSortKey Key(const QTreeWidgetItem* item) const
    {
        return FCollator.sortKey(item->text(0).toCaseFolded());
    }

private:
    QCollator FCollator;
};

QString Join(const QString& folder, const QString& name)
{
    // Avoids a double slash under the root: Join("/", "usr") is "/usr", Join("/usr", "lib") is
    // "/usr/lib".
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

// `path` without a trailing "/" (the root stays "/").
QString WithoutTrailingSlash(QString path)
{
    // E.g. "/home//" becomes "/home", while "/" stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A small arrow in the lower left corner, the mark of a symbolic link.
QPixmap WithLinkOverlay(QPixmap pixmap)
{
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Sizes are in device-independent units: a 32-pixel pixmap at ratio 2 is 16 units wide, so the
    // box is 8 units square at (0, 8), the lower left quarter.
    const qreal size = pixmap.width() / pixmap.devicePixelRatio() / 2.0;
    const QRectF box(0, pixmap.height() / pixmap.devicePixelRatio() - size, size, size);
    painter.fillRect(box, Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    // The shaft runs from the lower left to the upper right, and the next two strokes draw the
    // arrow head at its upper end.
    painter.drawLine(QPointF(box.left() + 2, box.bottom() - 2), QPointF(box.right() - 2, box.top() + 2));
    painter.drawLine(QPointF(box.right() - 2, box.top() + 2), QPointF(box.right() - 2, box.center().y()));
    painter.drawLine(QPointF(box.right() - 2, box.top() + 2), QPointF(box.center().x(), box.top() + 2));
    return pixmap;
}

} // namespace

TFolderTree::TFolderTree(QWidget* owner) : QTreeWidget(owner), FImages(new TSystemImageList(this))
{
    setObjectName(QStringLiteral("FolderTree"));
    setAccessibleName(QStringLiteral("Folders"));
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(NoEditTriggers);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    // The icon size follows the system image list, so every pixmap NodeIcon renders has that size.
    FImages->UpdateImageList();
    setIconSize(QSize(FImages->Width(), FImages->Height()));
    FWatcher = std::make_unique<TFolderWatcher>();
    // Watch reports are filtered before they become notifications: a creation or a rename counts
    // only when its new path is a directory, and a removal when it was a directory or names a node
    // already in the tree. An overflow means events were lost, so the whole tree is checked again.
    FWatcher->OnChange = [this](const TFolderChange& change) {
        switch (change.Kind) {
        case TFolderChange::Overflow:
            Resynchronise();
            break;
        case TFolderChange::Created:
            if (change.IsDirectory || IsDirectory(change.Path1))
                HandleChangeNotification(0x8, change.Path1, {});
            break;
        case TFolderChange::Removed:
            if (change.IsDirectory || FindPath(change.Path1, true))
                HandleChangeNotification(0x10, change.Path1, {});
            break;
        case TFolderChange::Renamed:
            if (change.IsDirectory || IsDirectory(change.Path2))
                HandleChangeNotification(0x20000, change.Path1, change.Path2);
            break;
        }
    };
    FWatcher->OnMountsChanged = [this] { MountTableChanged(); };
    // The child path indexes follow every insertion and removal of rows, whichever code makes it.
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) { IndexRows(parent, first, last, true); });
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) { IndexRows(parent, first, last, false); });
    // Expanding a node lists it first, and a node that turns out empty is collapsed again. Only
    // expansions made during a mouse or key press, counted by FUserInput, scroll the new children
    // into view.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!CanExpand(NodeOf(item)))
            item->setExpanded(false);
        else if (FUserInput > 0)
            ShowChildrenOf(item);
    });
    // The host hears of a change once the new folder is selected: a mouse
    // press moves the current row before it selects it, so the current row
    // alone would report no folder at all.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            // At session end, a refusal from QueryEndSession cancels the logout when the session
            // manager lets the program interact.
            if (!QueryEndSession() && manager.allowsInteraction())
                manager.cancel();
        });
}

TFolderTree::~TFolderTree()
{
    // Tearing the nodes down moves the current item: the host, which may be
    // half destroyed itself, must not hear of it.
    OnChange = nullptr;
    blockSignals(true);
    // Stops notification and frees every node.
    Deactivate();
}

void TFolderTree::SetActive(bool value)
{
    value ? Activate() : Deactivate();
}

void TFolderTree::Activate()
{
    if (FActive)
        return;
    // The desktop must exist before the trash and network nodes, which attach under it, and before
    // notification starts. FVolumes, read once here, is what SetDirectory checks mount points
    // against.
    FActive = true;
    FDesktopFolder = SHGetDesktopFolder();
    FVolumes = MountedVolumes();
    ShowDesktop();
    ShowRecycleBin();
    ShowNetHood();
    if (FDisplayMode != dmAsis)
        Recaption(GetDesktopNode());
    RegisterChangeNotify();
    if (TFolderTreeNode* desktop = GetDesktopNode())
        scrollToItem(desktop, PositionAtTop);
}

void TFolderTree::Deactivate()
{
    if (!FActive)
        return;
    // Notification stops before the nodes are freed, and the icon cache is emptied along with
    // them.
    DeregisterChangeNotify();
    if (TFolderTreeNode* desktop = GetDesktopNode())
        Delete(desktop);
    FIcons.clear();
    FActive = false;
}

void TFolderTree::SetFolderOptions(TFolderOptions value)
{
    if (value == FFolderOptions)
        return;
    FFolderOptions = value;
    // Only the trash and network nodes follow the options at once; virtual-first placement applies
    // only to nodes inserted later.
    if (FActive) {
        ShowRecycleBin();
        ShowNetHood();
    }
}

void TFolderTree::SetDisplayMode(TDisplayMode value)
{
    if (value == FDisplayMode)
        return;
    FDisplayMode = value;
    if (FActive)
        Recaption(GetDesktopNode());
}

QString TFolderTree::Caption(const QString& name) const
{
    // Only the shown text changes; Data.Name keeps the name as the shell gave it.
    switch (FDisplayMode) {
    case dmUppercase:
        return name.toUpper();
    case dmLowercase:
        return name.toLower();
    case dmAsis:
        break;
    }
    return name;
}

void TFolderTree::Recaption(QTreeWidgetItem* node)
{
    if (node == nullptr)
        return;
    node->setText(0, Caption(NodeOf(node)->Data.Name));
    // Recurses into every child, listed or not.
    for (int i = 0; i < node->childCount(); ++i)
        Recaption(node->child(i));
}

TShellFolder* TFolderTree::NodeFolder(TFolderTreeNode* node)
{
    TFolderNode& data = node->Data;
    // Binds lazily and once: FolderBound is set even when binding gives nothing, so a failed bind
    // is not retried and null is returned from then on. The desktop binds itself; other nodes bind
    // their absolute ID list through the desktop folder.
    if (!data.FolderBound) {
        data.FolderBound = true;
        if (data.FolderType == ftDesktop)
            data.Folder = SHGetDesktopFolder();
        else if (FDesktopFolder && data.Pidl)
            data.Folder = FDesktopFolder->BindToObject(data.Pidl);
    }
    return data.Folder.get();
}

QIcon TFolderTree::NodeIcon(const TFolderNode& data)
{
    // The image index fills the high 32 bits, the selected index shifted by 8 and the overlay byte
    // the low bits, joined by XOR; e.g. indexes 3 and 4 with no overlay (-1, so 0xFF) give
    // 0x3000004FF.
    const quint64 key = (quint64(quint32(data.ImageIndex)) << 32) ^ (quint64(quint32(data.SelectedIndex)) << 8) ^
                        quint64(quint8(data.OverlayIndex));
    const auto found = FIcons.constFind(key);
    if (found != FIcons.cend())
        return *found;
    QIcon icon;
    const QSize size = iconSize();
    // Pixmaps are taken at the tree's icon size and device ratio; a null pixmap leaves that mode
    // out of the icon, and the link arrow is painted on both modes.
    const auto add = [&](int index, QIcon::Mode mode) {
        QPixmap pixmap = FImages->Icon(index).pixmap(size, devicePixelRatioF());
        if (pixmap.isNull())
            return;
        if (data.OverlayIndex == 1)
            pixmap = WithLinkOverlay(pixmap);
        icon.addPixmap(pixmap, mode);
    };
    add(data.ImageIndex, QIcon::Normal);
    add(data.SelectedIndex, QIcon::Selected);
    FIcons.insert(key, icon);
    return icon;
}

// Builds a node that is not yet in the tree for `list`, an ID relative to `parent`, or absolute
// when there is none, and reports through isVirtual whether the item lacks file-system backing. A
// virtual item gives null unless `force` is set.
TFolderTreeNode* TFolderTree::MakeFolderNode(PCItemIDList list, TFolderTreeNode* parent, bool force,
                                             bool checkSubfolders, bool* isVirtual)
{
    TShellFolder* parentFolder = parent ? NodeFolder(parent) : nullptr;
    std::unique_ptr<TShellFolder> desktop;
    const TShellFolder* namingFolder = parentFolder;
    // Top-level items are named through the desktop folder.
    if (namingFolder == nullptr) {
        desktop = SHGetDesktopFolder();
        namingFolder = desktop.get();
    }
    // The two names a node keeps (a listing asks this for every child).
    const QString parsingName = GetDisplayName(list, SHGDN_FORPARSING, namingFolder);
    const QString inFolderName = GetDisplayName(list, SHGDN_INFOLDER, namingFolder);
    // Without checkSubfolders the has-subfolder attribute is not asked for, since answering it can
    // cost a directory read per item.
    const unsigned requested = checkSubfolders ? NodeAttributes : NodeAttributes & ~SFGAO_HASSUBFOLDER;
    unsigned attributes = requested;
    bool parentPresent = parent != nullptr;
    // A parent that cannot be bound gives no attributes, so the item counts as virtual and its ID
    // list is copied as if absolute rather than combined.
    if (parent) {
        if (parentFolder)
            attributes = parentFolder->GetAttributesOf(list, requested);
        else
            attributes = 0, parentPresent = false;
    }
    // Items under the network count as real even without the file-system attribute.
    const bool underNetwork = parent && (parent->Data.FolderType == ftNetHood || parent->Data.FolderType == ftNetHoodItem);
    *isVirtual = !(attributes & SFGAO_FILESYSTEM) && !underNetwork;
    if (!force && *isVirtual)
        return nullptr;

    auto* node = new TFolderTreeNode;
    TFolderNode& data = node->Data;
    // The node holds its own absolute ID list: the parent's list followed by the child's.
    data.Pidl = parentPresent ? ILCombine(parent->Data.Pidl, list) : ILClone(list);
    data.Path = parsingName;
    data.Name = inFolderName;
    data.HasParent = parent != nullptr;
    data.PidlSize = std::uint16_t(ILGetSize(data.Pidl));
    // Under the network node the path becomes "\" and the item's name, after the network node's
    // own "\" path.
    if (parent && parent->Data.FolderType == ftNetHood) {
        data.FolderType = ftNetHoodItem;
        data.Path = QStringLiteral("\\") + inFolderName;
    }
    // The root, virtual items and non-folder items get their icons from the system list; a virtual
    // one is asked by its relative ID list.
    if (parent == nullptr || *isVirtual || ItemKind(list) != sikFolder) {
        const PCItemIDList iconList = *isVirtual ? list : data.Pidl;
        data.ImageIndex = GetSysIconIndex(iconList, SHGFI_SYSICONINDEX | SHGFI_PIDL);
        data.SelectedIndex = GetSysIconIndex(iconList, SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_OPENICON);
    } else {
        // A folder item is a folder by construction: no need to ask the disk
        // (which, for a folder already gone again, would name a file's icon).
        data.ImageIndex = FolderIconIndex(data.Path, false);
        data.SelectedIndex = FolderIconIndex(data.Path, true);
    }
    // 0 when shared, 1 when a link (NodeIcon draws the arrow for it), -1 otherwise; sharing wins
    // when both attributes are set.
    data.OverlayIndex = (attributes & SFGAO_SHARE) ? 0 : (attributes & SFGAO_LINK) ? 1 : -1;
    // When not asked, the node shows an expand button and stays marked unknown until it is painted
    // and checked.
    if (checkSubfolders) {
        SetHasChildren(node, attributes & SFGAO_HASSUBFOLDER);
    } else {
        data.SubfoldersUnknown = true;
        SetHasChildren(node, true);
    }
    node->setText(0, Caption(data.Name));
    node->setIcon(0, NodeIcon(data));
    return node;
}

void TFolderTree::InsertNode(TFolderTreeNode* node, TFolderTreeNode* parent, bool isVirtual)
{
    // Top-level nodes go to index 0, where GetDesktopNode looks; under foVirtualFirst a virtual
    // node goes first among its siblings, any other node last.
    if (parent == nullptr)
        insertTopLevelItem(0, node);
    else if (isVirtual && (FFolderOptions & foVirtualFirst))
        parent->insertChild(0, node);
    else
        parent->addChild(node);
}

TFolderTreeNode* TFolderTree::CreateFolderNode(PCItemIDList list, TFolderTreeNode* parent, bool force)
{
    bool isVirtual = false;
    TFolderTreeNode* node = MakeFolderNode(list, parent, force, true, &isVirtual);
    if (node)
        InsertNode(node, parent, isVirtual);
    return node;
}

bool TFolderTree::AttachFolders(TFolderTreeNode* node)
{
    // Lists the subfolders, hidden ones included, and adds them all in one addChildren call. A
    // folder that cannot be bound or enumerated ends up listed with no children and no expand
    // button. Returns whether any child was added.
    THourglass hourglass;
    TShellFolder* folder = NodeFolder(node);
    auto items = folder ? folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN) : nullptr;
    QList<QTreeWidgetItem*> created;
    if (items) {
        items->Reset();
        // A big folder would cost one directory read per child to decide its
        // expand button: that is left to the rows that get painted.
        while (PItemIDList item = items->Next()) {
            bool isVirtual = false;
            if (TFolderTreeNode* child = MakeFolderNode(item, node, false, false, &isVirtual))
                created.append(child);
            // Each enumerated ID is freed; the node keeps its own combined copy.
            ILFree(item);
        }
    }
    node->Data.Listed = true;
    node->Data.SubfoldersUnknown = false;
    // Computer and pathless nodes are not watched, nor is anything while the watcher has not
    // started; StopWatching drops the watch when the node is forgotten.
    if (!node->Data.Path.isEmpty() && node->Data.FolderType != ftMyComputer && FWatcher->Started())
        FWatcher->Watch(node->Data.Path);
    node->addChildren(created);
    SetHasChildren(node, !created.isEmpty());
    // Computer and the network keep the shell's own order.
    if (!created.isEmpty() && !KeepsShellOrder(node))
        SortChildren(node);
    return !created.isEmpty();
}

void TFolderTree::InsertInOrder(TFolderTreeNode* node, TFolderTreeNode* parent, bool isVirtual)
{
    // Keeps the order SortChildren makes by searching the sorted run for the first sibling whose
    // key is greater, so a node with an equal key goes after the existing one. E.g. with children
    // Computer, a, c, e and a new node d: first = 1, last = 4, middle 2 (c) moves first to 3,
    // middle 3 (e) moves last to 3, and d goes in at index 3.
    if (parent == nullptr || (isVirtual && (FFolderOptions & foVirtualFirst)) || KeepsShellOrder(parent)) {
        InsertNode(node, parent, isVirtual);
        return;
    }
    // The sorted run lies between the special nodes a listing puts first
    // (Computer) and those added after it (the trash, the network).
    int first = 0;
    int last = parent->childCount();
    while (first < last && IsSpecial(NodeOf(parent->child(first))->Data.FolderType))
        ++first;
    while (last > first && IsSpecial(NodeOf(parent->child(last - 1))->Data.FolderType))
        --last;
    const TChildOrder order;
    const QCollatorSortKey key = order.Key(node);
    while (first < last) {
        const int middle = first + (last - first) / 2;
        if (order.Key(parent->child(middle)).compare(key) <= 0)
            first = middle + 1;
        else
            last = middle;
    }
    parent->insertChild(first, node);
}

bool TFolderTree::KeepsShellOrder(const TFolderTreeNode* node)
{
    return node->Data.FolderType == ftMyComputer || node->Data.FolderType == ftNetHood;
}

void TFolderTree::SortChildren(TFolderTreeNode* node)
{
    // Takes all children out and puts them back in one call, with the special nodes first in their
    // existing order (the sort is stable) and the rest by collation key. Keys are made once per
    // child, not once per comparison.
    QList<QTreeWidgetItem*> children = node->takeChildren();
    const TChildOrder order;
    struct TKeyed {
        QTreeWidgetItem* Item;
        bool Special;
        QCollatorSortKey Key;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(size_t(children.size()));
    for (QTreeWidgetItem* child : children)
        keyed.push_back({child, IsSpecial(NodeOf(child)->Data.FolderType), order.Key(child)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        if (a.Special || b.Special)
            return a.Special && !b.Special;
        return a.Key.compare(b.Key) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        children[qsizetype(i)] = keyed[i].Item;
    node->addChildren(children);
}

bool TFolderTree::CanExpand(TFolderTreeNode* node)
{
    // A node that already has children expands at once; an empty one is listed now and expands
    // only if the listing finds subfolders.
    if (node == nullptr)
        return false;
    if (node->childCount() > 0)
        return true;
    return AttachFolders(node);
}

void TFolderTree::StopWatching(TFolderTreeNode* node)
{
    // A listed node drops its folder watch; any other node is dropped from the shown leaves, when
    // there are any.
    if (node->Data.Listed && !node->Data.Path.isEmpty())
        FWatcher->Unwatch(node->Data.Path);
    else if (!FShownLeaves.isEmpty())
        ForgetShownLeaf(node);
    node->Data.Listed = false;
}

void TFolderTree::ForgetSubtree(TFolderTreeNode* node)
{
    // Stops watching the whole subtree without deleting any of it.
    StopWatching(node);
    for (int i = 0; i < node->childCount(); ++i)
        ForgetSubtree(NodeOf(node->child(i)));
}

void TFolderTree::Delete(TFolderTreeNode* node)
{
    if (node == nullptr)
        return;
    ForgetSubtree(node);
    // Taken out of the tree first, while it is whole: the removal tells the
    // parent's child index, which reads the node's path. An item left to
    // remove itself would do so from its base destructor, its path gone.
    if (QTreeWidgetItem* parent = node->parent())
        parent->removeChild(node);
    else if (const int top = indexOfTopLevelItem(node); top >= 0)
        takeTopLevelItem(top);
    // The item's destructor frees its record and those of its subtree.
    delete node;
}

void TFolderTree::FreeChildren(TFolderTreeNode* node)
{
    // Drops a node's listing but keeps its Computer and network children. The node ends unlisted
    // with an expand button, so the next expansion lists it again.
    const auto kept = [](QTreeWidgetItem* child) {
        return NodeOf(child)->Data.FolderType == ftNetHood || NodeOf(child)->Data.FolderType == ftMyComputer;
    };
    for (int i = 0; i < node->childCount(); ++i)
        if (!kept(node->child(i)))
            ForgetSubtree(NodeOf(node->child(i)));
    // Taken all at once: deleting them one by one from their parent costs a
    // search of its list each.
    QList<QTreeWidgetItem*> keep;
    for (QTreeWidgetItem* child : node->takeChildren()) {
        if (kept(child))
            keep.append(child);
        else
            delete child;
    }
    node->addChildren(keep);
    StopWatching(node);
    SetHasChildren(node, true);
}

bool TFolderTree::HasChildren(const QTreeWidgetItem* node)
{
    // Also true for an unlisted node that shows only an expand button.
    return node->childCount() > 0 || node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

void TFolderTree::SetHasChildren(QTreeWidgetItem* node, bool value)
{
    // DontShowIndicatorWhenChildless still shows the button whenever children are actually
    // present.
    node->setChildIndicatorPolicy(value ? QTreeWidgetItem::ShowIndicator
                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TFolderTreeNode* TFolderTree::CreateSpecialNode(int csidl, TFolderTreeNode* parent, TFolderType kind,
                                                const QString& path)
{
    // Forces the node in even when it is virtual, and sets its path and kind before InsertNode.
    const TPathInfo info = GetSpecialFolderInfo(csidl);
    TOwnedItemIDList owned(info.Pidl);
    if (info.Pidl == nullptr)
        return nullptr;
    bool isVirtual = false;
    TFolderTreeNode* node = MakeFolderNode(info.Pidl, parent, true, true, &isVirtual);
    if (node == nullptr)
        return nullptr;
    // What it is and its path are settled before it joins the tree, which
    // indexes children by path.
    node->Data.Path = path;
    node->Data.FolderType = kind;
    // Under a parent the absolute ID list is named through the desktop folder; the root is named
    // through its own folder.
    const QString caption = parent ? GetDisplayName(info.Pidl, SHGDN_NORMAL, NodeFolder(GetDesktopNode()))
                                   : GetDisplayName(info.Pidl, SHGDN_NORMAL, NodeFolder(node));
    node->Data.Name = caption;
    node->setText(0, Caption(caption));
    InsertNode(node, parent, isVirtual);
    return node;
}

void TFolderTree::ShowDesktop()
{
    // Only the path is kept here; CreateSpecialNode asks for the ID list again.
    const TPathInfo info = GetSpecialFolderInfo(CSIDL_DESKTOP);
    ILFree(info.Pidl);
    FDesktopPath = info.Path;
    TFolderTreeNode* desktop = CreateSpecialNode(CSIDL_DESKTOP, nullptr, ftDesktop, FDesktopPath);
    if (desktop == nullptr)
        return;
    // Computer is made before the listing, so it comes first among the desktop's children, and the
    // sort keeps it there.
    TFolderTreeNode* computer = CreateSpecialNode(CSIDL_DRIVES, desktop, ftMyComputer, QString());
    AttachFolders(desktop);
    // Replaces what AttachFolders set from the listing alone, so Computer by itself also keeps the
    // button.
    SetHasChildren(desktop, desktop->childCount() > 0);
    desktop->setExpanded(true);
    if (computer)
        computer->setExpanded(true);
}

void TFolderTree::DeleteSpecial(TFolderType kind)
{
    if (TFolderTreeNode* node = GetSpecialNode(kind))
        Delete(node);
}

void TFolderTree::ShowRecycleBin()
{
    if (!(FFolderOptions & foRecycleBin)) {
        DeleteSpecial(ftBitBucket);
        return;
    }
    // The trash is added under the desktop only once; turning the option off deletes it with its
    // subtree.
    if (GetBitBucketNode() == nullptr && GetDesktopNode() != nullptr)
        CreateSpecialNode(CSIDL_BITBUCKET, GetDesktopNode(), ftBitBucket, QString());
}

void TFolderTree::ShowNetHood()
{
    if (!(FFolderOptions & foNetworkNeighborhood)) {
        DeleteSpecial(ftNetHood);
        return;
    }
    if (GetNetHoodNode() == nullptr && GetDesktopNode() != nullptr)
        CreateSpecialNode(CSIDL_NETWORK, GetDesktopNode(), ftNetHood, QStringLiteral("\\"));
}

TFolderTreeNode* TFolderTree::GetSpecialNode(TFolderType kind) const
{
    // Walks every item in preorder and returns the first match, so the cost grows with the number
    // of nodes.
    for (QTreeWidgetItemIterator it(const_cast<TFolderTree*>(this)); *it; ++it)
        if (NodeOf(*it)->Data.FolderType == kind)
            return NodeOf(*it);
    return nullptr;
}

TFolderTreeNode* TFolderTree::GetDesktopNode() const
{
    return topLevelItemCount() > 0 ? NodeOf(topLevelItem(0)) : nullptr;
}

TFolderTreeNode* TFolderTree::GetMyComputerNode() const
{
    // Computer sits right under the desktop: look there before searching.
    if (TFolderTreeNode* desktop = GetDesktopNode())
        for (int i = 0; i < desktop->childCount(); ++i)
            if (NodeOf(desktop->child(i))->Data.FolderType == ftMyComputer)
                return NodeOf(desktop->child(i));
    return GetSpecialNode(ftMyComputer);
}

TFolderTreeNode* TFolderTree::GetNetHoodNode() const
{
    return GetSpecialNode(ftNetHood);
}

TFolderTreeNode* TFolderTree::GetBitBucketNode() const
{
    return GetSpecialNode(ftBitBucket);
}

TFolderTreeNode* TFolderTree::Selected() const
{
    QTreeWidgetItem* item = currentItem();
    // The current item counts only while it is also selected.
    return item && item->isSelected() ? NodeOf(item) : nullptr;
}

QString TFolderTree::GetPath(const QTreeWidgetItem* node) const
{
    if (node == nullptr)
        return {};
    const TFolderNode& data = static_cast<const TFolderTreeNode*>(node)->Data;
    // Special and network nodes give an empty path, even though the network node stores "\".
    if (IsSpecial(data.FolderType) || data.FolderType == ftNetHoodItem)
        return {};
    return data.Path;
}

QString TFolderTree::GetDirectory() const
{
    return GetPath(Selected());
}

void TFolderTree::ExpandToShow(QTreeWidgetItem* node)
{
    // Each ancestor's expansion goes through the itemExpanded handler before the scroll.
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
    scrollToItem(node);
}

void TFolderTree::ShowChildrenOf(QTreeWidgetItem* node)
{
    if (node->childCount() == 0)
        return;
    // Brings the last child into view, then puts the node at the top if that scroll pushed it
    // above the viewport, so the parent stays visible even when its children do not all fit.
    scrollToItem(node->child(node->childCount() - 1), EnsureVisible);
    if (visualItemRect(node).top() < 0)
        scrollToItem(node, PositionAtTop);
}

void TFolderTree::SetDirectory(const QString& path)
{
    // Selects the deepest node reached along the path, listing folders on the way. A selected
    // plain folder that is not a mount point and no longer exists leads to CheckPath.
    TFolderTreeNode* node = path.isEmpty() ? nullptr : FindPath(path, false);
    if (node) {
        ExpandToShow(node);
        setCurrentItem(node);
    } else {
        setCurrentItem(nullptr);
        clearSelection();
    }
    TFolderTreeNode* selected = Selected();
    if (selected && selected->Data.FolderType == ftFolder && !FVolumes.contains(selected->Data.Path) &&
        !PathExists(selected->Data.Path))
        CheckPath();
}

TFolderTreeNode* TFolderTree::FindPath(const QString& path, bool exact)
{
    // Resolves an absolute path by walking from the desktop for paths inside it, otherwise from a
    // volume under Computer. In exact mode nothing is listed and a missing step gives null;
    // otherwise empty nodes are listed on the way and the deepest node reached is returned.
    // Failures before the walk also clear the current item and the selection.
    const auto fail = [this] {
        setCurrentItem(nullptr);
        clearSelection();
        return nullptr;
    };
    // Only absolute paths lead anywhere.
    if (!path.startsWith(QLatin1Char('/')))
        return fail();
    // E.g. "/home/u/../v/" becomes "/home/v".
    const QString target = WithoutTrailingSlash(QDir::cleanPath(path));
    TFolderTreeNode* desktop = GetDesktopNode();
    if (desktop == nullptr)
        return fail();
    TFolderTreeNode* current = nullptr;
    QString running;
    if (!FDesktopPath.isEmpty() && PathIsInside(target, FDesktopPath)) {
        current = desktop;
        running = FDesktopPath;
    } else {
        TFolderTreeNode* computer = GetMyComputerNode();
        if (computer == nullptr)
            return fail();
        // Computer is listed on demand, only when a path lies outside the desktop.
        if (computer->childCount() == 0) {
            CanExpand(computer);
            computer->setExpanded(true);
        }
        // The first step is the volume with the longest mount path holding the path.
        for (int i = 0; i < computer->childCount(); ++i) {
            // With volumes "/" and "/mnt/data", the path "/mnt/data/x" starts at "/mnt/data".
            auto* volume = NodeOf(computer->child(i));
            if (PathIsInside(target, volume->Data.Path) &&
                (current == nullptr || volume->Data.Path.size() > current->Data.Path.size()))
                current = volume;
        }
        if (current == nullptr)
            return fail();
        running = current->Data.Path;
    }
    // The part below the start: with start "/mnt/data" and target "/mnt/data/x/y" it is "x/y";
    // under "/" it is everything after the leading slash.
    const QString rest = target.mid(running == QLatin1String("/") ? 1 : running.size() + 1);
    for (const QString& step : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // A listed folder that is followed is current even when empty.
        if (current->childCount() == 0 && !exact &&
            !(current->Data.Listed && FWatcher->Watching(current->Data.Path)))
            AttachFolders(current);
        // Child paths are full paths, so the running path grows one step at a time and is looked
        // up whole.
        running = Join(running, step);
        TFolderTreeNode* found = FindChild(current, running);
        if (found == nullptr)
            return exact ? nullptr : current;
        current = found;
    }
    return current;
}

TFolderTreeNode* TFolderTree::FindChild(TFolderTreeNode* node, const QString& path)
{
    const int count = node->childCount();
    // Below 32 children a scan; from 32 on, a hash from path to child, built on the first lookup
    // and then kept current by IndexRows. Children with an empty path stay out of the index.
    if (count < IndexedChildren) {
        for (int i = 0; i < count; ++i)
            if (NodeOf(node->child(i))->Data.Path == path)
                return NodeOf(node->child(i));
        return nullptr;
    }
    // Siblings never share a path: a listing names each entry once, and a
    // notified folder gets a node only where its path was not found.
    auto& index = node->Data.ChildIndex;
    if (!index) {
        index = std::make_unique<QHash<QString, TFolderTreeNode*>>();
        index->reserve(count);
        for (int i = 0; i < count; ++i)
            if (const QString& key = NodeOf(node->child(i))->Data.Path; !key.isEmpty())
                index->insert(key, NodeOf(node->child(i)));
    }
    return index->value(path);
}

void TFolderTree::IndexRows(const QModelIndex& parent, int first, int last, bool inserted)
{
    auto* node = NodeOf(itemFromIndex(parent));
    // Only nodes that already have an index are updated. A change of more than 64 rows, e.g. 100
    // rows added at once, drops the index, to be rebuilt on the next lookup.
    if (node == nullptr || !node->Data.ChildIndex)
        return;
    auto& index = node->Data.ChildIndex;
    if (last - first + 1 > IndexedRowsChange) {
        index.reset();
        return;
    }
    for (int row = first; row <= last; ++row) {
        TFolderTreeNode* child = NodeOf(node->child(row));
        const QString& key = child->Data.Path;
        if (key.isEmpty())
            continue;
        if (inserted) {
            index->insert(key, child);
        } else if (const auto found = index->find(key); found != index->end() && *found == child) {
            index->erase(found);
        }
    }
}

void TFolderTree::drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const
{
    QTreeWidget::drawRow(painter, options, index);
    const auto* node = static_cast<const TFolderTreeNode*>(itemFromIndex(index));
    // Painted rows whose subfolders are unknown are queued, and one zero-delay timer per batch
    // checks them after painting rather than during it.
    if (node && node->Data.SubfoldersUnknown)
        FShownUnknown.append(QPersistentModelIndex(index));
    if (!FAfterPaintScheduled) {
        FAfterPaintScheduled = true;
        QTimer::singleShot(0, const_cast<TFolderTree*>(this), &TFolderTree::AfterPaint);
    }
}

void TFolderTree::AfterPaint()
{
    FAfterPaintScheduled = false;
    CheckShownSubfolders();
    FollowShownLeaves();
}

void TFolderTree::CheckShownSubfolders()
{
    // The queue is taken first, so rows painted during the check start a new one; indexes of rows
    // deleted meanwhile give null and are skipped.
    const QList<QPersistentModelIndex> shown = std::exchange(FShownUnknown, {});
    for (const QPersistentModelIndex& index : shown) {
        auto* node = NodeOf(itemFromIndex(index));
        if (node == nullptr || !node->Data.SubfoldersUnknown)
            continue;
        node->Data.SubfoldersUnknown = false;
        // Only a node still without children asks for the attribute, and the answer sets or clears
        // its button.
        if (node->childCount() == 0 && FDesktopFolder)
            SetHasChildren(node, FDesktopFolder->GetAttributesOf(node->Data.Pidl, SFGAO_HASSUBFOLDER));
    }
}

void TFolderTree::mousePressEvent(QMouseEvent* event)
{
    // Counted as user input, so an expansion it causes scrolls the new children into view.
    const TCount userInput(FUserInput);
    QTreeWidget::mousePressEvent(event);
}

void TFolderTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    // CheckPath runs before the default handling of the double click.
    CheckPath();
    const TCount userInput(FUserInput);
    QTreeWidget::mouseDoubleClickEvent(event);
}

void TFolderTree::keyPressEvent(QKeyEvent* event)
{
    const TCount userInput(FUserInput);
    QTreeWidget::keyPressEvent(event);
}
