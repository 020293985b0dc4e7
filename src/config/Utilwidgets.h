#pragma once

#include <QString>

class QTreeWidgetItem;

// Shows the hourglass for the whole program while at least one TWaitCursor
// lives; nested ones keep it until the outermost ends.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

    static int NestingCount();
};

// The folder of a bookmarks tree node, with a trailing "/": a top-level node
// stands for its bookmarked folder (the path in its Qt::UserRole data when it
// is shown under a friendly name, else its text); a lower node adds its text
// to its parent's folder. False for a null node or an empty folder.
bool GetTreeNodePath(const QTreeWidgetItem* node, QString& path);
QString TreeNodePath(const QTreeWidgetItem* node);
