/*
 * Checks the scan's ignore rules against git itself. A temporary tree is filled with tricky ignore
 * files and many files, then walked with TIgnoreWalk as the scan walks it. Every entry met is
 * handed to "git check-ignore", so the two ignored sets can be compared. HOME and XDG_CONFIG_HOME
 * point into the temporary folder for each test. Smaller tests cover single paths, .ignore files,
 * nested repositories, unusable ignore files and the glob matcher alone.
 */
#include "search/Ignorerules.h"
#include "platform/Filenames.h"
#include "support/Ordinaryuser.h"

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Ignore files full of what trips a matcher up, for a generated tree that
// git itself judges: negations, anchoring, folders only, "**", sets, escapes,
// trailing spaces, rules at several depths, the repository's exclude file,
// the user's global one, and names that are not UTF-8.
struct TIgnoreFile {
    const char* path;
    const char* text;
};

const TIgnoreFile TrickyRules[] = {
    {".gitignore",
     "# a comment, then a blank line\n"
     "\n"
     "*.o\n"
     "!keep.o\n"
     "*.log\n"
     "!important/*.log\n"
     "/root-only.txt\n"
     "build/\n"
     "doc/**/*.pdf\n"
     "**/cache\n"
     "a/**/z\n"
     "trailing\\ \n"
     "spaces   \n"
     "\\#hash\n"
     "\\!bang\n"
     "x[0-9]\n"
     "[!a-c]?.tmp\n"
     "lib/*.a\n"
     "!/lib/keep.a\n"
     "**/gen/\n"
     "out/**\n"
     "nested/*\n"
     "!nested/keep/\n"
     "*.[ch]x\n"
     "[[:upper:]]*.up\n"
     "mid/**/end/\n"
     "crlf.txt\r\n"
     "caf\xE9-rule\n"},
    {"sub/.gitignore",
     "!*.log\n"
     "/local.txt\n"
     "*.txt\n"
     "!b.txt\n"
     "deep/\n"},
    {"sub/inner/.gitignore", "!deep/\n!local.txt\n"},
    {"caf\xE9/.gitignore", "\xE9t\xE9.txt\n"},
    {".git/info/exclude", "*.excl\n"},
    {"config/git/ignore", "*.glob\n!keep.glob\n"},
};

const char* const TreeFolders[] = {
    "sub/inner/deep/", "sub/deep/", "doc/x/y/", "a/b/c/", "a/z/", "lib/", "build/", "src/build/",
    "src/gen/", "x/cache/", "nested/keep/", "nested/other/", "out/o/", "important/", "mid/end/",
    "mid/p/q/end/", "caf\xE9/", "gen/",
};

const char* const TreeFiles[] = {
    "a.o", "keep.o", "b.log", "keep.a", "x.a", "root-only.txt", "local.txt", "b.txt", "c.txt", "z", "f.pdf",
    "trailing ", "trailing", "spaces", "#hash", "!bang", "x1", "x10", "d1.tmp", "a1.tmp", "q.excl", "q.glob",
    "keep.glob", "cache", "f.hx", "f.cx", "Big.up", "small.up", "end", "crlf.txt", "\xE9t\xE9.txt", "caf\xE9-rule",
};

// Writes the whole string in one write call into a truncated file, and closes it either way.
// Returns false if the file cannot be opened or fewer bytes were written.
bool WriteBytes(const std::string& path, const std::string& bytes)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0)
        return false;
    const bool written = ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(file);
    return written;
}

void MakeFolders(const std::string& path)
{
    // Makes every folder up to each slash, so a file path gets its parents but not itself:
    // "a/b/c.txt" makes "a" and "a/b". Errors, such as a folder that already exists, are ignored.
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
}

class IgnoreRulesTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    // Root and ConfigHome use Folder's encoded path, so Folder must stay declared above them. Root
    // ends in a slash because entry paths are formed by plain concatenation.
    std::string Root = EncodeFileName(Folder.path()).toStdString() + "/tree/";
    std::string ConfigHome = EncodeFileName(Folder.path()).toStdString() + "/config";
    // These are captured at construction, before SetUp changes the variables, so TearDown can
    // restore the caller's values.
    QByteArray SavedHome = qgetenv("HOME");
    QByteArray SavedConfigHome = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override
    {
        // Neither git nor the walk may read the user's own excludes.
        qputenv("HOME", QByteArray::fromStdString(EncodeFileName(Folder.path()).toStdString()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(ConfigHome));
        // Keeps git from also reading the system-wide configuration.
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        MakeFolders(Root);
    }
    void TearDown() override
    {
        // QTemporaryDir cannot name what is not UTF-8.
        std::error_code ignored;
        std::filesystem::remove_all(EncodeFileName(Folder.path()).toStdString(), ignored);
        qputenv("HOME", SavedHome);
        qputenv("XDG_CONFIG_HOME", SavedConfigHome);
    }

    bool Git(const QStringList& arguments, const QByteArray& input = {}, QByteArray* output = nullptr)
    {
        QProcess git;
        git.setWorkingDirectory(DecodeFileName(Root));
        git.start(QStringLiteral("git"), arguments);
        git.write(input);
        git.closeWriteChannel();
        if (!git.waitForFinished(60000))
            return false;
        if (output)
            *output = git.readAllStandardOutput();
        // Exit code 1 is accepted because check-ignore returns it when none of the given paths is
        // ignored. A git that has not finished within 60 seconds counts as failure.
        return git.exitStatus() == QProcess::NormalExit && git.exitCode() <= 1;
    }

    void MakeTrickyTree()
    {
        ASSERT_TRUE(Git({"init", "-q"}));
        for (const char* folder : TreeFolders)
            MakeFolders(Root + folder);
        for (const TIgnoreFile& file : TrickyRules) {
            // Files under "config/" go to ConfigHome rather than the tree. substr(6) keeps the
            // slash, so "config/git/ignore" becomes ConfigHome + "/git/ignore".
            const std::string path = std::strncmp(file.path, "config/", 7) == 0
                                         ? ConfigHome + std::string(file.path).substr(6)
                                         : Root + file.path;
            MakeFolders(path);
            ASSERT_TRUE(WriteBytes(path, file.text)) << path;
        }
        // The empty entry stands for the root, which gets every file as well.
        std::vector<std::string> folders{""};
        folders.insert(folders.end(), std::begin(TreeFolders), std::end(TreeFolders));
        // Every folder on the way to the listed ones gets the files too.
        for (const char* folder : TreeFolders)
            for (std::string path = folder; path.find('/') != path.rfind('/');)
                folders.push_back(path = path.substr(0, path.rfind('/', path.size() - 2) + 1));
        // For "sub/inner/deep/" the loop above adds "sub/inner/" and then stops at "sub/", which
        // has only one slash. Folders reached from several listed ones appear more than once,
        // which the lstat check below makes harmless.
        for (const std::string& folder : folders)
            for (const char* name : TreeFiles) {
                struct stat status {};
                const std::string path = Root + folder + name;
                // Anything already present is left alone: the ignore files written above, a file
                // met again through a duplicate folder, and names such as "cache" or "end" that
                // are already folders at that spot.
                if (::lstat(path.c_str(), &status) != 0) {
                    ASSERT_TRUE(WriteBytes(path, "text\n")) << path;
                }
            }
    }

    // Walks as the scan does, entering only folders that are not ignored;
    // each entry met, relative to the root, with what the walk says of it.
    void Walk(TIgnoreWalk& walk, const std::string& folder, std::set<std::string>& met, std::set<std::string>& ignored)
    {
        // Enter and Leave bracket each folder with the same nesting as the recursion, as the scan
        // does.
        walk.Enter(folder);
        DIR* directory = ::opendir(folder.c_str());
        ASSERT_NE(directory, nullptr) << folder;
        // Entries are collected first so the directory handle is closed before recursing. d_type
        // decides whether an entry is a folder.
        std::vector<std::pair<std::string, bool>> entries;
        while (const dirent* entry = ::readdir(directory))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                entries.emplace_back(entry->d_name, entry->d_type == DT_DIR);
        ::closedir(directory);
        for (const auto& [name, isFolder] : entries) {
            const std::string path = folder + name;
            if (name == ".git")
                continue; // git answers nothing about its own store
            // Paths are kept relative to Root because git runs there. The contents of ignored
            // folders are never met, so git is asked only about what the walk actually saw.
            met.insert(path.substr(Root.size()));
            if (walk.IsIgnored(path, name, isFolder))
                ignored.insert(path.substr(Root.size()));
            else if (isFolder)
                Walk(walk, path + "/", met, ignored);
        }
        walk.Leave();
    }
};

// Decodes the paths and joins them one per line, so a failing comparison shows readable
// differences.
std::string Listed(const std::set<std::string>& paths)
{
    std::string text;
    for (const std::string& path : paths)
        text += DecodeFileName(path).toStdString() + "\n";
    return text;
}

TEST_F(IgnoreRulesTest, EveryEntryTheWalkMeetsIsIgnoredExactlyWhenGitSaysSo)
{
    MakeTrickyTree();
    TIgnoreWalk walk(Root);
    std::set<std::string> met;
    std::set<std::string> ignored;
    Walk(walk, Root, met, ignored);
    // This floor, and the one on git's answer below, make sure the tree was really built and that
    // many ignored entries must agree, not an empty set on both sides.
    ASSERT_GT(met.size(), 300U);

    QByteArray input;
    for (const std::string& path : met)
        input += QByteArray::fromStdString(path) + '\0';
    QByteArray output;
    // --no-index judges paths without consulting the index. -z with --stdin passes NUL-separated
    // paths, so names with trailing spaces or non-UTF-8 bytes go through unchanged.
    ASSERT_TRUE(Git({"check-ignore", "--no-index", "--stdin", "-z"}, input, &output));
    std::set<std::string> gitIgnored;
    for (const QByteArray& path : output.split('\0'))
        if (!path.isEmpty())
            gitIgnored.insert(path.toStdString());
    ASSERT_GT(gitIgnored.size(), 50U);
    EXPECT_EQ(Listed(ignored), Listed(gitIgnored));
    // None of the tree's ignore files may have been skipped as too large, not text or unreadable.
    EXPECT_EQ(walk.Problems().Total(), 0U);
}

// core.excludesFile in ~/.gitconfig (quoted, with "~/") names the global
// excludes instead of $XDG_CONFIG_HOME/git/ignore, as git reads it.
TEST_F(IgnoreRulesTest, TheGlobalExcludesFileIsTheOneGitsConfigurationNames)
{
    ASSERT_TRUE(Git({"init", "-q"}));
    const std::string home = EncodeFileName(Folder.path()).toStdString();
    MakeFolders(ConfigHome + "/git/");
    ASSERT_TRUE(WriteBytes(ConfigHome + "/git/ignore", "*.xdg\n"));
    // Section and key are written in mixed case, and the value is quoted with a trailing comment.
    // Git accepts this because section names and keys ignore case, and the XDG ignore file is then
    // passed over.
    ASSERT_TRUE(WriteBytes(home + "/.gitconfig", "[user]\n\tname = x\n[Core]\n\texcludesFile = \"~/my excludes\" ; why\n"));
    ASSERT_TRUE(WriteBytes(home + "/my excludes", "*.mine\n"));
    std::set<std::string> met{"a.xdg", "a.mine", "a.txt"};
    for (const std::string& name : met)
        ASSERT_TRUE(WriteBytes(Root + name, "text\n"));
    TIgnoreWalk walk(Root);
    walk.Enter(Root);
    std::set<std::string> ignored;
    QByteArray input;
    for (const std::string& name : met) {
        if (walk.IsIgnored(Root + name, name, false))
            ignored.insert(name);
        input += QByteArray::fromStdString(name) + '\0';
    }
    QByteArray output;
    ASSERT_TRUE(Git({"check-ignore", "--no-index", "--stdin", "-z"}, input, &output));
    std::set<std::string> gitIgnored;
    for (const QByteArray& path : output.split('\0'))
        if (!path.isEmpty())
            gitIgnored.insert(path.toStdString());
    EXPECT_EQ(Listed(ignored), "a.mine\n");
    EXPECT_EQ(Listed(ignored), Listed(gitIgnored));
}

// Asked about one path, the rules of every folder on its way count, and what
// lies in an ignored folder is ignored with it.
TEST_F(IgnoreRulesTest, OnePathIsJudgedByTheFoldersOnItsWay)
{
    MakeTrickyTree();
    const QString root = DecodeFileName(Root);
    const struct {
        const char* path;
        bool isFolder;
        bool ignored;
    } cases[] = {
        {"sub/inner/deep", true, false}, {"sub/deep", true, true},     {"sub/deep/b.log", false, true},
        {"sub/b.log", false, false},     {"b.log", false, true},       {"lib/keep.a", false, false},
        {"lib/x.a", false, true},        {"src/build/c.txt", false, true}, {"caf\xE9/\xE9t\xE9.txt", false, true},
        {"caf\xE9/c.txt", false, false}, {"sub/inner/local.txt", false, false}, {"", true, false},
    };
    // sub/deep is ignored by sub's "deep/", but sub/inner/deep is brought back by inner's
    // "!deep/". sub/deep/b.log stays ignored despite sub's "!*.log" because its folder is ignored.
    // The root, given as an empty path, is not ignored.
    for (const auto& test : cases)
        EXPECT_EQ(IsIgnoredBelow(root, root + DecodeFileName(test.path), test.isFolder), test.ignored) << test.path;
}

TEST_F(IgnoreRulesTest, AnIgnoreFileDecidesBeforeTheGitRulesAndAncestorsCount)
{
    MakeFolders(Root + "search/here/");
    ASSERT_TRUE(WriteBytes(Root + ".gitignore", "*.log\n/search/here/anchored.txt\n"));
    ASSERT_TRUE(WriteBytes(Root + "search/.ignore", "!keep.log\n"));
    // The walk starts below Root, yet the root .gitignore still applies, including its rule
    // anchored to Root. search/.ignore re-includes keep.log over that file's "*.log".
    TIgnoreWalk walk(Root + "search/here/");
    walk.Enter(Root + "search/here/");
    const std::string here = Root + "search/here/";
    EXPECT_TRUE(walk.IsIgnored(here + "b.log", "b.log", false));
    EXPECT_FALSE(walk.IsIgnored(here + "keep.log", "keep.log", false));
    EXPECT_TRUE(walk.IsIgnored(here + "anchored.txt", "anchored.txt", false));
    EXPECT_TRUE(walk.IsIgnored(here + ".git", ".git", true));
    // A repository below the root stops its parents' git rules.
    MakeFolders(here + "repo/.git/info/");
    ASSERT_TRUE(WriteBytes(here + "repo/.git/info/exclude", "*.excl\n"));
    // Entering repo/ without leaving here/ nests it. From then on the root's "*.log" no longer
    // reaches it, while the inner repository's exclude file does.
    walk.Enter(here + "repo/");
    EXPECT_FALSE(walk.IsIgnored(here + "repo/b.log", "b.log", false));
    EXPECT_TRUE(walk.IsIgnored(here + "repo/a.excl", "a.excl", false));
}

// An ignore file that is huge, binary or unreadable is not used, and said so.
TEST_F(IgnoreRulesTest, IgnoreFilesThatCannotBeUsedAreCountedAndLeftOut)
{
    MakeFolders(Root + "huge/");
    MakeFolders(Root + "binary/");
    MakeFolders(Root + "locked/");
    // The rule line plus MaxIgnoreFileSize filler bytes puts the file just over the limit.
    ASSERT_TRUE(WriteBytes(Root + "huge/.gitignore", "*.txt\n" + std::string(TIgnoreWalk::MaxIgnoreFileSize, '#')));
    // The explicit length keeps the NUL and the bytes after it, which a plain literal would cut
    // off.
    ASSERT_TRUE(WriteBytes(Root + "binary/.gitignore", std::string("*.txt\n\0\x01\x02", 9)));
    ASSERT_TRUE(WriteBytes(Root + "locked/.ignore", "*.txt\n"));
    // Mode 0 denies reading only to a user who cannot override permissions, hence AsOrdinaryUser
    // below. The temporary folder is opened to 0755 so that user can reach the tree.
    ASSERT_EQ(::chmod((Root + "locked/.ignore").c_str(), 0), 0);
    ASSERT_EQ(::chmod(EncodeFileName(Folder.path()).constData(), 0755), 0);
    const std::string root = Root;
    // The check yields a single bool: none of the three a.txt files is ignored, and each kind of
    // problem was counted exactly once.
    EXPECT_TRUE(AsOrdinaryUser([root] {
        TIgnoreWalk walk(root);
        bool ignoredNothing = true;
        for (const char* folder : {"huge/", "binary/", "locked/"}) {
            walk.Enter(root + folder);
            ignoredNothing = ignoredNothing && !walk.IsIgnored(root + folder + "a.txt", "a.txt", false);
            walk.Leave();
        }
        const TIgnoreFileProblems& problems = walk.Problems();
        return ignoredNothing && problems.TooLarge == 1 && problems.NotText == 1 && problems.Unreadable == 1;
    }));
    TIgnoreFileProblems problems;
    problems.TooLarge = 1;
    problems.Unreadable = 2;
    // The summary sums the counts for its total and uses the singular for one file. It lists only
    // non-zero kinds and is empty when nothing was skipped. In {0, 1, 0} the middle count is the
    // not-text one.
    EXPECT_EQ(IgnoreFileProblemsSummary(problems), "3 ignore files skipped: 1 too large, 2 unreadable");
    EXPECT_EQ(IgnoreFileProblemsSummary({0, 1, 0}), "1 ignore file skipped: 1 not text");
    EXPECT_EQ(IgnoreFileProblemsSummary({}), "");
}

TEST(IgnoreGlob, MatchesAsGitsWildcards)
{
    const struct {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"*.cpp", "a.cpp", true},      {"*.cpp", "dir/a.cpp", false}, {"**/a.cpp", "a.cpp", true},
        {"**/a.cpp", "x/y/a.cpp", true}, {"a/**", "a", false},        {"a/**", "a/b/c", true},
        {"a/**/b", "a/b", true},       {"a/**/b", "a/x/y/b", true},   {"a**b", "a/b", false},
        {"[!a]x", "bx", true},         {"[!a]x", "ax", false},        {"[]]", "]", true},
        {"[a-]", "-", true},           {"[[:digit:]]", "7", true},    {"\\*", "*", true},
        {"\\*", "x", false},           {"?", "/", false},             {"[abc", "a", false},
        {"*.CPP", "a.cpp", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(TIgnoreRules::GlobMatches(test.pattern, test.text), test.matches)
            << test.pattern << " on " << test.text;
    EXPECT_TRUE(TIgnoreRules::GlobMatches("*.CPP", "a.cpp", true));
}

} // namespace
