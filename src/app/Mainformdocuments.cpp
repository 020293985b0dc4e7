// The frame's File, View and Options commands: the document commands handed
// to the document manager, the arrangement of the document windows, the
// settings dialog and the About box.
#include "Mainform.h"

#include "About.h"
#include "Documentmanager.h"
#include "Panelwidget.h"
#include "settings/Settingsform.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

void TMainForm::Open1Click()
{
    FDocuments->ShowOpenDialog(FoldersFilesPanel->BrowsedFolder());
}

void TMainForm::Close1Click()
{
    FDocuments->CloseActive();
}

void TMainForm::CloseAll1Click()
{
    FDocuments->CloseAll();
}

void TMainForm::Save1Click()
{
    FDocuments->SaveActive();
}

void TMainForm::SaveAs1Click()
{
    FDocuments->SaveActiveAs();
}

void TMainForm::Arrange1Click()
{
    // Minimised documents line up along the bottom of the document area.
    int left = 0;
    for (QMdiSubWindow* window : MDIClient->subWindowList()) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        window->move(left, MDIClient->viewport()->height() - size.height());
        left += size.width();
    }
}

void TMainForm::FillViewMenu()
{
    qDeleteAll(FViewMenuDocuments);
    FViewMenuDocuments.clear();
    const QList<QMdiSubWindow*> windows = MDIClient->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    FViewMenuDocuments << View1->addSeparator();
    QMdiSubWindow* active = MDIClient->activeSubWindow();
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        QAction* entry = View1->addAction(QStringLiteral("&%1 %2").arg(number++).arg(window->windowTitle()));
        entry->setCheckable(true);
        entry->setChecked(window == active);
        connect(entry, &QAction::triggered, this, [this, window] { ActivateFromWindowList(window); });
        FViewMenuDocuments << entry;
    }
}

void TMainForm::Configure1Click()
{
    // The dialog writes the configuration file and hands the edited schemes
    // to the shared highlighters itself; what the frame keeps from the file
    // is re-read here.
    {
        TSettingsForm settings(*IniFile, FDocuments->Highlighters(), [this] { ClearRecentFilesList1Click(); }, this);
        if (settings.exec() != QDialog::Accepted)
            return;
    }
    FDocuments->ApplySettings();
    FoldersFilesPanel->ApplySettings();
    ApplyDocumentView();
}

void TMainForm::About1Click()
{
    TAboutForm about(this);
    about.exec();
}
