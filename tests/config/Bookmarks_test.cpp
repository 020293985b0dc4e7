/*
 * Tests the bookmark and favourite-file lists against a temporary folder and its INI file. The
 * tests cover which paths AddItem accepts, how Load filters stored entries, how Add and Remove
 * save the section, and when two path texts count as one entry. Every test gets a fresh fixture
 * with the folders src, docs and gone and the empty files a.txt and B.txt. The On* callbacks
 * record each event as a path relative to the folder, marked " loading" when it fires during Load.
 */
#include "config/Bookmarks.h"
#include "config/Favoritefiles.h"
#include "platform/Inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>
#include <cstdio>
#include <gtest/gtest.h>
#include "support/QtPrinters.h"

namespace {

class ListsTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    // Base ends in a slash, so path.mid(Base.size()) in the events leaves the name relative to the
    // test folder.
    QString Base = Folder.path() + "/";
    TIniFile Ini{Folder.filePath("lectorn.ini")};
    TLectornBookmarks Bookmarks;
    TLectornFavoriteFiles Favorites;
    QStringList Events;

    void SetUp() override
    {
        for (const char* folder : {"src", "docs", "gone"})
            QDir(Folder.path()).mkpath(folder);
        for (const char* file : {"a.txt", "B.txt"})
            QFile(Base + file).open(QIODevice::WriteOnly);
        Bookmarks.IniFile = &Ini;
        Favorites.IniFile = &Ini;
        Bookmarks.OnAdded = [this](const QString& path, const QString& name) {
            Events << QString("added %1 [%2]%3").arg(path.mid(Base.size()), name, Bookmarks.Loading ? " loading" : "");
        };
        Bookmarks.OnRemoved = [this](const QString& path) { Events << "removed " + path.mid(Base.size()); };
        Favorites.OnAdded = [this](const QString& path) {
            Events << QString("fav %1%2").arg(path.mid(Base.size()), Favorites.Loading ? " loading" : "");
        };
        Favorites.OnRemoved = [this](const QString& path) { Events << "unfav " + path.mid(Base.size()); };
    }
    // Reads the section through its own TIniFile on the same path, apart from the fixture's Ini
    // object.
    QStringList Section(const QString& name)
    {
        QStringList values;
        TIniFile(Folder.filePath("lectorn.ini")).ReadSectionValues(name, values);
        return values;
    }
};

TEST_F(ListsTest, BookmarksAcceptOnlyExistingFoldersNotYetListed)
{
    struct Case {
        QString path;
        QString name;
        bool accepted;
    };
    const Case cases[] = {
        {Base + "src", "", true},
        {Base + "docs", "My | docs", true},
        {Base + "SRC/../src/", "", false},   // the same folder in another form
        {Base + "./docs", "other", false},   // already there under a friendly name
        {Base + "a.txt", "", false},         // a file is no folder
        {Base + "missing", "", false},
        {"", "", false},
        {Base + "line\nbreak", "", false}, // would not survive the INI file
        {Base + "a|b", "", false},          // would be split at the bar
    };
    // These folders exist so that each case is refused for its characters or as a duplicate, not
    // because it is missing. "SRC/../src/" resolves to src, which is already listed.
    for (const char* folder : {"SRC", "line\nbreak", "a|b"})
        QDir(Folder.path()).mkpath(folder);
    for (const Case& c : cases)
        EXPECT_EQ(Bookmarks.AddItem(c.path, c.name), c.accepted) << c.path.toStdString();
    // A named bookmark is stored as its path, a bar and the name. The name may hold bars of its
    // own, as "docs|My | docs" shows.
    EXPECT_EQ(Bookmarks.Items, (QStringList{Base + "src", Base + "docs|My | docs"}));
    EXPECT_EQ(Events, (QStringList{"added src []", "added docs [My | docs]"}));
    EXPECT_TRUE(Section("BOOKMARKS").isEmpty()) << "AddItem does not save";
    // A trailing slash still finds the entry listed without one.
    EXPECT_EQ(Bookmarks.IndexOf(Base + "docs/"), 1);
}

TEST_F(ListsTest, LoadingDropsWhatFailsTheChecksAndTheNextSaveForgetsIt)
{
    // Entry 2's folder is removed below and entry 3 is entry 1 with a trailing slash, so Load
    // keeps only entries 1 and 4.
    Ini.WriteString("BOOKMARKS", "1", Base + "src");
    Ini.WriteString("BOOKMARKS", "2", Base + "gone|Gone|with|bars");
    Ini.WriteString("BOOKMARKS", "3", Base + "src/");
    Ini.WriteString("BOOKMARKS", "4", Base + "docs|Docs");
    QDir(Base + "gone").removeRecursively();
    Bookmarks.Load();
    EXPECT_EQ(Bookmarks.Items, (QStringList{Base + "src", Base + "docs|Docs"}));
    EXPECT_EQ(Events, (QStringList{"added src [] loading", "added docs [Docs] loading"}));
    EXPECT_EQ(Section("BOOKMARKS").size(), 4) << "loading writes nothing";

    Events.clear();
    QDir(Folder.path()).mkpath("new");
    // Add saves the whole list, renumbering the keys from 1, which drops the entries Load refused.
    Bookmarks.Add(Base + "new", "");
    EXPECT_EQ(Events, QStringList{"added new []"});
    EXPECT_EQ(Section("BOOKMARKS"), (QStringList{"1=" + Base + "src", "2=" + Base + "docs|Docs", "3=" + Base + "new"}));

    Bookmarks.Remove(Base + "docs/");
    Bookmarks.Remove(Base + "missing");
    Bookmarks.Remove("");
    // OnRemoved receives the path as the caller gave it ("docs/"), not as it was listed. The
    // missing and empty paths raise no event.
    EXPECT_EQ(Events.last(), "removed docs/");
    EXPECT_EQ(Section("BOOKMARKS"), (QStringList{"1=" + Base + "src", "2=" + Base + "new"}));
}

TEST_F(ListsTest, ThousandsOfEntriesLoadAndSaveWithoutLosingAny)
{
    QStringList expected;
    QByteArray content = "[BOOKMARKS]\n";
    for (int i = 0; i < 2000; ++i) {
        const QString path = Base + QString("f%1").arg(i);
        QDir().mkpath(path);
        // For i = 0 this writes "1=…/f0" and "2=…/f0/". The second line is the same folder, so
        // Load must drop it while keeping all 2000 folders in order.
        content += QString("%1=%2\n%3=%2/\n").arg(2 * i + 1).arg(path).arg(2 * i + 2).toUtf8(); // and a duplicate
        expected << path;
    }
    QFile file(Folder.filePath("lectorn.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // Cleared so that loading 4000 lines records no events.
    Bookmarks.OnAdded = nullptr;
    Bookmarks.Load();
    EXPECT_EQ(Bookmarks.Items, expected);
    QDir(Folder.path()).mkpath("last");
    Bookmarks.Add(Base + "last", "");
    EXPECT_EQ(Section("BOOKMARKS").size(), 2001);
}

TEST_F(ListsTest, FavoritesAcceptExistingFilesOnceAndRemoveByTextIgnoringCase)
{
    struct Case {
        QString path;
        bool accepted;
    };
    const Case cases[] = {
        {Base + "a.txt", true},    {Base + "./a.txt", false}, {Base + "src", false},
        {Base + "missing", false}, {Base + "B.txt", true},    {"", false},
        {Base + "new\nline", false},
    };
    // The file with a newline in its name exists, so that case is refused for the newline alone.
    QFile(Base + "new\nline").open(QIODevice::WriteOnly);
    for (const Case& c : cases)
        EXPECT_EQ(Favorites.AddItem(c.path), c.accepted) << c.path.toStdString();
    EXPECT_TRUE(Favorites.Contains(Base + "src/../a.txt"));
    EXPECT_FALSE(Favorites.Contains(Base + "missing"));

    // Contains matches "src/../a.txt", but Remove goes by the listed text, so this removes
    // nothing.
    Favorites.Remove(Base + "src/../a.txt");
    EXPECT_EQ(Favorites.Items.size(), 2) << "the same file by another text is not removed";
    // Remove also needs the listed letter case: "b.TXT" leaves "B.txt" in place.
    Favorites.Remove(Base + "b.TXT");
    EXPECT_EQ(Favorites.Items.size(), 2) << "file names differ by letter case";
    Favorites.Remove(Base + "B.txt");
    EXPECT_EQ(Favorites.Items, QStringList{Base + "a.txt"});
    EXPECT_EQ(Section("FAVORITEFILES"), QStringList{"1=" + Base + "a.txt"});
    EXPECT_EQ(Events, (QStringList{"fav a.txt", "fav B.txt", "unfav B.txt"}));
}

// What happens on disk after an entry was listed, and whether a path given
// later names the same entry. An entry is its normalised path; the device
// and inode only add a match (another path to the same file), never refuse
// one (a file replaced by a rename, a folder made again).
struct IdentityCase {
    const char* name;
    std::function<void(const QString& base)> change;
    QString probe; // relative to the case's folder; the entry is "e"
    bool same;
};

// A folder is deleted and made again at the same path. A file is written beside the old one and
// renamed over it, so the path stays the same while the file underneath is new.
void Replace(const QString& path, bool folder)
{
    if (folder) {
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return;
    }
    // As editors save: a new file renamed over the old one.
    QFile file(path + ".new");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("saved");
    file.close();
    // rename comes from <cstdio>; QFile::encodeName gives the path in the form the file system
    // calls expect.
    ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
}

// `folders` decides whether the entry and anything the cases create are folders or files. The last
// two cases create a real second entry, so the probe exists and must still count as different.
std::vector<IdentityCase> IdentityCases(bool folders)
{
    const auto make = [folders](const QString& path) {
        if (folders)
            QDir().mkpath(path);
        else
            QFile(path).open(QIODevice::WriteOnly);
    };
    return {
        {"unchanged, another spelling", [](const QString&) {}, "./e/", true},
        {folders ? "made again" : "replaced by a rename", [folders](const QString& b) { Replace(b + "e", folders); }, "e",
         true},
        {"replaced, another spelling", [folders](const QString& b) { Replace(b + "e", folders); }, ".//e", true},
        {"a symbolic link to it", [](const QString& b) { QFile::link(b + "e", b + "link"); }, "link", true},
        {"a link to it, then replaced",
         [folders](const QString& b) {
             QFile::link(b + "e", b + "link");
             Replace(b + "e", folders);
         },
         "link", true},
        {"the name in other letter case", [make](const QString& b) { make(b + "E"); }, "E", false},
        {"another beside it", [make](const QString& b) { make(b + "f"); }, "f", false},
    };
}

TEST_F(ListsTest, AFavouriteIsItsPathAndAnotherPathToItsFileIsTheSameFavourite)
{
    Favorites.OnAdded = nullptr;
    Favorites.OnRemoved = nullptr;
    for (const IdentityCase& c : IdentityCases(false)) {
        SCOPED_TRACE(c.name);
        // Each case works in its own subfolder, named after the case, so the cases cannot disturb
        // one another.
        const QString base = Base + c.name + "/";
        QDir().mkpath(base);
        QFile(base + "e").open(QIODevice::WriteOnly);
        Favorites.Add(base + "e");
        c.change(base);
        EXPECT_EQ(Favorites.Contains(base + c.probe), c.same);
        // AddItem must succeed exactly when Contains said the probe is another entry.
        EXPECT_EQ(Favorites.AddItem(base + c.probe), !c.same) << "added a second time";
        Favorites.Remove(base + "e");
        // Removing by the original path drops the entry. A probe that was added as a separate
        // entry stays behind.
        EXPECT_EQ(Favorites.Items, c.same ? QStringList() : QStringList{base + c.probe});
        Favorites.Remove(base + c.probe);
        EXPECT_TRUE(Favorites.Items.isEmpty());
        // After the last removal the saved section must be empty as well as the list.
        EXPECT_TRUE(Section("FAVORITEFILES").isEmpty()) << "the next start would bring it back";
    }
}

TEST_F(ListsTest, ABookmarkIsItsPathAndAnotherPathToItsFolderIsTheSameBookmark)
{
    Bookmarks.OnAdded = nullptr;
    Bookmarks.OnRemoved = nullptr;
    for (const IdentityCase& c : IdentityCases(true)) {
        SCOPED_TRACE(c.name);
        const QString base = Base + c.name + "/";
        QDir().mkpath(base + "e");
        Bookmarks.Add(base + "e", "Named");
        c.change(base);
        // Only one bookmark is listed, so a match is index 0.
        EXPECT_EQ(Bookmarks.IndexOf(base + c.probe), c.same ? 0 : -1);
        EXPECT_EQ(Bookmarks.AddItem(base + c.probe, ""), !c.same) << "a second node";
        Bookmarks.Remove(base + "e/");
        EXPECT_EQ(Bookmarks.Items, c.same ? QStringList() : QStringList{base + c.probe});
        Bookmarks.Remove(base + c.probe);
        EXPECT_TRUE(Bookmarks.Items.isEmpty());
        EXPECT_TRUE(Section("BOOKMARKS").isEmpty());
    }
    // A bookmark whose folder is gone is still removed by its path.
    QDir().mkpath(Base + "gone/e");
    Bookmarks.Add(Base + "gone/e", "");
    QDir(Base + "gone").removeRecursively();
    // The folder is gone and the path has a doubled slash and a trailing one, so this removal
    // works on the path text alone.
    Bookmarks.Remove(Base + "gone//e/");
    EXPECT_TRUE(Bookmarks.Items.isEmpty());
}

} // namespace
