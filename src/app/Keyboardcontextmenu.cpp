#include "Keyboardcontextmenu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>

namespace {

// Where a menu opened from the keyboard stands: on the current row of a list
// or tree, at the caret of a text, else in the middle of the control.
QPoint MenuPosition(QWidget* control)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        const QRect row = view->visualRect(view->currentIndex());
        if (row.isValid() && view->viewport()->rect().intersects(row))
            return view->viewport()->mapTo(view, row.center());
    }
    const QRect caret = control->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (caret.isValid() && control->rect().contains(caret.center()))
        return caret.center();
    return control->rect().center();
}

} // namespace

TKeyboardContextMenu::TKeyboardContextMenu(QObject* owner) : QObject(owner)
{
    QCoreApplication::instance()->installEventFilter(this);
}

TKeyboardContextMenu::~TKeyboardContextMenu()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TKeyboardContextMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier)
        return false;
    // The key passes the window and then each widget up from the focus: the
    // focused control's copy is the one answered, once.
    QWidget* control = QApplication::focusWidget();
    if (watched != control || !control->isVisible())
        return false;
    const QPoint position = MenuPosition(control);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, position, control->mapToGlobal(position), Qt::NoModifier);
    QApplication::sendEvent(control, &menu);
    return true;
}
