#include "Bookmarkstreeview.h"

#include <QContextMenuEvent>

TBookmarksTreeView::TBookmarksTreeView(QWidget* parent) : QTreeWidget(parent)
{
    FChangeTimer.setSingleShot(true);
    connect(&FChangeTimer, &QTimer::timeout, this, [this] {
        if (OnChange)
            OnChange(currentItem());
    });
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
    if (FUndoing)
        return;
    switch (FCause) {
    case TCause::Mouse:
        FChangeTimer.stop();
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
    event->accept();
    if (OnContextPopup)
        OnContextPopup(event->globalPos());
}

QTreeWidgetItem* TBookmarksTreeView::BookmarkNode(const QString& path, TPathIndex::TCheck check) const
{
    const qsizetype row = FBookmarkPaths.IndexOf(path, check);
    return row < 0 ? nullptr : topLevelItem(int(row));
}

void TBookmarksTreeView::AppendBookmarks(const QList<QTreeWidgetItem*>& nodes, const QStringList& paths)
{
    // What each folder is, is taken by the first lookup that needs it (by
    // another path to it): a start with thousands of bookmarks makes no call
    // per node here.
    for (const QString& path : paths)
        FBookmarkPaths.Append(path, std::nullopt);
    addTopLevelItems(nodes);
}

void TBookmarksTreeView::RemoveBookmark(QTreeWidgetItem* node)
{
    const int row = indexOfTopLevelItem(node);
    if (row < 0)
        return;
    FBookmarkPaths.RemoveAt(row);
    delete node;
}
