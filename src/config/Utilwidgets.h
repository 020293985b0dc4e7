#pragma once

#include <QString>

class QDialog;
class QMessageBox;
class QTreeWidgetItem;
class QWidget;

// The class library's ShowMessage: an information box titled with the
// program's name, over the active window (or `fallbackParent` when none is).
void ShowMessage(QWidget* fallbackParent, const QString& text);

// Makes a message box wide enough for the window manager to show its whole
// title (TitleRoom): a short question under a long title would cut it.
void WidenForTitle(QMessageBox& box);

// Fixes a small dialog at the size its contents ask, widened for its whole title: nothing is cut off, and
// the window manager draws no resize grip.
void FixAtContentSize(QDialog& dialog);

// Gives a control the name tests find it by and the name a screen reader
// speaks for it.
void NameControl(QWidget* control, const char* objectName, const QString& accessibleName);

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
