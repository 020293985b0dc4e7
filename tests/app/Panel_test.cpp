/*
 * Checks the main frame's side panel: the file list and its filter modes, its loading state and
 * error notices, typed-name opening, completion, icons, double clicks, context menus, and the
 * bookmark and favourite pages with their INI sections. PanelTest makes files under a "list"
 * folder, reads back the list model and INI sections, and drives the views by keys, mouse and
 * Shift+F10 as a user does. ModalSequence answers a chain of dialogs in turn, and ManyEntriesTest
 * writes hundreds of entries to show that only drawn rows are examined. Tests write the INI before
 * StartFrame, and restart the frame when a value must be read again.
 */
#include "app/Bookmarkstreeview.h"
#include "app/Favoritefileslistview.h"
#include "app/Fileslistview.h"
#include "app/Mainform.h"
#include "app/Panelwidget.h"
#include "config/Utilwidgets.h"
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "platform/Dialogflags.h"
#include "platform/Filenames.h"
#include "platform/Inifile.h"
#include "platform/namespace/Systemicons.h"
#include "shell/Acedit.h"
#include "shell/Foldertree.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/Ordinaryuser.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QDir>
#include <QInputDialog>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QMessageBox>
#include <QTabWidget>
#include <QFileInfo>
#include <QScrollBar>
#include <QTest>
#include <QLabel>
#include <QLineEdit>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PanelTest : public FrameFixture {
protected:
    // Ends in "/", so names are appended directly and the value equals the CurrentFolder the panel
    // reports.
    QString List = Folder.filePath("list") + "/";

    void MakeFiles(const QStringList& names)
    {
        QDir().mkpath(List);
        for (const QString& name : names)
            QFile(List + name).open(QIODevice::WriteOnly);
    }
    QStringList Shown() const
    {
        QStringList names;
        // Reads the view's model, which is what is drawn, as opposed to the panel's FileNames.
        QAbstractItemModel* model = Panel().FilesListView->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }
    QTreeWidgetItem* Bookmark(int i) const { return Panel().BookmarksTreeView->topLevelItem(i); }
    void Page(QWidget* page) { Panel().PageControl1->setCurrentWidget(page); }
    static QStringList Rows(const QTreeWidget* view)
    {
        QStringList rows;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            rows << view->topLevelItem(i)->text(0);
        return rows;
    }
    QStringList IniSection(const QString& name) const
    {
        QStringList values;
        // Values come back as "key=value" strings, for example "1=/path".
        TIniFile(IniPath).ReadSectionValues(name, values);
        return values;
    }
    // Gives `view` the keyboard, in the frame made active again after a box.
    static void Focus(QWidget* view)
    {
        // A menu closed without a box after it leaves no window active here.
        QApplication::setActiveWindow(view->window());
        view->setFocus();
    }
    // Puts the keyboard on row `row` of `view` as the user does.
    static void GoToRow(QAbstractItemView* view, int row)
    {
        Focus(view);
        // Home, then row Downs: row 3 means Home followed by three Downs.
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        // Selected too when the row was current already.
        QTest::keyClick(view, Qt::Key_Space);
    }
    // A right click on `view`: the context menu event the window system
    // sends to the widget under the mouse.
    static void RightClick(QAbstractItemView* view)
    {
        const QPoint at = view->viewport()->rect().center();
        // The event is sent at the viewport's centre, with the matching global position for
        // placing the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
    }
    // Double-clicks `item` with the mouse: a click, then the second press
    // that the window system reports as a double-click.
    static void DoubleClick(QTreeWidget* view, QTreeWidgetItem* item)
    {
        const QPoint at = view->visualItemRect(item).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    // Opens the panel menu of the focused `view` with Shift+F10 and chooses
    // the item `name` with the arrow keys and Enter.
    void ChooseFromMenu(QAbstractItemView* view, const QString& name)
    {
        Focus(view);
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = Panel().PopupMenu1;
        ASSERT_TRUE(menu->isVisible()) << name.toStdString();
        // At most four Downs. If the named item is not reached by then, the assertion below fails.
        for (int i = 0; i < 4 && !(menu->activeAction() && menu->activeAction()->objectName() == name); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_TRUE(menu->activeAction() && menu->activeAction()->objectName() == name) << name.toStdString();
        QTest::keyClick(menu, Qt::Key_Return);
    }
};

// Answers several modal dialogs one after the other, each one once.
class ModalSequence {
public:
    explicit ModalSequence(std::vector<std::function<void(QWidget*)>> actions) : FActions(std::move(actions))
    {
        // Polls every 10 ms for a new modal widget while the sequence object lives, so tests put
        // it in a block that ends once the dialogs are done.
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start();
    }
    QStringList Seen; // "title: text" of each dialog answered

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // Skips when no modal widget is shown, when it is the one just answered (it may still be
        // closing), or when every action has been used.
        if (!modal || !modal->isVisible() || modal == FLast || FNext >= FActions.size())
            return;
        // A QPointer becomes null when its widget is deleted, so a later dialog created at the
        // same address is not mistaken for the last one.
        FLast = modal;
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Only message boxes add text. Any other dialog is recorded as "title: ", for example
        // "Friendly Name: ".
        Seen << modal->windowTitle() + ": " + (box ? box->text() : QString());
        FActions[FNext++](modal);
    }
    std::vector<std::function<void(QWidget*)>> FActions;
    size_t FNext = 0;
    QPointer<QWidget> FLast;
    QTimer FTimer;
};

std::function<void(QWidget*)> Press(const QString& button)
{
    return [button](QWidget* dialog) { PressButton(dialog, button); };
}

TEST_F(PanelTest, FilterModesDecideWhichFilesAreListed)
{
    struct Case {
        const char* name;
        QByteArray settings;
        QStringList files;
        QStringList listed;
    };
    const Case cases[] = {
        {"only listed", "Filter=2\nExtensions=cpp,H\n", {"a.CPP", "b.h", "c.Cpp", "d.hpp", "e"}, {"a.CPP", "b.h", "c.Cpp"}},
        {"all but listed", "Filter=3\nExtensions=txt\n", {"notes.TXT", "readme", "archive.tar.gz"}, {"archive.tar.gz", "readme"}},
        {"only listed, none listed", "Filter=2\nExtensions=\n", {"a.c", "b"}, {}},
        {"empty extension entry", "Filter=2\nExtensions=,txt\n", {"x.", "e", "n.txt", "m.c"}, {"e", "n.txt", "x."}},
        {"filter 0 is all", "Filter=0\nExtensions=c\n", {"b.txt", "C.txt", ".hidden"}, {".hidden", "b.txt", "C.txt"}},
        {"filter 4 is all", "Filter=4\n", {"z", "Y"}, {"Y", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(List).removeRecursively();
        MakeFiles(c.files);
        // A folder whose name matches an extension must still never appear among the files.
        QDir().mkpath(List + "subfolder.c");
        WriteIni("[SETTINGS]\n" + c.settings);
        StartFrame();
        // cleanPath strips the trailing slash, yet CurrentFolder is expected with it.
        Panel().Panel->FillFileList(QDir::cleanPath(List));
        EXPECT_EQ(Panel().Panel->FileNames(), c.listed);
        EXPECT_EQ(Shown(), c.listed);
        EXPECT_EQ(Panel().Panel->CurrentFolder(), List);
        // Each case restarts the frame so that it reads that case's INI.
        Frame.reset();
    }
}

TEST_F(PanelTest, SaysLoadingWhileItRefillsAndShowsTheNamesAfter)
{
    MakeFiles({"one", "two"});
    StartFrame();
    // Records the Tag and row count at every paint of the list's viewport.
    struct PaintSpy : QObject {
        TFilesListView* view;
        QList<std::pair<int, int>> painted; // Tag, rows
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted << std::pair(view->Tag, view->model()->rowCount());
            return false;
        }
    } spy;
    spy.view = Panel().FilesListView;
    Panel().FilesListView->viewport()->installEventFilter(&spy);
    Panel().Panel->FillFileList(List);
    ASSERT_FALSE(spy.painted.isEmpty());
    // The first paint comes with Tag 1 and no rows, before the names are filled in.
    EXPECT_EQ(spy.painted.front(), std::pair(1, 0)) << "painted before listing, empty and loading";
    EXPECT_EQ(Panel().FilesListView->Tag, 0);
    EXPECT_EQ(Shown(), (QStringList{"one", "two"}));

    // A folder that does not exist leaves the list empty and resets Tag to 0, as a successful fill
    // does.
    Panel().Panel->FillFileList(Folder.filePath("vanished"));
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(Panel().FilesListView->Tag, 0);
}

TEST_F(PanelTest, EnterOpensTheTypedNameButCtrlEnterDoesNot)
{
    MakeFiles({"main.cpp", "notes.txt"});
    const QString elsewhere = MakeFile("elsewhere.txt", "x");
    StartFrame();
    Panel().Panel->FillFileList(List);
    TACEdit* edit = Panel().FileNameEdit;
    edit->setText("notes.txt");
    // Ctrl+Return must not open the typed name.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Docs().Count(), 0);
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    ASSERT_EQ(Docs().Count(), 1);
    // A bare name is taken relative to the listed folder.
    EXPECT_EQ(Docs().ActiveDocument()->FileName, List + "notes.txt");

    edit->setText(elsewhere);
    // Key_Enter, the keypad key, also opens, and a full path ignores the listed folder.
    QTest::keyClick(edit, Qt::Key_Enter);
    Settle();
    EXPECT_EQ(Docs().Count(), 2) << "a full path opens whatever folder is listed";
    edit->setText("no such file");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Docs().Count(), 2);
}

TEST_F(PanelTest, RowsAskForIconsOnlyWhenPaintedAndShareOneIconPerType)
{
    QStringList names;
    // 3000 names: f0000.cpp, f0001.txt, f0002.py, and so on, zero-padded to four digits.
    for (int i = 0; i < 3000; ++i)
        names << QString("f%1.%2").arg(i, 4, 10, QChar('0')).arg(QStringList{"cpp", "txt", "py"}.at(i % 3));
    MakeFiles(names);
    StartFrame();
    auto* model = qobject_cast<TFileNamesModel*>(Panel().FilesListView->model());
    ASSERT_NE(model, nullptr);
    int asked = 0;
    const auto icon = model->OnGetImage;
    // Wraps the model's icon callback to count calls; the comma expression counts and then
    // forwards.
    model->OnGetImage = [&](const QString& caption) { return ++asked, icon(caption); };
    const int iconsBefore = SystemIconCount();
    Panel().Panel->FillFileList(List);
    QListView* view = Panel().FilesListView;
    // The rows that fit in the viewport plus one partly shown. For example, 400/20+1 gives 21, so
    // a repaint may ask for at most 42 icons.
    const int rowsShown = view->viewport()->height() / std::max(1, view->sizeHintForRow(0)) + 1;
    for (QScrollBar* bar = view->verticalScrollBar(); bar->value() < bar->maximum();) {
        asked = 0;
        // Jumps twenty pages at a time, so most rows are never drawn.
        bar->setValue(bar->value() + std::max(1, bar->pageStep()) * 20);
        view->viewport()->repaint();
        EXPECT_LE(asked, 2 * rowsShown) << "at " << bar->value();
    }
    EXPECT_GT(asked, 0);
    EXPECT_LE(SystemIconCount() - iconsBefore, 3) << "one icon per type, however many files";
    const auto key = [&](int row) { return model->index(row).data(Qt::DecorationRole).value<QIcon>().cacheKey(); };
    // Rows 0 and 2997 are both .cpp (0 and 2997 are multiples of 3), so they share one cached
    // icon.
    EXPECT_EQ(key(0), key(2997));
    EXPECT_FALSE(model->index(1).data(Qt::DecorationRole).value<QIcon>().isNull());
}

TEST_F(PanelTest, AFolderTheUserMayNotReadSaysWhyInTheListWithoutAMessageBox)
{
    MakeFiles({"private.cpp", "secret.txt"});
    QDir().mkpath(Folder.filePath("open"));
    const QString readable = MakeFile("open/seen.txt", "x");
    // The ordinary user may pass through the test folder but not read the
    // listed one.
    ::chmod(QFile::encodeName(Folder.path()).constData(), 0755);
    ::chmod(QFile::encodeName(List).constData(), 0311);
    StartFrame();
    const auto notice = [&] { return Panel().FilesListView->findChild<QLabel*>("FilesListNotice"); };
    ASSERT_TRUE(notice());
    // Every check inside is folded into the lambda's result, which AsOrdinaryUser returns.
    EXPECT_TRUE(AsOrdinaryUser([&] {
        Panel().Panel->FillFileList(List);
        // The failure leaves an empty list, no modal box and Tag back to 0, yet CurrentFolder
        // still names the folder.
        const bool empty = Panel().Panel->FileNames().isEmpty() && Shown().isEmpty() && Panel().FilesListView->Tag == 0
                           && !QApplication::activeModalWidget() && Panel().Panel->CurrentFolder() == List;
        // The reason is in the notice label, its accessible name and the view's accessible
        // description.
        const bool said = notice()->isVisible() && notice()->text() == "Permission denied"
                          && notice()->accessibleName().contains("Permission denied")
                          && Panel().FilesListView->accessibleDescription() == "Permission denied";
        // Listing a readable folder hides the notice and clears the description.
        Panel().Panel->FillFileList(QFileInfo(readable).path());
        return empty && said && Shown() == QStringList{"seen.txt"} && !notice()->isVisible()
               && Panel().FilesListView->accessibleDescription().isEmpty();
    }));
    ::chmod(QFile::encodeName(List).constData(), 0755);
    Panel().Panel->FillFileList(List);
    EXPECT_EQ(Shown(), (QStringList{"private.cpp", "secret.txt"}));
    EXPECT_FALSE(notice()->isVisible());
    // A listed folder deleted by another program says so too.
    QDir(List).removeRecursively();
    // No fill is called here: the change must arrive on its own, within five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(notice()->text(), QString("No such file or directory"), 5000);
    EXPECT_TRUE(notice()->isVisible());
}

TEST_F(PanelTest, TheFileNameEditCompletesFromTheList)
{
    MakeFiles({"alpha.c", "Alps.h", "beta"});
    StartFrame();
    Panel().Panel->FillFileList(List);
    TACEdit* edit = Panel().FileNameEdit;
    edit->setFocus();
    QTest::keyClicks(edit, "AL");
    // The typed "AL" is kept and the rest of the first match, "pha.c", is appended. Matches are
    // found ignoring case, in list order.
    EXPECT_EQ(edit->text(), "ALpha.c");
    EXPECT_EQ(edit->AutoComplete().AutoCompleteObject()->Matches(), (QStringList{"alpha.c", "Alps.h"}));
}

TEST_F(PanelTest, DoubleClickOpensTheRowUnderTheMouse)
{
    MakeFiles({"a.txt", "b.txt"});
    StartFrame();
    Panel().Panel->FillFileList(List);
    TFilesListView* view = Panel().FilesListView;
    const QRect second = view->visualRect(view->model()->index(1, 0));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
    Settle();
    ASSERT_EQ(Docs().Count(), 1);
    EXPECT_EQ(Docs().ActiveDocument()->FileName, List + "b.txt");
    // A point near the bottom-left corner, below the two rows, where no item is drawn.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 3));
    Settle();
    EXPECT_EQ(Docs().Count(), 1) << "empty space opens nothing";

    Page(Panel().FavoriteFilesTabSheet);
    // Switching to the favourites page empties the current folder and the file list.
    EXPECT_TRUE(Panel().Panel->CurrentFolder().isEmpty());
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(PanelTest, TheContextMenuShowsTheItemsOfItsContext)
{
    MakeFiles({"a.txt"});
    // %1 is used twice: one bookmark for the list folder and one favourite for its a.txt.
    WriteIni(QString("[BOOKMARKS]\n1=%1\n[FAVORITEFILES]\n1=%1a.txt\n").arg(List).toUtf8());
    StartFrame();
    // Made after start, so the bookmark has one subfolder to show when expanded.
    QDir().mkpath(List + "sub");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> open;
        QStringList shown; // empty: the menu does not open
    };
    // A copy of the panel's control pointers, captured by reference by every case below.
    const PanelControls f = Panel();
    // Cases run in order and build on one another; for example, "file list" selects a row in the
    // list filled by the case before it.
    const Case cases[] = {
        {"folder tree without a folder", [&] { f.FoldersTreeView->SetDirectory(""); }, [&] { RightClick(f.FoldersTreeView); }, {}},
        {"folder tree", [&] { f.FoldersTreeView->SetDirectory(List); }, [&] { RightClick(f.FoldersTreeView); },
         {"AddToBookmarks1"}},
        {"file list, nothing selected", [&] { f.Panel->FillFileList(List); }, [&] { RightClick(f.FilesListView); }, {}},
        {"file list", [&] { f.FilesListView->setCurrentIndex(f.FilesListView->model()->index(0, 0)); },
         [&] { RightClick(f.FilesListView); }, {"AddToFavoriteFiles1"}},
        {"bookmark", [&] {
             f.PageControl1->setCurrentWidget(f.BookmarksTabSheet);
             QTest::mouseClick(f.BookmarksTreeView->viewport(), Qt::LeftButton, {},
                                             f.BookmarksTreeView->visualItemRect(Bookmark(0)).center()); },
         [&] { RightClick(f.BookmarksTreeView); }, {"SetBookmarkAsCurrentFolder1", "Remove1"}},
        {"bookmark subfolder", [&] {
             Bookmark(0)->setExpanded(true);
             ASSERT_EQ(Bookmark(0)->childCount(), 1);
             QTest::mouseClick(f.BookmarksTreeView->viewport(), Qt::LeftButton, {},
                               f.BookmarksTreeView->visualItemRect(Bookmark(0)->child(0)).center());
         }, [&] { RightClick(f.BookmarksTreeView); }, {}},
        {"favourite, none selected", [&] { f.PageControl1->setCurrentWidget(f.FavoriteFilesTabSheet); }, [&] { RightClick(f.FavoriteFilesListView); }, {}},
        {"favourite", [&] { f.FavoriteFilesListView->setCurrentItem(f.FavoriteFilesListView->topLevelItem(0)); },
         [&] { RightClick(f.FavoriteFilesListView); }, {"Remove1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame->show();
        Settle();
        c.prepare();
        c.open();
        Settle();
        QStringList shown;
        // Counts only visible items, and only when the menu opened at all.
        if (f.PopupMenu1->isVisible())
            for (QAction* item : f.PopupMenu1->actions())
                if (item->isVisible())
                    shown << item->objectName();
        EXPECT_EQ(shown, c.shown);
        // Hidden before the next case, so a menu left open cannot pass for a new one.
        f.PopupMenu1->hide();
    }
}

// Shift+F10 is the context-menu key of keyboards without a Menu key.
TEST_F(PanelTest, ShiftF10OpensTheContextMenuOfTheFocusedControlAtItsCurrentRow)
{
    MakeFiles({"a.txt", "b.txt"});
    StartFrame();
    const PanelControls f = Panel();
    Frame->show();
    f.FoldersTreeView->SetDirectory(List);
    Settle();
    struct Case {
        QAbstractItemView* view;
        const char* shown;
    };
    const Case cases[] = {{f.FoldersTreeView, "AddToBookmarks1"}, {f.FilesListView, "AddToFavoriteFiles1"}};
    f.FilesListView->setCurrentIndex(f.FilesListView->model()->index(1, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        c.view->setFocus();
        // The list fills after the folder is chosen: its rows must be laid out.
        QTRY_VERIFY(c.view->visualRect(c.view->currentIndex()).isValid());
        // Other programs (tests running beside this one) may add folders the
        // tree shows, moving its rows: the row is measured as the key goes.
        const QPoint at = c.view->viewport()->mapToGlobal(c.view->visualRect(c.view->currentIndex()).center());
        QTest::keyClick(c.view, Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_TRUE(f.PopupMenu1->isVisible());
        // The menu's top-left corner must be within 4 pixels, Manhattan distance, of the current
        // row's centre.
        EXPECT_LE((f.PopupMenu1->pos() - at).manhattanLength(), 4)
            << "the menu opens at the current row " << at.x() << "," << at.y() << ", not at "
            << f.PopupMenu1->pos().x() << "," << f.PopupMenu1->pos().y();
        QStringList shown;
        for (QAction* item : f.PopupMenu1->actions())
            if (item->isVisible())
                shown << item->objectName();
        EXPECT_EQ(shown, QStringList{c.shown});
        f.PopupMenu1->hide();
    }
    // Without Shift, F10 is not the menu.
    f.FilesListView->setFocus();
    // Plain F10, without Shift.
    QTest::keyClick(f.FilesListView, Qt::Key_F10);
    Settle();
    EXPECT_FALSE(f.PopupMenu1->isVisible());
}

TEST_F(PanelTest, BookmarkSelectionByMouseAtOnceByKeysAfterRestNeverOnItsOwn)
{
    QDir().mkpath(List + "one");
    QDir().mkpath(List + "two");
    QFile(List + "one/file1").open(QIODevice::WriteOnly);
    QFile(List + "two/file2").open(QIODevice::WriteOnly);
    // Page index 1 shows the bookmarks. The second entry's text after "|" is its friendly name.
    WriteIni(QString("[SETTINGS]\nActivePageIndex=1\n[BOOKMARKS]\n1=%1one\n2=%1two|Two\n").arg(List).toUtf8());
    StartFrame();
    TBookmarksTreeView* tree = Panel().BookmarksTreeView;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(Bookmark(1)->text(0), "Two");
    // The key-driven wait below is checked with a timeout of 5000, five times this value.
    EXPECT_EQ(tree->ChangeDelay, 1000);

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(Bookmark(0)).center());
    EXPECT_EQ(Panel().Panel->FileNames(), QStringList{"file1"}) << "a click lists at once";

    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->currentItem(), Bookmark(1));
    EXPECT_EQ(Panel().Panel->FileNames(), QStringList{"file1"}) << "a key waits for the selection to rest";
    QTRY_COMPARE_WITH_TIMEOUT(Panel().Panel->FileNames(), QStringList{"file2"}, 5000);
    EXPECT_EQ(Panel().Panel->CurrentFolder(), List + "two/");

    // A programmatic selection change is undone at once and does not refill the list.
    tree->setCurrentItem(Bookmark(0));
    Settle();
    EXPECT_EQ(tree->currentItem(), Bookmark(1)) << "a change the user did not make is undone";
    EXPECT_EQ(Panel().Panel->FileNames(), QStringList{"file2"});
}

// The friendly name box shows whole: as large as its contents ask, as wide
// as its title needs, and of one size, so that a window manager puts no
// resize grip under it that looks like a cut-off row. The name is typed and
// Enter confirms it.
TEST_F(PanelTest, FriendlyNameBoxShowsWholeAndTakesATypedName)
{
    QDir().mkpath(List);
    StartFrame();
    Panel().FoldersTreeView->SetDirectory(List);
    QSize size, hint, minimum, maximum;
    int titleRoom = 0;
    {
        // Three dialogs in turn: Yes to the friendly-name question, the name box (filled by typing
        // and Enter), and OK to the added message.
        ModalSequence answers({Press("Yes"),
                               [&](QWidget* dialog) {
                                   size = dialog->size();
                                   hint = dialog->sizeHint();
                                   minimum = dialog->minimumSize();
                                   maximum = dialog->maximumSize();
                                   titleRoom = TitleRoom(dialog);
                                   QLineEdit* edit = dialog->findChild<QLineEdit*>();
                                   ASSERT_NE(edit, nullptr);
                                   QTest::keyClicks(edit, "Work");
                                   QTest::keyClick(edit, Qt::Key_Return);
                               },
                               Press("OK")});
        Panel().AddToBookmarks1->trigger();
        Settle();
        ASSERT_EQ(answers.Seen.size(), 3);
    }
    // The box is compared with its own size hint, so every row fits.
    EXPECT_GE(size.height(), hint.height()) << "no row cut off at the bottom";
    EXPECT_GE(size.width(), hint.width());
    EXPECT_GE(size.width(), titleRoom) << "the whole title shows";
    EXPECT_EQ(minimum, maximum) << "one size: nothing to resize";
    ASSERT_EQ(Panel().BookmarksTreeView->topLevelItemCount(), 1);
    EXPECT_EQ(Bookmark(0)->text(0), "Work");
}

TEST_F(PanelTest, BookmarksAreAddedRemovedAndExpandedWithTheirMessages)
{
    QDir().mkpath(List + "kept/sub1");
    WriteIni(QString("[BOOKMARKS]\n1=%1removed\n2=%1kept\n").arg(List).toUtf8());
    StartFrame();
    // A bookmark of a folder that does not exist is hidden at start, but kept in the INI.
    ASSERT_EQ(Panel().BookmarksTreeView->topLevelItemCount(), 1) << "a removed folder is not shown";
    EXPECT_EQ(TIniFile(IniPath).ReadString("BOOKMARKS", "1", ""), List + "removed") << "nor dropped from the file yet";

    // Cancelling the friendly name adds nothing.
    Panel().FoldersTreeView->SetDirectory(List);
    {
        // Yes, then Cancel in the name box: nothing is added, so no third dialog appears.
        ModalSequence answers({Press("Yes"), Press("Cancel")});
        Panel().AddToBookmarks1->trigger();
    }
    EXPECT_EQ(Panel().BookmarksTreeView->topLevelItemCount(), 1);
    {
        ModalSequence answers({Press("Yes"),
                               [](QWidget* dialog) {
                                   qobject_cast<QInputDialog*>(dialog)->setTextValue("Home");
                                   PressButton(dialog, "OK");
                               },
                               Press("OK")});
        Panel().AddToBookmarks1->trigger();
        Settle();
        EXPECT_EQ(answers.Seen, (QStringList{"Friendly Name?: Would you like to specify a friendly name?", "Friendly Name: ",
                                             "Bookmark Added: Bookmark has been added:\n\n" + Panel().FoldersTreeView->Directory()}));
    }
    ASSERT_EQ(Panel().BookmarksTreeView->topLevelItemCount(), 2);
    QTreeWidgetItem* home = Bookmark(1);
    EXPECT_EQ(home->text(0), "Home");
    // Stored as the path, a "|", and the friendly name.
    EXPECT_EQ(TIniFile(IniPath).ReadString("BOOKMARKS", "2", ""), Panel().FoldersTreeView->Directory() + "|Home");
    {
        // Declining a friendly name for an existing bookmark shows only the question.
        ModalSequence answers({Press("No")});
        Panel().AddToBookmarks1->trigger();
        Settle();
        EXPECT_EQ(answers.Seen.size(), 1) << "a folder already bookmarked: no message";
    }

    // Subfolders are read at each expansion and dropped at each collapse.
    home->setExpanded(true);
    ASSERT_EQ(home->childCount(), 1);
    EXPECT_EQ(home->child(0)->text(0), "kept");
    QDir().mkpath(List + "added");
    home->setExpanded(false);
    // Collapsing drops the children but keeps the expand indicator, so the node can be opened
    // again.
    EXPECT_EQ(home->childCount(), 0);
    EXPECT_EQ(home->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    home->setExpanded(true);
    // The folder made while collapsed shows up at the next expansion.
    EXPECT_EQ(home->childCount(), 2);

    Page(Panel().BookmarksTabSheet);
    Panel().BookmarksTreeView->setCurrentItem(home); // refused: not the user's
    QTest::mouseClick(Panel().BookmarksTreeView->viewport(), Qt::LeftButton, {},
                      Panel().BookmarksTreeView->visualItemRect(home).center());
    {
        ModalAnswerer ok("OK");
        Panel().Remove1->trigger();
        Settle();
        EXPECT_EQ(ok.Title(), "Bookmark Removed");
        EXPECT_EQ(ok.Text(), "Bookmark has been removed:\n\n" + List);
    }
    EXPECT_EQ(Panel().BookmarksTreeView->topLevelItemCount(), 1);
    QStringList section;
    TIniFile(IniPath).ReadSectionValues("BOOKMARKS", section);
    // The remaining bookmark is renumbered from 1.
    EXPECT_EQ(section, QStringList{"1=" + List + "kept"});
}

TEST_F(PanelTest, FavoritesAreAddedOnceRemovedAndOpened)
{
    // Listed sorted as a.txt then b.txt, so row 1 is b.txt.
    MakeFiles({"b.txt", "a.txt"});
    StartFrame();
    Panel().Panel->FillFileList(List);
    Panel().FilesListView->setCurrentIndex(Panel().FilesListView->model()->index(1, 0));
    {
        ModalAnswerer ok("OK");
        Panel().AddToFavoriteFiles1->trigger();
        Settle();
        EXPECT_EQ(ok.Title(), "Favorite File Added");
        EXPECT_EQ(ok.Text(), "Favorite File has been added:\n\n" + List + "b.txt");
    }
    {
        ModalAnswerer ok("OK", 300);
        Panel().AddToFavoriteFiles1->trigger();
        Settle();
        // Adding the same file a second time shows no message at all.
        EXPECT_FALSE(ok.Answered()) << "the same file twice: nothing";
    }
    QTreeWidget* favorites = Panel().FavoriteFilesListView;
    ASSERT_EQ(favorites->topLevelItemCount(), 1);
    Page(Panel().FavoriteFilesTabSheet);
    DoubleClick(favorites, favorites->topLevelItem(0));
    Settle();
    EXPECT_EQ(Docs().Count(), 1);

    favorites->setCurrentItem(favorites->topLevelItem(0));
    {
        ModalAnswerer ok("OK");
        Panel().Remove1->trigger();
        Settle();
        EXPECT_EQ(ok.Title(), "Favorite File Removed");
    }
    EXPECT_EQ(favorites->topLevelItemCount(), 0);
    EXPECT_TRUE(IniSection("FAVORITEFILES").isEmpty());
    // Reading with a default shows that the key is gone, not merely empty.
    EXPECT_TRUE(TIniFile(IniPath).ReadString("FAVORITEFILES", "1", "none") == "none");
}

// Every editor's Save (ours too) writes a new file and renames it over the
// old one: the favourite is still the one row, found and removed by its path.
TEST_F(PanelTest, AFavouriteReplacedByARenameStaysOneRowThatRemoveTakesAway)
{
    MakeFiles({"c.txt", "B.txt", "a.txt"});
    StartFrame();
    const PanelControls f = Panel();
    f.FoldersTreeView->SetDirectory(List);
    Settle();
    ASSERT_EQ(Shown(), (QStringList{"a.txt", "B.txt", "c.txt"}));
    // Added in reverse name order, so that the sorted page below shows an order of its own.
    for (int row : {2, 1, 0}) {
        ModalAnswerer ok("OK");
        GoToRow(f.FilesListView, row);
        ChooseFromMenu(f.FilesListView, "AddToFavoriteFiles1");
        Settle();
        EXPECT_EQ(ok.Title(), "Favorite File Added");
    }
    // Sorting ignores case: B.txt falls between a.txt and c.txt.
    EXPECT_EQ(Rows(f.FavoriteFilesListView), (QStringList{List + "a.txt", List + "B.txt", List + "c.txt"}))
        << "in the order of the names ignoring case, as the file list";

    QFile file(List + "a.txt.new");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("saved by an editor");
    file.close();
    // The rename replaces a.txt with a different file on disk under the same name, as a save by
    // write-then-rename does.
    ASSERT_EQ(::rename(QFile::encodeName(List + "a.txt.new").constData(), QFile::encodeName(List + "a.txt").constData()), 0);
    Settle();
    {
        ModalAnswerer ok("OK", 300);
        GoToRow(f.FilesListView, 0);
        ChooseFromMenu(f.FilesListView, "AddToFavoriteFiles1");
        Settle();
        EXPECT_FALSE(ok.Answered()) << "added a second time";
    }
    // Still three entries: the replaced file matched its existing favourite.
    EXPECT_EQ(IniSection("FAVORITEFILES").size(), 3);

    Page(f.FavoriteFilesTabSheet);
    GoToRow(f.FavoriteFilesListView, 0);
    {
        ModalAnswerer ok("OK");
        ChooseFromMenu(f.FavoriteFilesListView, "Remove1");
        Settle();
        EXPECT_EQ(ok.Text(), "Favorite File has been removed:\n\n" + List + "a.txt");
    }
    EXPECT_EQ(Rows(f.FavoriteFilesListView), (QStringList{List + "B.txt", List + "c.txt"}));
    // The INI keeps the order the favourites were added (c, B, a), renumbered after a.txt is
    // removed.
    EXPECT_EQ(IniSection("FAVORITEFILES"), (QStringList{"1=" + List + "c.txt", "2=" + List + "B.txt"}))
        << "the next start would bring it back";
}

TEST_F(PanelTest, FavouritesLoadInTheOrderOfTheirNamesIgnoringCase)
{
    MakeFiles({"b.txt", "A.txt", "C.txt", "a2.txt"});
    // Entry 5, "./b.txt", names the same file as entry 1 and loads as one row, so five entries
    // give four rows.
    WriteIni(QString("[FAVORITEFILES]\n1=%1b.txt\n2=%1C.txt\n3=%1A.txt\n4=%1a2.txt\n5=%1./b.txt\n").arg(List).toUtf8());
    StartFrame();
    EXPECT_EQ(Rows(Panel().FavoriteFilesListView),
              (QStringList{List + "A.txt", List + "a2.txt", List + "b.txt", List + "C.txt"}));
    MakeFiles({"B2.txt"});
    Panel().Panel->FillFileList(List);
    ModalAnswerer ok("OK");
    // Row 3 of A.txt, a2.txt, b.txt, B2.txt and C.txt is B2.txt: "." sorts before "2".
    GoToRow(Panel().FilesListView, 3);
    ChooseFromMenu(Panel().FilesListView, "AddToFavoriteFiles1");
    Settle();
    // The new favourite goes into its sorted place, not at the end.
    EXPECT_EQ(Rows(Panel().FavoriteFilesListView),
              (QStringList{List + "A.txt", List + "a2.txt", List + "b.txt", List + "B2.txt", List + "C.txt"}));
}

// A build folder removed and made again, a fresh checkout: still the same
// bookmark, so no second node, and Remove finds it. (Other paths to one
// folder: the lists' own tests; the folder tree shows a link's target.)
TEST_F(PanelTest, ABookmarkOfAFolderMadeAgainIsOneNodeThatRemoveTakesAway)
{
    const QString build = List + "build";
    QDir().mkpath(build);
    StartFrame();
    const PanelControls f = Panel();
    const auto bookmark = [&](const QString& folder) {
        // The tree learns of a folder made again from its watcher.
        for (int i = 0; i < 250 && f.FoldersTreeView->Directory() != folder; ++i) {
            f.FoldersTreeView->SetDirectory(folder);
            QTest::qWait(20);
        }
        EXPECT_EQ(f.FoldersTreeView->Directory(), folder);
        // No to a friendly name, then OK to the added message.
        ModalSequence answers({Press("No"), Press("OK")});
        ChooseFromMenu(f.FoldersTreeView, "AddToBookmarks1");
        Settle();
        return answers.Seen;
    };
    EXPECT_EQ(bookmark(build).size(), 2);
    QDir(build).removeRecursively();
    // Made again once the tree has seen it go.
    QTRY_COMPARE_WITH_TIMEOUT(f.FoldersTreeView->Directory(), List.chopped(1), 5000);
    QDir().mkpath(build);
    EXPECT_EQ(bookmark(build), QStringList{"Friendly Name?: Would you like to specify a friendly name?"})
        << "the same folder: no \"Bookmark Added\"";
    ASSERT_EQ(f.BookmarksTreeView->topLevelItemCount(), 1);

    Page(f.BookmarksTabSheet);
    GoToRow(f.BookmarksTreeView, 0);
    {
        ModalAnswerer ok("OK");
        ChooseFromMenu(f.BookmarksTreeView, "Remove1");
        Settle();
        EXPECT_EQ(ok.Title(), "Bookmark Removed");
    }
    EXPECT_EQ(f.BookmarksTreeView->topLevelItemCount(), 0);
    EXPECT_TRUE(IniSection("BOOKMARKS").isEmpty());
}

// A "|" ends the path in a BOOKMARKS entry, so such a folder cannot be kept
// and the user is told; any other name is kept byte for byte, also one that
// is not UTF-8.
TEST_F(PanelTest, AFolderWithABarSaysWhyItIsNotBookmarkedOneNotInUtf8IsBookmarked)
{
    const QString bar = List + "a|b";
    QDir().mkpath(bar);
    const QByteArray latin1 = EncodeFileName(List) + "caf\xe9";
    ASSERT_EQ(::mkdir(latin1.constData(), 0755), 0);
    const int file = ::open((latin1 + "/inside.txt").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    StartFrame();
    const PanelControls f = Panel();
    f.FoldersTreeView->SetDirectory(bar);
    Settle();
    ASSERT_EQ(f.FoldersTreeView->Directory(), bar);
    {
        ModalSequence answers({Press("OK")});
        ChooseFromMenu(f.FoldersTreeView, "AddToBookmarks1");
        Settle();
        ASSERT_EQ(answers.Seen.size(), 1);
        // The message names the folder and then explains the reason, which quotes "|".
        EXPECT_TRUE(answers.Seen[0].startsWith("Cannot Bookmark Folder: This folder cannot be bookmarked:\n\n" + bar + "\n\n"))
            << answers.Seen[0].toStdString();
        EXPECT_TRUE(answers.Seen[0].contains("\"|\""));
    }
    EXPECT_EQ(f.BookmarksTreeView->topLevelItemCount(), 0);

    const QString latin1Path = DecodeFileName(latin1);
    f.FoldersTreeView->SetDirectory(latin1Path);
    Settle();
    // The tree's path encodes back to the exact Latin-1 bytes.
    ASSERT_EQ(EncodeFileName(f.FoldersTreeView->Directory()), latin1);
    {
        ModalSequence answers({Press("No"), Press("OK")});
        ChooseFromMenu(f.FoldersTreeView, "AddToBookmarks1");
        Settle();
        EXPECT_EQ(answers.Seen.size(), 2);
    }
    // A fresh frame reads the bookmark back from the INI.
    Frame.reset();
    StartFrame();
    ASSERT_EQ(Panel().BookmarksTreeView->topLevelItemCount(), 1) << "kept for the next start";
    // With no friendly name, the node's text is the path itself, with its raw bytes preserved.
    EXPECT_EQ(EncodeFileName(Bookmark(0)->text(0)), latin1);
    Page(Panel().BookmarksTabSheet);
    QTest::mouseClick(Panel().BookmarksTreeView->viewport(), Qt::LeftButton, {},
                      Panel().BookmarksTreeView->visualItemRect(Bookmark(0)).center());
    EXPECT_EQ(Shown(), QStringList{"inside.txt"});
}

TEST_F(PanelTest, TheListFollowsOtherProgramsKeepingTheSelection)
{
    // b and d, with row 1 (d) made current.
    MakeFiles({"b", "d"});
    StartFrame();
    Panel().Panel->FillFileList(List);
    Panel().FilesListView->setCurrentIndex(Panel().FilesListView->model()->index(1, 0));
    MakeFiles({"a", "c"});
    QFile::remove(List + "b");
    // a and c appear, b goes, and the current row moves with d to row 2.
    QTRY_COMPARE_WITH_TIMEOUT(Shown(), (QStringList{"a", "c", "d"}), 5000);
    EXPECT_EQ(Panel().FilesListView->currentIndex().data().toString(), "d");

    QDir(List).removeRecursively();
    // Removing the listed folder itself empties the list.
    QTRY_VERIFY_WITH_TIMEOUT(Shown().isEmpty(), 5000);
}

// A folder and a file named in Latin-1 ("caf\xe9", "na\xefve.txt"): the
// names are not UTF-8, and each place of the panel keeps their own bytes, in
// the INI file too, so that they still name the folder and the file when the
// frame starts again.
TEST_F(PanelTest, NamesThatAreNotUtf8SurviveTheFileListBookmarksAndFavourites)
{
    const QByteArray folderBytes = EncodeFileName(List) + "caf\xe9";
    const QByteArray fileBytes = folderBytes + "/na\xefve.txt";
    const QString folder = DecodeFileName(folderBytes);
    const QString file = DecodeFileName(fileBytes);
    QDir().mkpath(List);
    ASSERT_EQ(::mkdir(folderBytes.constData(), 0700), 0);
    // A subfolder whose name also holds a Latin-1 byte, to check the expanded bookmark's child
    // paths.
    ASSERT_EQ(::mkdir((folderBytes + "/sub\xe9").constData(), 0700), 0);
    {
        const int descriptor = ::open(fileBytes.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, "latin", 5), 5);
        ::close(descriptor);
    }
    StartFrame();
    Panel().FoldersTreeView->SetDirectory(folder);
    EXPECT_EQ(Panel().FoldersTreeView->Directory(), folder);
    Settle();
    EXPECT_EQ(Shown(), QStringList{DecodeFileName(QByteArrayView("na\xefve.txt"))});

    {
        ModalSequence answers({Press("No"), Press("OK")});
        Panel().AddToBookmarks1->trigger();
        Settle();
    }
    Panel().FilesListView->setCurrentIndex(Panel().FilesListView->model()->index(0, 0));
    {
        ModalAnswerer ok("OK");
        Panel().AddToFavoriteFiles1->trigger();
        Settle();
    }
    EXPECT_EQ(TIniFile(IniPath).ReadString("BOOKMARKS", "1", ""), folder);
    EXPECT_EQ(TIniFile(IniPath).ReadString("FAVORITEFILES", "1", ""), file);
    const QByteArray stored = ReadFile(IniPath);
    // The raw INI holds the original bytes, not replacement characters.
    EXPECT_TRUE(stored.contains("1=" + folderBytes + "\n")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("1=" + fileBytes + "\n")) << stored.toStdString();

    Frame->close();
    Frame.reset();
    StartFrame();
    ASSERT_EQ(Panel().BookmarksTreeView->topLevelItemCount(), 1) << "the bookmark still names a folder";
    QString bookmarked;
    EXPECT_TRUE(GetTreeNodePath(Bookmark(0), bookmarked));
    // The node path ends with a slash.
    EXPECT_EQ(EncodeFileName(bookmarked), folderBytes + "/");
    Bookmark(0)->setExpanded(true);
    ASSERT_EQ(Bookmark(0)->childCount(), 1);
    EXPECT_EQ(EncodeFileName(TreeNodePath(Bookmark(0)->child(0))), folderBytes + "/sub\xe9/");
    QTreeWidget* favorites = Panel().FavoriteFilesListView;
    ASSERT_EQ(favorites->topLevelItemCount(), 1) << "the favourite still names a file";
    Page(Panel().FavoriteFilesTabSheet);
    DoubleClick(favorites, favorites->topLevelItem(0));
    Settle();
    ASSERT_EQ(Docs().Count(), 1);
    EXPECT_EQ(Docs().ActiveDocument()->FileName, file);
    // The opened document holds the file's five written bytes.
    EXPECT_EQ(Docs().ActiveDocument()->SynMemo1->GetBytes(), "latin");
}

// Many favourites and bookmarks, every other folder with a subfolder.
class ManyEntriesTest : public PanelTest {
protected:
    static constexpr int Count = 300;

    // Three-digit names from e000 to e299.
    static QString Name(int i) { return QString("e%1").arg(i, 3, 10, QChar('0')); }
    void MakeEntries()
    {
        for (int i = 0; i < Count; ++i) {
            // Odd-numbered folders get a "sub" subfolder; every entry also gets a .txt file beside
            // its folder.
            QDir().mkpath(List + Name(i) + (i % 2 ? "/sub" : ""));
            QFile(List + Name(i) + ".txt").open(QIODevice::WriteOnly);
        }
    }
    QStringList Favourites(const std::function<bool(int)>& kept) const
    {
        QStringList values;
        for (int i = 0; i < Count; ++i)
            if (kept(i))
                values << List + Name(i) + ".txt";
        return values;
    }
    QStringList Bookmarks(const std::function<bool(int)>& kept) const
    {
        QStringList values;
        for (int i = 0; i < Count; ++i)
            if (kept(i))
                values << List + Name(i) + (i % 5 ? "" : "|Friendly " + Name(i));
        return values;
    }
    static QByteArray Section(const char* name, const QStringList& values)
    {
        QByteArray section = QByteArray("[") + name + "]\n";
        for (int i = 0; i < values.size(); ++i)
            section += QByteArray::number(i + 1) + '=' + values[i].toUtf8() + '\n';
        return section;
    }
};

// A start looks at no folder and no file type for rows never shown: the
// favourites shown ask for their icons when drawn, and the bookmarks get
// their arrows when drawn, the others' a few at a time after the tree shows.
TEST_F(ManyEntriesTest, OnlyTheRowsShownAreLookedAtWhenTheyAreDrawn)
{
    MakeEntries();
    const auto all = [](int) { return true; };
    WriteIni(Section("BOOKMARKS", Bookmarks(all)) + Section("FAVORITEFILES", Favourites(all)));
    StartFrame();
    const PanelControls f = Panel();
    int icons = 0, folders = 0;
    const auto getIcon = f.FavoriteFilesListView->OnGetIcon;
    // Wrapped callbacks count the icon and subfolder lookups made from here on.
    f.FavoriteFilesListView->OnGetIcon = [&](const QString& path) { ++icons; return getIcon(path); };
    const auto hasSubfolders = f.BookmarksTreeView->OnHasSubfolders;
    f.BookmarksTreeView->OnHasSubfolders = [&](QTreeWidgetItem* node) { ++folders; return hasSubfolders(node); };
    ASSERT_EQ(f.FavoriteFilesListView->topLevelItemCount(), Count);
    ASSERT_EQ(f.BookmarksTreeView->topLevelItemCount(), Count);

    Page(f.FavoriteFilesTabSheet);
    Settle();
    EXPECT_GT(icons, 0);
    // Fewer than half of the 300 favourites may ask for an icon.
    EXPECT_LT(icons, Count / 2) << "rows never shown asked for their icons";
    EXPECT_FALSE(f.FavoriteFilesListView->topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(folders, 0) << "bookmarked folders opened before their page was shown";

    Page(f.BookmarksTabSheet);
    Settle();
    EXPECT_EQ(Bookmark(0)->text(0), "Friendly e000");
    // e000 has no subfolder, so no indicator is shown; e001 has one, so it shows an indicator.
    EXPECT_EQ(Bookmark(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    EXPECT_EQ(Bookmark(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_FALSE(Bookmark(1)->icon(0).isNull());
    // The last ones, off screen, once the tree has had its pauses.
    QTRY_COMPARE_WITH_TIMEOUT(Bookmark(Count - 2)->childIndicatorPolicy(),
                              QTreeWidgetItem::DontShowIndicatorWhenChildless, 10000);
    EXPECT_EQ(Bookmark(Count - 1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // Exactly 300 lookups, one per bookmark, none repeated.
    EXPECT_EQ(folders, Count) << "each folder is looked at once";

    // Opening a node still lists its subfolders.
    Bookmark(1)->setExpanded(true);
    ASSERT_EQ(Bookmark(1)->childCount(), 1);
    EXPECT_EQ(Bookmark(1)->child(0)->text(0), "sub");
}

// Another running copy removed two thirds of both lists and added entries:
// when the window is active again the pages show what the file holds, in
// their order, without a message per entry.
TEST_F(ManyEntriesTest, ThePagesFollowWhatAnotherCopyRemovedAndAdded)
{
    MakeEntries();
    // The first 280 entries are present at start.
    const auto before = [](int i) { return i < Count - 20; };
    WriteIni(Section("BOOKMARKS", Bookmarks(before)) + Section("FAVORITEFILES", Favourites(before)));
    StartFrame();
    const PanelControls f = Panel();
    Page(f.FavoriteFilesTabSheet);
    Settle();

    // After the change only multiples of 3 remain: 100 entries from 0 to 297, which includes 282
    // to 297, entries that were not there before.
    const auto after = [](int i) { return i % 3 == 0; };
    {
        TIniFile other(IniPath);
        other.WriteSectionValues("BOOKMARKS", Bookmarks(after));
        other.WriteSectionValues("FAVORITEFILES", Favourites(after));
    }
    ModalAnswerer none("OK", 300);
    // Called directly, standing in for the window becoming active again.
    f.Panel->RereadLists();
    Settle();
    EXPECT_FALSE(none.Answered()) << "told of another copy's change";
    EXPECT_EQ(Rows(f.FavoriteFilesListView), Favourites(after));
    QStringList shown;
    for (const QString& entry : Bookmarks(after))
        shown << (entry.contains('|') ? entry.mid(entry.indexOf('|') + 1) : entry);
    EXPECT_EQ(Rows(f.BookmarksTreeView), shown);
    for (int i = 0; i < f.BookmarksTreeView->topLevelItemCount(); ++i)
        EXPECT_EQ(f.BookmarksTreeView->BookmarkNode(TreeNodePath(Bookmark(i))), Bookmark(i)) << i;

    // The pages keep working on what is left.
    const int last = (Count - 1) / 3 * 3;
    EXPECT_EQ(f.FavoriteFilesListView->FindRow(List + Name(last) + ".txt"),
              f.FavoriteFilesListView->topLevelItem(f.FavoriteFilesListView->topLevelItemCount() - 1));
    // e001 is not a multiple of 3, so it was removed and is not found.
    EXPECT_EQ(f.FavoriteFilesListView->FindRow(List + Name(1) + ".txt"), nullptr);
}

} // namespace
