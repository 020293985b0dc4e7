/*
 * Builds and runs the program's single frame window. The constructor makes the dialogs, the layout
 * and the menus, then the document manager on top of the MDI area, and wires menus, panel and
 * manager to each other before loading settings and lists. Menu commands are objects with names,
 * and UpdateDocumentCommands is the one place that shows or hides them; it runs whenever documents
 * come, go or change. Coming to the front rereads the lists that another running copy may have
 * changed. Exit runs close, then closeEvent, then FormClose, which writes settings and lists; the
 * destructor then removes the MDI area before the members go.
 */
#include "Mainform.h"

#include "Application.h"
#include "Documentmanager.h"
#include "Framebounds.h"
#include "Mainformdroptarget.h"
#include "Panelwidget.h"
#include "Symbolnavigator.h"
#include "search/Fileindex.h"
#include "search/Quickopenform.h"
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

namespace {

// Returns the object it was given, so it can wrap a creating call. For a QMenu the menu's entry in
// its parent gets the same name too, so either one can be found by that name.
template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    if constexpr (std::is_same_v<T, QMenu>)
        object->menuAction()->setObjectName(QLatin1String(name));
    return object;
}

// The default empty key sequence leaves the item with no shortcut.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption, bool visible = true,
                 const QKeySequence& shortcut = {})
{
    QAction* action = Named(menu->addAction(caption), name);
    action->setShortcut(shortcut);
    action->setVisible(visible);
    return action;
}

} // namespace

// The order matters. CreateLayout must come before the document manager, which takes *MDIClient.
// CreateMenus must come before WireDocuments, which hands over the recent-files menu.
// UpdateDocumentCommands runs last because it reaches items made by CreateViewCommands and
// CreateExportMenu.
TMainForm::TMainForm(const QString& iniPath, QWidget* parent)
    : QMainWindow(parent), IniFile(std::make_unique<TIniFile>(iniPath))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Lectorn"));
    SetProgramIcon();
    resize(560, 411);
    FindDialog1 = CreateFindDialog();
    ReplaceDialog1 = CreateReplaceDialog();
    CreateLayout();
    CreateMenus();
    FDocuments = std::make_unique<TDocumentManager>(*IniFile, *MDIClient, *this);
    connect(MDIClient, &QMdiArea::subWindowActivated, this, &TMainForm::UpdateCaption);
    connect(MDIClient, &QMdiArea::subWindowActivated, this, &TMainForm::DocumentActivated);
    // Keeps the panel told whether any document is open each time the active window changes,
    // including to none.
    connect(MDIClient, &QMdiArea::subWindowActivated, this,
            [this] { FoldersFilesPanel->SetDocumentsOpen(FDocuments->Count() > 0); });
    NameControlsForScreenReaders();

    WireDocuments();
    WirePanel();
    LoadWindowSettings();
    ApplyDocumentView();
    FoldersFilesPanel->LoadLists();
    // The panel's lists are loaded first. UpdateDocumentCommands follows so the menus match
    // whatever documents exist after Start.
    FDocuments->Start();
    UpdateDocumentCommands();
    FDropTarget = new TMainFormDropTarget(this, *FDocuments);
    // No pointer is kept: the frame owns it as its QObject parent and deletes it with itself.
    new TKeyboardContextMenu(this);
}

TMainForm::~TMainForm()
{
    // Ends the panel's auto-hide before the documents and the area are torn down.
    FoldersFilesPanel->EndAutoHide();
    // Documents closed from here on change no menus of a frame that is
    // going away.
    FDocuments->BeginEnding();
    // The documents' windows go with the area and still signal the frame as
    // they go: its slots must see no area rather than one half destroyed.
    delete std::exchange(MDIClient, nullptr);
    // They listen to the file indexes, which go before the frame's children.
    delete std::exchange(QuickOpenForm, nullptr);
    delete std::exchange(FSymbols, nullptr);
}

// Places the panel, the splitter that forms its edge, and the document area in one row with no
// margins or gaps.
void TMainForm::CreateLayout()
{
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    FoldersFilesPanel = new TPanelWidget(*IniFile, central);

    VertSplitter = Named(new TSplitter(Qt::Horizontal, FoldersFilesPanel, central), "VertSplitter");
    // The splitter never makes the panel narrower than its design width, and OnCanResize lets the
    // panel refuse any other width.
    VertSplitter->MinSize = TPanelWidget::DesignWidth;
    VertSplitter->OnCanResize = [this](int& newSize, bool& accept) { accept = FoldersFilesPanel->CanResizeTo(newSize); };
    FoldersFilesPanel->SetEdge(VertSplitter);

    // The document area sits in an inner main window whose bottom dock area
    // receives the search results window.
    DockPanel = Named(new QMainWindow(central), "DockPanel");
    // Makes the inner main window an ordinary child widget rather than a top-level window.
    DockPanel->setWindowFlags(Qt::Widget);
    DockPanel->setDockOptions(QMainWindow::AnimatedDocks);
    MDIClient = Named(new QMdiArea(DockPanel), "MDIClient");
    // Orders activation by history, so stepping between windows follows their last use rather than
    // their creation order.
    MDIClient->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    DockPanel->setCentralWidget(MDIClient);

    row->addWidget(FoldersFilesPanel);
    row->addWidget(VertSplitter);
    // Stretch factor 1: the document area takes all extra width when the frame grows, and the
    // panel and splitter keep their size.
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
    OpenLarge1 = AddItem(File1, "OpenLarge1", QStringLiteral("Open as &Large File..."));
    QuickOpen1 = AddItem(File1, "QuickOpen1", QStringLiteral("&Quick Open..."), true, QKeySequence(Qt::CTRL | Qt::Key_P));
    // Separators get names so code can find them later with findChild, as UpdateDocumentCommands
    // does with N6, N8 and N9.
    Named(File1->addSeparator(), "N3");
    Save1 = AddItem(File1, "Save1", QStringLiteral("&Save"), true, QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAs1 = AddItem(File1, "SaveAs1", QStringLiteral("Save &As..."));
    ReopenWithEncoding1 = AddItem(File1, "ReopenWithEncoding1", QStringLiteral("&Reopen with Encoding..."));
    SaveWithEncoding1 = AddItem(File1, "SaveWithEncoding1", QStringLiteral("Save with &Encoding..."));
    Close1 = AddItem(File1, "Close1", QStringLiteral("&Close"));
    Close1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
    CloseAll1 = AddItem(File1, "CloseAll1", QStringLiteral("C&lose All"));
    Named(File1->addSeparator(), "N2");
    Exit1 = AddItem(File1, "Exit1", QStringLiteral("E&xit"));

    Search1 = Named(MainMenu1->addMenu(QStringLiteral("&Search")), "Search1");
    Find1 = AddItem(Search1, "Find1", QStringLiteral("&Find..."), true, QKeySequence(Qt::CTRL | Qt::Key_F));
    FindNext1 = AddItem(Search1, "FindNext1", QStringLiteral("Find &Next"), true, QKeySequence(Qt::Key_F3));
    FindPrevious1 = AddItem(Search1, "FindPrevious1", QStringLiteral("Find &Previous"), true,
                            QKeySequence(Qt::SHIFT | Qt::Key_F3));
    Replace1 = AddItem(Search1, "Replace1", QStringLiteral("&Replace..."), true, QKeySequence(Qt::CTRL | Qt::Key_H));
    // The document's own Alt+G, and Ctrl+G as other editors have it; the
    // frame holds both, so they work wherever the focus is.
    GoToLineNumber1 = AddItem(Search1, "GoToLineNumber1", QStringLiteral("&Go To Line..."));
    GoToLineNumber1->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_G), QKeySequence(Qt::CTRL | Qt::Key_G)});
    Named(Search1->addSeparator(), "N1");
    FindInFiles1 = AddItem(Search1, "FindInFiles1", QStringLiteral("Find &In Files..."), true,
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    NextResult1 = AddItem(Search1, "NextResult1", QStringLiteral("N&ext Result"), true, QKeySequence(Qt::Key_F4));
    PreviousResult1 = AddItem(Search1, "PreviousResult1", QStringLiteral("Pre&vious Result"), true,
                              QKeySequence(Qt::SHIFT | Qt::Key_F4));
    CreateGoToMenus();

    RecentFilesMenu = Named(MainMenu1->addMenu(QStringLiteral("&Recent Files")), "RecentFilesMenu");
    // The menu starts hidden. The menu, its separator and its More item are handed to the document
    // manager in WireDocuments.
    RecentFilesMenu->menuAction()->setVisible(false);
    RecentFilesSplitter = Named(RecentFilesMenu->addSeparator(), "RecentFilesSplitter");
    RecentFilesMore = AddItem(RecentFilesMenu, "RecentFilesMore", QStringLiteral("&More Recent Files..."));
    ClearRecentFilesList1 = AddItem(RecentFilesMenu, "ClearRecentFilesList1", QStringLiteral("&Clear Recent Files List"));

    Options1 = Named(MainMenu1->addMenu(QStringLiteral("&Options")), "Options1");
    Configure1 = AddItem(Options1, "Configure1", QStringLiteral("&Configure..."));
    Named(Options1->addSeparator(), "N5");
    // Exactly one of Show and Hide is visible at a time. They start as for a visible panel, and
    // WirePanel switches them on each VisibilityChanged.
    ShowFoldersFiles = AddItem(Options1, "ShowFoldersFiles", QStringLiteral("&Show Folders/Files"), false);
    HideFoldersFiles = AddItem(Options1, "HideFoldersFiles", QStringLiteral("&Hide Folders/Files"));

    View1 = Named(MainMenu1->addMenu(QStringLiteral("&View")), "View1");
    // Runs before Arrange is added, so its commands stand at the top of the View menu.
    CreateViewCommands();
    Arrange1 = AddItem(View1, "Arrange1", QStringLiteral("&Arrange Windows"));
    Cascade1 = AddItem(View1, "Cascade1", QStringLiteral("&Cascade Windows"));
    Tile1 = AddItem(View1, "Tile1", QStringLiteral("&Tile Windows"));
    Named(View1->addSeparator(), "N6");
    SearchResults1 = AddItem(View1, "SearchResults1", QStringLiteral("&Search Results"));
    // The View menu is refilled each time it opens.
    connect(View1, &QMenu::aboutToShow, this, &TMainForm::FillViewMenu);

    // "&About" stands at the right end of the menu bar.
    auto* corner = Named(new QMenuBar(MainMenu1), "AboutMenuBar");
    About1 = Named(corner->addAction(QStringLiteral("&About")), "About1");
    MainMenu1->setCornerWidget(corner, Qt::TopRightCorner);

    connect(Open1, &QAction::triggered, this, &TMainForm::Open1Click);
    connect(OpenLarge1, &QAction::triggered, this,
            [this] { FDocuments->ShowOpenDialog(FoldersFilesPanel->BrowsedFolder(), TDocumentManager::TOpenMode::Large); });
    connect(QuickOpen1, &QAction::triggered, this, &TMainForm::QuickOpen1Click);
    connect(Save1, &QAction::triggered, this, &TMainForm::Save1Click);
    connect(SaveAs1, &QAction::triggered, this, &TMainForm::SaveAs1Click);
    connect(ReopenWithEncoding1, &QAction::triggered, this, [this] {
        if (TChildForm* document = FDocuments->ActiveDocument())
            document->ChooseEncodingToReopen();
    });
    connect(SaveWithEncoding1, &QAction::triggered, this, [this] {
        if (TChildForm* document = FDocuments->ActiveDocument())
            document->ChooseEncodingToSave();
    });
    // The encoding commands are offered on a text loaded from a file.
    connect(File1, &QMenu::aboutToShow, this, [this] {
        const TChildForm* document = FDocuments->ActiveDocument();
        const bool apply = document && document->EncodingCommandsApply();
        ReopenWithEncoding1->setEnabled(apply);
        SaveWithEncoding1->setEnabled(apply);
    });
    connect(Close1, &QAction::triggered, this, &TMainForm::Close1Click);
    connect(CloseAll1, &QAction::triggered, this, &TMainForm::CloseAll1Click);
    connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
    connect(Find1, &QAction::triggered, this, &TMainForm::Find1Click);
    connect(FindNext1, &QAction::triggered, this, &TMainForm::FindNext1Click);
    connect(FindPrevious1, &QAction::triggered, this, &TMainForm::FindPrevious1Click);
    connect(Replace1, &QAction::triggered, this, &TMainForm::Replace1Click);
    connect(GoToLineNumber1, &QAction::triggered, this, [this] {
        if (TChildForm* document = FDocuments->ActiveDocument())
            document->GoToLine1Click();
    });
    // Replacing is offered on a document that may be changed.
    connect(Search1, &QMenu::aboutToShow, this, [this] {
        const TChildForm* document = FDocuments->ActiveDocument();
        // Replace is disabled with no active document or when the editor is read-only. The check
        // runs each time the menu opens.
        Replace1->setEnabled(document && !document->SynMemo1->ReadOnly());
    });
    connect(NextResult1, &QAction::triggered, this, &TMainForm::NextResult1Click);
    connect(PreviousResult1, &QAction::triggered, this, &TMainForm::PreviousResult1Click);
    connect(SearchResults1, &QAction::triggered, this, &TMainForm::SearchResults1Click);
    connect(FindInFiles1, &QAction::triggered, this, &TMainForm::FindInFiles1Click);
    connect(RecentFilesMore, &QAction::triggered, this, &TMainForm::RecentFilesMoreClick);
    connect(ClearRecentFilesList1, &QAction::triggered, this, &TMainForm::ClearRecentFilesList1Click);
    // Must run before the constructor calls UpdateDocumentCommands, whose list includes
    // ExportHtml1.
    CreateExportMenu();
    connect(Configure1, &QAction::triggered, this, &TMainForm::Configure1Click);
    connect(ShowFoldersFiles, &QAction::triggered, this, &TMainForm::ShowFoldersFilesClick);
    connect(HideFoldersFiles, &QAction::triggered, this, &TMainForm::HideFoldersFilesClick);
    connect(Arrange1, &QAction::triggered, this, &TMainForm::Arrange1Click);
    connect(Cascade1, &QAction::triggered, this, &TMainForm::Cascade1Click);
    connect(Tile1, &QAction::triggered, this, &TMainForm::Tile1Click);
    connect(About1, &QAction::triggered, this, &TMainForm::About1Click);
}

void TMainForm::WireDocuments()
{
    // Ctrl+click in any document goes to a definition from the start.
    if (TSymbolNavigator::Available())
        PrepareSymbols();
    FDocuments->SetRecentFilesMenu(RecentFilesMenu, RecentFilesSplitter, RecentFilesMore);
    connect(FDocuments.get(), &TDocumentManager::DocumentsChanged, this, &TMainForm::DocumentsChanged);
    // Runs on text edits as well as on document count changes, so the document commands are
    // re-evaluated on each of those signals.
    connect(FDocuments.get(), &TDocumentManager::TextModified, this, &TMainForm::UpdateDocumentCommands);
    connect(FDocuments.get(), &TDocumentManager::WindowCreated, this, &TMainForm::PlaceNewDocument);
}

// The panel reads its settings against the frame size that PlaceFrame has just set.
void TMainForm::LoadWindowSettings()
{
    PlaceFrame(Settings::Read(*IniFile, Settings::MainWindowSize));
    FoldersFilesPanel->LoadSettings(size());
}

void TMainForm::WirePanel()
{
    connect(FoldersFilesPanel, &TPanelWidget::OpenFileRequested, this, [this](const QString& path) { FDocuments->OpenFile(path); });
    connect(FoldersFilesPanel, &TPanelWidget::VisibilityChanged, this, [this](bool visible) {
        ShowFoldersFiles->setVisible(!visible);
        HideFoldersFiles->setVisible(visible);
    });
}

// For example, one document shows Close but hides Close All, and two documents show both. Hiding
// N6, N8 and N9 with the commands keeps the View menu free of separators that would stand alone.
void TMainForm::UpdateDocumentCommands()
{
    // The commands on a document show while there is one; Close All while
    // there are two.
    const int count = MDIClient ? FDocuments->Count() : 0;
    for (QAction* item : {Close1, Save1, SaveAs1, ReopenWithEncoding1, SaveWithEncoding1, ExportHtml1, Find1, FindNext1, FindPrevious1, Replace1, GoToLineNumber1, Arrange1, Cascade1,
                          Tile1, View1->findChild<QAction*>(QStringLiteral("N6")), WordWrap1, ZoomIn1, ZoomOut1, ResetZoom1,
                          NextDocument1, PreviousDocument1, View1->findChild<QAction*>(QStringLiteral("N8")),
                          View1->findChild<QAction*>(QStringLiteral("N9"))})
        item->setVisible(count > 0);
    CloseAll1->setVisible(count > 1);
    // The View menu also brings back the search results, documents or not.
    View1->menuAction()->setVisible(count > 0 || ResultsToShow());
    // Search Results can be chosen only while there are results to bring back.
    SearchResults1->setEnabled(ResultsToShow());
    FoldersFilesPanel->SetDocumentsOpen(count > 0);
}

void TMainForm::DocumentsChanged()
{
    UpdateDocumentCommands();
    // With no document left, the panel is all there is to use.
    if (FDocuments->Count() == 0)
        FoldersFilesPanel->ShowPanel();
}

void TMainForm::ShowFoldersFilesClick()
{
    FoldersFilesPanel->ShowPanel();
}

void TMainForm::HideFoldersFilesClick()
{
    FoldersFilesPanel->HidePanel();
}

// Ignoring the event leaves the frame open when the user cancels closing a document. Otherwise
// settings and lists are stored first, and then the manager stops updating the frame.
void TMainForm::closeEvent(QCloseEvent* event)
{
    // Ended by a signal (a logout, a kill), nobody may be there to answer:
    // the unsaved texts were kept as snapshots, offered back at the next start.
    if (!ExitRequestedBySignal() && !FDocuments->QueryCloseAll()) {
        event->ignore();
        return;
    }
    FormClose();
    FDocuments->BeginEnding();
    event->accept();
}

void TMainForm::changeEvent(QEvent* event)
{
    // The base class handles the event first, and only then does the frame react to activation.
    QMainWindow::changeEvent(event);
    // Ctrl let go in another window never reaches this one.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && MDIClient)
        EndDocumentWalk();
    // The rest runs only when the frame becomes active.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !IniFile)
        return;
    FoldersFilesPanel->RereadLists();
    // Recent files are reread with the panel's lists, so a change made by another running copy
    // shows up here.
    FDocuments->RecentFiles().Reread();
}

void TMainForm::FormClose()
{
    // The results window is closed before anything is written.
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
    // WriteFrameSettings goes first, so the frame's keys are included when the file is written
    // out.
    store([this] { IniFile->UpdateFile(); });
    store([this] { FDocuments->RecentFiles().Save(); });
    store([this] { FDocuments->PreviousFiles().Save(); });
    // The frame is minimised once everything has been written.
    showMinimized();
}

void TMainForm::WriteFrameSettings()
{
    // One replacement of the file for all of the frame's keys.
    TIniFile::Batch batch(*IniFile);
    // With stored sizes turned off, any earlier size is removed, so the next start uses the
    // centred default from PlaceFrame.
    if (Settings::Read(*IniFile, Settings::StoreWindowSizes)) {
        Settings::Write(*IniFile, Settings::MainWindowSize, FrameBoundsText());
    } else {
        Settings::Remove(*IniFile, Settings::MainWindowSize);
    }
    Settings::WriteAddedKey(*IniFile, Settings::EditorZoom, FDocuments->Zoom());
    FoldersFilesPanel->WriteSettings();
}

// Goes through close, so closeEvent's unsaved-document check and FormClose both run.
void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::ClearRecentFilesList1Click()
{
    // Clears the recent files kept by the document manager.
    FDocuments->RecentFiles().Clear();
}

void TMainForm::RecentFilesMoreClick()
{
    FDocuments->RecentFiles().ShowMoreDialog(this);
}

