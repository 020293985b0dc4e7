#pragma once

#include <QObject>

// Shift+F10 opens the context menu of the control that has the keyboard
// focus, as the Menu key does. It is the key Windows and GNOME users reach
// for, and keyboards without a Menu key have no other; the toolkit leaves it
// unbound. Lives as long as its owner and watches the whole application.
class TKeyboardContextMenu : public QObject {
public:
    explicit TKeyboardContextMenu(QObject* owner);
    ~TKeyboardContextMenu() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
