// The documents: the one routine through which every file reaches the screen,
// closing and saving, the highlighters, and the recent and previous files.
#include "Documentmanager.h"

#include "Application.h"
#include "Snapshotrestorer.h"
#include "config/Settingsschema.h"
#include "config/Syntaxdetection.h"
#include "config/Syntaxsettings.h"
#include "config/Utilfunctions.h"
#include "config/Utilwidgets.h"
#include "documents/Childform.h"
#include "documents/Snapshotstore.h"
#include "documents/Syntaxchoiceform.h"
#include "editor/Synmemo.h"
#include "editor/highlighters/Synexporterhtml.h"
#include "editor/highlighters/Synhighlighters.h"
#include "editor/highlighters/Synlexerfactory.h"
#include "platform/Exception.h"
#include "platform/Filenames.h"
#include "platform/Inifile.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>

namespace {

// The delay is measured from the first caret move, not the last.
constexpr int CaretRecordDelayMs = 3000;

} // namespace

TDocumentManager::TDocumentManager(TIniFile& iniFile, QMdiArea& area, QWidget& window)
    : FIniFile(iniFile), FArea(&area), FWindow(window)
{
    // The lists read and write through this ini file, so the pointer must be set before Start
    // loads them.
    for (TConfigBase* list : std::initializer_list<TConfigBase*>{&FRecentFiles, &FPreviousFiles})
        list->IniFile = &FIniFile;
    WireLists();
    CreateHighlighters();
    // This must come after CreateHighlighters, because it reads FHighlighters. It returns the
    // filter text the file dialogs use.
    FDialogFilter = LoadSyntaxSettings(FIniFile, FHighlighters);
    SetFallbackEncoding(Settings::Read(FIniFile, Settings::FallbackEncoding).toLatin1());
    FZoom = Settings::Read(FIniFile, Settings::EditorZoom);
    // A change of the active window can reorder the list that gets recorded, so it schedules a
    // record.
    connect(&area, &QMdiArea::subWindowActivated, this, &TDocumentManager::ScheduleSessionRecord);
}

TDocumentManager::~TDocumentManager() = default;

void TDocumentManager::WireLists()
{
    // Opens from either list go through OpenFile, the same path every other open takes.
    FRecentFiles.OnOpenFile = [this](const QString& path) { OpenFile(path); };
    FPreviousFiles.OnOpenFile = [this](const QString& path) { OpenFile(path); };
    // The open documents are listed most recently active first, each with its caret's line and
    // character.
    FPreviousFiles.OnListOpenFiles = [this] {
        QList<TLectornPreviousFiles::TOpenDocument> open;
        for (const TChildForm* document : Documents()) {
            const TBufferCoord caret = document->SynMemo1->CaretXY();
            open << TLectornPreviousFiles::TOpenDocument{document->FileName, caret.Line, caret.Char};
        }
        return open;
    };
    FPreviousFiles.OnPlaceCaret = [this](const QString& path, int line, int column) {
        const int index = FindOpenDocument(path);
        if (index < 0)
            return;
        TSynMemo* editor = Documents().at(index)->SynMemo1;
        // TBufferCoord takes the character first and the line second.
        editor->SetCaretXY(TBufferCoord{column, line});
        editor->CenterCaretLine();
    };
    FPreviousFiles.OnShowFile = [this](const QString& path) {
        const int index = FindOpenDocument(path);
        if (index >= 0)
            FArea->setActiveSubWindow(SubWindowOf(Documents().at(index)));
    };
    // A caret that moves is recorded a few seconds after it first moved,
    // however long it goes on moving.
    FCaretRecordTimer = new QTimer(this);
    FCaretRecordTimer->setSingleShot(true);
    FCaretRecordTimer->setInterval(CaretRecordDelayMs);
    connect(FCaretRecordTimer, &QTimer::timeout, this, &TDocumentManager::RecordSession);
}

void TDocumentManager::SetRecentFilesMenu(QMenu* menu, QAction* splitter, QAction* more)
{
    FRecentFiles.Menu = menu;
    FRecentFiles.Splitter = splitter;
    FRecentFiles.MoreItem = more;
}

void TDocumentManager::CreateHighlighters()
{
    // FHighlighterObjects owns the highlighters. FHighlighters holds plain pointers that stay
    // valid while those objects live, and it is rebuilt to match them.
    FHighlighterObjects = ::CreateHighlighters();
    // The HTML export colours the languages of the editor component's own
    // lexers by running them in a hidden editor.
    SetComponentStyler(&StyleWithComponentLexer);
    FHighlighters.clear();
    for (const auto& highlighter : FHighlighterObjects)
        FHighlighters.push_back(highlighter.get());
}

TSynCustomHighlighter* TDocumentManager::Dfm() const
{
    for (TSynCustomHighlighter* highlighter : FHighlighters)
        if (highlighter->Name() == QLatin1String("Dfm"))
            return highlighter;
    return nullptr;
}

TSynCustomHighlighter* TDocumentManager::PickHighlighter(const QString& FileName)
{
    // No candidate gives null and one candidate is used directly. With several, the user chooses;
    // cancelling or choosing nothing gives null, and the file opens without a highlighter.
    const std::vector<TSynCustomHighlighter*> candidates = HighlighterCandidatesOfFile(FHighlighters, FileName);
    if (candidates.empty())
        return nullptr;
    if (candidates.size() == 1)
        return candidates.front();
    TSyntaxChoicerForm chooser(candidates, &FWindow);
    if (chooser.exec() == QDialog::Accepted && chooser.SelectedIndex() >= 0)
        return candidates.at(static_cast<size_t>(chooser.SelectedIndex()));
    return nullptr;
}

int TDocumentManager::FilterIndexOf(const TChildForm* document) const
{
    return ::FilterIndexOf(FHighlighters, document ? document->SynMemo1->Highlighter() : nullptr);
}

QList<TChildForm*> TDocumentManager::Documents() const
{
    QList<TChildForm*> documents;
    if (!FArea)
        return documents;
    // Qt lists the history oldest first; index 0 is the most recently active.
    const QList<QMdiSubWindow*> windows = FArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (auto* document = qobject_cast<TChildForm*>((*it)->widget()))
            documents << document;
    return documents;
}

TChildForm* TDocumentManager::ActiveDocument() const
{
    QMdiSubWindow* active = FArea ? FArea->activeSubWindow() : nullptr;
    // activeSubWindow is null while the main window is not active; currentSubWindow still reports
    // the window that was last active.
    if (!active && FArea)
        active = FArea->currentSubWindow();
    return active ? qobject_cast<TChildForm*>(active->widget()) : nullptr;
}

int TDocumentManager::Count() const
{
    // Count builds the whole document list on every call.
    return static_cast<int>(Documents().size());
}

QMdiSubWindow* TDocumentManager::SubWindowOf(const TChildForm* document) const
{
    // A document shown in the area has its QMdiSubWindow as its parent widget.
    return document ? qobject_cast<QMdiSubWindow*>(document->parentWidget()) : nullptr;
}

int TDocumentManager::FindOpenDocument(const QString& FileName) const
{
    const QList<TChildForm*> documents = Documents();
    for (qsizetype i = 0; i < documents.size(); ++i)
        if (SamePath(documents[i]->FileName, FileName))
            return static_cast<int>(i);
    return -1;
}

void TDocumentManager::OpenFile(const QString& FileName, qint64 Position)
{
    OpenFile(FileName, Position, TOpenMode::Ordinary);
}

void TDocumentManager::OpenFile(const QString& FileName, qint64 Position, TOpenMode mode)
{
    // A folder, a missing path or any other non-regular file is ignored without a message.
    if (!IsRegularFile(FileName) || !FArea)
        return;
    TWaitCursor waitCursor;
    const int index = FindOpenDocument(FileName);
    if (index < 0) {
        CreateDocument(FileName, Position, nullptr, mode);
        return;
    }
    TChildForm* document = Documents().at(index);
    FArea->setActiveSubWindow(SubWindowOf(document));
    document->ShowPosition(Position);
    if (document->SynMemo1->isEnabled())
        document->SynMemo1->setFocus();
    // Reopening a document that is already open only moves it to the front of the recent list.
    FRecentFiles.MoveToFront(FileName);
}

void TDocumentManager::OpenFileAt(const QString& FileName, int line, int column)
{
    // OpenFile may fail, so the document is looked up again; a failed open gives -1 and nothing
    // more happens.
    OpenFile(FileName, -1);
    if (line <= 0)
        return;
    if (const int index = FindOpenDocument(FileName); index >= 0)
        Documents().at(index)->ShowPlace(line, column);
}

void TDocumentManager::SetStartupFiles(const QStringList& paths)
{
    FStartupFiles.clear();
    for (const QString& path : paths)
        FStartupFiles << TStartupFile{path};
}

bool TDocumentManager::IsLargeFile(const QString& FileName) const
{
    struct stat info {};
    // Megabytes are shifted by 20 to get bytes, so 50 gives 52428800. If stat fails, the file is
    // not treated as large.
    const auto limit = qint64(Settings::Read(FIniFile, Settings::LargeFileMegabytes)) << 20;
    return ::stat(EncodeFileName(FileName).constData(), &info) == 0 && info.st_size >= limit;
}

TChildForm* TDocumentManager::CreateDocument(const QString& FileName, qint64 Position, const TSnapshot* goneFileSnapshot,
                                             TOpenMode mode)
{
    TChildForm* document = nullptr;
    QMdiSubWindow* window = nullptr;
    QString failure;
    try {
        // The highlighter is picked before anything is created, because picking may show a dialog.
        TSynCustomHighlighter* highlighter = PickHighlighter(FileName);
        document = new TChildForm(FileName, this);
        document->SynMemo1->SetZoom(FZoom);
        connect(document->SynMemo1, &TSynMemo::ZoomChanged, this, &TDocumentManager::SetZoom);
        window = FArea->addSubWindow(document);
        // Painted once in its place. Only the new window waits for it: held
        // for the whole area, every open would visit every other document's
        // widgets, twice.
        window->setUpdatesEnabled(false);
        emit WindowCreated(window);
        // Count already includes the new window, so only the first document opens maximized.
        if (Count() == 1)
            window->showMaximized();
        else
            window->show();
        window->setUpdatesEnabled(true);
        TWaitCursor waitCursor;
        if (goneFileSnapshot)
            document->ShowKeptTextOfGoneFile(highlighter, *goneFileSnapshot);
        // Restoring a gone file's kept text never uses large mode. An explicit Large open skips
        // the stat check.
        const bool large = !goneFileSnapshot && (mode == TOpenMode::Large || IsLargeFile(FileName));
        // For a gone file, the text shown above counts as success, and the file is not added to
        // the recent list because no file exists.
        if (goneFileSnapshot || (large ? document->LoadLargeFile(highlighter) : document->LoadFile(highlighter, Position))) {
            if (!goneFileSnapshot)
                FRecentFiles.Add(FileName);
            emit DocumentsChanged();
            WatchForSessionRecord(window);
            return document;
        }
        failure = document->StatusText();
    } catch (const Exception& error) {
        failure = error.Message();
    }
    // Deleting the subwindow also deletes the document it holds. The document is deleted alone
    // only when the failure came before addSubWindow.
    if (window) {
        // Removed at once, so the next question of the program already sees
        // the right number of documents.
        FArea->removeSubWindow(window);
        delete window;
    } else {
        delete document;
    }
    PostChildChanged();
    ShowOpenError(FileName + QStringLiteral("\n\n") + failure);
    return nullptr;
}

void TDocumentManager::WatchForSessionRecord(QMdiSubWindow* window)
{
    ScheduleSessionRecord();
    auto* document = qobject_cast<TChildForm*>(window->widget());
    // The timer starts only when idle, so later moves do not push it back.
    connect(document->SynMemo1, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (!FCaretRecordTimer->isActive())
            FCaretRecordTimer->start();
    });
    // Closing a document changes the list to record.
    connect(window, &QObject::destroyed, this, &TDocumentManager::ScheduleSessionRecord);
}

void TDocumentManager::PostChildChanged()
{
    // Documents closed while the program ends leave the menus alone.
    if (!FEnding)
        QMetaObject::invokeMethod(this, &TDocumentManager::DocumentsChanged, Qt::QueuedConnection);
}

void TDocumentManager::DocumentModified()
{
    emit TextModified();
}

void TDocumentManager::Start()
{
    FRecentFiles.Load();
    // The previous files load once the event loop runs, after Start has returned.
    QMetaObject::invokeMethod(this, &TDocumentManager::LoadPrevious, Qt::QueuedConnection);
}

void TDocumentManager::LoadPrevious()
{
    FPreviousFiles.Load();
    // What could not be opened leaves the list.
    ScheduleSessionRecord();
    OpenStartupFiles();
    OfferRecovery();
}

void TDocumentManager::ApplySettings()
{
    SetFallbackEncoding(Settings::Read(FIniFile, Settings::FallbackEncoding).toLatin1());
    FRecentFiles.SetMaxAllowed(Settings::Read(FIniFile, Settings::MaxRecentAllowed));
    FRecentFiles.SetMaxDisplayed(Settings::Read(FIniFile, Settings::MaxRecentDisplayed));
}

void TDocumentManager::SetZoom(int zoom)
{
    // The zoom is clamped to the editor's range. A value equal to the current zoom changes nothing
    // and is not passed to the documents.
    zoom = std::clamp(zoom, TSynMemo::MinZoom, TSynMemo::MaxZoom);
    if (zoom == FZoom)
        return;
    FZoom = zoom;
    for (TChildForm* document : Documents())
        document->SynMemo1->SetZoom(zoom);
}

void TDocumentManager::ScheduleSessionRecord()
{
    // Documents opened or closed together are recorded once.
    if (FSessionRecordPending || FEnding)
        return;
    FSessionRecordPending = true;
    // Every request made before the zero-delay timer fires shares its single record.
    QTimer::singleShot(0, this, [this] {
        FSessionRecordPending = false;
        RecordSession();
    });
}

void TDocumentManager::RecordSession()
{
    if (FEnding)
        return;
    try {
        FPreviousFiles.Record();
        FSessionRecordFailed = false;
    } catch (const Exception& error) {
        // Said once, not at every document change, until a write works again.
        if (!std::exchange(FSessionRecordFailed, true))
            TApplication::ShowException(error.Message());
    }
}

void TDocumentManager::BeginEnding()
{
    FEnding = true;
    // What is left to restore stays in the store.
    if (FRestorer)
        FRestorer->Cancel();
}

bool TDocumentManager::QueryCloseAll()
{
    // Checking stops at the first document that refuses; the documents before it have already been
    // asked.
    for (TChildForm* document : Documents())
        if (!document->QuerySave())
            return false;
    return true;
}

QString TDocumentManager::OpenDialogFolder(const QString& browsedFolder) const
{
    // The active document's folder takes precedence over the browsed folder.
    if (const TChildForm* document = ActiveDocument())
        return QFileInfo(document->FileName).absolutePath();
    return browsedFolder;
}

void TDocumentManager::ShowOpenDialog(const QString& browsedFolder, TOpenMode mode)
{
    // The dialog keeps the type and folder the user last chose for the rest
    // of the run; a document or folder in view still gives the folder.
    const QString folder = OpenDialogFolder(browsedFolder);
    QFileDialog dialog(&FWindow, mode == TOpenMode::Large ? QStringLiteral("Open as Large File") : QStringLiteral("Open"),
                       folder.isEmpty() ? FOpenDialogFolder : folder);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(DialogNameFilters(FDialogFilter));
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
        OpenFile(path, -1, mode);
}

void TDocumentManager::CloseActive()
{
    if (QMdiSubWindow* window = FArea ? FArea->activeSubWindow() : nullptr)
        window->close();
}

void TDocumentManager::CloseAll()
{
    const QList<TChildForm*> documents = Documents();
    // Documents close oldest active first. One that refuses to close stays open and the loop goes
    // on. Removing and deleting each window at once updates the document list immediately.
    for (auto it = documents.crbegin(); it != documents.crend(); ++it) {
        TChildForm* document = *it;
        if (!document->QuerySave())
            continue;
        QMdiSubWindow* window = SubWindowOf(document);
        FArea->removeSubWindow(window);
        delete window;
    }
    emit DocumentsChanged();
}

void TDocumentManager::SaveActive()
{
    if (TChildForm* document = ActiveDocument())
        document->Save();
}

void TDocumentManager::SaveActiveAs()
{
    TChildForm* document = ActiveDocument();
    if (!document)
        return;
    const QStringList nameFilters = DialogNameFilters(FDialogFilter);
    QFileDialog dialog(&FWindow, QStringLiteral("Save As"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(nameFilters);
    const int filterIndex = FilterIndexOf(document);
    // The filter index counts from 1; 0 or an index out of range preselects no filter.
    if (filterIndex >= 1 && filterIndex <= nameFilters.size())
        dialog.selectNameFilter(nameFilters[filterIndex - 1]);
    QString chosen = document->FileName;
    if (!AskNameNotOpen(dialog, chosen))
        return;
    // The recent list and the session change only when the save succeeds.
    if (document->SaveAs(chosen)) {
        FRecentFiles.Add(chosen);
        ScheduleSessionRecord();
    }
}

bool TDocumentManager::AskNameNotOpen(QFileDialog& dialog, QString& chosen)
{
    // The dialog repeats until the user picks a name that is not open or cancels. chosen keeps the
    // last pick so the next round preselects it.
    while (true) {
        dialog.selectFile(chosen);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen = dialog.selectedFiles().first();
        if (FindOpenDocument(chosen) == -1)
            return true;
        QMessageBox::information(&FWindow, QStringLiteral("Existing File!"),
                                 QStringLiteral("The selected file is already open"));
    }
}
