/*
 * Tests a file index over a temporary tree. Each test writes files and links under Root, builds a
 * TFileIndex fed by the shared inotify service, and then pumps that service and the Qt event loop
 * through Settle until the index shows the expected state. Build waits for the Ready state, so the
 * checks on Paths and Progress see a finished listing. The tests cover which paths a scope keeps,
 * following changes without listing the tree again, and ranked and narrowed fuzzy search.
 */
#include "search/Fileindex.h"

#include "platform/Filenames.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <unistd.h>

namespace {

class FileIndexTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The index's notices and the service's reads come through the event loop.
        if (!QCoreApplication::instance()) {
            // argc and argv are static because QCoreApplication keeps using them for its whole
            // life. The application is never deleted, so one instance serves every test in the
            // process.
            static int argc = 1;
            static char name[] = "test-search";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }
    // Both temporary folders and the service must be usable before a test writes anything, and a
    // failed assertion here ends the test.
    void SetUp() override { ASSERT_TRUE(Root.isValid() && Outside.isValid() && Service.Valid()); }

    QString Path(const QString& name) const { return Root.filePath(name); }
    void Write(const QString& name, const QByteArray& content = "x") const
    {
        // mkpath creates any missing parent folders, so a nested name such as "a/b/c.h" needs only
        // this one call.
        QDir(Root.path()).mkpath(QFileInfo(Path(name)).path());
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void Link(const QString& target, const QString& name) const
    {
        // symlink returns 0 on success. The target is stored exactly as given, and these tests
        // always pass absolute paths.
        ASSERT_EQ(::symlink(EncodeFileName(target).constData(), EncodeFileName(Path(name)).constData()), 0);
    }
    // Lets the index take in what the file system told it, until `done`
    // (or a generous deadline, after which the test's expectation fails).
    void Settle(TFileIndex& index, const std::function<bool()>& done)
    {
        // The deadline is 20 seconds, in milliseconds. On expiry the loop just stops and leaves
        // the failure to the caller's expectations.
        QDeadlineTimer deadline(20000);
        do {
            // Each round reads pending file system events, then delivers queued notices and waits
            // for the index twice. This way, notices posted by the index's first round of work are
            // also taken in before done is checked.
            Service.ReadEvents();
            QCoreApplication::processEvents();
            index.WaitIdle();
            QCoreApplication::processEvents();
            index.WaitIdle();
        } while (!done() && !deadline.hasExpired());
    }
    std::unique_ptr<TFileIndex> Build(const TSearchScopeOptions& scope = {"", "", false})
    {
        auto index = std::make_unique<TFileIndex>(Root.path(), scope, &Service);
        // If the deadline passes, the index is still returned; the expectations that follow then
        // report the failure.
        Settle(*index, [&] { return index->Progress().State == TFileIndex::TState::Ready; });
        return index;
    }

    QTemporaryDir Root;
    QTemporaryDir Outside;
    TInotifyService Service;
};

TEST_F(FileIndexTest, ListsTheTreeAsTheScopeSaysAndALinkLoopOnce)
{
    Write("a/Main.cpp");
    Write("a/b/c.h");
    Write(".gitignore", "build/\n*.o\n");
    Write("build/gen.cpp");
    Write("a/x.o");
    Write("node_modules/m.js");
    // The expected lists hold no "a/b/up/..." path, so the loop is not followed. The dangling link
    // and "gone" give nothing, and out/o.txt appears exactly once.
    Link(Path("a"), "a/b/up");             // a loop back to a folder above
    Link(Path("a/Main.cpp"), "a/lnk.cpp"); // a link to a file is a file
    Link(Path("gone"), "a/dangling");      // a link to nothing is nothing
    Link(Outside.path(), "out");           // a folder elsewhere, reached once
    QFile outsideFile(Outside.filePath("o.txt"));
    ASSERT_TRUE(outsideFile.open(QIODevice::WriteOnly));
    outsideFile.close();

    const auto all = Build();
    // The default scope keeps ignored files, so .gitignore, build/gen.cpp and a/x.o are all
    // listed.
    EXPECT_EQ(all->Paths(), (QStringList{".gitignore", "a/Main.cpp", "a/b/c.h", "a/lnk.cpp", "a/x.o", "build/gen.cpp",
                                         "node_modules/m.js", "out/o.txt"}));
    // This scope excludes node_modules and out and honours .gitignore, which drops build/ and *.o.
    // That leaves 4 files, and Progress().Files must agree.
    const auto scoped = Build({"", "node_modules;out", true});
    EXPECT_EQ(scoped->Paths(), (QStringList{".gitignore", "a/Main.cpp", "a/b/c.h", "a/lnk.cpp"}));
    EXPECT_EQ(scoped->Progress().Files, 4u);
}

TEST_F(FileIndexTest, FollowsCreatedRenamedAndDeletedFilesWithoutListingTheTreeAgain)
{
    Write("src/one.c");
    Write(".gitignore", "*.o\n");
    const auto index = Build({"", "", true});
    // This is the baseline of folders read; later steps may raise it only when a folder arrives.
    const std::uint64_t foldersListed = index->Progress().Folders;
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList expected;
        bool listsFolders;
    };
    // listsFolders marks the two steps in which a folder appears, by a move in or a rename.
    // Created, ignored, renamed and deleted files, and a folder deleted, must leave Folders
    // unchanged.
    const std::vector<Step> steps = {
        {"a file created", [&] { Write("src/two.c"); }, {".gitignore", "src/one.c", "src/two.c"}, false},
        {"an ignored file created", [&] { Write("src/two.o"); }, {".gitignore", "src/one.c", "src/two.c"}, false},
        {"a file renamed", [&] { QFile::rename(Path("src/two.c"), Path("src/three.c")); },
         {".gitignore", "src/one.c", "src/three.c"}, false},
        {"a file deleted", [&] { QFile::remove(Path("src/one.c")); }, {".gitignore", "src/three.c"}, false},
        {"a folder moved in from elsewhere",
         [&] {
             QDir(Outside.path()).mkpath("lib/deep");
             QFile(Outside.filePath("lib/deep/d.c")).open(QIODevice::WriteOnly);
             ASSERT_TRUE(QDir().rename(Outside.filePath("lib"), Path("src/lib")));
         },
         {".gitignore", "src/lib/deep/d.c", "src/three.c"}, true},
        {"a file created in the folder moved in", [&] { Write("src/lib/deep/e.c"); },
         {".gitignore", "src/lib/deep/d.c", "src/lib/deep/e.c", "src/three.c"}, false},
        {"a folder renamed", [&] { ASSERT_TRUE(QDir().rename(Path("src/lib"), Path("lib2"))); },
         {".gitignore", "lib2/deep/d.c", "lib2/deep/e.c", "src/three.c"}, true},
        {"a folder deleted", [&] { QDir(Path("lib2")).removeRecursively(); }, {".gitignore", "src/three.c"}, false},
    };
    std::uint64_t expectedFolders = foldersListed;
    for (const Step& step : steps) {
        step.act();
        Settle(*index, [&] { return index->Paths() == step.expected; });
        EXPECT_EQ(index->Paths(), step.expected) << step.what;
        // Only a folder that came is listed; nothing else is read again.
        if (step.listsFolders)
            expectedFolders = index->Progress().Folders;
        EXPECT_EQ(index->Progress().Folders, expectedFolders) << step.what;
    }
}

TEST_F(FileIndexTest, SearchGivesTheBestFirstAndANarrowedSearchFindsWhatAFreshOneFinds)
{
    for (const char* name : {"src/app/Mainform.cpp", "src/app/Mainform.h", "src/app/Mainformfindfiles.cpp",
                             "tests/app/Mainform_test.cpp", "README.md"})
        Write(name);
    const auto index = Build();
    const auto search = [&](const char* query, TFileIndex::TSearchPass& pass) {
        std::vector<TFileIndex::THit> best;
        // The limit is 3 hits, so best holds the top three in rank order.
        EXPECT_TRUE(index->Search(TFuzzyQuery(std::string_view(query)), 3, best, pass));
        QStringList paths;
        for (const TFileIndex::THit& hit : best)
            paths << index->PathOf(hit.Entry);
        return paths;
    };
    std::vector<std::uint32_t> matched;
    TFileIndex::TSearchPass first;
    // Matched collects every entry that "mf" matches: 4 of the 5 files, since README.md has no m
    // followed by f.
    first.Matched = &matched;
    EXPECT_EQ(search("mf", first),
              (QStringList{"src/app/Mainform.h", "src/app/Mainform.cpp", "tests/app/Mainform_test.cpp"}));
    EXPECT_EQ(matched.size(), 4u);

    // A file that came after the first query is found by the longer one.
    Write("src/Mfc.cpp");
    Settle(*index, [&] { return index->Paths().contains("src/Mfc.cpp"); });
    TFileIndex::TSearchPass narrowed;
    // NarrowTo limits this pass to the entries the first query matched, while NarrowEnd set from
    // first.LookedEnd still lets later entries be looked at. That is how src/Mfc.cpp, written
    // after the first search, is found, and the fresh search must agree.
    narrowed.NarrowTo = &matched;
    narrowed.NarrowEnd = first.LookedEnd;
    TFileIndex::TSearchPass fresh;
    const QStringList expected = {"src/Mfc.cpp", "src/app/Mainform.cpp", "tests/app/Mainform_test.cpp"};
    EXPECT_EQ(search("mfcpp", narrowed), expected);
    EXPECT_EQ(search("mfcpp", fresh), expected);
}

} // namespace
