#include "search/Filescan.h"
#include "platform/Filenames.h"
#include "platform/Stringlists.h"
#include "support/Ordinaryuser.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QStringEncoder>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

class FileScanTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // The user's own git excludes must not change what a scan that skips
    // ignored files finds here.
    QByteArray SavedHome = qgetenv("HOME");
    QByteArray SavedConfigHome = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override
    {
        qputenv("HOME", EncodeFileName(folder.path() + "/.home"));
        qputenv("XDG_CONFIG_HOME", EncodeFileName(folder.path() + "/.home/.config"));
    }
    void TearDown() override
    {
        qputenv("HOME", SavedHome);
        qputenv("XDG_CONFIG_HOME", SavedConfigHome);
    }

    QString Root() const { return folder.path() + "/"; }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Root() + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    TResultList Scan(const QString& text, bool subfolders = true, int workers = 2, bool matchCase = false,
                     bool wholeWord = false, const TSearchScopeOptions& scope = {})
    {
        TFileScan scan({Root(), text, subfolders, matchCase, wholeWord, scope}, {}, workers);
        scan.Start();
        scan.Wait();
        bool finished = false;
        TResultList rows = scan.TakeRows(finished);
        EXPECT_TRUE(finished);
        EXPECT_FALSE(scan.WasCancelled());
        return rows;
    }

    TResultList SearchOne(const QString& path, const QString& text, bool matchCase = false, bool wholeWord = false,
                          bool regularExpression = false)
    {
        TFileSearcher searcher(text, matchCase, wholeWord, regularExpression);
        std::atomic<bool> cancel{false};
        const auto arena = std::make_shared<TResultArena>();
        searcher.Search(QFile::encodeName(path).toStdString(), cancel, *arena);
        TResultList rows;
        arena->TakeRows(rows);
        return rows;
    }
};

// "name (position) [start,end) line" per row, one per line, so a failure
// shows them all.
std::string Render(const TResultList& rows, const QString& root)
{
    std::ostringstream text;
    for (const ResultInfo& row : rows) {
        if (row.Cancelled()) {
            text << "cancelled\n";
            continue;
        }
        text << row.FileName().remove(0, root.size()).toStdString() << " (" << row.Position << ") ["
             << row.MatchStart << ',' << row.MatchEnd << ") " << row.LineText().toStdString() << '\n';
    }
    return text.str();
}

TEST_F(FileScanTest, OnlyTheFirstKilobyteDecidesWhetherAFileIsText)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        bool searched;
    };
    const QByteArray text = "needle\n";
    const std::vector<Case> cases = {
        {"40 bytes holding a NUL", text + QByteArray(20, 'x') + QByteArray(1, '\0') + QByteArray(12, 'x'), true},
        {"63 bytes holding a NUL", text + QByteArray(1, '\0') + QByteArray(55, 'x'), true},
        {"64 bytes holding a NUL", text + QByteArray(1, '\0') + QByteArray(56, 'x'), false},
        {"NUL at offset 1023", text + QByteArray(1016, 'x') + QByteArray(1, '\0'), false},
        {"NUL at offset 1024", text + QByteArray(1017, 'x') + QByteArray(1, '\0'), true},
        {"NUL at offset 1500 of 2000", text + QByteArray(1493, 'x') + QByteArray(1, '\0') + QByteArray(499, 'x'), true},
        {"MZ and 2000 bytes", "MZ" + text + QByteArray(1991, 'x'), false},
        {"MZ and 64 bytes", "MZ" + text + QByteArray(55, 'x'), false},
        {"MZ and 63 bytes", "MZ" + text + QByteArray(54, 'x'), true},
        {"mz in lower case", "mz" + text + QByteArray(1991, 'x'), true},
    };
    for (const Case& test : cases) {
        const QString path = Write("probe.txt", test.bytes);
        const bool found = !SearchOne(path, "needle").empty();
        EXPECT_EQ(found, test.searched) << test.what;
    }
    EXPECT_TRUE(SearchOne(Write("empty.txt", ""), "needle").empty());
}

TEST_F(FileScanTest, PositionCountsTwoForEveryLineEnd)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        qint64 position;
    };
    // Lines of 10 and 20 characters; the match at column 5 of the second.
    const QByteArray first(10, 'a');
    const QByteArray second = "bbbbXYZbbbbbbbbbbbbb";
    const std::vector<Case> cases = {
        {"CR LF", first + "\r\n" + second + "\r\n", 16},
        {"LF", first + "\n" + second + "\n", 16},
        {"CR", first + "\r" + second + "\r", 16},
        {"mixed, third line", first + "\n" + first + "\r\n" + second, 28},
        {"blank lines of each kind", "\r\n\n\r" + second, 10},
        {"first line", second + "\n", 4},
    };
    for (const Case& test : cases) {
        const TResultList rows = SearchOne(Write("lines.txt", test.bytes), "xyz");
        ASSERT_EQ(rows.size(), 1U) << test.what;
        EXPECT_EQ(rows[0].Position, test.position) << test.what;
        EXPECT_EQ(rows[0].LineText(), QString::fromLatin1(second)) << test.what;
        EXPECT_EQ(rows[0].MatchStart, 5) << test.what;
        EXPECT_EQ(rows[0].MatchEnd, 8) << test.what;
    }
}

TEST_F(FileScanTest, AByteOrderMarkIsNoPartOfTheText)
{
    // The editor keeps the mark of a UTF-8 file apart from the text, so
    // positions and columns count from just after it; the mark decides, so
    // bytes that are not UTF-8 after it stay bad bytes of a UTF-8 text. Half
    // a mark is two characters of a code page, as the editor shows them.
    struct Case {
        const char* what;
        QByteArray bytes;
        std::string rows;
    };
    const std::vector<Case> cases = {
        {"first line", "\xEF\xBB\xBFneedle\n", "mark.txt (0) [1,7) needle\n"},
        {"two lines", "\xEF\xBB\xBF\xC3\xA9 needle\r\nneedle",
         "mark.txt (3) [3,9) \xC3\xA9 needle\nmark.txt (11) [1,7) needle\n"},
        {"not UTF-8 after it", "\xEF\xBB\xBFneedle caf\xE9\n", "mark.txt (0) [1,7) needle caf\xEF\xBF\xBD\n"},
        {"half a mark", "\xEF\xBBneedle\n", "mark.txt (4) [3,9) \xC3\xAF\xC2\xBBneedle\n"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Render(SearchOne(Write("mark.txt", test.bytes), "needle"), Root()), test.rows) << test.what;
}

// UTF-16 and UTF-32 files (NULs and all) and code pages are searched as the
// editor shows them: decoded by the same rules, positions counting the
// decoded text, lines shown readably.
TEST_F(FileScanTest, FilesInOtherEncodingsAreSearchedAsTheEditorShowsThem)
{
    const auto encoded = [](QStringConverter::Encoding encoding, const char16_t* text) {
        return QStringEncoder(encoding)(QString::fromUtf16(text)).operator QByteArray();
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        const char16_t* pattern;
        std::string rows;
    };
    const std::vector<Case> cases = {
        {"UTF-16 LE", "\xFF\xFE" + encoded(QStringConverter::Utf16LE, u"x\r\nan \u00e9 needle\r\n"), u"\u00e9 needle",
         "wide.txt (6) [4,12) an \xC3\xA9 needle\n"},
        {"UTF-16 BE", "\xFE\xFF" + encoded(QStringConverter::Utf16BE, u"needle \U0001F600 needle"), u"needle",
         "wide.txt (0) [1,7) needle \xF0\x9F\x98\x80 needle\nwide.txt (12) [11,17) needle \xF0\x9F\x98\x80 needle\n"},
        {"UTF-32 BE", QByteArray("\0\0\xFE\xFF", 4) + encoded(QStringConverter::Utf32BE, u"needle\n"), u"needle",
         "wide.txt (0) [1,7) needle\n"},
        {"Windows-1252", "\x93needle\x94 \x80\n", u"\u201cneedle\u201d",
         "wide.txt (0) [1,9) \xE2\x80\x9C" "needle\xE2\x80\x9D \xE2\x82\xAC\n"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Render(SearchOne(Write("wide.txt", test.bytes), QString::fromUtf16(test.pattern)), Root()), test.rows)
            << test.what;
}

// A regular expression: its matches in each file's own encoding, the
// character index of a CR LF file, and each line once for an empty match.
TEST_F(FileScanTest, ARegularExpressionFindsItsMatchesInEachFilesEncoding)
{
    Write("a/code.txt", "int a1 = 2;\r\nValue b22;\r\n");
    Write("b/latin1.txt", "caf\xE9 1\nCAF\xC9 2\n");
    Write("c/utf8.txt", "caf\xC3\xA9 3\n");
    TFileScan scan({Root(), QString::fromUtf8("[a-z]\\d+|\xC3\xA9 \\d$"), true, true, false, {}, true}, {}, 2);
    scan.Start();
    scan.Wait();
    bool finished = false;
    EXPECT_EQ(Render(scan.TakeRows(finished), Root()),
              "a/code.txt (4) [5,7) int a1 = 2;\n"
              "a/code.txt (19) [7,10) Value b22;\n"
              "b/latin1.txt (3) [4,7) caf\u00E9 1\n"
              "c/utf8.txt (3) [4,7) caf\u00E9 3\n");
    const QString lines = Write("d/lines.txt", "x\n\ny\n");
    EXPECT_EQ(Render(SearchOne(lines, "^", false, false, true), Root()),
              "d/lines.txt (0) [1,1) x\nd/lines.txt (3) [1,1) \nd/lines.txt (5) [1,1) y\n");
}

TEST_F(FileScanTest, RowsFollowTheEditorsMatchRules)
{
    const QString path = Write("rules.txt", "abc ABC xabc\nabc_d abc\n");
    EXPECT_EQ(Render(SearchOne(path, "abc"), Root()),
              "rules.txt (0) [1,4) abc ABC xabc\n"
              "rules.txt (4) [5,8) abc ABC xabc\n"
              "rules.txt (9) [10,13) abc ABC xabc\n"
              "rules.txt (14) [1,4) abc_d abc\n"
              "rules.txt (20) [7,10) abc_d abc\n");
    EXPECT_EQ(Render(SearchOne(path, "ABC", true), Root()), "rules.txt (4) [5,8) abc ABC xabc\n");
    EXPECT_EQ(Render(SearchOne(path, "abc", false, true), Root()),
              "rules.txt (0) [1,4) abc ABC xabc\n"
              "rules.txt (4) [5,8) abc ABC xabc\n"
              "rules.txt (20) [7,10) abc_d abc\n");
    EXPECT_TRUE(SearchOne(path, "c\nab").empty());
}

TEST_F(FileScanTest, ColumnsCountTheCharactersOfTheShownLine)
{
    // UTF-8 text: columns count characters (one surrogate pair beyond the
    // basic plane), the position counts bytes as the editor does.
    const QString utf8Path = Write("utf8.txt", QString::fromUtf8("x\nhé 😀 Wörld wörld\n").toUtf8());
    EXPECT_EQ(Render(SearchOne(utf8Path, QString::fromUtf8("wörld")), Root()),
              "utf8.txt (12) [7,12) hé 😀 Wörld wörld\n"
              "utf8.txt (19) [13,18) hé 😀 Wörld wörld\n");
    // Not valid UTF-8: decoded as the editor shows it (too short for the
    // detector, so in the fallback, Windows-1252), the position counting
    // the decoded text's bytes; letters beyond ASCII match their own case,
    // as in UTF-8 text.
    const QString latin1Path = Write("latin1.txt", QByteArray("caf\xE9 CAF\xC9 caf\xE9\n"));
    EXPECT_EQ(Render(SearchOne(latin1Path, QString::fromUtf8("café")), Root()),
              "latin1.txt (0) [1,5) caf\xC3\xA9 CAF\xC3\x89 caf\xC3\xA9\n"
              "latin1.txt (12) [11,15) caf\xC3\xA9 CAF\xC3\x89 caf\xC3\xA9\n");
    EXPECT_TRUE(SearchOne(latin1Path, QString::fromUtf8("caf€")).empty());
}

// A folder's entries in the order the file list shows names (ignoring
// case), as the oracle of the walk.
std::vector<std::string> Listing(const std::string& folder)
{
    QStringList names;
    DIR* directory = opendir(folder.c_str());
    while (const dirent* entry = readdir(directory))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << DecodeFileName(entry->d_name);
    closedir(directory);
    SortIgnoringCase(names);
    std::vector<std::string> listed;
    for (const QString& name : names)
        listed.push_back(EncodeFileName(name).toStdString());
    return listed;
}

void ExpectedRows(const std::string& folder, std::string& out)
{
    for (const std::string& name : Listing(folder)) {
        const std::string path = folder + name;
        struct stat status {};
        lstat(path.c_str(), &status);
        if (S_ISDIR(status.st_mode))
            ExpectedRows(path + "/", out);
        else
            out += path + "\n";
    }
}

TEST_F(FileScanTest, RowsComeInDepthFirstOrderWhateverTheWorkers)
{
    // Many small files and a few large ones, so that workers finish out of
    // order; each file's one match names it.
    for (int top = 0; top < 6; ++top) {
        for (int index = 0; index < 30; ++index) {
            const QString name = QString("d%1/%2/f%3.txt").arg(top).arg(index % 3).arg(index);
            const qsizetype filler = index % 7 == 0 ? 3000000 : 10;
            Write(name, QByteArray(filler, 'x') + "\nneedle\n");
        }
        Write(QString("top%1.txt").arg(top), "needle\n");
    }
    std::string expected;
    ExpectedRows(QFile::encodeName(Root()).toStdString(), expected);
    for (const int workers : {1, 2, 5}) {
        std::string actual;
        for (const ResultInfo& row : Scan("needle", true, workers))
            actual += row.FileName().toStdString() + "\n";
        EXPECT_EQ(actual, expected) << workers << " workers";
    }
}

// More files than the walk may queue ahead of the workers: the walk waits for
// room and must be woken again, or the scan never ends.
TEST_F(FileScanTest, MoreFilesThanTheQueueHoldsAreEachSearchedOnce)
{
    constexpr int Files = 9000;
    for (int index = 0; index < Files; ++index)
        Write(QString("many/%1.txt").arg(index, 5, 10, QChar('0')), "needle\n");
    std::string expected;
    ExpectedRows(QFile::encodeName(Root()).toStdString(), expected);
    std::string actual;
    for (const ResultInfo& row : Scan("needle", true, 2))
        actual += row.FileName().toStdString() + "\n";
    EXPECT_EQ(std::count(actual.begin(), actual.end(), '\n'), Files);
    EXPECT_EQ(actual, expected);
}

// A scan lowered in priority lost to every build running beside it; the
// window stays responsive because the scan's threads do not preempt it when
// they wake, while keeping their full share.
TEST_F(FileScanTest, ScanThreadsKeepTheirShareButDoNotPreemptTheWindow)
{
    Write("a.txt", "needle\n");
    std::mutex lock;
    std::vector<std::pair<int, int>> seen; // policy and nice value of the thread that hands rows out
    TFileScan scan({Root(), "needle", true, false, false}, [&] {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        const std::lock_guard guard(lock);
        seen.emplace_back(sched_getscheduler(0), nice);
    });
    scan.Start();
    scan.Wait();
    ASSERT_FALSE(seen.empty());
    for (const auto& [policy, nice] : seen) {
        EXPECT_EQ(policy, SCHED_BATCH);
        EXPECT_EQ(nice, 0);
    }
}

TEST_F(FileScanTest, SubfoldersOnlyOnRequestAndLinkedFoldersNever)
{
    Write("a.txt", "needle\n");
    Write("sub/b.txt", "needle\n");
    ASSERT_EQ(symlink(QFile::encodeName(Root()).constData(), QFile::encodeName(Root() + "sub/loop").constData()), 0);
    ASSERT_EQ(symlink("../a.txt", QFile::encodeName(Root() + "sub/linked.txt").constData()), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(Root() + "sub/pipe").constData(), 0600), 0);
    EXPECT_EQ(Render(Scan("needle", false), Root()), "a.txt (0) [1,7) needle\n");
    const TResultList all = Scan("needle", true);
    std::vector<std::string> names;
    for (const ResultInfo& row : all)
        names.push_back(row.FileName().remove(0, Root().size()).toStdString());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub/b.txt", "sub/linked.txt"}));
}

TEST_F(FileScanTest, FileNamesThatAreNotUtf8AreSearched)
{
    const QByteArray name = QFile::encodeName(Root()) + "bad\xFF.txt";
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, "needle\n", 7), 7);
    ::close(descriptor);
    EXPECT_EQ(Scan("needle").size(), 1U);
    ::unlink(name.constData()); // QTemporaryDir cannot name it
}

// The scan is handed the folder as the program shows it (decoded without
// loss) and gives each row the name that opens the file again.
TEST_F(FileScanTest, AFolderAndAFileWhoseNamesAreNotUtf8KeepTheirBytes)
{
    const QByteArray folder = EncodeFileName(Root()) + "caf\xe9";
    const QByteArray file = folder + "/na\xefve.txt";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const int descriptor = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, "a needle\n", 9), 9);
    ::close(descriptor);
    TFileScan scan({DecodeFileName(folder), "needle", false, false, false}, {});
    scan.Start();
    scan.Wait();
    bool finished = false;
    const TResultList rows = scan.TakeRows(finished);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(EncodeFileName(rows[0].FileName()), file);
    EXPECT_EQ(rows[0].Position, 2);
    EXPECT_EQ(scan.UnreadableFolders() + scan.UnreadableFiles(), 0U);
    ::unlink(file.constData()); // QTemporaryDir cannot name them
    ::rmdir(folder.constData());
}

// As an ordinary user: a folder that may not be listed, one that may be
// listed but not entered, and a file that may not be read are counted, not
// taken for empty; what vanished or leads nowhere is not counted.
TEST_F(FileScanTest, FoldersAndFilesThatCannotBeReadAreCounted)
{
    Write("open/seen.txt", "needle\n");
    Write("unlisted/hidden.txt", "needle\n");
    Write("unentered/file.txt", "needle\n");
    Write("unentered/sub/deep.txt", "needle\n");
    Write("secret.txt", "needle\n");
    ASSERT_EQ(::symlink("nowhere.txt", EncodeFileName(Root() + "dangling.txt").constData()), 0);
    const auto mode = [this](const char* name, mode_t bits) {
        return ::chmod(EncodeFileName(Root() + name).constData(), bits) == 0;
    };
    ASSERT_TRUE(mode("", 0755) && mode("open", 0755) && mode("open/seen.txt", 0644) && mode("unlisted", 0311)
                && mode("unentered", 0744) && mode("secret.txt", 0600));
    EXPECT_TRUE(AsOrdinaryUser([this] {
        TFileScan scan({Root(), "needle", true, false, false}, {});
        scan.Start();
        scan.Wait();
        bool finished = false;
        const std::string rows = Render(scan.TakeRows(finished), Root());
        // unlisted and unentered/sub; unentered/file.txt and secret.txt
        const bool counted = scan.UnreadableFolders() == 2 && scan.UnreadableFiles() == 2;
        if (rows != "open/seen.txt (0) [1,7) needle\n" || !counted)
            std::fprintf(stderr, "rows:\n%s%llu folders, %llu files\n", rows.c_str(),
                         static_cast<unsigned long long>(scan.UnreadableFolders()),
                         static_cast<unsigned long long>(scan.UnreadableFiles()));
        return rows == "open/seen.txt (0) [1,7) needle\n" && counted;
    }));
    // A folder that is gone by the time the scan starts is not unreadable.
    TFileScan gone({Root() + "missing", "needle", true, false, false}, {});
    gone.Start();
    gone.Wait();
    EXPECT_EQ(gone.UnreadableFolders() + gone.UnreadableFiles(), 0U);
}

// The names of the files with rows, one per line, in the order of the rows.
std::string RowFiles(const TResultList& rows, const QString& root)
{
    std::string files;
    QString last;
    for (const ResultInfo& row : rows)
        if (row.FileName() != last)
            files += (last = row.FileName()).mid(root.size()).toStdString() + "\n";
    return files;
}

TEST_F(FileScanTest, FilesAndFoldersAreWalkedInTheOrderTheFileListShowsTheirNames)
{
    for (const char* name : {"b.txt", "A.txt", "B2.txt", "a/in.txt", "c.txt", "Ab.txt", "ab/in.txt"})
        Write(name, "needle\n");
    const std::string expected = "a/in.txt\nA.txt\nab/in.txt\nAb.txt\nb.txt\nB2.txt\nc.txt\n";
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(RowFiles(Scan("needle"), Root()), expected) << "run " << run;
}

// Which files a scope leaves: masks ignore case, excludes take ignore-file
// patterns, the ignore files count only on request and a deeper one
// re-includes what a shallower one left out.
TEST_F(FileScanTest, TheScopeLeavesOutWhatTheMasksExcludesAndIgnoreFilesSay)
{
    for (const char* name : {"a.cpp", "b.h", "c.txt", "Upper.CPP", "app.min.js", "build/x.cpp",
                             "node_modules/y.js", "src/build/z.cpp", "logs/l.cpp", "sub/c.txt", "sub/d.txt"})
        Write(name, "needle\n");
    Write(".gitignore", "*.txt\nlogs/\n");
    Write("sub/.gitignore", "!c.txt\n");
    const std::string all = "a.cpp\napp.min.js\nb.h\nbuild/x.cpp\nc.txt\nlogs/l.cpp\nnode_modules/y.js\n"
                            "src/build/z.cpp\nsub/c.txt\nsub/d.txt\nUpper.CPP\n";
    const struct {
        const char* masks;
        const char* exclude;
        bool skipIgnored;
        std::string files;
    } cases[] = {
        {"", "", false, all},
        {" *.cpp ; *.h ", "", false, "a.cpp\nb.h\nbuild/x.cpp\nlogs/l.cpp\nsrc/build/z.cpp\nUpper.CPP\n"},
        {"*.cpp,*.js", "build;node_modules;*.min.js", false, "a.cpp\nlogs/l.cpp\nUpper.CPP\n"},
        {"", "/build;sub/", false, "a.cpp\napp.min.js\nb.h\nc.txt\nlogs/l.cpp\nnode_modules/y.js\n"
                                   "src/build/z.cpp\nUpper.CPP\n"},
        {"", "", true, "a.cpp\napp.min.js\nb.h\nbuild/x.cpp\nnode_modules/y.js\nsrc/build/z.cpp\nsub/c.txt\n"
                       "Upper.CPP\n"},
        {"*.txt", "", true, "sub/c.txt\n"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(RowFiles(Scan("needle", true, 2, false, false, {test.masks, test.exclude, test.skipIgnored}), Root()),
                  test.files)
            << "masks \"" << test.masks << "\", exclude \"" << test.exclude << "\", ignored " << test.skipIgnored;
}

// A folder left out is never opened: one the user could not read is then
// not counted as unreadable.
TEST_F(FileScanTest, FoldersLeftOutAreNeverOpened)
{
    Write("open/seen.txt", "needle\n");
    Write("excluded/inside.txt", "needle\n");
    Write("ignored/inside.txt", "needle\n");
    Write(".gitignore", "ignored/\n");
    const auto mode = [this](const char* name, mode_t bits) {
        return ::chmod(EncodeFileName(Root() + name).constData(), bits) == 0;
    };
    ASSERT_TRUE(mode("", 0755) && mode("open", 0755) && mode("open/seen.txt", 0644) && mode(".gitignore", 0644) &&
                mode("excluded", 0) && mode("ignored", 0));
    EXPECT_TRUE(AsOrdinaryUser([this] {
        const auto unreadable = [this](const TSearchScopeOptions& scope) {
            TFileScan scan({Root(), "needle", true, false, false, scope}, {});
            scan.Start();
            scan.Wait();
            return scan.UnreadableFolders();
        };
        return unreadable({}) == 2 && unreadable({"", "excluded", true}) == 0 && unreadable({"", "", true}) == 1;
    }));
}

TEST_F(FileScanTest, AnExcludeThatNamesTheSearchedFolderSearchesNothingAndSaysSo)
{
    Write("build/a.txt", "needle\n");
    for (const auto& [exclude, excluded] : {std::pair{"build", true}, std::pair{"bui*/", true},
                                            std::pair{"other;build/a.txt", false}, std::pair{"/build", false}}) {
        TFileScan scan({Root() + "build", "needle", true, false, false, {"", exclude, false}}, {});
        scan.Start();
        scan.Wait();
        bool finished = false;
        EXPECT_EQ(scan.TakeRows(finished).empty(), excluded) << exclude;
        EXPECT_EQ(scan.FolderExcluded(), excluded) << exclude;
    }
}

TEST_F(FileScanTest, IgnoreFilesThatCannotBeUsedAreCountedAndTheirRulesLeftOut)
{
    Write("a.txt", "needle\n");
    Write(".gitignore", "*.txt\n" + QByteArray(TIgnoreWalk::MaxIgnoreFileSize, '#'));
    Write("sub/b.txt", "needle\n");
    Write("sub/.ignore", QByteArray("*.txt\n\0", 7));
    TFileScan scan({Root(), "needle", true, false, false, {"", "", true}}, {});
    scan.Start();
    scan.Wait();
    bool finished = false;
    EXPECT_EQ(RowFiles(scan.TakeRows(finished), Root()), "a.txt\nsub/b.txt\n");
    EXPECT_EQ(scan.IgnoreFileProblems().TooLarge, 1U);
    EXPECT_EQ(scan.IgnoreFileProblems().NotText, 1U);
}

TEST(UnreadableSummary, CountsFoldersAndFilesInWords)
{
    struct Case {
        std::uint64_t folders;
        std::uint64_t files;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, ""},
        {1, 0, "1 folder could not be read"},
        {0, 1, "1 file could not be read"},
        {2, 1, "2 folders and 1 file could not be read"},
        {1, 3, "1 folder and 3 files could not be read"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(UnreadableSummary(test.folders, test.files), test.text) << test.folders << ' ' << test.files;
}

// A reference for large files: the character index of every occurrence, by
// a plain walk over the bytes.
std::vector<qint64> NaivePositions(const QByteArray& bytes, const QByteArray& pattern)
{
    std::vector<qint64> positions;
    qint64 index = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        if (at + pattern.size() <= bytes.size() && std::memcmp(bytes.constData() + at, pattern.constData(), pattern.size()) == 0) {
            positions.push_back(index);
            index += pattern.size();
            at += pattern.size();
        } else if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            index += 2;
            at += 2;
        } else {
            index += (bytes[at] == '\n' || bytes[at] == '\r') ? 2 : 1;
            ++at;
        }
    }
    return positions;
}

TEST_F(FileScanTest, LargeFilesReadInPiecesGiveTheSamePositions)
{
    // Mixed line ends, a CR LF and matches at every piece edge, and one line
    // longer than a piece.
    QByteArray bytes;
    const char* ends[] = {"\r\n", "\n", "\r"};
    for (int line = 0; bytes.size() < qsizetype(TFileSearcher::PieceSize) * 2; ++line)
        bytes += QByteArray(line % 97, 'x') + (line % 5 == 0 ? "key" : "") + ends[line % 3];
    bytes += QByteArray(TFileSearcher::PieceSize + 100, 'y') + "key\r\nkey";
    const QString path = Write("large.txt", bytes);
    const TResultList rows = SearchOne(path, "key");
    const std::vector<qint64> expected = NaivePositions(bytes, "key");
    std::vector<qint64> positions;
    for (const ResultInfo& row : rows)
        positions.push_back(row.Position);
    EXPECT_EQ(positions, expected);
    EXPECT_EQ(rows.back().LineText(), "key");
    EXPECT_EQ(rows[rows.size() - 2].MatchStart, int(TFileSearcher::PieceSize + 101));
}

// Each row knows its line's number and the column the editor's status bar
// shows for a caret at the match: bytes before it on the line, plus 1.
TEST_F(FileScanTest, RowsKnowTheirLineAndTheStatusBarColumn)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* pattern; // UTF-8
        int line;
        int column;
        int matchBytes;
    };
    const std::vector<Case> cases = {
        {"LF", "one\ntwo\nabc needle\n", "needle", 3, 5, 6},
        {"CR LF", "one\r\ntwo\r\nabc needle\r\n", "needle", 3, 5, 6},
        {"CR", "one\rtwo\rabc needle\r", "needle", 3, 5, 6},
        {"blank lines of each kind", "\r\n\n\r\rneedle", "needle", 5, 1, 6},
        {"first line, no line end", "needle", "needle", 1, 1, 6},
        {"a tab counts one", "\n\tneedle\n", "needle", 2, 2, 6},
        {"UTF-8 counts bytes", "\n\xC3\xA9\xF0\x9F\x98\x80 n\xC3\xA9" "edle\n", "n\xC3\xA9" "edle", 2, 8, 7},
        {"a code page, counted as the editor decodes it", "\ncaf\xE9 n\xE9" "edle\n", "n\xC3\xA9" "edle", 2, 7, 7},
    };
    for (const Case& test : cases) {
        const TResultList rows = SearchOne(Write("lines.txt", test.bytes), QString::fromUtf8(test.pattern));
        ASSERT_EQ(rows.size(), 1U) << test.what;
        EXPECT_EQ(rows[0].LineNumber(), test.line) << test.what;
        EXPECT_EQ(rows[0].Column(), test.column) << test.what;
        EXPECT_EQ(rows[0].MatchBytes(), test.matchBytes) << test.what;
    }
}

// The reference for large files: the 1-based line of every occurrence.
std::vector<int> NaiveLines(const QByteArray& bytes, const QByteArray& pattern)
{
    std::vector<int> lines;
    int line = 1;
    for (qsizetype at = 0; at < bytes.size();) {
        if (QByteArrayView(bytes).sliced(at).startsWith(pattern)) {
            lines.push_back(line);
            at += pattern.size();
        } else {
            const bool crLf = bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
            line += bytes[at] == '\n' || (bytes[at] == '\r' && !crLf);
            ++at;
        }
    }
    return lines;
}

TEST_F(FileScanTest, LineNumbersGoOnAcrossThePiecesOfALargeFile)
{
    // Mixed line ends, so that a count of one kind would drift; matches on
    // both sides of every piece edge.
    QByteArray bytes;
    const char* ends[] = {"\r\n", "\n", "\r"};
    for (int line = 0; bytes.size() < qsizetype(TFileSearcher::PieceSize) * 3; ++line)
        bytes += QByteArray(line % 89, 'x') + (line % 7 == 0 ? "key" : "") + ends[line % 3];
    const TResultList rows = SearchOne(Write("large.txt", bytes), "key");
    std::vector<int> lines;
    for (const ResultInfo& row : rows)
        lines.push_back(row.LineNumber());
    EXPECT_EQ(lines, NaiveLines(bytes, "key"));
}

TEST_F(FileScanTest, ALineLongerThanTheLargestBufferIsSearchedInWindows)
{
    // Matches all along one line that does not fit the buffer, one of them
    // across the place where the first window ends; then ordinary lines.
    const std::size_t window = TFileSearcher::MaxBufferSize;
    QByteArray bytes(qsizetype(window * 2 + 1000), 'z');
    for (const std::size_t at : {std::size_t(10), window - 2, window + 500, window * 2 - 3})
        bytes.replace(qsizetype(at), 3, "key");
    bytes += "\nkey\r\nlast key";
    const TResultList rows = SearchOne(Write("long.txt", bytes), "key");
    std::vector<qint64> positions;
    for (const ResultInfo& row : rows)
        positions.push_back(row.Position);
    EXPECT_EQ(positions, NaivePositions(bytes, "key"));
    ASSERT_EQ(rows.size(), 6U);
    EXPECT_EQ(rows[0].LineText().size(), qsizetype(window)) << "a row shows the part of the line in its window";
    EXPECT_EQ(rows[0].LineText().mid(rows[0].MatchStart - 1, 3), "key");
    EXPECT_EQ(rows[5].LineText(), "last key");
}

TEST_F(FileScanTest, CancelInTheMiddleOfALargeFileKeepsTheRowsHandedOut)
{
    // One file of 40 MB where every line matches: the scan is cancelled as
    // soon as the first rows are handed out.
    QByteArray line = "a match on every line\n";
    Write("big.txt", line.repeated(40 * 1024 * 1024 / line.size()));
    std::mutex lock;
    std::condition_variable ready;
    bool notified = false;
    TFileScan scan({Root(), "match", true, false, false}, [&] {
        const std::lock_guard guard(lock);
        notified = true;
        ready.notify_all();
    });
    scan.Start();
    {
        std::unique_lock guard(lock);
        ready.wait(guard, [&] { return notified; });
    }
    scan.Cancel();
    scan.Wait();
    bool finished = false;
    const TResultList rows = scan.TakeRows(finished);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(scan.WasCancelled());
    EXPECT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), std::size_t(40 * 1024 * 1024 / line.size()));
    for (std::size_t index = 0; index < rows.size(); ++index)
        ASSERT_EQ(rows[index].Position, qint64(index) * (line.size() + 1) + 2);
}

TEST_F(FileScanTest, NothingToFindGivesNoRows)
{
    Write("a.txt", "text\n");
    EXPECT_TRUE(Scan("").empty());
    EXPECT_TRUE(Scan("absent").empty());
    QTemporaryDir gone;
    TFileScan scan({gone.path() + "/missing", "text", true, false, false}, {});
    scan.Start();
    scan.Wait();
    bool finished = false;
    EXPECT_TRUE(scan.TakeRows(finished).empty());
    EXPECT_TRUE(finished);
}

} // namespace
