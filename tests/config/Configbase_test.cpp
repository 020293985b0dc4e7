/*
 * Tests TConfigBase's list storage and the merge used when two running copies change one section.
 * RecordingList captures what Load passes to LoadStrings and can be told to throw. The merge is
 * tested both as the plain MergeListChange function and with two list objects that share one file
 * through separate TIniFile objects.
 */
#include "config/Bookmarks.h"
#include "config/Configbase.h"
#include "config/Favoritefiles.h"
#include "platform/Exception.h"
#include "platform/Inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/QtPrinters.h"

namespace {

class RecordingList : public TConfigBase {
public:
    RecordingList() : TConfigBase("LIST") {}
    QStringList loaded;
    bool loadingSeen = false;
    bool fail = false;
    void LoadStrings(const QStringList& values) override
    {
        // Captured inside LoadStrings, so the test can check that Loading is set during the call
        // and cleared after it.
        loadingSeen = Loading;
        loaded = values;
        if (fail)
            throw Exception("broken");
    }
};

class ConfigBaseTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    TIniFile ini{folder.filePath("t.ini")};
    RecordingList list;
    void SetUp() override { list.IniFile = &ini; }
};

TEST_F(ConfigBaseTest, LoadTakesValuesInFileOrderKeepingEqualsSigns)
{
    // The keys are written as 3, 1, 2. Load returns the values in that file order, drops the empty
    // one, and keeps "a=1" whole after the first equals sign.
    ini.WriteString("LIST", "3", "c");
    ini.WriteString("LIST", "1", "a=1");
    ini.WriteString("LIST", "2", "");
    list.Load();
    EXPECT_EQ(list.loaded, (QStringList{"c", "a=1"}));
    EXPECT_TRUE(list.loadingSeen);
    EXPECT_FALSE(list.Loading);
}

TEST_F(ConfigBaseTest, LoadingIsResetWhenLoadFails)
{
    list.fail = true;
    // Loading must be false again even though LoadStrings threw.
    EXPECT_THROW(list.Load(), Exception);
    EXPECT_FALSE(list.Loading);
}

TEST_F(ConfigBaseTest, SavingFewerEntriesLeavesNoStaleKeysAndEmptyRemovesSection)
{
    QStringList twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << QString("/file%1").arg(i);
    // Saving 12 entries after 20 must delete keys 13 to 20, and saving none removes the section.
    list.SaveStrings(twenty);
    list.SaveStrings(twenty.mid(0, 12));
    EXPECT_TRUE(ini.ValueExists("LIST", "12"));
    EXPECT_FALSE(ini.ValueExists("LIST", "13"));
    EXPECT_FALSE(ini.ValueExists("LIST", "20"));
    list.Load();
    EXPECT_EQ(list.loaded, twenty.mid(0, 12));
    list.SaveStrings({});
    EXPECT_FALSE(ini.SectionExists("LIST"));
}

} // namespace

namespace {

// What a save writes when another running copy changed the section too.
TEST(MergeListChange, KeepsTheOtherCopysChangesAndAppliesOnlyThisOne)
{
    struct Case {
        const char* name;
        QStringList file, last, mine, expected;
    };
    // The fields are the section as now stored (file), what this copy last read (last) and this
    // copy's list (mine). In "BothAdded", y is in file but not in last, so it comes from the other
    // copy and is put first, while this copy's x is appended. In "RemovedThereNotBroughtBack", b
    // is in last but not in file, so it stays out even though mine still has it.
    const std::vector<Case> cases = {
        {"NothingElseChanged", {"a", "b"}, {"a", "b"}, {"a", "b", "x"}, {"a", "b", "x"}},
        {"BothAdded", {"a", "b", "y"}, {"a", "b"}, {"a", "b", "x"}, {"y", "a", "b", "x"}},
        {"RemovedHereAddedThere", {"a", "b", "y"}, {"a", "b"}, {"b"}, {"y", "b"}},
        {"RemovedThereNotBroughtBack", {"a"}, {"a", "b"}, {"a", "b", "x"}, {"a", "x"}},
        {"BothRemovedTheSame", {"b"}, {"a", "b"}, {"b"}, {"b"}},
        {"MovedToTheTopHere", {"y", "a", "b", "c"}, {"a", "b", "c"}, {"c", "a", "b"}, {"y", "c", "a", "b"}},
        // Entries this list refused when it read them leave the file.
        {"RefusedEntriesGo", {"a", "gone"}, {"a", "gone"}, {"a"}, {"a"}},
        {"AddedHereAndThere", {"a", "x"}, {"a"}, {"a", "x"}, {"a", "x"}},
        // A list that saves without having read: all it holds is its change.
        {"UnknownLast", {"y", "a", "b"}, {}, {"c", "a", "b"}, {"y", "c", "a", "b"}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(MergeListChange(row.file, row.last, row.mine), row.expected) << row.name;
}

class ListsOfTwoCopies : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Each copy has its own object for the one file, as two programs have.
    TIniFile iniA{folder.filePath("t.ini")};
    TIniFile iniB{folder.filePath("t.ini")};
    QString File(const QString& name)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }
    QStringList Stored(const QString& section)
    {
        QStringList values;
        TIniFile(folder.filePath("t.ini")).ReadSectionValues(section, values);
        // Strips the "n=" key, leaving only the stored values.
        for (QString& value : values)
            value = value.section(u'=', 1);
        return values;
    }
};

TEST_F(ListsOfTwoCopies, FavouritesAddedAndRemovedInBothAreAllKept)
{
    const QString kept = File("kept.c"), x = File("x.c"), y = File("y.c");
    TLectornFavoriteFiles a, b;
    // What B's view is told, and whether as read from the file (no box).
    QStringList toldB;
    b.OnAdded = [&](const QString& path) { toldB << (b.Loading ? "read " : "added ") + path; };
    b.OnRemoved = [&](const QString& path) { toldB << (b.Loading ? "read away " : "removed ") + path; };
    a.IniFile = &iniA;
    b.IniFile = &iniB;
    a.Load();
    a.Add(kept);
    b.Load();
    toldB.clear();
    a.Add(x);
    b.Add(y);
    // B's save kept A's x, placed ahead of the entries B knew.
    EXPECT_EQ(Stored("FAVORITEFILES"), (QStringList{x, kept, y}));
    // B's save brought A's entry in; A sees B's when it reads again.
    EXPECT_EQ(b.Items, (QStringList{kept, y, x}));
    // B learns of x while reading during its own save, so the event is marked as read, not as
    // added.
    EXPECT_EQ(toldB, (QStringList{"added " + y, "read " + x}));
    a.Reread();
    EXPECT_EQ(a.Items, (QStringList{kept, x, y}));
    toldB.clear();
    a.Remove(kept);
    b.Remove(x);
    EXPECT_EQ(Stored("FAVORITEFILES"), (QStringList{y}));
    EXPECT_EQ(b.Items, (QStringList{y}));
    // A's removal of kept reaches B when B saves, and B reports it as read away.
    EXPECT_EQ(toldB, (QStringList{"read away " + kept, "removed " + x}));
}

TEST_F(ListsOfTwoCopies, BookmarksOfBothCopiesAreKept)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("one"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("two"));
    const QString one = folder.filePath("one"), two = folder.filePath("two");
    TLectornBookmarks a, b;
    a.IniFile = &iniA;
    b.IniFile = &iniB;
    a.Load();
    b.Load();
    a.Add(one, "First");
    b.Add(two, QString());
    // A named bookmark is stored with its name after a bar, and B's save keeps A's entry first.
    EXPECT_EQ(Stored("BOOKMARKS"), (QStringList{one + "|First", two}));
    EXPECT_EQ(b.IndexOf(one), 1);
    a.Reread();
    EXPECT_EQ(a.IndexOf(two), 1);
}

} // namespace
