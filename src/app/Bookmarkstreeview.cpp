/*
 * Implements a tree whose current-item changes are judged by the input that caused them, and whose
 * top-level nodes are completed lazily. mousePressEvent and keyPressEvent set FCause around the
 * base handler. CurrentChanged, reached synchronously through currentItemChanged, reports at once,
 * reports after a delay, or reverts to FAccepted. Appended nodes enter FNotShown, FArrowUndecided
 * and FArrowQueue. paintEvent completes the nodes on screen, while FArrowTimer works through the
 * queue in short slices, collecting results in FArrowDecided and applying them together. The
 * removal functions keep FBookmarkPaths aligned with top-level rows and drop removed node pointers
 * from every set.
 */
#include "Bookmarkstreeview.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>

TBookmarksTreeView::TBookmarksTreeView(QWidget* parent) : QTreeWidget(parent)
{
    FChangeTimer.setSingleShot(true);
    // QTimer::start restarts a running timer, so each key move pushes the report back. The report
    // comes ChangeDelay ms after the last move and names the item current at that moment.
    connect(&FChangeTimer, &QTimer::timeout, this, [this] {
        if (OnChange)
            OnChange(currentItem());
    });
    FArrowTimer.setSingleShot(true);
    connect(&FArrowTimer, &QTimer::timeout, this, [this] { DecideArrowsForAWhile(); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { CurrentChanged(current); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        if (OnExpanding)
            OnExpanding(node);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        if (OnCollapsed)
            OnCollapsed(node);
    });
}

void TBookmarksTreeView::CurrentChanged(QTreeWidgetItem* current)
{
    // setCurrentIndex below emits currentItemChanged again; FUndoing makes that nested call return
    // at once.
    if (FUndoing)
        return;
    switch (FCause) {
    case TCause::Mouse:
        // A pending keyboard report is cancelled so it cannot report the same change a second time
        // later.
        FChangeTimer.stop();
        // FAccepted is a persistent index, so it follows its row when rows move and becomes
        // invalid if the item is deleted. A revert to an invalid index clears the selection.
        FAccepted = currentIndex();
        if (OnChange)
            OnChange(current);
        return;
    case TCause::Keyboard:
        FAccepted = currentIndex();
        FChangeTimer.start(ChangeDelay);
        return;
    case TCause::Unknown:
        break;
    }
    FUndoing = true;
    setCurrentIndex(FAccepted);
    if (!FAccepted.isValid())
        clearSelection();
    FUndoing = false;
}

void TBookmarksTreeView::mousePressEvent(QMouseEvent* event)
{
    FCause = TCause::Mouse;
    // FCause is set only while the base handler runs, because the change signals fire
    // synchronously inside it. Any change outside those calls therefore sees Unknown.
    QTreeWidget::mousePressEvent(event);
    FCause = TCause::Unknown;
}

void TBookmarksTreeView::keyPressEvent(QKeyEvent* event)
{
    FCause = TCause::Keyboard;
    QTreeWidget::keyPressEvent(event);
    FCause = TCause::Unknown;
}

void TBookmarksTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting the event keeps it from reaching the parent widget. The callback receives the
    // position in screen coordinates.
    event->accept();
    if (OnContextPopup)
        OnContextPopup(event->globalPos());
}

QTreeWidgetItem* TBookmarksTreeView::BookmarkNode(const QString& path, TPathIndex::TCheck check) const
{
    // A row in FBookmarkPaths is the same row among the top-level nodes.
    const qsizetype row = FBookmarkPaths.IndexOf(path, check);
    return row < 0 ? nullptr : topLevelItem(int(row));
}

void TBookmarksTreeView::AppendBookmarks(const QList<QTreeWidgetItem*>& nodes, const QStringList& paths)
{
    // What each folder is, is taken by the first lookup that needs it (by
    // another path to it), and what it holds when its node is drawn (or
    // later): a start with thousands of bookmarks makes no call per node.
    FBookmarkPaths.Reserve(FBookmarkPaths.Count() + paths.size());
    for (const QString& path : paths)
        FBookmarkPaths.Append(path, std::nullopt);
    FNotShown.reserve(FNotShown.size() + nodes.size());
    FArrowUndecided.reserve(FArrowUndecided.size() + nodes.size());
    for (QTreeWidgetItem* node : nodes) {
        // Every new node shows an arrow until its folder has been checked.
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        FNotShown.insert(node);
        FArrowUndecided.insert(node);
        FArrowQueue << node;
    }
    addTopLevelItems(nodes);
}

void TBookmarksTreeView::Forget(QTreeWidgetItem* node)
{
    FNotShown.remove(node);
    FArrowUndecided.remove(node);
    FArrowDecided.remove(node);
}

void TBookmarksTreeView::RemoveBookmark(QTreeWidgetItem* node)
{
    // Only top-level nodes have a row here; any other node gives -1 and is left untouched.
    const int row = indexOfTopLevelItem(node);
    if (row < 0)
        return;
    // The path row is removed before the node is deleted, because deleting the item shifts the
    // later rows up.
    FBookmarkPaths.RemoveAt(row);
    Forget(node);
    delete node;
}

void TBookmarksTreeView::RemoveBookmarks(const QStringList& paths)
{
    // Each row is marked at most once, so duplicate paths are ignored. For example, paths A, A, C
    // with A at row 0 and C at row 2 give kept = [false, true, false] and remove two nodes.
    std::vector<bool> kept(size_t(topLevelItemCount()), true);
    QList<QTreeWidgetItem*> removed;
    for (const QString& path : paths) {
        const qsizetype row = FBookmarkPaths.IndexOf(path);
        if (row >= 0 && kept[size_t(row)]) {
            kept[size_t(row)] = false;
            removed << topLevelItem(int(row));
        }
    }
    if (removed.isEmpty())
        return;
    // Every row was found before anything is deleted, because deleting a node shifts the rows that
    // follow it.
    FBookmarkPaths.Retain(kept);
    for (QTreeWidgetItem* node : std::as_const(removed)) {
        Forget(node);
        delete node;
    }
}

bool TBookmarksTreeView::ShowArrow(QTreeWidgetItem* node, bool hasSubfolders)
{
    // Without subfolders, the arrow is hidden only while the node has no children.
    const auto policy = hasSubfolders ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless;
    if (node->childIndicatorPolicy() == policy)
        return false;
    node->setChildIndicatorPolicy(policy);
    return true;
}

void TBookmarksTreeView::CompleteShownNodes()
{
    bool arrowsChanged = false;
    const int bottom = viewport()->height();
    // The walk runs over the visible rows, from the one at the viewport's top until a row starts
    // below its bottom. In an empty tree, indexAt gives an invalid index and the loop does
    // nothing.
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid() && visualRect(index).top() < bottom;
         index = indexBelow(index)) {
        QTreeWidgetItem* node = itemFromIndex(index);
        // remove returns true only the first time, so OnFirstShown runs once per node.
        if (FNotShown.remove(node) && OnFirstShown)
            OnFirstShown(node);
        // A result decided off screen is applied now and erased, so the final batch does not apply
        // it again.
        if (const auto decided = FArrowDecided.constFind(node); decided != FArrowDecided.cend()) {
            arrowsChanged |= ShowArrow(node, *decided);
            FArrowDecided.erase(decided);
        } else if (FArrowUndecided.remove(node) && OnHasSubfolders) {
            arrowsChanged |= ShowArrow(node, OnHasSubfolders(node));
        }
    }
    // The arrows just decided are drawn now, not at the next paint.
    if (arrowsChanged) {
        // Scheduling and then executing the layout forces it to happen before this paint.
        scheduleDelayedItemsLayout();
        executeDelayedItemsLayout();
    }
}

void TBookmarksTreeView::DecideArrowsForAWhile()
{
    // Slices short enough not to be felt, each in one piece of work, however
    // slowly the disk answers.
    constexpr int SliceMilliseconds = 10;
    QElapsedTimer slice;
    slice.start();
    while (FArrowQueueNext < FArrowQueue.size() && !slice.hasExpired(SliceMilliseconds)) {
        // Advancing FArrowQueueNext instead of removing entries from the front avoids shifting the
        // list on every node.
        QTreeWidgetItem* node = FArrowQueue.at(FArrowQueueNext++);
        // A node removed meanwhile is in no set, and not looked at.
        if (FArrowUndecided.remove(node) && OnHasSubfolders)
            FArrowDecided.insert(node, OnHasSubfolders(node));
    }
    if (FArrowQueueNext < FArrowQueue.size()) {
        // A zero-delay timer returns to the event loop, so input is handled between slices.
        FArrowTimer.start(0);
        return;
    }
    FArrowQueue.clear();
    FArrowQueueNext = 0;
    // Forget removes deleted nodes from FArrowDecided, so only live nodes reach ShowArrow.
    // Applying all the arrows together costs a single relayout.
    for (auto decided = FArrowDecided.cbegin(); decided != FArrowDecided.cend(); ++decided)
        ShowArrow(decided.key(), decided.value());
    FArrowDecided.clear();
}

void TBookmarksTreeView::paintEvent(QPaintEvent* event)
{
    // These checks skip the walk over visible rows once every node has been completed.
    if (!FNotShown.isEmpty() || !FArrowUndecided.isEmpty() || !FArrowDecided.isEmpty())
        CompleteShownNodes();
    // The first slice waits for the start (or the page's opening) to end.
    if (!FArrowQueue.isEmpty() && !FArrowTimer.isActive())
        FArrowTimer.start(FArrowQueueNext == 0 ? ArrowsAfterMilliseconds : 0);
    QTreeWidget::paintEvent(event);
}
