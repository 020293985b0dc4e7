/*
 * Checks the file-system helpers against real files in a temporary folder. It covers identity and
 * textual normalisation of paths, folder listings with extension filters and error codes, filter
 * settings read from an INI file, and where the configuration file is placed. Listings are
 * compared as whole ordered lists, so the tests fix both the filtering and the sort. The sort
 * ignores letter case, and names that begin with a dot are kept.
 */
#include "config/Configpath.h"
#include "config/Utilfunctions.h"
#include "platform/Inifile.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace {

class UtilFunctionsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Creates an empty file, closed again when the QFile goes out of scope, and returns its path.
    QString Make(const QString& name)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
};

// A link, a ./ step and a trailing slash all name the same object. A missing path never equals
// anything, not even itself, and two empty strings are not the same path.
TEST_F(UtilFunctionsTest, SamePathComparesTheObjectsNotTheText)
{
    const QString target = Make("target.txt");
    const QString other = Make("other.txt");
    const QString link = folder.filePath("link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    const QString missing = folder.filePath("missing.txt");
    EXPECT_TRUE(SamePath(target, link));
    EXPECT_TRUE(SamePath(target, folder.path() + "/./target.txt"));
    EXPECT_TRUE(SamePath(folder.path(), folder.path() + "/"));
    EXPECT_FALSE(SamePath(target, other));
    EXPECT_FALSE(SamePath(missing, missing));
    EXPECT_FALSE(SamePath(QString(), QString()));
}

// Purely textual: .. steps, letter case and names that merely start with a dot stay, so "/a/../b"
// is unchanged. Only repeated slashes, "." steps and a trailing slash go, leaving "/" for the root
// and an empty string for "./".
TEST(NormalizedPath, DropsRepeatedSlashesDotStepsAndTheTrailingSlashOnly)
{
    const std::pair<QString, QString> cases[] = {
        {"/home/me/src", "/home/me/src"},   {"/home/me/src/", "/home/me/src"}, {"/home//me///src//", "/home/me/src"},
        {"/home/./me/.", "/home/me"},       {"./src", "src"},                   {"/", "/"},
        {"//", "/"},                        {"/home/me/.hidden", "/home/me/.hidden"},
        {"/a/../b", "/a/../b"},             {"/a/..b/c.", "/a/..b/c."},         {"", ""},
        {"/Home/Me", "/Home/Me"},           {".", "."},                         {"/.", "/"},
        {"a/.", "a"},                       {"./", ""},                         {"a/b/", "a/b"},
    };
    for (const auto& [path, normalized] : cases)
        EXPECT_EQ(NormalizedPath(path), normalized) << path.toStdString();
}

// On failure the error is the errno of the cause, and names is emptied, as the missing folder
// shows; on success the error is 0 and names holds exactly the listing.
TEST_F(UtilFunctionsTest, ListingAFolderThatCannotBeReadSaysWhy)
{
    QStringList names{"kept"};
    int error = -1;
    ListFiles(folder.filePath("missing"), ffmAll, nullptr, names, &error);
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(names.isEmpty());
    Make("file");
    ListFiles(folder.filePath("file"), ffmAll, nullptr, names, &error);
    EXPECT_EQ(error, ENOTDIR);
    ListFiles(folder.path(), ffmAll, nullptr, names, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(names, QStringList{"file"});
}

struct FilterCase {
    const char* name;
    int mode;
    const char* extensions;
    QStringList listed;
};

class ListFilesFilter : public UtilFunctionsTest, public ::testing::WithParamInterface<FilterCase> {};

// The subfolder sub.cpp would pass the cpp filter, so its absence shows that only files are
// listed.
TEST_P(ListFilesFilter, ListsFilesOfTheFolderFilteredAndSorted)
{
    for (const char* name : {"a.cpp", "b.H", "c.txt", "README", "a.CPP2", "notes.TXT", "archive.tar.gz", "dot.",
                             ".hidden.cpp", "C.Cpp"})
        Make(name);
    QDir(folder.path()).mkdir("sub.cpp");
    // Extensions are upper-cased as ReadFileFilterSettings delivers them; file names match
    // whatever their own case, as b.H and C.Cpp show.
    const QStringList extensions = QString(GetParam().extensions).toUpper().split(u',');
    QStringList names{"left over"};
    ListFiles(folder.path(), GetParam().mode, &extensions, names);
    EXPECT_EQ(names, GetParam().listed);
}

// Mode 1 lists everything, 2 only the listed extensions, 3 all but them, and any other value acts
// as 1. Only the last extension counts, so a.CPP2 and archive.tar.gz are not cpp. An empty entry
// in "cpp,,h" matches names with no extension or a trailing dot, such as README and dot.
INSTANTIATE_TEST_SUITE_P(
    Modes, ListFilesFilter,
    ::testing::Values(
        FilterCase{"AllFiles", 1, "cpp,h",
                   {".hidden.cpp", "a.cpp", "a.CPP2", "archive.tar.gz", "b.H", "C.Cpp", "c.txt", "dot.", "notes.TXT",
                    "README"}},
        FilterCase{"OnlyListed", 2, "cpp,H", {".hidden.cpp", "a.cpp", "b.H", "C.Cpp"}},
        FilterCase{"AllButListed", 3, "txt",
                   {".hidden.cpp", "a.cpp", "a.CPP2", "archive.tar.gz", "b.H", "C.Cpp", "dot.", "README"}},
        FilterCase{"OnlyEmptyExtension", 2, "cpp,,h", {".hidden.cpp", "a.cpp", "b.H", "C.Cpp", "dot.", "README"}},
        FilterCase{"UnknownModeShowsAll", 7, "cpp",
                   {".hidden.cpp", "a.cpp", "a.CPP2", "archive.tar.gz", "b.H", "C.Cpp", "c.txt", "dot.", "notes.TXT",
                    "README"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Mode 2 with an empty list yields nothing. An empty path returns without touching names, whereas
// a missing folder clears them.
TEST_F(UtilFunctionsTest, OnlyListedWithNoExtensionsListsNothingAndEmptyFolderChangesNothing)
{
    Make("a.cpp");
    const QStringList none;
    QStringList names{"x"};
    ListFiles(folder.path(), 2, &none, names);
    EXPECT_TRUE(names.isEmpty());
    names = {"kept"};
    ListFiles(QString(), 1, nullptr, names);
    EXPECT_EQ(names, QStringList{"kept"});
    ListFiles(folder.filePath("missing"), 1, nullptr, names);
    EXPECT_TRUE(names.isEmpty());
}

// The names of visible subfolders replace what names held. Folders starting with a dot and plain
// files are skipped. HasSubfolders is false for a folder without subfolders and for an empty path.
TEST_F(UtilFunctionsTest, SubfoldersSkipHiddenOnesAndFiles)
{
    QDir(folder.path()).mkdir("visible");
    QDir(folder.path()).mkdir(".hidden");
    Make("file.txt");
    QStringList names{"old"};
    ListSubfolders(folder.path(), names);
    EXPECT_EQ(names, QStringList{"visible"});
    EXPECT_TRUE(HasSubfolders(folder.path()));
    EXPECT_FALSE(HasSubfolders(folder.filePath("visible")));
    EXPECT_FALSE(HasSubfolders(QString()));
}

struct FilterSettingsCase {
    const char* name;
    const char* settings;
    int mode;
    QStringList extensions;
};

class FilterSettings : public UtilFunctionsTest, public ::testing::WithParamInterface<FilterSettingsCase> {};

// A Filter value outside the accepted range (0 and 7 here), or no value at all, gives 1.
// Extensions are split on commas, unquoted and upper-cased, so a quoted "a b" becomes A B.
TEST_P(FilterSettings, AreReadUpperCasedAndClamped)
{
    const QString path = folder.filePath("t.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("[SETTINGS]\n") + GetParam().settings);
    file.close();
    QStringList extensions;
    int mode = 0;
    ReadFileFilterSettings(TIniFile(path), &extensions, mode);
    EXPECT_EQ(mode, GetParam().mode);
    EXPECT_EQ(extensions, GetParam().extensions);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterSettings,
                         ::testing::Values(FilterSettingsCase{"Missing", "", 1, {}},
                                           FilterSettingsCase{"Seven", "Filter=7\nExtensions=cpp,h\n", 1, {"CPP", "H"}},
                                           FilterSettingsCase{"Zero", "Filter=0\n", 1, {}},
                                           FilterSettingsCase{"Two", "Filter=2\nExtensions=\"a b\",c\n", 2, {"A B", "C"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ChangeFileExt changes only the extension of the last name, so the dot in x.y stays.
// ConfigFilePath puts the INI file beside a program whose folder is writable. Otherwise it uses a
// folder named after the program under XDG_CONFIG_HOME, which it creates.
TEST(ConfigPath, IniFileSitsBesideAWritableProgramElseInTheUsersConfigFolder)
{
    QTemporaryDir folder;
    EXPECT_EQ(ChangeFileExt("/opt/x/lectorn", ".ini"), "/opt/x/lectorn.ini");
    EXPECT_EQ(ChangeFileExt("/opt/x.y/viewer.exe", ".ini"), "/opt/x.y/viewer.ini");
    EXPECT_EQ(ConfigFilePath(folder.filePath("lectorn")), folder.filePath("lectorn.ini"));
    qputenv("XDG_CONFIG_HOME", folder.filePath("config").toUtf8());
    EXPECT_EQ(ConfigFilePath(folder.filePath("not/there/lectorn")), folder.filePath("config/lectorn/lectorn.ini"));
    EXPECT_TRUE(QFileInfo(folder.filePath("config/lectorn")).isDir());
    // Unset again so later tests see the environment as before.
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
