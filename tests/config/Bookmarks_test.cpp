#include "config/Bookmarks.h"
#include "config/Favoritefiles.h"
#include "platform/Inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/QtPrinters.h"

namespace {

class ListsTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;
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
    for (const char* folder : {"SRC", "line\nbreak", "a|b"})
        QDir(Folder.path()).mkpath(folder);
    for (const Case& c : cases)
        EXPECT_EQ(Bookmarks.AddItem(c.path, c.name), c.accepted) << c.path.toStdString();
    EXPECT_EQ(Bookmarks.Items, (QStringList{Base + "src", Base + "docs|My | docs"}));
    EXPECT_EQ(Events, (QStringList{"added src []", "added docs [My | docs]"}));
    EXPECT_TRUE(Section("BOOKMARKS").isEmpty()) << "AddItem does not save";
    EXPECT_EQ(Bookmarks.IndexOf(Base + "docs/"), 1);
}

TEST_F(ListsTest, LoadingDropsWhatFailsTheChecksAndTheNextSaveForgetsIt)
{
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
    Bookmarks.Add(Base + "new", "");
    EXPECT_EQ(Events, QStringList{"added new []"});
    EXPECT_EQ(Section("BOOKMARKS"), (QStringList{"1=" + Base + "src", "2=" + Base + "docs|Docs", "3=" + Base + "new"}));

    Bookmarks.Remove(Base + "docs/");
    Bookmarks.Remove(Base + "missing");
    Bookmarks.Remove("");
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
        content += QString("%1=%2\n%3=%2/\n").arg(2 * i + 1).arg(path).arg(2 * i + 2).toUtf8(); // and a duplicate
        expected << path;
    }
    QFile file(Folder.filePath("lectorn.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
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
    QFile(Base + "new\nline").open(QIODevice::WriteOnly);
    for (const Case& c : cases)
        EXPECT_EQ(Favorites.AddItem(c.path), c.accepted) << c.path.toStdString();
    EXPECT_TRUE(Favorites.Contains(Base + "src/../a.txt"));
    EXPECT_FALSE(Favorites.Contains(Base + "missing"));

    Favorites.Remove(Base + "src/../a.txt");
    EXPECT_EQ(Favorites.Items.size(), 2) << "the same file by another text is not removed";
    Favorites.Remove(Base + "b.TXT");
    EXPECT_EQ(Favorites.Items, QStringList{Base + "a.txt"});
    EXPECT_EQ(Section("FAVORITEFILES"), QStringList{"1=" + Base + "a.txt"});
    EXPECT_EQ(Events, (QStringList{"fav a.txt", "fav B.txt", "unfav b.TXT"}));
}

} // namespace
