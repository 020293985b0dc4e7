// Find in Files: the dialog, then the scan in the docked results window, and
// walking its rows (F4, Shift+F4) from anywhere in the frame.
#include "Mainform.h"

#include "Documentmanager.h"
#include "Panelwidget.h"

#include "config/Utilfunctions.h"
#include "config/Utilwidgets.h"
#include "documents/Childform.h"
#include "editor/Pagedview.h"
#include "editor/Synmemo.h"
#include "platform/Inifile.h"
#include "search/Filesearchresults.h"
#include "search/Findfilesform.h"

#include <QMainWindow>
#include <QTableView>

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
    if (!FileSearchResultsForm)
        CreateResultsWindow();
    // A window closed while its scan was stopping is hidden until it goes:
    // the new search keeps it and shows it again.
    FileSearchResultsForm->show();
    // The rows of a closed window are not brought back after a new search.
    FKeptResults.reset();
    FileSearchResultsForm->Scan(Folder, Text, IncludeSubfolders, Options, Scope);
}

TFileSearchResultsForm* TMainForm::CreateResultsWindow()
{
    auto* form = new TFileSearchResultsForm(DockPanel);
    form->OnOpenFile = [this](const QString& fileName, const TResultPlace& place) {
        OpenSearchResult(fileName, place);
    };
    form->OnShowInFolders = [this](const QString& fileName) { FoldersFilesPanel->ShowFolderOf(fileName); };
    form->OnScanFinished = [this](bool anyRow) {
        if (!anyRow)
            ShowMessage(this, QStringLiteral("No Matches Found!"));
    };
    form->OnClosed = [this](const TKeptResults& kept) { KeepClosedResults(kept); };
    DockPanel->addDockWidget(Qt::BottomDockWidgetArea, form);
    DockPanel->resizeDocks({form}, {height() / 4}, Qt::Vertical);
    form->show();
    UpdateDocumentCommands();
    return form;
}

void TMainForm::KeepClosedResults(const TKeptResults& kept)
{
    if (kept.Rows.empty())
        FKeptResults.reset();
    else
        FKeptResults = std::make_unique<TKeptResults>(kept);
    UpdateDocumentCommands();
}

bool TMainForm::ResultsToShow() const
{
    return FileSearchResultsForm != nullptr || FKeptResults != nullptr;
}

TFileSearchResultsForm* TMainForm::ShownResultsWindow()
{
    if (FileSearchResultsForm)
        // Hidden, it was closed and goes as soon as its scan has stopped.
        return FileSearchResultsForm->isHidden() ? nullptr : FileSearchResultsForm;
    if (!FKeptResults)
        return nullptr;
    const std::unique_ptr<TKeptResults> kept = std::move(FKeptResults);
    TFileSearchResultsForm* form = CreateResultsWindow();
    form->RestoreResults(*kept);
    return form;
}

void TMainForm::SearchResults1Click()
{
    TFileSearchResultsForm* form = ShownResultsWindow();
    if (!form)
        return;
    form->raise();
    form->ListView1->setFocus();
}

void TMainForm::NextResult1Click()
{
    if (TFileSearchResultsForm* form = ShownResultsWindow())
        form->OpenNextResult();
}

void TMainForm::PreviousResult1Click()
{
    if (TFileSearchResultsForm* form = ShownResultsWindow())
        form->OpenPreviousResult();
}

// The caret stands at the match's start, as the row's position and column
// say; the match is selected up to it from its end. A large file, never
// decoded whole, is shown at the row's line and byte instead.
void TMainForm::OpenSearchResult(const QString& fileName, const TResultPlace& place)
{
    FDocuments->OpenFile(fileName, place.Position);
    TChildForm* document = FDocuments->ActiveDocument();
    if (!document || !SamePath(document->FileName, fileName))
        return;
    if (document->PagedView && place.Line > 0)
        document->PagedView->ShowPlace(std::uint64_t(place.Line - 1), std::uint64_t(std::max(place.Column - 1, 0)),
                                       std::uint64_t(place.Length));
    else if (place.Length > 0)
        document->SynMemo1->SetSelection(place.Position + place.Length, place.Position);
}
