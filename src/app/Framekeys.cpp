#include "Framekeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

std::optional<TFrameKey> FrameKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's keys carry a modifier of their own, which changes nothing here.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const Qt::KeyboardModifiers withoutShift = held & ~Qt::ShiftModifier;
    if (key == Qt::Key_F6) {
        if (withoutShift == Qt::NoModifier)
            return shift ? TFrameKey::PreviousPane : TFrameKey::NextPane;
        if (withoutShift == Qt::ControlModifier)
            return shift ? TFrameKey::PreviousDocument : TFrameKey::NextDocument;
        return std::nullopt;
    }
    if (withoutShift != Qt::ControlModifier)
        return std::nullopt;
    switch (key) {
    case Qt::Key_Tab:
        return shift ? TFrameKey::PreviousDocument : TFrameKey::NextDocument;
    case Qt::Key_Backtab:
        return TFrameKey::PreviousDocument;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return TFrameKey::ZoomIn;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return TFrameKey::ZoomOut;
    case Qt::Key_0:
        // Shift+0 is another character on most keyboards.
        return shift ? std::nullopt : std::optional(TFrameKey::ResetZoom);
    default:
        return std::nullopt;
    }
}

TFrameKeys::TFrameKeys(QObject* owner, std::function<bool(const QWidget*)> inFrame, std::function<void(TFrameKey)> run,
                       std::function<void()> controlReleased)
    : QObject(owner), FInFrame(std::move(inFrame)), FRun(std::move(run)), FControlReleased(std::move(controlReleased))
{
    QCoreApplication::instance()->installEventFilter(this);
}

TFrameKeys::~TFrameKeys()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TFrameKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyRelease) {
        if (key->key() == Qt::Key_Control)
            FControlReleased();
        return false;
    }
    const std::optional<TFrameKey> command = FrameKeyOf(key->key(), key->modifiers());
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!command || !widget)
        return false;
    // A key goes to the focus (to the window when nothing has it) and then up
    // through its parents: the first of these is the one answered, once.
    const QWidget* focus = QApplication::focusWidget();
    if (widget != (focus ? focus : widget->window()) || !FInFrame(widget))
        return false;
    // Accepting the override keeps the key from the editor's bindings and
    // from the menus' shortcuts; the press that follows runs the command.
    key->accept();
    if (type == QEvent::KeyPress)
        FRun(*command);
    return true;
}
