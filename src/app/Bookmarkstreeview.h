#pragma once

#include "config/Pathindex.h"

#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

// The bookmarks tree. Its selection takes effect at once when the user
// clicks, after ChangeDelay ms of rest when the user moves with the keys (so
// running through the bookmarks does not list every folder on the way), and
// never when the tree moves it on its own (an item removed, focus arriving):
// such a change is undone.
class TBookmarksTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TBookmarksTreeView(QWidget* parent = nullptr);

    int ChangeDelay = 1000;
    // The selection changed to `node` (possibly null).
    std::function<void(QTreeWidgetItem* node)> OnChange;
    // With where the menu belongs on the screen.
    std::function<void(const QPoint& at)> OnContextPopup;
    std::function<void(QTreeWidgetItem* node)> OnExpanding;
    std::function<void(QTreeWidgetItem* node)> OnCollapsed;

    // The top-level node of the bookmarked folder `path` (the same folder as
    // the list tells it, TPathIndex), or null.
    QTreeWidgetItem* BookmarkNode(const QString& path, TPathIndex::TCheck check = TPathIndex::ckRecheck) const;
    // Appends top-level nodes for the folders `paths`, in one change of the
    // tree however many they are.
    void AppendBookmarks(const QList<QTreeWidgetItem*>& nodes, const QStringList& paths);
    void RemoveBookmark(QTreeWidgetItem* node);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class TCause { Unknown, Mouse, Keyboard };
    void CurrentChanged(QTreeWidgetItem* current);

    TCause FCause = TCause::Unknown;
    bool FUndoing = false;
    QPersistentModelIndex FAccepted;
    QTimer FChangeTimer;
    // The bookmarks' folders by top-level row: only the three functions above
    // add or take top-level nodes.
    TPathIndex FBookmarkPaths;
};
