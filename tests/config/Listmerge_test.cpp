// Two running copies of the program change the same lists at the same time.
#include "config/Bookmarks.h"
#include "config/Favoritefiles.h"
#include "config/Recentfiles.h"
#include "platform/Inifile.h"
#include "search/Findfilesform.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Each child adds this many entries to every list, tagged "a" or "b", so 24 of each kind are
// expected at the end.
constexpr int Entries = 12;
// Only bookmarks and favourites are preloaded with these. Child "a" removes r0, r2 and r4, and
// child "b" removes r1, r3 and r5, so together they remove all six.
constexpr int Preloaded = 6;

QString Folder(const QString& root, const QString& name) { return root + "/folder-" + name; }
QString File(const QString& root, const QString& name) { return root + "/file-" + name + ".txt"; }

// Reads the section's key=value lines and keeps the text after the first '=' on each.
QStringList Stored(const QString& iniPath, const QString& section)
{
    QStringList values;
    TIniFile(iniPath).ReadSectionValues(section, values);
    for (QString& value : values)
        value = value.section(u'=', 1);
    return values;
}

// One copy of the program: loads the lists, waits for the start signal, then
// adds its own entries one by one and removes every other preloaded one, each
// change saved as the program saves it. Skipped unless started by the test
// below.
TEST(ListMerge, ChildChangesTheLists)
{
    const QString root = qEnvironmentVariable("LECTORN_TEST_MERGE_ROOT");
    const QString tag = qEnvironmentVariable("LECTORN_TEST_MERGE_TAG");
    // Started by the parent test with these variables set. A run started any other way has no root
    // and skips.
    if (root.isEmpty())
        GTEST_SKIP() << "run by the two-process test only";
    TIniFile ini(root + "/lectorn.ini");
    TLectornBookmarks bookmarks;
    TLectornFavoriteFiles favourites;
    TLectornRecentFiles recent;
    for (TConfigBase* list : std::initializer_list<TConfigBase*>{&bookmarks, &favourites, &recent}) {
        list->IniFile = &ini;
        list->Load();
    }
    // Polls every millisecond so that both children start writing almost together. If 30 seconds
    // pass without the file, the child goes on anyway.
    const QDeadlineTimer deadline(30000);
    while (!QFile::exists(root + "/go") && !deadline.hasExpired())
        QThread::msleep(1);
    const int removedParity = tag == "a" ? 0 : 1;
    for (int i = 0; i < Entries; ++i) {
        const QString name = tag + QString::number(i);
        bookmarks.Add(Folder(root, name), QString());
        favourites.Add(File(root, name));
        recent.Add(File(root, name));
        // The Find Text dialog's history: read when it opens, the text put on
        // top, written when it closes.
        QComboBox box;
        // Each pass loads the history through one object and saves it through a second one, so
        // every save merges with whatever the other process has written in the meantime.
        TFindFileItems history("SEARCHSTRINGS", &box);
        history.IniFile = &ini;
        history.Load();
        box.insertItem(0, "text " + name);
        TFindFileItems closing("SEARCHSTRINGS", &box);
        closing.IniFile = &ini;
        closing.Save();
        if (i < Preloaded && i % 2 == removedParity) {
            bookmarks.Remove(Folder(root, "r" + QString::number(i)));
            favourites.Remove(File(root, "r" + QString::number(i)));
        }
    }
}

TEST(ListMerge, TwoProcessesChangingTheListsAtOnceLoseNothing)
{
    QTemporaryDir root;
    QStringList preloadedFolders, preloadedFiles;
    for (int i = 0; i < Preloaded; ++i) {
        preloadedFolders << Folder(root.path(), "r" + QString::number(i));
        preloadedFiles << File(root.path(), "r" + QString::number(i));
    }
    QStringList expectedFolders, expectedFiles, expectedTexts;
    for (const QString tag : {"a", "b"})
        for (int i = 0; i < Entries; ++i) {
            expectedFolders << Folder(root.path(), tag + QString::number(i));
            expectedFiles << File(root.path(), tag + QString::number(i));
            expectedTexts << "text " + tag + QString::number(i);
        }
    // Every preloaded and added path is created before the children start, since the recent list
    // drops entries whose files are gone.
    for (const QString& folder : preloadedFolders + expectedFolders)
        ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& file : preloadedFiles + expectedFiles) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    const QString iniPath = root.filePath("lectorn.ini");
    {
        TIniFile ini(iniPath);
        // RECENT and SEARCHSTRINGS start absent. The only entries removed are preloaded ones, so
        // none of the added entries should disappear.
        ini.WriteSectionValues("BOOKMARKS", preloadedFolders);
        ini.WriteSectionValues("FAVORITEFILES", preloadedFiles);
    }

    QProcess children[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LECTORN_TEST_MERGE_ROOT", root.path());
        environment.insert("LECTORN_TEST_MERGE_TAG", i == 0 ? "a" : "b");
        children[i].setProcessEnvironment(environment);
        // Each child runs this same test binary, filtered to the child test, with its own tag.
        children[i].start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ListMerge.ChildChangesTheLists"});
        ASSERT_TRUE(children[i].waitForStarted());
    }
    // Assumes one second is enough for both children to load. Creating "go" then releases both at
    // once.
    QThread::msleep(1000); // both have loaded and wait
    QFile go(root.filePath("go"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    for (QProcess& child : children) {
        ASSERT_TRUE(child.waitForFinished(120000));
        // A failing child's output is printed with the failure.
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    }

    // The two children's writes interleave in no fixed order, so lists are compared sorted.
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    // Every list should hold all 24 added entries and none of the removed preloaded ones: nothing
    // one child wrote may be lost to the other.
    EXPECT_EQ(sorted(Stored(iniPath, "BOOKMARKS")), sorted(expectedFolders));
    EXPECT_EQ(sorted(Stored(iniPath, "FAVORITEFILES")), sorted(expectedFiles));
    EXPECT_EQ(sorted(Stored(iniPath, "RECENT")), sorted(expectedFiles));
    EXPECT_EQ(sorted(Stored(iniPath, "SEARCHSTRINGS")), sorted(expectedTexts));
}

} // namespace
