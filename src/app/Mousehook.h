#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

// The program-wide mouse watch behind the panel's auto-hide. While installed
// it sees every mouse event of every window of the program (as an application
// event filter), counts the buttons held down and, for a move while none is
// held, calls the receiver with the cursor's screen position, synchronously.
class TMouseHook : public QObject {
    Q_OBJECT
public:
    explicit TMouseHook(std::function<void(const QPoint&)> onMouseMoved);
    ~TMouseHook() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QPoint&)> FOnMouseMoved;
};

// The installed hook, or null; and the number of mouse buttons held down as
// the hook counted them (never below 0). Only the UI thread touches them.
extern TMouseHook* MouseHook;
extern int MouseButtonsDown;
