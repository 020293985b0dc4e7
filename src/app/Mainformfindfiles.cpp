// Find in Files: the dialog, then the scan in the docked results window.
#include "Mainform.h"

#include "Documentmanager.h"

#include "config/Utilwidgets.h"
#include "platform/Inifile.h"
#include "search/Filesearchresults.h"
#include "search/Findfilesform.h"

#include <QMainWindow>

void TMainForm::FindInFiles1Click()
{
    TFindFilesDialog dialog(*IniFile, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    StartFindInFiles(dialog.GetSearchFolder(), dialog.GetSearchText(), dialog.GetIncludeSubfolders(),
                     dialog.GetSearchOptions(), dialog.GetScope());
}

// A results window that exists already is reused where it stands (docked or
// floating); a new one docks at the bottom with a quarter of the frame's
// height.
void TMainForm::StartFindInFiles(const QString& Folder, const QString& Text, bool IncludeSubfolders, int Options,
                                 const TSearchScopeOptions& Scope)
{
    if (!FileSearchResultsForm) {
        auto* form = new TFileSearchResultsForm(DockPanel);
        form->OnOpenFile = [this](const QString& fileName, qint64 position) { FDocuments->OpenFile(fileName, position); };
        form->OnScanFinished = [this](bool anyRow) {
            if (!anyRow)
                ShowMessage(this, QStringLiteral("No Matches Found!"));
        };
        DockPanel->addDockWidget(Qt::BottomDockWidgetArea, form);
        DockPanel->resizeDocks({form}, {height() / 4}, Qt::Vertical);
        form->show();
    }
    FileSearchResultsForm->Scan(Folder, Text, IncludeSubfolders, Options, Scope);
}
