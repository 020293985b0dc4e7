#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

// Keys as a user types them: each goes where a window hands it on (to the
// open popup, such as a completion list, else to the focused control, which
// in an editable combo box is the box, not its edit), and what a key sets off
// (a list shown or hidden, the focus moved) is done before the next one comes.
// Sending keys straight to a combo box's edit skips what the box does with
// them.
inline QWidget* UserKeyTarget()
{
    QApplication::processEvents();
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(UserKeyTarget(), key, modifiers);
}

// Printable ASCII only, as QTest makes its key codes from it.
inline void TypeKeys(const QString& text)
{
    for (const QChar character : text)
        QTest::keyClick(UserKeyTarget(), character.toLatin1());
}

inline bool PopupOpen()
{
    QApplication::processEvents();
    return QApplication::activePopupWidget() != nullptr;
}
