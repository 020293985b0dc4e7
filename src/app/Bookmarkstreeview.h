#pragma once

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
};
