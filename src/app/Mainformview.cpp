// The View menu's commands on the documents and the focus: word wrap and
// zoom, the walk through the documents in the order of their last use
// (Ctrl+Tab), and the moves of the focus between the panes (F6).
#include "Mainform.h"

#include "Documentmanager.h"
#include "Framekeys.h"
#include "Panelwidget.h"
#include "documents/Childform.h"
#include "editor/Pagedview.h"
#include "editor/Synmemo.h"
#include "search/Filesearchresults.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <functional>

namespace {

// An empty shortcut list leaves the item with no shortcut; the name lets code find the action
// later.
QAction* AddViewItem(QMenu* menu, const char* name, const QString& caption, const QList<QKeySequence>& shortcuts = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(shortcuts);
    return action;
}

// A null on either side gives false; a widget counts as contained in itself.
bool Contains(const QWidget* container, const QWidget* widget)
{
    return container && widget && (container == widget || container->isAncestorOf(widget));
}

} // namespace

void TMainForm::CreateViewCommands()
{
    WordWrap1 = AddViewItem(View1, "WordWrap1", QStringLiteral("&Word Wrap"));
    WordWrap1->setCheckable(true);
    View1->addSeparator()->setObjectName(QStringLiteral("N8"));
    // The keys are shown here; the frame's key watch runs them (TFrameKeys).
    ZoomIn1 = AddViewItem(View1, "ZoomIn1", QStringLiteral("Zoom &In"), {QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOut1 = AddViewItem(View1, "ZoomOut1", QStringLiteral("Zoom &Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    ResetZoom1 = AddViewItem(View1, "ResetZoom1", QStringLiteral("Reset &Zoom"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    View1->addSeparator()->setObjectName(QStringLiteral("N9"));
    NextDocument1 = AddViewItem(View1, "NextDocument1", QStringLiteral("Ne&xt Document"),
                                {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_F6)});
    PreviousDocument1 = AddViewItem(View1, "PreviousDocument1", QStringLiteral("Pre&vious Document"),
                                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6)});
    NextPane1 = AddViewItem(View1, "NextPane1", QStringLiteral("Next &Pane"), {QKeySequence(Qt::Key_F6)});
    PreviousPane1 = AddViewItem(View1, "PreviousPane1", QStringLiteral("Previous Pan&e"), {QKeySequence(Qt::SHIFT | Qt::Key_F6)});
    View1->addSeparator()->setObjectName(QStringLiteral("N10"));

    // The paged view ignores the toggle; the check mark is set again from the editor by
    // UpdateViewCommands each time the menu opens.
    connect(WordWrap1, &QAction::triggered, this, [this](bool wrap) {
        if (TChildForm* document = FDocuments->ActiveDocument(); document && !document->PagedView)
            document->SynMemo1->SetWordWrap(wrap);
    });
    connect(ZoomIn1, &QAction::triggered, this, [this] { FDocuments->SetZoom(FDocuments->Zoom() + 1); });
    connect(ZoomOut1, &QAction::triggered, this, [this] { FDocuments->SetZoom(FDocuments->Zoom() - 1); });
    // Zoom lives in the document manager; reset sets it to 0, and the steps move it by one from
    // the current value.
    connect(ResetZoom1, &QAction::triggered, this, [this] { FDocuments->SetZoom(0); });
    // From the menu a step is a whole walk: no Ctrl is held to end it.
    connect(NextDocument1, &QAction::triggered, this, [this] {
        StepDocument(1);
        EndDocumentWalk();
    });
    connect(PreviousDocument1, &QAction::triggered, this, [this] {
        StepDocument(-1);
        EndDocumentWalk();
    });
    connect(NextPane1, &QAction::triggered, this, [this] { StepPane(1); });
    connect(PreviousPane1, &QAction::triggered, this, [this] { StepPane(-1); });
    // The Word Wrap item is refreshed just before the menu appears.
    connect(View1, &QMenu::aboutToShow, this, &TMainForm::UpdateViewCommands);

    // Keys count only in widgets of this frame or inside the search results form. RunFrameKey's
    // document steps leave the walk open until the third callback ends it.
    new TFrameKeys(
        this,
        [this](const QWidget* widget) {
            return widget->window() == this || Contains(FileSearchResultsForm, widget);
        },
        [this](TFrameKey key) { RunFrameKey(key); }, [this] { EndDocumentWalk(); });
    // The row of page tabs is not a place to come back to: the page's view is.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Remembers the last focused widget in the panel other than a tab bar, for
        // PanelFocusTarget.
        if (Contains(FoldersFilesPanel, now) && !qobject_cast<QTabBar*>(now))
            FLastPanelFocus = now;
    });
}

void TMainForm::RunFrameKey(TFrameKey key)
{
    switch (key) {
    case TFrameKey::NextPane:
        StepPane(1);
        break;
    case TFrameKey::PreviousPane:
        StepPane(-1);
        break;
    case TFrameKey::NextDocument:
        StepDocument(1);
        break;
    case TFrameKey::PreviousDocument:
        StepDocument(-1);
        break;
    case TFrameKey::ZoomIn:
        // Zoom keys trigger the actions, so they run the same code as the menu items.
        ZoomIn1->trigger();
        break;
    case TFrameKey::ZoomOut:
        ZoomOut1->trigger();
        break;
    case TFrameKey::ResetZoom:
        ResetZoom1->trigger();
        break;
    }
}

void TMainForm::UpdateViewCommands()
{
    // FDocuments is checked because it may be null here.
    const TChildForm* document = FDocuments ? FDocuments->ActiveDocument() : nullptr;
    // The large-file view lays out its lines itself, unwrapped.
    const bool wrappable = document && !document->PagedView;
    WordWrap1->setEnabled(wrappable);
    WordWrap1->setChecked(wrappable && document->SynMemo1->WordWrap());
}

void TMainForm::DocumentActivated(QMdiSubWindow* window)
{
    // Null entries are dropped before the order is used.
    FDocumentOrder.removeAll(nullptr);
    // During a walk, the activations the steps cause do not reorder the list. For example, with
    // order A,B,C and A active, two Ctrl+Tab steps reach C; when the walk ends, the order becomes
    // C,A,B.
    if (window && FWalk.isEmpty()) {
        FDocumentOrder.removeAll(window);
        FDocumentOrder.prepend(window);
    }
    UpdateViewCommands();
}

void TMainForm::StepDocument(int step)
{
    // The walk works on a snapshot taken at its first step, so later steps follow a fixed order.
    if (FWalk.isEmpty()) {
        FDocumentOrder.removeAll(nullptr);
        FWalk = FDocumentOrder;
        // Windows the order has not met yet (none, normally) come last.
        for (QMdiSubWindow* window : MDIClient->subWindowList(QMdiArea::ActivationHistoryOrder))
            if (!FWalk.contains(window))
                FWalk << window;
        // If the current window is not in the list, indexOf gives -1 and the walk starts from 0.
        FWalkIndex = std::max<int>(0, static_cast<int>(FWalk.indexOf(MDIClient->currentSubWindow())));
    }
    FWalk.removeAll(nullptr);
    const auto count = static_cast<int>(FWalk.size());
    // Fewer than two windows leaves nothing to step to; the walk is cleared so activations update
    // the order again.
    if (count < 2) {
        FWalk.clear();
        return;
    }
    // Wraps in both directions: index 0, step -1, count 3 gives ((-1 % 3) + 3) % 3 = 2.
    FWalkIndex = ((FWalkIndex + step) % count + count) % count;
    FocusDocument(FWalk.at(FWalkIndex));
}

void TMainForm::EndDocumentWalk()
{
    if (FWalk.isEmpty())
        return;
    FWalk.clear();
    // The window the walk stopped on becomes the most recent in the order.
    DocumentActivated(MDIClient->currentSubWindow());
}

void TMainForm::FocusDocument(QMdiSubWindow* window)
{
    if (MDIClient->currentSubWindow() != window)
        ActivateFromWindowList(window);
    const auto* document = qobject_cast<TChildForm*>(window->widget());
    if (!document)
        return;
    // A document with a paged view takes focus there rather than in SynMemo1.
    QWidget* editor = document->PagedView ? static_cast<QWidget*>(document->PagedView) : document->SynMemo1;
    if (editor->isEnabled())
        editor->setFocus(Qt::TabFocusReason);
}

QWidget* TMainForm::PanelFocusTarget() const
{
    // Where the focus was in the panel last, else the view of its page.
    if (FLastPanelFocus && FLastPanelFocus->isVisible() && FLastPanelFocus->isEnabled())
        return FLastPanelFocus;
    // The first visible, enabled child that accepts Tab focus, in findChildren order, is chosen.
    const auto* pages = FoldersFilesPanel->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    if (QWidget* page = pages ? pages->currentWidget() : nullptr)
        for (QWidget* control : page->findChildren<QWidget*>())
            if ((control->focusPolicy() & Qt::TabFocus) && control->isVisible() && control->isEnabled())
                return control;
    // With no such control, the panel itself takes focus.
    return FoldersFilesPanel;
}

void TMainForm::StepPane(int step)
{
    // Container locates where focus is now; Focus moves focus into that pane.
    struct TPane {
        QWidget* Container;
        std::function<void()> Focus;
    };
    QList<TPane> panes;
    // A panel the user hid stays hidden; one that hides itself comes out.
    if (FoldersFilesPanel->PanelVisible() || FoldersFilesPanel->AutoHide())
        panes << TPane{FoldersFilesPanel, [this] {
                           FoldersFilesPanel->ShowPanel();
                           PanelFocusTarget()->setFocus(Qt::TabFocusReason);
                       }};
    // The document pane exists only while a document is current, and it focuses that window.
    if (QMdiSubWindow* active = MDIClient->currentSubWindow())
        panes << TPane{MDIClient, [this, active] { FocusDocument(active); }};
    if (FileSearchResultsForm && FileSearchResultsForm->isVisible())
        panes << TPane{FileSearchResultsForm, [] {
                           FileSearchResultsForm->activateWindow();
                           FileSearchResultsForm->ListView1->setFocus(Qt::TabFocusReason);
                       }};
    if (panes.isEmpty())
        return;
    const QWidget* focus = QApplication::focusWidget();
    const auto count = static_cast<int>(panes.size());
    int current = -1;
    // If focus lies inside several containers, the later pane in the list wins.
    for (int i = 0; i < count; ++i)
        if (Contains(panes.at(i).Container, focus))
            current = i;
    // With focus outside every pane, a forward step goes to the first pane and a backward step to
    // the last; otherwise the index wraps, e.g. current 2 of 3 with step 1 gives 0.
    const int next = current < 0 ? (step > 0 ? 0 : count - 1) : ((current + step) % count + count) % count;
    panes.at(next).Focus();
}
