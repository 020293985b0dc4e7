#pragma once

#include "config/Pathindex.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QSet>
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
    // A bookmark's node shows an arrow when its folder has subfolders, and
    // an icon for its folder; both need a look at the folder, so a start with
    // thousands of bookmarks takes neither. The nodes on screen are completed
    // when they are drawn; once the tree has been shown, the others are
    // decided a few at a time while the program waits for the user. Until
    // then a node offers to open.
    std::function<bool(QTreeWidgetItem* node)> OnHasSubfolders;
    // Sets the icon of a node when it is first drawn.
    std::function<void(QTreeWidgetItem* node)> OnFirstShown;

    // The top-level node of the bookmarked folder `path` (the same folder as
    // the list tells it, TPathIndex), or null.
    QTreeWidgetItem* BookmarkNode(const QString& path, TPathIndex::TCheck check = TPathIndex::ckRecheck) const;
    // Appends top-level nodes for the folders `paths`, in one change of the
    // tree however many they are.
    void AppendBookmarks(const QList<QTreeWidgetItem*>& nodes, const QStringList& paths);
    void RemoveBookmark(QTreeWidgetItem* node);
    // Removes the nodes of the bookmarked folders `paths`, in one pass
    // however many they are.
    void RemoveBookmarks(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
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
    // The bookmarks' folders by top-level row: only the functions above add
    // or take top-level nodes.
    TPathIndex FBookmarkPaths;
    void CompleteShownNodes();
    void DecideArrowsForAWhile();
    void Forget(QTreeWidgetItem* node);
    // Whether the arrow changed.
    static bool ShowArrow(QTreeWidgetItem* node, bool hasSubfolders);

    // Top-level nodes not drawn yet (OnFirstShown).
    QSet<const QTreeWidgetItem*> FNotShown;
    // Top-level nodes whose arrow is not decided, and those decided while
    // off screen, whose arrows change together: each change of arrows lays
    // the whole tree out again.
    QSet<const QTreeWidgetItem*> FArrowUndecided;
    QHash<QTreeWidgetItem*, bool> FArrowDecided;
    // The nodes to decide while the program waits, in the tree's order.
    QList<QTreeWidgetItem*> FArrowQueue;
    qsizetype FArrowQueueNext = 0;
    QTimer FArrowTimer;
    static constexpr int ArrowsAfterMilliseconds = 500;
};
