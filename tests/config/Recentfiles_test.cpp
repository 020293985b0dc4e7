/*
 * Tests the recent-files list against a temporary ini file and a real QMenu. The fixture wires the
 * list to the menu, its separator and its "More" action, and it records every path the list asks
 * to open. Most tests write the RECENT section directly, call Load, and then compare three things:
 * Items, the menu entries above the separator, and what was written back to the file.
 * Parameterised suites cover out-of-range limits, adding a file when the list is full, and moving
 * an existing entry to the top.
 */
#include "config/Recentfiles.h"
#include "config/Recentfilesform.h"
#include "platform/Inifile.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, and the order matters: ini needs folder's path, and
// splitter and more must already be in menu so that the list's entries go above them.
class RecentFilesTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    TIniFile ini{folder.filePath("t.ini")};
    QMenu menu;
    QAction* splitter = menu.addSeparator();
    QAction* more = menu.addAction("&More Recent Files...");
    TLectornRecentFiles recent;
    QStringList opened;

    void SetUp() override
    {
        recent.IniFile = &ini;
        recent.Menu = &menu;
        recent.Splitter = splitter;
        recent.MoreItem = more;
        recent.OnOpenFile = [this](const QString& path) { opened << path; };
        // Hidden at the start so that a test can see Load make it visible.
        more->setVisible(false);
    }
    // Creates an empty file the first time a path is asked for, because loading drops entries
    // whose files are gone.
    QString File(int n)
    {
        const QString path = folder.filePath(QString("file%1.txt").arg(n));
        if (!QFile::exists(path)) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return path;
    }
    // Stores files first..last in the RECENT section and loads them.
    void LoadStored(int first, int last, const QByteArray& settings = {})
    {
        QFile file(ini.FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[SETTINGS]\n" + settings + "[RECENT]\n");
        for (int n = first; n <= last; ++n)
            file.write(QString("%1=%2\n").arg(n - first + 1).arg(File(n)).toUtf8());
        file.close();
        recent.Load();
    }
    // Reads each action's data rather than its text, since the text carries the "&n " key prefix
    // and doubled ampersands.
    QStringList MenuEntries() const
    {
        QStringList entries;
        for (QAction* action : menu.actions()) {
            if (action == splitter)
                break;
            entries << action->data().toString();
        }
        return entries;
    }
    QStringList Files(int first, int last)
    {
        QStringList files;
        for (int n = first; n <= last; ++n)
            files << File(n);
        return files;
    }
    QStringList Stored() const
    {
        QStringList values;
        ini.ReadSectionValues("RECENT", values);
        for (QString& value : values)
            value = value.mid(value.indexOf('=') + 1);
        return values;
    }
};

TEST_F(RecentFilesTest, LoadingShowsTheDisplayedEntriesAndOffersTheRest)
{
    // All 15 stored files are kept, because the default limit is 100. Only the first 10 get menu
    // entries, which is the default display count, so "More" is shown to reach the rest.
    LoadStored(1, 15);
    EXPECT_EQ(recent.Items, Files(1, 15));
    EXPECT_EQ(MenuEntries(), Files(1, 10));
    EXPECT_TRUE(menu.menuAction()->isVisible());
    EXPECT_TRUE(more->isVisible());
}

TEST_F(RecentFilesTest, LoadingDropsVanishedFilesRewritesTheSectionAndKeepsDuplicates)
{
    LoadStored(1, 3);
    ASSERT_TRUE(QFile::remove(File(2)));
    QFile file(ini.FileName());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Adds key 4 pointing at file1 a second time. After file2 is deleted, loading keeps both file1
    // entries, skips file2, and writes the shorter list back.
    file.write(("4=" + File(1) + "\n").toUtf8());
    file.close();
    recent.Load();
    EXPECT_EQ(recent.Items, (QStringList{File(1), File(3), File(1)}));
    EXPECT_EQ(Stored(), recent.Items);
}

TEST_F(RecentFilesTest, LimitsAreTakenAsStoredAndTheObsoleteKeyGoes)
{
    // MaxRecentAllowed=6 cuts the 8 stored files to 6. MaxRecentDisplayed=0 yields no entries and
    // hides the submenu. The obsolete MaxRecent key is removed while loading.
    LoadStored(1, 8, "MaxRecentAllowed=6\nMaxRecentDisplayed=0\nMaxRecent=4\n");
    EXPECT_EQ(recent.Items, Files(1, 6));
    EXPECT_TRUE(MenuEntries().isEmpty());
    EXPECT_FALSE(menu.menuAction()->isVisible());
    EXPECT_FALSE(ini.ValueExists("SETTINGS", "MaxRecent"));
    EXPECT_EQ(Stored(), Files(1, 6));
}

// Expected counts after 120 files are loaded with one stored setting: items kept and menu entries
// shown.
struct LimitCase {
    const char* name;
    const char* settings;
    int items;
    int menuEntries;
    // After one more file is opened.
    int menuEntriesThen;
};

class RecentLimits : public RecentFilesTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(RecentLimits, StoredLimitsOutsideTheRangeAreClamped)
{
    LoadStored(1, 120, GetParam().settings);
    EXPECT_EQ(recent.Items.size(), GetParam().items);
    EXPECT_EQ(MenuEntries().size(), GetParam().menuEntries);
    EXPECT_TRUE(menu.actions().contains(splitter));
    // Adding a file must leave the separator and "More" in the menu, whatever the limits.
    recent.Add(File(1000));
    EXPECT_EQ(MenuEntries().size(), GetParam().menuEntriesThen);
    EXPECT_TRUE(menu.actions().contains(splitter));
    EXPECT_TRUE(menu.actions().contains(more));
}

// Negative display counts show nothing. A huge display count stops at 25, and a huge allowed count
// keeps 100. With a negative allowed count nothing is kept on load, yet the next file added is
// shown, giving 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentLimits,
    ::testing::Values(LimitCase{"DisplayedMinusOne", "MaxRecentDisplayed=-1\n", 100, 0, 0},
                      LimitCase{"DisplayedMinusTwo", "MaxRecentDisplayed=-2\n", 100, 0, 0},
                      LimitCase{"DisplayedMinimum", "MaxRecentDisplayed=-2147483648\n", 100, 0, 0},
                      LimitCase{"DisplayedTooMany", "MaxRecentDisplayed=1000000\n", 100, 25, 25},
                      LimitCase{"AllowedTooMany", "MaxRecentAllowed=1000000\n", 100, 10, 10},
                      LimitCase{"AllowedNegative", "MaxRecentAllowed=-5\n", 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddCase {
    const char* name;
    int maxAllowed;
    int stored;
};

class RecentAdd : public RecentFilesTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(RecentAdd, NewFileGoesFirstAndTheOldestGoesWhenFull)
{
    LoadStored(1, GetParam().stored, "MaxRecentAllowed=" + QByteArray::number(GetParam().maxAllowed) + "\n");
    recent.Add(File(1000));
    // The new file goes first and the list is cut to the limit. For FiveAllowed that gives
    // file1000, file1 to file4, and file5 is dropped.
    QStringList expected = QStringList{File(1000)} + Files(1, GetParam().stored);
    while (expected.size() > GetParam().maxAllowed)
        expected.removeLast();
    EXPECT_EQ(recent.Items, expected);
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(MenuEntries(), expected.mid(0, 10));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecentAdd,
                         ::testing::Values(AddCase{"HundredAndOneMore", 100, 100}, AddCase{"FiveAllowed", 5, 5},
                                           AddCase{"RoomLeft", 100, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
    const char* name;
    int entry; // 1-based
};

class RecentMove : public RecentFilesTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(RecentMove, OpenedEntryMovesToTheTopOfListAndMenu)
{
    LoadStored(1, 15);
    const int entry = GetParam().entry;
    recent.Add(File(entry));
    QStringList expected = Files(1, 15);
    // For Twelfth, file12 moves from index 11 to the top, so it now appears in the menu and file10
    // drops out of the first ten.
    expected.move(entry - 1, 0);
    EXPECT_EQ(recent.Items, expected);
    EXPECT_EQ(MenuEntries(), expected.mid(0, 10));
    EXPECT_EQ(Stored(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecentMove,
                         ::testing::Values(MoveCase{"Third", 3}, MoveCase{"Twelfth", 12}, MoveCase{"First", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecentFilesTest, ClearHidesTheMenuUntilTheNextFile)
{
    LoadStored(1, 3);
    // Clearing empties Items, removes the RECENT section and hides the submenu until a file is
    // added again.
    recent.Clear();
    EXPECT_TRUE(recent.Items.isEmpty());
    EXPECT_FALSE(ini.SectionExists("RECENT"));
    EXPECT_FALSE(menu.menuAction()->isVisible());
    EXPECT_TRUE(MenuEntries().isEmpty());
    recent.Add(File(9));
    EXPECT_TRUE(menu.menuAction()->isVisible());
    EXPECT_EQ(MenuEntries(), QStringList{File(9)});
}

TEST_F(RecentFilesTest, SettersClampAndTrim)
{
    LoadStored(1, 20);
    // 3 is raised to the minimum of 5, and the menu is trimmed to 5 entries at once.
    recent.SetMaxDisplayed(3);
    EXPECT_EQ(recent.MaxDisplayed, 5);
    EXPECT_EQ(MenuEntries(), Files(1, 5));
    recent.SetMaxDisplayed(99);
    EXPECT_EQ(recent.MaxDisplayed, 25);
    EXPECT_EQ(MenuEntries().size(), 5) << "a larger value adds no entries now";
    // 1 is raised to 5, and both Items and the stored section are cut to 5. Then 500 is lowered to
    // 100.
    recent.SetMaxAllowed(1);
    EXPECT_EQ(recent.MaxAllowed, 5);
    EXPECT_EQ(recent.Items, Files(1, 5));
    EXPECT_EQ(Stored(), Files(1, 5));
    recent.SetMaxAllowed(500);
    EXPECT_EQ(recent.MaxAllowed, 100);
}

TEST_F(RecentFilesTest, AmpersandPathsShowAsStoredAndOpenExactly)
{
    // The ampersands are doubled in the entry's text so they are not read as mnemonics, while
    // triggering the entry opens the path exactly as stored.
    QDir(folder.path()).mkdir("R&D");
    const QString path = folder.filePath("R&D/a&b.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    recent.Add(path);
    QAction* entry = menu.actions().first();
    EXPECT_EQ(entry->text(), "&1 " + folder.path() + "/R&&D/a&&b.txt"); // shows "1 .../R&D/a&b.txt", 1 the key
    entry->trigger();
    EXPECT_EQ(opened, QStringList{path});
}

TEST_F(RecentFilesTest, ChooseDialogAcceptsOnlyASelection)
{
    LoadStored(1, 3);
    // Runs on the dialog once it is shown. The button does nothing until a row is selected, and
    // double-clicking row 1 opens the second file.
    ModalAnswerer refuse([](QWidget* dialog) {
        auto* form = qobject_cast<TRecentFilesForm*>(dialog);
        form->Button1->click(); // nothing selected: stays open
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->ListBox1->count(), 3);
        form->ListBox1->setCurrentRow(1);
        Q_EMIT form->ListBox1->itemDoubleClicked(form->ListBox1->item(1));
    });
    recent.ShowMoreDialog(nullptr);
    EXPECT_TRUE(refuse.Answered());
    EXPECT_EQ(refuse.Title(), "Choose a File...");
    EXPECT_EQ(opened, QStringList{File(2)});

    // Cancelling opens nothing, so only the one earlier path is recorded.
    ModalAnswerer cancel("Cancel");
    recent.ShowMoreDialog(nullptr);
    EXPECT_EQ(opened.size(), 1);
}

} // namespace

// The first ten items have the keys 1 to 9 and 0 in their order, whatever
// moved them there; the others have none.
TEST_F(RecentFilesTest, TheFirstTenItemsAreNumberedInTheirOrder)
{
    // With 12 shown, the 11th and 12th entries have no key prefix, so their text is the bare path.
    LoadStored(1, 12, "MaxRecentDisplayed=12\n");
    const auto keys = [&] {
        QStringList texts;
        for (QAction* action : menu.actions()) {
            if (action == splitter)
                break;
            texts << action->text().section(u' ', 0, 0);
        }
        return texts;
    };
    const QStringList numbered = {"&1", "&2", "&3", "&4", "&5", "&6", "&7", "&8", "&9", "&0"};
    ASSERT_EQ(keys().size(), 12);
    EXPECT_EQ(keys().mid(0, 10), numbered);
    EXPECT_EQ(menu.actions()[10]->text(), File(11));
    recent.Add(File(11)); // moved to the front
    EXPECT_EQ(keys().mid(0, 10), numbered);
    EXPECT_EQ(menu.actions()[0]->text(), "&1 " + File(11));
    EXPECT_EQ(menu.actions()[1]->text(), "&2 " + File(1));
    // After the first item is deleted the keys are numbered again, so file1 gets &1 and file10
    // gets &0.
    recent.Delete(0, true);
    EXPECT_EQ(menu.actions()[0]->text(), "&1 " + File(1));
    EXPECT_EQ(menu.actions()[9]->text(), "&0 " + File(10));
}

