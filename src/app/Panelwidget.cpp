// The Folders/Files panel: its pages, its settings and auto-hide.
#include "Panelwidget.h"

#include "Bookmarkstreeview.h"
#include "Favoritefileslistview.h"
#include "Fileslistview.h"
#include "Framebounds.h"
#include "Mousehook.h"
#include "config/Settingsschema.h"
#include "config/Utilfunctions.h"
#include "config/Utilwidgets.h"
#include "platform/Inifile.h"
#include "platform/Splitter.h"
#include "shell/Acedit.h"
#include "shell/Filelistwatcher.h"
#include "shell/Foldertree.h"

#include <QAction>
#include <QMenu>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The pages' height until LoadSettings replaces it with a stored divider or with half the panel's
// height.
constexpr int PageControlDesignHeight = 153;

// Names the object and hands back the same pointer, so building, naming and storing a control fit
// in one expression.
template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

// The order matters: CreatePages builds the tree, the pages, the file-name edit and the file list;
// the splitter is built around PageControl1; names for screen readers are set once every control
// exists; WirePanel comes last because it hooks callbacks into all of them. FIniFile is held by
// reference, so the INI file must outlive the panel.
TPanelWidget::TPanelWidget(TIniFile& iniFile, QWidget* parent) : QWidget(parent), FIniFile(iniFile)
{
    setObjectName(QStringLiteral("FoldersFilesPanel"));
    setFixedWidth(DesignWidth);
    auto* panelLayout = new QVBoxLayout(this);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    CreatePages();
    HorzSplitter = Named(new TSplitter(Qt::Vertical, PageControl1, this), "HorzSplitter");
    HorzSplitter->MinSize = 130;
    // Any drag of the divider turns following off, so from then on resizeEvent leaves the pages at
    // the height the user chose. The callback ignores its arguments and does not forbid the
    // resize.
    HorzSplitter->OnCanResize = [this](int&, bool&) { FDividerFollows = false; };
    panelLayout->addWidget(PageControl1);
    panelLayout->addWidget(HorzSplitter);
    panelLayout->addWidget(FileNameEdit);
    // Stretch 1 gives the file list all the height left after the pages, the divider and the edit.
    panelLayout->addWidget(FilesListView, 1);
    CreatePopupMenu();
    AutoHideTimer = Named(new QTimer(this), "AutoHideTimer");
    // When the delay runs out with the cursor outside the panel, the panel hides.
    connect(AutoHideTimer, &QTimer::timeout, this, &TPanelWidget::HidePanel);
    NameControlsForScreenReaders();

    // Both lists read and write through the panel's own INI file.
    for (TConfigBase* list : std::initializer_list<TConfigBase*>{&FBookmarks, &FFavoriteFiles})
        list->IniFile = &FIniFile;
    WirePanel();
}

// The hook's callback captures this panel, so it is removed before the panel goes away.
TPanelWidget::~TPanelWidget()
{
    RemoveMouseHook();
}

// The tree is created before CreatePanelControls, which sets its context-menu policy. The three
// tab sheets must exist before the views that take them as parents.
void TPanelWidget::CreatePages()
{
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    PageControl1->setFixedHeight(PageControlDesignHeight);
    PageControl1->setDocumentMode(true);
    // The three page names fit the panel's design width side by side.
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));
    FoldersTabSheet = Named(new QWidget, "FoldersTabSheet");
    BookmarksTabSheet = Named(new QWidget, "BookmarksTabSheet");
    FavoriteFilesTabSheet = Named(new QWidget, "FavoriteFilesTabSheet");
    CreateFoldersTreeView();
    CreatePanelControls();
    // Each page is paired with the one view that fills it, with no margins.
    const std::pair<QWidget*, QWidget*> pages[] = {
        {FoldersTabSheet, FoldersTreeView}, {BookmarksTabSheet, BookmarksTreeView}, {FavoriteFilesTabSheet, FavoriteFilesListView}};
    for (const auto& [page, view] : pages) {
        auto* fill = new QVBoxLayout(page);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(view);
    }
    PageControl1->addTab(FoldersTabSheet, QStringLiteral("Folders"));
    PageControl1->addTab(BookmarksTabSheet, QStringLiteral("Bookmarks"));
    PageControl1->addTab(FavoriteFilesTabSheet, QStringLiteral("Favorite Files"));
    // Turning to another page lists the files that belong to that page.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
}

void TPanelWidget::CreateFoldersTreeView()
{
    FoldersTreeView = new TFolderTree(FoldersTabSheet);
    FoldersTreeView->setObjectName(QStringLiteral("FoldersTreeView"));
    FoldersTreeView->setAccessibleName(QStringLiteral("Folders"));
    FoldersTreeView->setIndentation(19);
    FoldersTreeView->OnChange = [this](TFolderTree*) { FoldersTreeViewChange(); };
    FoldersTreeView->SetActive(true);
}

// One menu serves all four contexts; PopupMenu1Popup shows only the items for the context it was
// opened in.
void TPanelWidget::CreatePopupMenu()
{
    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    const auto item = [this](const char* name, const QString& caption) {
        return Named(PopupMenu1->addAction(caption), name);
    };
    AddToBookmarks1 = item("AddToBookmarks1", QStringLiteral("Add To Bookmarks"));
    AddToFavoriteFiles1 = item("AddToFavoriteFiles1", QStringLiteral("Add To Favorite Files"));
    SetBookmarkAsCurrentFolder1 = item("SetBookmarkAsCurrentFolder1", QStringLiteral("Set Bookmark As Current Folder"));
    Remove1 = item("Remove1", QStringLiteral("Remove"));
}

// Runs after every control exists. Where a control was already given a name when it was built, the
// name set here is the one that stays.
void TPanelWidget::NameControlsForScreenReaders()
{
    // What each control is to a person; the pages' tabs are spoken by their
    // own text.
    setAccessibleName(QStringLiteral("Folders and files"));
    PageControl1->setAccessibleName(QStringLiteral("Folders, bookmarks and favorite files"));
    HorzSplitter->setAccessibleName(QStringLiteral("Divider between the folders and the files"));
    FoldersTreeView->setAccessibleName(QStringLiteral("Folders"));
    BookmarksTreeView->setAccessibleName(QStringLiteral("Bookmarks"));
    FavoriteFilesListView->setAccessibleName(QStringLiteral("Favorite files"));
    FileNameEdit->setAccessibleName(QStringLiteral("File name"));
    FilesListView->setAccessibleName(QStringLiteral("Files"));
}

// MouseMoved widens the hover area to include this widget; with null, the panel alone counts.
void TPanelWidget::SetEdge(QWidget* edge)
{
    FEdge = edge;
}

// False while the panel is hidden (a one-pixel strip), and for any width below the design width:
// 224 is refused and 225 is allowed.
bool TPanelWidget::CanResizeTo(int width) const
{
    return FPanelVisible && width >= DesignWidth;
}

// A stored page index outside the tabs is ignored, and the current page stays.
void TPanelWidget::LoadSettings(const QSize& frameSize)
{
    const int page = Settings::Read(FIniFile, Settings::ActivePageIndex);
    if (page >= 0 && page < PageControl1->count())
        PageControl1->setCurrentIndex(page);
    // The panel keeps room below the page control for the file name and list.
    const int divider = FittingDivider(Settings::Read(FIniFile, Settings::HorzDivider),
                                       frameSize.height() - HorzSplitter->MinSize, -1);
    FDividerFollows = divider < 0;
    if (divider >= 0)
        PageControl1->setFixedHeight(divider);
    else
        FollowPanelHeight();
    // With the default of 0, ShowPanel keeps the design width set by the constructor.
    FPanelWidth = FittingDivider(Settings::Read(FIniFile, Settings::VertDivider), frameSize.width(), 0);

    FPanelVisible = Settings::Read(FIniFile, Settings::ShowFoldersFiles);
    FAutoHide = Settings::Read(FIniFile, Settings::AutoHideFoldersFiles);
    ReadAutoHideDelay();
    if (FPanelVisible)
        ShowPanel();
    else
        HidePanel();
    // The hook is installed only when auto-hide is on. Showing or hiding above has already emitted
    // VisibilityChanged.
    if (FAutoHide)
        InstallMouseHook();
}

void TPanelWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (FDividerFollows)
        FollowPanelHeight();
}

// For example, a panel 700 high gives the pages 350.
void TPanelWidget::FollowPanelHeight()
{
    // Half for the pages, half for the file name and the list: a design
    // height of its own would leave the tree a few rows above a tall,
    // mostly empty list on a large screen.
    PageControl1->setFixedHeight(height() / 2);
}

// Entries reported while the lists load are only collected. Calling ShowLoadedLists here shows
// them now, rather than waiting for the queued call.
void TPanelWidget::LoadLists()
{
    FBookmarks.Load();
    FFavoriteFiles.Load();
    ShowLoadedLists();
}

// While the panel is hidden, width() is 1, so the width it had before hiding is stored. The pages'
// height is stored whether or not it is following the panel.
void TPanelWidget::WriteSettings()
{
    Settings::Write(FIniFile, Settings::ShowFoldersFiles, FPanelVisible);
    Settings::Write(FIniFile, Settings::VertDivider, FPanelVisible ? width() : FPanelWidth);
    Settings::Write(FIniFile, Settings::HorzDivider, PageControl1->height());
    Settings::Write(FIniFile, Settings::ActivePageIndex, PageControl1->currentIndex());
}

// PageControl1Change lists the current page's files again under a filter that may have changed.
// Visibility is left as it is: turning auto-hide off while the panel is hidden keeps it hidden.
void TPanelWidget::ApplySettings()
{
    FAutoHide = Settings::Read(FIniFile, Settings::AutoHideFoldersFiles);
    ReadAutoHideDelay();
    PageControl1Change();
    if (MouseHook && !FAutoHide)
        RemoveMouseHook();
    else if (!MouseHook && FAutoHide)
        InstallMouseHook();
}

void TPanelWidget::RereadLists()
{
    for (TConfigBase* list : std::initializer_list<TConfigBase*>{&FBookmarks, &FFavoriteFiles})
        list->Reread();
}

// The delay becomes the timer's interval in milliseconds. A value of 0 makes MouseMoved hide the
// panel at once.
void TPanelWidget::ReadAutoHideDelay()
{
    AutoHideTimer->setInterval(Settings::Read(FIniFile, Settings::AutoHideDelay));
}

// There is only one hook for the whole program; if one is already installed, it is kept as it is.
void TPanelWidget::InstallMouseHook()
{
    if (!MouseHook)
        MouseHook = new TMouseHook([this](const QPoint& point) { MouseMoved(point); });
}

// Deletes whatever hook is installed. With none, deleting null does nothing.
void TPanelWidget::RemoveMouseHook()
{
    delete MouseHook;
    MouseHook = nullptr;
}

// Only the hook goes; the panel stays shown or hidden as it is now.
void TPanelWidget::EndAutoHide()
{
    RemoveMouseHook();
}

// A width of 0 (nothing remembered yet) keeps the current width. The signal is sent even if the
// panel was already showing.
void TPanelWidget::ShowPanel()
{
    if (FPanelWidth > 0)
        setFixedWidth(FPanelWidth);
    FPanelVisible = true;
    emit VisibilityChanged(true);
}

// The width is remembered only while the panel shows, so a second call does not store the strip's
// 1. The timer is repeating, so it is stopped here, or it would hide the panel again on every
// timeout.
void TPanelWidget::HidePanel()
{
    if (FPanelVisible)
        FPanelWidth = width();
    setFixedWidth(1);
    FPanelVisible = false;
    AutoHideTimer->stop();
    emit VisibilityChanged(false);
}

void TPanelWidget::SetDocumentsOpen(bool open)
{
    FDocumentsOpen = open;
}

// For example, a panel at global x 0 and a 5-pixel edge at x 225 give a right bound of 230 − 1 =
// 229. While hidden, the panel shows when the cursor is in the strip, or at once when no documents
// are open. While showing, the timer stops inside. Outside with documents open, the timer starts
// once and is not restarted on each move, so the delay counts from the first move out. Outside
// with no documents, nothing happens.
void TPanelWidget::MouseMoved(const QPoint& P)
{
    // From the panel's top-left corner to its edge's bottom-right one; the
    // right and bottom edges lie outside.
    const QWidget* edge = FEdge ? FEdge : this;
    const QRect hover(mapToGlobal(QPoint(0, 0)),
                      edge->mapToGlobal(QPoint(edge->width(), edge->height())) - QPoint(1, 1));
    const bool inside = hover.contains(P);
    if (!FPanelVisible) {
        if (inside || !FDocumentsOpen)
            ShowPanel();
        return;
    }
    if (inside) {
        AutoHideTimer->stop();
    } else if (FDocumentsOpen) {
        if (AutoHideTimer->interval() == 0)
            HidePanel();
        else if (!AutoHideTimer->isActive())
            AutoHideTimer->start();
    }
}

QString TPanelWidget::BrowsedFolder() const
{
    if (PageControl1->currentWidget() == FoldersTabSheet)
        return FoldersTreeView->Directory();
    if (PageControl1->currentWidget() == BookmarksTabSheet)
        return FCurrentFolder;
    return QString();
}

// "/a/b.txt" gives the folder "/a" and the name "b.txt"; "/x" gives the root "/"; a name with no
// '/' does nothing.
void TPanelWidget::ShowFolderOf(const QString& fileName)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    if (slash < 0)
        return;
    ShowPanel();
    // The tree first: while another page shows, its change lists nothing,
    // and turning to the Folders page then lists the new folder once.
    FoldersTreeView->SetDirectory(slash == 0 ? QStringLiteral("/") : fileName.left(slash));
    PageControl1->setCurrentWidget(FoldersTabSheet);
    // This relies on FFileNames already listing the new folder. A file the filter leaves out is
    // not found, so no row is selected.
    if (const qsizetype row = FFileNames.indexOf(fileName.mid(slash + 1)); row >= 0)
        FilesListView->setCurrentIndex(FilesListView->model()->index(static_cast<int>(row), 0));
    FoldersTreeView->setFocus();
}

// The Bookmarks page lists the folder of its current node; Favorite Files lists nothing.
void TPanelWidget::PageControl1Change()
{
    QWidget* page = PageControl1->currentWidget();
    if (page == FoldersTabSheet)
        FillFileList(FoldersTreeView->Directory());
    else if (page == BookmarksTabSheet)
        FillFileList(TreeNodePath(BookmarksTreeView->currentItem()));
    else
        FillFileList(QString());
}

void TPanelWidget::FoldersTreeViewChange()
{
    // A change made while another page is active (a bookmark set as the
    // current folder) leaves that page's list alone.
    if (PageControl1 == nullptr || PageControl1->currentWidget() != FoldersTabSheet)
        return;
    FillFileList(FoldersTreeView->Directory());
}
