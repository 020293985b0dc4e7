#include "Mainform.h"

#include "Application.h"
#include "Framebounds.h"
#include "Mainformdroptarget.h"
#include "Panelwidget.h"
#include "Keyboardcontextmenu.h"
#include "search/Filesearchresults.h"
#include "config/Settingsschema.h"
#include "config/Syntaxsettings.h"
#include "documents/Childform.h"
#include "platform/Exception.h"
#include "platform/Inifile.h"
#include "platform/Splitter.h"
#include "platform/Textscan.h"
#include "editor/highlighters/Synhighlighters.h"
#include "editor/Synmemo.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <functional>

TMainForm* MainForm = nullptr;

namespace {

constexpr int CaretRecordDelayMs = 3000;

template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    if constexpr (std::is_same_v<T, QMenu>)
        object->menuAction()->setObjectName(QLatin1String(name));
    return object;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption, bool visible = true,
                 const QKeySequence& shortcut = {})
{
    QAction* action = Named(menu->addAction(caption), name);
    action->setShortcut(shortcut);
    action->setVisible(visible);
    return action;
}

} // namespace

TMainForm::TMainForm(const QString& iniPath, QWidget* parent)
    : QMainWindow(parent), IniFile(std::make_unique<TIniFile>(iniPath))
{
    MainForm = this;
    DocumentHost = this;
    ApplicationTerminating = false;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Lectorn"));
    SetProgramIcon();
    resize(560, 411);
    CreateLayout();
    CreateMenus();
    connect(MDIClient, &QMdiArea::subWindowActivated, this, &TMainForm::UpdateCaption);
    connect(MDIClient, &QMdiArea::subWindowActivated, this, &TMainForm::ScheduleSessionRecord);
    connect(MDIClient, &QMdiArea::subWindowActivated, this,
            [this] { FoldersFilesPanel->SetDocumentsOpen(MDIChildCount() > 0); });
    NameControlsForScreenReaders();

    WireLists();
    WirePanel();
    for (TConfigBase* list : std::initializer_list<TConfigBase*>{&FRecentFiles, &FPreviousFiles})
        list->IniFile = IniFile.get();

    LoadWindowSettings();
    CreateHighlighters();
    DialogFilter = LoadSyntaxSettings(*IniFile, Highlighters);
    FoldersFilesPanel->LoadLists();
    FRecentFiles.Load();
    QMetaObject::invokeMethod(this, &TMainForm::UmLoadPrevious, Qt::QueuedConnection);
    FDropTarget = new TMainFormDropTarget(this);
    new TKeyboardContextMenu(this);
}

TMainForm::~TMainForm()
{
    FoldersFilesPanel->EndAutoHide();
    // Documents closed from here on do not post menu updates to a frame that
    // is going away.
    MainForm = nullptr;
    DocumentHost = nullptr;
    ApplicationTerminating = true;
    // The documents' windows go with the area and still signal the frame as
    // they go: its slots must see no area rather than one half destroyed.
    delete std::exchange(MDIClient, nullptr);
}

void TMainForm::CreateLayout()
{
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    FoldersFilesPanel = new TPanelWidget(*IniFile, central);

    VertSplitter = Named(new TSplitter(Qt::Horizontal, FoldersFilesPanel, central), "VertSplitter");
    VertSplitter->MinSize = TPanelWidget::DesignWidth;
    VertSplitter->OnCanResize = [this](int& newSize, bool& accept) { accept = FoldersFilesPanel->CanResizeTo(newSize); };
    FoldersFilesPanel->SetEdge(VertSplitter);

    // The document area sits in an inner main window whose bottom dock area
    // receives the search results window.
    DockPanel = Named(new QMainWindow(central), "DockPanel");
    DockPanel->setWindowFlags(Qt::Widget);
    DockPanel->setDockOptions(QMainWindow::AnimatedDocks);
    MDIClient = Named(new QMdiArea(DockPanel), "MDIClient");
    MDIClient->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    DockPanel->setCentralWidget(MDIClient);

    row->addWidget(FoldersFilesPanel);
    row->addWidget(VertSplitter);
    row->addWidget(DockPanel, 1);
    setCentralWidget(central);

}

void TMainForm::CreateMenus()
{
    // The menu bar stands in a holder: a maximised document then keeps its
    // title bar in the document area instead of moving its buttons into the
    // menu bar's corner, where "&About" stands.
    auto* menuHolder = Named(new QWidget(this), "MenuHolder");
    auto* holderLayout = new QHBoxLayout(menuHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    MainMenu1 = Named(new QMenuBar(menuHolder), "MainMenu1");
    holderLayout->addWidget(MainMenu1);
    setMenuWidget(menuHolder);

    File1 = Named(MainMenu1->addMenu(QStringLiteral("&File")), "File1");
    Open1 = AddItem(File1, "Open1", QStringLiteral("&Open..."), true, QKeySequence(Qt::CTRL | Qt::Key_O));
    Named(File1->addSeparator(), "N3");
    Save1 = AddItem(File1, "Save1", QStringLiteral("&Save"), false, QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAs1 = AddItem(File1, "SaveAs1", QStringLiteral("Save &As..."), false);
    Close1 = AddItem(File1, "Close1", QStringLiteral("&Close"), false);
    Close1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
    CloseAll1 = AddItem(File1, "CloseAll1", QStringLiteral("C&lose All"), false);
    Named(File1->addSeparator(), "N2");
    Exit1 = AddItem(File1, "Exit1", QStringLiteral("E&xit"));

    Search1 = Named(MainMenu1->addMenu(QStringLiteral("&Search")), "Search1");
    Find1 = AddItem(Search1, "Find1", QStringLiteral("&Find..."), false, QKeySequence(Qt::CTRL | Qt::Key_F));
    FindNext1 = AddItem(Search1, "FindNext1", QStringLiteral("Find &Next"), false, QKeySequence(Qt::Key_F3));
    Named(Search1->addSeparator(), "N1");
    FindInFiles1 = AddItem(Search1, "FindInFiles1", QStringLiteral("Find &In Files..."), true,
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));

    RecentFilesMenu = Named(MainMenu1->addMenu(QStringLiteral("&Recent Files")), "RecentFilesMenu");
    RecentFilesMenu->menuAction()->setVisible(false);
    RecentFilesSplitter = Named(RecentFilesMenu->addSeparator(), "RecentFilesSplitter");
    RecentFilesMore = AddItem(RecentFilesMenu, "RecentFilesMore", QStringLiteral("&More Recent Files..."));
    ClearRecentFilesList1 = AddItem(RecentFilesMenu, "ClearRecentFilesList1", QStringLiteral("&Clear Recent Files List"));

    Options1 = Named(MainMenu1->addMenu(QStringLiteral("&Options")), "Options1");
    Configure1 = AddItem(Options1, "Configure1", QStringLiteral("&Configure..."));
    Named(Options1->addSeparator(), "N5");
    ShowFoldersFiles = AddItem(Options1, "ShowFoldersFiles", QStringLiteral("&Show Folders/Files"), false);
    HideFoldersFiles = AddItem(Options1, "HideFoldersFiles", QStringLiteral("&Hide Folders/Files"));

    View1 = Named(MainMenu1->addMenu(QStringLiteral("&View")), "View1");
    View1->menuAction()->setVisible(false);
    Arrange1 = AddItem(View1, "Arrange1", QStringLiteral("&Arrange Windows"));
    Cascade1 = AddItem(View1, "Cascade1", QStringLiteral("&Cascade Windows"));
    Tile1 = AddItem(View1, "Tile1", QStringLiteral("&Tile Windows"));
    connect(View1, &QMenu::aboutToShow, this, &TMainForm::FillViewMenu);

    // "&About" stands at the right end of the menu bar.
    auto* corner = Named(new QMenuBar(MainMenu1), "AboutMenuBar");
    About1 = Named(corner->addAction(QStringLiteral("&About")), "About1");
    MainMenu1->setCornerWidget(corner, Qt::TopRightCorner);

    connect(Open1, &QAction::triggered, this, &TMainForm::Open1Click);
    connect(Save1, &QAction::triggered, this, &TMainForm::Save1Click);
    connect(SaveAs1, &QAction::triggered, this, &TMainForm::SaveAs1Click);
    connect(Close1, &QAction::triggered, this, &TMainForm::Close1Click);
    connect(CloseAll1, &QAction::triggered, this, &TMainForm::CloseAll1Click);
    connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
    connect(Find1, &QAction::triggered, this, &TMainForm::Find1Click);
    connect(FindNext1, &QAction::triggered, this, &TMainForm::FindNext1Click);
    connect(FindInFiles1, &QAction::triggered, this, &TMainForm::FindInFiles1Click);
    connect(RecentFilesMore, &QAction::triggered, this, &TMainForm::RecentFilesMoreClick);
    connect(ClearRecentFilesList1, &QAction::triggered, this, &TMainForm::ClearRecentFilesList1Click);
    CreateExportMenu();
    connect(Configure1, &QAction::triggered, this, &TMainForm::Configure1Click);
    connect(ShowFoldersFiles, &QAction::triggered, this, &TMainForm::ShowFoldersFilesClick);
    connect(HideFoldersFiles, &QAction::triggered, this, &TMainForm::HideFoldersFilesClick);
    connect(Arrange1, &QAction::triggered, this, &TMainForm::Arrange1Click);
    connect(Cascade1, &QAction::triggered, this, &TMainForm::Cascade1Click);
    connect(Tile1, &QAction::triggered, this, &TMainForm::Tile1Click);
    connect(About1, &QAction::triggered, this, &TMainForm::About1Click);
}

void TMainForm::WireLists()
{
    FRecentFiles.Menu = RecentFilesMenu;
    FRecentFiles.Splitter = RecentFilesSplitter;
    FRecentFiles.MoreItem = RecentFilesMore;
    FRecentFiles.OnOpenFile = [this](const QString& path) { OpenFile(path); };
    FPreviousFiles.OnOpenFile = [this](const QString& path) { OpenFile(path); };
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
        editor->SetCaretXY(TBufferCoord{column, line});
        editor->CenterCaretLine();
    };
    FPreviousFiles.OnShowFile = [this](const QString& path) {
        const int index = FindOpenDocument(path);
        if (index >= 0)
            MDIClient->setActiveSubWindow(SubWindowOf(Documents().at(index)));
    };
    // A caret that moves is recorded a few seconds after it first moved,
    // however long it goes on moving.
    FCaretRecordTimer = new QTimer(this);
    FCaretRecordTimer->setSingleShot(true);
    FCaretRecordTimer->setInterval(CaretRecordDelayMs);
    connect(FCaretRecordTimer, &QTimer::timeout, this, &TMainForm::RecordSession);
}

void TMainForm::LoadWindowSettings()
{
    PlaceFrame(Settings::Read(*IniFile, Settings::MainWindowSize));
    FoldersFilesPanel->LoadSettings(size());
}

void TMainForm::WirePanel()
{
    connect(FoldersFilesPanel, &TPanelWidget::OpenFileRequested, this, [this](const QString& path) { OpenFile(path); });
    connect(FoldersFilesPanel, &TPanelWidget::VisibilityChanged, this, [this](bool visible) {
        ShowFoldersFiles->setVisible(!visible);
        HideFoldersFiles->setVisible(visible);
    });
}

void TMainForm::HideDocumentMenus()
{
    for (QAction* item : {Close1, CloseAll1, Save1, SaveAs1, View1->menuAction(), Find1, FindNext1})
        item->setVisible(false);
}

void TMainForm::CreateHighlighters()
{
    FHighlighterObjects = ::CreateHighlighters();
    Highlighters.clear();
    for (const auto& highlighter : FHighlighterObjects)
        Highlighters.push_back(highlighter.get());
}

TSynCustomHighlighter* TMainForm::Dfm() const
{
    for (TSynCustomHighlighter* highlighter : Highlighters)
        if (highlighter->Name() == QLatin1String("Dfm"))
            return highlighter;
    return nullptr;
}

void TMainForm::PostChildChanged()
{
    QMetaObject::invokeMethod(this, &TMainForm::UmChildChanged, Qt::QueuedConnection);
}

void TMainForm::DocumentModified()
{
    Save1->setVisible(true);
    SaveAs1->setVisible(true);
}

void TMainForm::UmChildChanged()
{
    const int count = MDIChildCount();
    FoldersFilesPanel->SetDocumentsOpen(count > 0);
    CloseAll1->setVisible(count > 1);
    if (count > 0)
        return;
    HideDocumentMenus();
    FoldersFilesPanel->ShowPanel();
}

void TMainForm::UmLoadPrevious()
{
    FPreviousFiles.Load();
    // What could not be opened leaves the list.
    ScheduleSessionRecord();
    OpenStartupFiles();
    OfferRecovery();
}

void TMainForm::ScheduleSessionRecord()
{
    // Documents opened or closed together are recorded once.
    if (FSessionRecordPending || ApplicationTerminating)
        return;
    FSessionRecordPending = true;
    QTimer::singleShot(0, this, [this] {
        FSessionRecordPending = false;
        RecordSession();
    });
}

void TMainForm::RecordSession()
{
    if (ApplicationTerminating || !IniFile)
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

void TMainForm::ShowFoldersFilesClick()
{
    FoldersFilesPanel->ShowPanel();
}

void TMainForm::HideFoldersFilesClick()
{
    FoldersFilesPanel->HidePanel();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Ended by a signal (a logout, a kill), nobody may be there to answer:
    // the unsaved texts were kept as snapshots, offered back at the next start.
    if (!ExitRequestedBySignal() && !CloseQueryDocuments()) {
        event->ignore();
        return;
    }
    FormClose();
    ApplicationTerminating = true;
    event->accept();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !IniFile)
        return;
    FoldersFilesPanel->RereadLists();
    FRecentFiles.Reread();
}

bool TMainForm::CloseQueryDocuments()
{
    for (TChildForm* document : Documents())
        if (!document->QuerySave())
            return false;
    return true;
}

void TMainForm::FormClose()
{
    if (FileSearchResultsForm)
        FileSearchResultsForm->close();
    FoldersFilesPanel->EndAutoHide();
    // A failed write ends the exit with the error box. When a signal ends the
    // program nobody may be there to answer a box: each failure goes to
    // standard error and the other lists are still saved.
    const auto store = [](const std::function<void()>& write) {
        if (!ExitRequestedBySignal()) {
            write();
            return;
        }
        try {
            write();
        } catch (const Exception& error) {
            TApplication::ShowException(error.Message());
        }
    };
    store([this] { WriteFrameSettings(); });
    store([this] { IniFile->UpdateFile(); });
    store([this] { FRecentFiles.Save(); });
    store([this] { FPreviousFiles.Save(); });
    showMinimized();
}

void TMainForm::WriteFrameSettings()
{
    // One replacement of the file for all of the frame's keys.
    TIniFile::Batch batch(*IniFile);
    if (Settings::Read(*IniFile, Settings::StoreWindowSizes)) {
        Settings::Write(*IniFile, Settings::MainWindowSize, FrameBoundsText());
    } else {
        Settings::Remove(*IniFile, Settings::MainWindowSize);
    }
    FoldersFilesPanel->WriteSettings();
}

void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::ClearRecentFilesList1Click()
{
    FRecentFiles.Clear();
}

void TMainForm::RecentFilesMoreClick()
{
    FRecentFiles.ShowMoreDialog(this);
}

