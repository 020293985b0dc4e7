// The frame's document commands: the one routine through which every file
// reaches the screen, the File and View menus, and the menu items that follow
// the documents as they come and go.
#include "Mainform.h"

#include "About.h"
#include "Panelwidget.h"
#include "config/Settingsschema.h"
#include "config/Syntaxsettings.h"
#include "config/Utilfunctions.h"
#include "config/Utilwidgets.h"
#include "documents/Childform.h"
#include "documents/Syntaxchoiceform.h"
#include "platform/Exception.h"
#include "platform/Filenames.h"
#include "platform/Inifile.h"
#include "settings/Settingsform.h"
#include "editor/Synmemo.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

QList<TChildForm*> TMainForm::Documents() const
{
    QList<TChildForm*> documents;
    if (!MDIClient)
        return documents;
    // Qt lists the history oldest first; index 0 is the most recently active.
    const QList<QMdiSubWindow*> windows = MDIClient->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (auto* document = qobject_cast<TChildForm*>((*it)->widget()))
            documents << document;
    return documents;
}

TChildForm* TMainForm::ActiveDocument() const
{
    QMdiSubWindow* active = MDIClient ? MDIClient->activeSubWindow() : nullptr;
    if (!active && MDIClient)
        active = MDIClient->currentSubWindow();
    return active ? qobject_cast<TChildForm*>(active->widget()) : nullptr;
}

int TMainForm::MDIChildCount() const
{
    return static_cast<int>(Documents().size());
}

QMdiSubWindow* TMainForm::SubWindowOf(const TChildForm* document) const
{
    return document ? qobject_cast<QMdiSubWindow*>(document->parentWidget()) : nullptr;
}

int TMainForm::FindOpenDocument(const QString& FileName) const
{
    const QList<TChildForm*> documents = Documents();
    for (qsizetype i = 0; i < documents.size(); ++i)
        if (SamePath(documents[i]->FileName, FileName))
            return static_cast<int>(i);
    return -1;
}

void TMainForm::OpenFile(const QString& FileName, qint64 Position)
{
    if (!IsRegularFile(FileName))
        return;
    TWaitCursor waitCursor;
    const int index = FindOpenDocument(FileName);
    if (index < 0) {
        CreateDocument(FileName, Position);
        return;
    }
    TChildForm* document = Documents().at(index);
    MDIClient->setActiveSubWindow(SubWindowOf(document));
    document->ShowPosition(Position);
    if (document->SynMemo1->isEnabled())
        document->SynMemo1->setFocus();
    FRecentFiles.MoveToFront(FileName);
}

TChildForm* TMainForm::CreateDocument(const QString& FileName, qint64 Position, const TSnapshot* goneFileSnapshot)
{
    TChildForm* document = nullptr;
    QMdiSubWindow* window = nullptr;
    QString failure;
    try {
        TSynCustomHighlighter* highlighter = PickHighlighter(FileName);
        document = new TChildForm(FileName);
        window = MDIClient->addSubWindow(document);
        // Painted once in its place. Only the new window waits for it: held
        // for the whole area, every open would visit every other document's
        // widgets, twice.
        window->setUpdatesEnabled(false);
        PlaceNewDocument(window);
        if (MDIChildCount() == 1)
            window->showMaximized();
        else
            window->show();
        window->setUpdatesEnabled(true);
        TWaitCursor waitCursor;
        if (goneFileSnapshot)
            document->ShowKeptTextOfGoneFile(highlighter, *goneFileSnapshot);
        if (goneFileSnapshot || document->LoadFile(highlighter, Position)) {
            if (!goneFileSnapshot)
                FRecentFiles.Add(FileName);
            UpdateDocumentMenus(true);
            WatchForSessionRecord(window);
            return document;
        }
        failure = document->StatusText();
    } catch (const Exception& error) {
        failure = error.Message();
    }
    if (window) {
        // Removed at once, so the next question of the program already sees
        // the right number of documents.
        MDIClient->removeSubWindow(window);
        delete window;
    } else {
        delete document;
    }
    PostChildChanged();
    ShowOpenError(FileName + QStringLiteral("\n\n") + failure);
    return nullptr;
}

void TMainForm::WatchForSessionRecord(QMdiSubWindow* window)
{
    ScheduleSessionRecord();
    auto* document = qobject_cast<TChildForm*>(window->widget());
    connect(document->SynMemo1, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (!FCaretRecordTimer->isActive())
            FCaretRecordTimer->start();
    });
    connect(window, &QObject::destroyed, this, &TMainForm::ScheduleSessionRecord);
}

void TMainForm::UpdateDocumentMenus(bool loaded)
{
    if (loaded) {
        for (QAction* item : {Close1, Save1, SaveAs1, Find1, FindNext1, View1->menuAction()})
            item->setVisible(true);
    }
    CloseAll1->setVisible(MDIChildCount() > 1);
    FoldersFilesPanel->SetDocumentsOpen(MDIChildCount() > 0);
}

TSynCustomHighlighter* TMainForm::PickHighlighter(const QString& FileName)
{
    const std::vector<TSynCustomHighlighter*> candidates = HighlighterCandidates(Highlighters, FileName);
    if (candidates.empty())
        return nullptr;
    if (candidates.size() == 1)
        return candidates.front();
    TSyntaxChoicerForm chooser(candidates, this);
    if (chooser.exec() == QDialog::Accepted && chooser.SelectedIndex() >= 0)
        return candidates.at(static_cast<size_t>(chooser.SelectedIndex()));
    return nullptr;
}

int TMainForm::FilterIndexOf(const TChildForm* document) const
{
    return ::FilterIndexOf(Highlighters, document ? document->SynMemo1->Highlighter() : nullptr);
}

QString TMainForm::OpenDialogFolder() const
{
    if (const TChildForm* document = ActiveDocument())
        return QFileInfo(document->FileName).absolutePath();
    return FoldersFilesPanel->BrowsedFolder();
}

void TMainForm::Open1Click()
{
    // The dialog keeps the type and folder the user last chose for the rest
    // of the run; a document or folder in view still gives the folder.
    const QString folder = OpenDialogFolder();
    QFileDialog dialog(this, QStringLiteral("Open"), folder.isEmpty() ? FOpenDialogFolder : folder);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(DialogNameFilters(DialogFilter));
    if (!FOpenDialogFilter.isEmpty())
        dialog.selectNameFilter(FOpenDialogFilter);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Shown without its pattern list, the chosen type reads as the filter's
    // description: kept as the whole filter it stands for.
    const QString chosen = dialog.selectedNameFilter();
    for (const QString& filter : dialog.nameFilters())
        if (filter == chosen || filter.left(filter.lastIndexOf(QLatin1String(" ("))) == chosen)
            FOpenDialogFilter = filter;
    FOpenDialogFolder = dialog.directory().absolutePath();
    for (const QString& path : dialog.selectedFiles())
        OpenFile(path);
}

void TMainForm::Close1Click()
{
    if (QMdiSubWindow* window = MDIClient->activeSubWindow())
        window->close();
}

void TMainForm::CloseAll1Click()
{
    const QList<TChildForm*> documents = Documents();
    for (auto it = documents.crbegin(); it != documents.crend(); ++it) {
        TChildForm* document = *it;
        if (!document->QuerySave())
            continue;
        QMdiSubWindow* window = SubWindowOf(document);
        MDIClient->removeSubWindow(window);
        delete window;
    }
    FoldersFilesPanel->SetDocumentsOpen(MDIChildCount() > 0);
    if (MDIChildCount() == 0) {
        HideDocumentMenus();
        FoldersFilesPanel->ShowPanel();
    } else {
        CloseAll1->setVisible(MDIChildCount() > 1);
    }
}

void TMainForm::Save1Click()
{
    if (TChildForm* document = ActiveDocument())
        document->Save();
}

void TMainForm::SaveAs1Click()
{
    TChildForm* document = ActiveDocument();
    if (!document)
        return;
    const QStringList nameFilters = DialogNameFilters(DialogFilter);
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(nameFilters);
    const int filterIndex = FilterIndexOf(document);
    if (filterIndex >= 1 && filterIndex <= nameFilters.size())
        dialog.selectNameFilter(nameFilters[filterIndex - 1]);
    QString chosen = document->FileName;
    if (!AskNameNotOpen(dialog, chosen))
        return;
    if (document->SaveAs(chosen)) {
        FRecentFiles.Add(chosen);
        ScheduleSessionRecord();
    }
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
        TSettingsForm settings(*IniFile, Highlighters, [this] { ClearRecentFilesList1Click(); }, this);
        if (settings.exec() != QDialog::Accepted)
            return;
    }
    FRecentFiles.SetMaxAllowed(Settings::Read(*IniFile, Settings::MaxRecentAllowed));
    FRecentFiles.SetMaxDisplayed(Settings::Read(*IniFile, Settings::MaxRecentDisplayed));
    FoldersFilesPanel->ApplySettings();
}

void TMainForm::About1Click()
{
    TAboutForm about(this);
    about.exec();
}

// Runs the save dialog until it names a file that no document shows (its own
// included): saving over a shown file would pull other text into it. False
// when the user cancels.
bool TMainForm::AskNameNotOpen(QFileDialog& dialog, QString& chosen)
{
    while (true) {
        dialog.selectFile(chosen);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen = dialog.selectedFiles().first();
        if (FindOpenDocument(chosen) == -1)
            return true;
        QMessageBox::information(this, QStringLiteral("Existing File!"), QStringLiteral("The selected file is already open"));
    }
}
