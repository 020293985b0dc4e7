// Where the frame stands on the screens: its stored outer bounds.
#include "Mainform.h"

#include "Framebounds.h"
#include "platform/Textscan.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The window manager's frame around `window`'s client area; none while the
// window is not yet mapped and framed.
QMargins FrameMargins(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Gives a window outer bounds. Its frame is known only once the window
// manager has framed it, after it is shown; until then the client area takes
// the whole size, and it shrinks by the frame as soon as the frame appears.
class TOuterBounds : public QObject {
public:
    TOuterBounds(QWidget* window, const QRect& outer) : QObject(window), FWindow(window), FOuter(outer)
    {
        Apply();
        window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) && !FApplying &&
            FWindow->windowState() == Qt::WindowNoState && FrameMargins(FWindow) != FMargins) {
            Apply();
            // Once the real frame is in, the user's moves are the user's own.
            if (!FMargins.isNull())
                deleteLater();
        }
        return false;
    }

private:
    void Apply()
    {
        FApplying = true;
        FMargins = FrameMargins(FWindow);
        FWindow->resize(FOuter.size().shrunkBy(FMargins));
        // A window's position is that of its frame's top-left corner.
        FWindow->move(FOuter.topLeft());
        FApplying = false;
    }

    QWidget* FWindow;
    QRect FOuter;
    QMargins FMargins;
    bool FApplying = false;
};

} // namespace

void TMainForm::PlaceFrame(const QString& stored)
{
    int bounds[4] = {};
    const bool valid = ScanIntegers(stored, 4, false, bounds);
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->geometry();
    new TOuterBounds(this, FrameBounds(bounds, valid, screens, QGuiApplication::primaryScreen()->geometry()));
}

QString TMainForm::FrameBoundsText() const
{
    const QRect outer = frameGeometry();
    return QStringLiteral("%1,%2,%3,%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height());
}
