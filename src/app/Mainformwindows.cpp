// The frame's windows: where the frame stands on the screens (its stored
// outer bounds), its caption and icon, and the document windows' places in the
// document area (new windows, Cascade, Tile, the View menu's window list).
#include "Mainform.h"

#include "Framebounds.h"
#include "documents/Childform.h"
#include "config/Settingsschema.h"
#include "platform/Inifile.h"
#include "platform/Textscan.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>

#include <algorithm>
#include <cmath>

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

namespace {

constexpr QSize DocumentDesignSize(455, 339);

// How far each cascaded or newly opened document stands from the one before:
// the height of its caption with the frame's edge.
int CaptionStep(const QMdiSubWindow* window)
{
    QStyleOptionTitleBar option;
    option.initFrom(window);
    option.titleBarFlags = window->windowFlags();
    const QStyle* style = window->style();
    return style->pixelMetric(QStyle::PM_TitleBarHeight, &option, window) +
           style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
}

// The document windows that are not minimised, bottom of the stack first.
QList<QMdiSubWindow*> OpenWindows(const QMdiArea* area)
{
    QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::StackingOrder);
    windows.removeIf([](const QMdiSubWindow* window) { return window->isMinimized(); });
    return windows;
}

} // namespace

void TMainForm::SetProgramIcon()
{
    Q_INIT_RESOURCE(icons);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lectorn.svg")));
}

// The document area less the row of minimised documents along its bottom.
QRect TMainForm::DocumentArea() const
{
    QRect area = MDIClient->viewport()->rect();
    int iconRow = 0;
    for (const QMdiSubWindow* window : MDIClient->subWindowList())
        if (window->isMinimized())
            iconRow = std::max(iconRow, window->height());
    area.setBottom(area.bottom() - iconRow);
    return area;
}

void TMainForm::PlaceNewDocument(QMdiSubWindow* window)
{
    // At the design size, stepped from the document opened before it, back
    // at the top-left corner once the next step would leave the area.
    window->resize(DocumentDesignSize);
    const int step = CaptionStep(window);
    const QRect area = DocumentArea();
    QPoint place = area.topLeft() + QPoint(step, step) * FDocumentSteps;
    if (place.x() + DocumentDesignSize.width() > area.right() + 1 ||
        place.y() + DocumentDesignSize.height() > area.bottom() + 1) {
        FDocumentSteps = 0;
        place = area.topLeft();
    }
    ++FDocumentSteps;
    window->move(place);
    // The File menu's Close holds Ctrl+W and Ctrl+F4; the same keys on the
    // window's own menu would make both ambiguous, and neither would work.
    if (QMenu* menu = window->systemMenu())
        for (QAction* action : menu->actions())
            action->setShortcuts({});
    connect(window, &QMdiSubWindow::windowStateChanged, this, &TMainForm::UpdateCaption);
    connect(window, &QWidget::windowTitleChanged, this, &TMainForm::UpdateCaption);
}

void TMainForm::UpdateCaption()
{
    // A maximised document fills the frame: its path joins the caption.
    const QMdiSubWindow* active = MDIClient ? MDIClient->activeSubWindow() : nullptr;
    if (active && active->isMaximized())
        setWindowTitle(QStringLiteral("Lectorn - [%1]").arg(active->windowTitle()));
    else
        setWindowTitle(QStringLiteral("Lectorn"));
}

void TMainForm::Cascade1Click()
{
    // Each window a large share of the area, each one caption lower and
    // further right than the one below it; the active one ends on top.
    const QList<QMdiSubWindow*> windows = OpenWindows(MDIClient);
    if (windows.isEmpty())
        return;
    QMdiSubWindow* active = MDIClient->activeSubWindow();
    const QRect area = DocumentArea();
    const int step = CaptionStep(windows.first());
    const auto count = static_cast<int>(windows.size());
    const QSize size(std::max(area.width() - (count - 1) * step, area.width() * 2 / 3),
                     std::max(area.height() - (count - 1) * step, area.height() * 2 / 3));
    const int places = std::max(1, std::min(area.width() - size.width(), area.height() - size.height()) / step + 1);
    int index = 0;
    for (QMdiSubWindow* window : windows) {
        if (window == active)
            continue;
        window->showNormal();
        window->setGeometry(QRect(area.topLeft() + QPoint(step, step) * (index++ % places), size));
        window->raise();
    }
    if (active && !active->isMinimized()) {
        active->showNormal();
        active->setGeometry(QRect(area.topLeft() + QPoint(step, step) * (index % places), size));
        active->raise();
    }
}

void TMainForm::Tile1Click()
{
    // One above the other across the whole width; from four windows on in
    // columns. The row of minimised documents stays free.
    const QList<QMdiSubWindow*> windows = OpenWindows(MDIClient);
    if (windows.isEmpty())
        return;
    const QRect area = DocumentArea();
    const auto count = static_cast<int>(windows.size());
    const int columns = count <= 3 ? 1 : static_cast<int>(std::sqrt(count));
    int index = 0;
    for (int column = 0; column < columns; ++column) {
        // The last columns take the windows that do not divide evenly.
        const int rows = count / columns + (column >= columns - count % columns ? 1 : 0);
        const int left = area.left() + area.width() * column / columns;
        const int right = area.left() + area.width() * (column + 1) / columns;
        for (int row = 0; row < rows; ++row) {
            const int top = area.top() + area.height() * row / rows;
            const int bottom = area.top() + area.height() * (row + 1) / rows;
            QMdiSubWindow* window = windows.at(index++);
            window->showNormal();
            window->setGeometry(left, top, right - left, bottom - top);
        }
    }
    Arrange1Click();
}

void TMainForm::ApplyDocumentView()
{
    const bool tabbed = Settings::Read(*IniFile, Settings::TabbedDocuments);
    for (QAction* item : {Arrange1, Cascade1, Tile1})
        item->setEnabled(!tabbed);
    if (tabbed == (MDIClient->viewMode() == QMdiArea::TabbedView))
        return;
    if (!tabbed) {
        MDIClient->setViewMode(QMdiArea::SubWindowView);
        return;
    }
    MDIClient->setViewMode(QMdiArea::TabbedView);
    MDIClient->setDocumentMode(true);
    MDIClient->setTabsClosable(true);
    MDIClient->setTabsMovable(true);
    // The area makes a new bar each time it turns to tabs; the bar closes a
    // tab's document on a middle click of its own accord.
    if (auto* bar = MDIClient->findChild<QTabBar*>()) {
        bar->setObjectName(QStringLiteral("DocumentTabs"));
        bar->setAccessibleName(QStringLiteral("Document tabs"));
        // A tab names its file by the full path: a long one is cut at its
        // start, so that the end, the file's own name, stays in sight, and
        // several tabs fit side by side.
        bar->setElideMode(Qt::ElideLeft);
        bar->setStyleSheet(QStringLiteral("QTabBar::tab { max-width: 22em; }"));
        bar->setExpanding(false);
        bar->setUsesScrollButtons(true);
    }
}

void TMainForm::ActivateFromWindowList(QMdiSubWindow* window)
{
    // A minimised document comes back: maximised when the documents are,
    // else at its last size.
    const QMdiSubWindow* active = MDIClient->activeSubWindow();
    const bool minimised = window->isMinimized();
    const bool maximise = active && active != window && active->isMaximized();
    if (minimised && maximise)
        window->showMaximized();
    MDIClient->setActiveSubWindow(window);
    // Restoring can bring back the maximised state the window had before it
    // was minimised, and the area may maximise what it activates.
    for (int i = 0; i < 2 && minimised && !maximise && window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized); ++i)
        window->showNormal();
}

void TMainForm::NameControlsForScreenReaders()
{
    // What each control is to a person; controls with a visible text of
    // their own (menus, tabs, buttons, labels) are spoken by that text. The
    // panel names its own.
    static const std::pair<const char*, const char*> names[] = {
        {"VertSplitter", "Divider between the panel and the documents"},
        {"MDIClient", "Documents"},
        {"MainMenu1", "Menu bar"},
        {"AboutMenuBar", "About"},
    };
    for (const auto& [objectName, name] : names)
        if (auto* control = findChild<QWidget*>(QLatin1String(objectName)))
            control->setAccessibleName(QString::fromLatin1(name));
}
