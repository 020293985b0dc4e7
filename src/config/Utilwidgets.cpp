#include "Utilwidgets.h"

#include "Utilfunctions.h"
#include "platform/Dialogflags.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QTreeWidgetItem>

namespace {
int WaitCursorCount = 0;
} // namespace

void ShowMessage(QWidget* fallbackParent, const QString& text)
{
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : fallbackParent;
    QMessageBox::information(parent, QApplication::applicationName(), text);
}

namespace {

// A row of the dialog's layout as wide as the window manager needs for the
// whole title. A message box sizes itself from its layout when shown, so the
// room goes into the layout rather than into a minimum width.
void AddTitleRoom(QDialog& dialog)
{
    QLayout* layout = dialog.layout();
    if (layout == nullptr)
        return;
    auto* room = new QSpacerItem(TitleRoom(&dialog), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
    else
        layout->addItem(room);
}

} // namespace

void WidenForTitle(QMessageBox& box)
{
    AddTitleRoom(box);
}

void FixAtContentSize(QDialog& dialog)
{
    // Asked first, the size hint makes the layout of a dialog that builds it
    // only when needed (an input dialog).
    dialog.sizeHint();
    AddTitleRoom(dialog);
    if (QLayout* layout = dialog.layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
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
