#include "Mousehook.h"

#include <QCoreApplication>
#include <QMouseEvent>

TMouseHook* MouseHook = nullptr;
int MouseButtonsDown = 0;

TMouseHook::TMouseHook(std::function<void(const QPoint&)> onMouseMoved) : FOnMouseMoved(std::move(onMouseMoved))
{
    QCoreApplication::instance()->installEventFilter(this);
}

TMouseHook::~TMouseHook()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TMouseHook::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse event reaches the filter once for the native window and again
    // for every widget it is passed to; only the window's copy is counted, so
    // each event of the windowing system is seen exactly once.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        if (MouseButtonsDown == 0 && FOnMouseMoved)
            FOnMouseMoved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::MouseButtonPress:
        ++MouseButtonsDown;
        break;
    case QEvent::MouseButtonRelease:
        if (MouseButtonsDown > 0)
            --MouseButtonsDown;
        break;
    default:
        break;
    }
    return false;
}
