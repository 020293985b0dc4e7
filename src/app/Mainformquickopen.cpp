/*
 * Opens the Quick Open form, created once and kept. Each time it opens, it takes the exclusion
 * scope from the configuration and its roots from the browsed folder and the bookmarks.
 */
#include "Documentmanager.h"
#include "Mainform.h"
#include "Panelwidget.h"
#include "documents/Childform.h"
#include "config/Settingsschema.h"
#include "platform/Inifile.h"
#include "search/Quickopenform.h"

void TMainForm::QuickOpen1Click()
{
    if (!QuickOpenForm) {
        QuickOpenForm = new TQuickOpenForm(this);
        connect(QuickOpenForm, &TQuickOpenForm::OpenFileRequested, this, [this](const QString& path) { FDocuments->OpenFile(path); });
    }
    // What Find in Files leaves out, Quick Open leaves out too: the last
    // exclude patterns and whether ignored files are skipped.
    QStringList excludes;
    // The first stored exclude entry supplies the patterns, taken after its first '='.
    IniFile->ReadSectionValues(Settings::SearchExcludesSection, excludes);
    const QString exclude = excludes.isEmpty() ? QString() : excludes.first().section(u'=', 1);
    QuickOpenForm->SetScope({QString(), exclude, Settings::Read(*IniFile, Settings::SkipIgnoredFiles)});
    // Without a browsed folder the active document's folder is used, for example "/home/u/a.txt"
    // gives "/home/u".
    QString browsed = FoldersFilesPanel->BrowsedFolder();
    if (browsed.isEmpty() && FDocuments->ActiveDocument())
        browsed = FDocuments->ActiveDocument()->FileName.section(u'/', 0, -2);
    QuickOpenForm->SetRoots(browsed, FoldersFilesPanel->BookmarkedFolders());
    QuickOpenForm->Popup();
}
