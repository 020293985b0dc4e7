#include "Utilwidgets.h"

#include "Utilfunctions.h"

#include <QApplication>
#include <QMessageBox>
#include <QTreeWidgetItem>

namespace {
int WaitCursorCount = 0;
}

void ShowMessage(QWidget* fallbackParent, const QString& text)
{
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : fallbackParent;
    QMessageBox::information(parent, QApplication::applicationName(), text);
}

void NameControl(QWidget* control, const char* objectName, const QString& accessibleName)
{
    control->setObjectName(QString::fromLatin1(objectName));
    control->setAccessibleName(accessibleName);
}

TWaitCursor::TWaitCursor()
{
    if (WaitCursorCount == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    ++WaitCursorCount;
}

TWaitCursor::~TWaitCursor()
{
    if (WaitCursorCount-- == 1)
        QApplication::restoreOverrideCursor();
}

int TWaitCursor::NestingCount()
{
    return WaitCursorCount;
}

bool GetTreeNodePath(const QTreeWidgetItem* node, QString& path)
{
    if (!node)
        return false;
    if (!node->parent()) {
        const QVariant data = node->data(0, Qt::UserRole);
        const QString folder = data.isValid() && !data.toString().isEmpty() ? data.toString() : node->text(0);
        if (folder.isEmpty())
            return false;
        path = IncludeTrailingPathDelimiter(folder);
        return true;
    }
    if (!GetTreeNodePath(node->parent(), path))
        return false;
    path = path + node->text(0) + u'/';
    return true;
}

QString TreeNodePath(const QTreeWidgetItem* node)
{
    QString path;
    return GetTreeNodePath(node, path) ? path : QString();
}
