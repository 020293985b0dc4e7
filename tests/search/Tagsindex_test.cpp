/*
 * Tests the tags index and its builder. The index tests read a recorded ctags output for the
 * fixture tree and finish it. They then check definitions by name, the symbols of one file, search
 * by letters, swapping one file's tags into a new index, and the skipping and counting of damaged
 * lines. The builder tests run a real ctags when one is installed, or a shell script named ctags
 * put on PATH. They poll the Qt event loop until the build ends, then check the index and the
 * reported problem.
 */
#include "search/Tagsbuilder.h"
#include "search/Tagsindex.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace {

// The fixture sources, in the data folder named by LECTORN_TEST_DATA.
const QString Tree = QStringLiteral(LECTORN_TEST_DATA "/data/tagstree");

// The recorded output of ctags over the fixture tree, so the lookups do
// not depend on what one version of ctags makes of it.
TTagsIndex RecordedIndex()
{
    TTagsIndex index;
    EXPECT_TRUE(index.ReadFile(QStringLiteral(LECTORN_TEST_DATA "/data/tagstree.tags")));
    // Each index in these tests is finished after reading and before any lookup.
    index.Finish();
    return index;
}

QStringList Places(const std::vector<TTag>& tags)
{
    QStringList places;
    for (const TTag& tag : tags)
        places << QStringLiteral("%1:%2").arg(tag.File).arg(tag.Line);
    return places;
}

TEST(TagsIndex, RecordedTagsPointAtTheirNamesInTheFixture)
{
    const TTagsIndex index = RecordedIndex();
    // 9 tags in all: the 4 of src/shapes.h listed below, the rest in src/shapes.cpp and tool.py.
    ASSERT_EQ(index.Count(), 9u);
    EXPECT_EQ(index.Skipped(), 0u);
    for (const TTag& tag : index.AllSymbols()) {
        QFile file(Tree + u'/' + tag.File);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << tag.File.toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        // Tag lines count from 1; this bound keeps lines[tag.Line - 1] inside the file.
        ASSERT_LE(tag.Line, lines.size());
        EXPECT_TRUE(lines[tag.Line - 1].contains(tag.Name)) << tag.Name.toStdString();
    }
}

TEST(TagsIndex, LookupsFindDefinitionsSymbolsOfAFileAndNamesByLetters)
{
    const TTagsIndex index = RecordedIndex();
    struct Case {
        QString name, preferredFile;
        QStringList expected;
    };
    const std::vector<Case> definitions = {
        {"Helper", "", {"src/shapes.cpp:6", "tool.py:5"}},
        // The document's own definition first.
        {"Helper", "tool.py", {"tool.py:5", "src/shapes.cpp:6"}},
        {"Area", "", {"src/shapes.cpp:2"}},
        // Letter case counts; a part of a name is no name.
        {"helper", "", {}},
        {"Help", "", {}},
        {"", "", {}},
    };
    for (const Case& row : definitions)
        EXPECT_EQ(Places(index.Definitions(row.name, row.preferredFile)), row.expected) << row.name.toStdString();

    const std::vector<TTag> header = index.FileSymbols("src/shapes.h");
    QStringList names;
    for (const TTag& tag : header)
        names << tag.Name + u' ' + tag.Kind + u' ' + tag.Scope;
    // Symbols come in line order; members carry their owner as a scope such as "struct:Point", and
    // top-level symbols an empty scope.
    EXPECT_EQ(names, (QStringList{"Point struct ", "x member struct:Point", "y member struct:Point", "Shape class "}));
    EXPECT_TRUE(index.FileSymbols("nothing.c").empty());

    QStringList found;
    // h, l and p appear in that order in Helper, and both Helper tags are found; 10 caps the
    // number of results.
    for (const TTag& tag : index.Search(TFuzzyQuery(QStringLiteral("hlp")), 10))
        found << tag.Name;
    EXPECT_EQ(found, (QStringList{"Helper", "Helper"}));
    // Only the first result is checked: Shape must rank ahead of any other match for "shp".
    EXPECT_EQ(index.Search(TFuzzyQuery(QStringLiteral("shp")), 10).front().Name, "Shape");
}

TEST(TagsIndex, AChangedFileReplacesOnlyItsOwnTags)
{
    const TTagsIndex index = RecordedIndex();
    TTagsIndex changed;
    changed.Read("Helper\ttool.py\t9;\"\tfunction\tline:9\nTool2\ttool.py\t1;\"\tclass\tline:1\n");
    changed.Finish();
    // The new index holds the changed tags in place of tool.py's old ones, so Tool, defined only
    // in the old tool.py, goes. Count: 9 - 3 + 2 = 8, tool.py having held 3 tags.
    const TTagsIndex next = index.WithFile("tool.py", changed);
    EXPECT_EQ(Places(next.Definitions("Helper")), (QStringList{"src/shapes.cpp:6", "tool.py:9"}));
    EXPECT_TRUE(next.Definitions("Tool").empty());
    EXPECT_EQ(next.Count(), 8u);
    // A file that went takes its tags along; the old index is untouched.
    EXPECT_EQ(index.WithFile("src/shapes.h", TTagsIndex()).Count(), 5u);
    EXPECT_EQ(index.Count(), 9u);
}

TEST(TagsIndex, DamagedLinesAreSkippedAndCountedAndTheRestIsRead)
{
    struct Case {
        const char* why;
        std::string line;
        bool read;
    };
    const std::vector<Case> cases = {
        {"a tag", "good\ta.c\t3;\"\tfunction\tline:3", true},
        {"a tag with CR LF", "crlf\ta.c\t4;\"\tfunction\r", true},
        {"a pattern address with a line field", "pat\ta.c\t/^int pat;$/;\"\tvariable\tline:7", true},
        {"fields missing", "lonely", false},
        {"no file", "name\t\t3;\"", false},
        {"no line", "name\ta.c\t/^x$/;\"\tfunction", false},
        {"a line of zero", "name\ta.c\t0;\"", false},
        {"a number too large", "name\ta.c\t99999999999;\"", false},
        {"binary noise", std::string("\x01\x02\0\xff\t\t", 6), false},
        {"a line longer than any tag", "long\ta.c\t1;\"\t" + std::string(TTagsIndex::LongestLine, 'x'), false},
    };
    // The format pseudo-tag and the blank line are not damaged lines: the total skipped must equal
    // only the cases marked unread.
    std::string text = "!_TAG_FILE_FORMAT\t2\t/extended format/\n\n";
    std::uint64_t bad = 0;
    for (const Case& row : cases) {
        TTagsIndex alone;
        // Read returns how many lines it skipped, here 0 or 1 for each case read alone.
        EXPECT_EQ(alone.Read(row.line), row.read ? 0u : 1u) << row.why;
        text += row.line + '\n';
        bad += row.read ? 0 : 1;
    }
    TTagsIndex index;
    // With all cases in one text, damaged lines are skipped without stopping the good ones after
    // them.
    EXPECT_EQ(index.Read(text), bad);
    index.Finish();
    // The address is a pattern with no number, so the line comes from the line: field, 7.
    EXPECT_EQ(Places(index.Definitions("pat")), QStringList{"a.c:7"});
    // The tag ending in a CR is still found under its name.
    EXPECT_EQ(Places(index.Definitions("crlf")), QStringList{"a.c:4"});

    // A file of megabytes without a line end, then tags: read in pieces.
    QTemporaryDir folder;
    QFile file(folder.filePath("tags"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 3 << 20 bytes make one 3 MiB line; it counts as one skipped line, and the tag after its line
    // end is still read.
    file.write(QByteArray(3 << 20, 'z'));
    file.write("\nafter\tb.c\t2;\"\tfunction\n");
    file.close();
    TTagsIndex huge;
    ASSERT_TRUE(huge.ReadFile(file.fileName()));
    huge.Finish();
    EXPECT_EQ(huge.Skipped(), 1u);
    EXPECT_EQ(Places(huge.Definitions("after")), QStringList{"b.c:2"});
    QString error;
    // A missing file makes ReadFile fail and, given a pointer, fill in a message.
    EXPECT_FALSE(TTagsIndex().ReadFile(folder.filePath("missing"), &error));
    EXPECT_FALSE(error.isEmpty());
}

class TagsBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Only one QCoreApplication may exist in a process, so one is made only when none exists;
        // it is never deleted and lasts for the whole run.
        if (!QCoreApplication::instance()) {
            // Static, so argc and argv outlive the application object, which keeps referring to
            // them.
            static int argc = 1;
            static char name[] = "test-search";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }
    // Waits for the builder's news (or a deadline, after which the test fails).
    static void Until(const std::function<bool()>& done)
    {
        // 30 s caps the wait; the loop only stops, and the check after Until reports a failure.
        QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired()) {
            // Processing events lets queued notifications be delivered on this thread while
            // waiting.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
    }
};

TEST_F(TagsBuilderTest, CtagsTagsTheTreeAndAChangedFileAlone)
{
    // Skips rather than fails where no ctags is found.
    if (TTagsBuilder::CtagsProgram().isEmpty())
        GTEST_SKIP() << "universal-ctags is not installed";
    QTemporaryDir folder;
    for (const char* name : {"src/shapes.h", "src/shapes.cpp", "tool.py"}) {
        // mkpath creates src/ first, since QFile::copy does not create folders.
        QDir(folder.path()).mkpath(QFileInfo(folder.filePath(name)).path());
        ASSERT_TRUE(QFile::copy(Tree + u'/' + name, folder.filePath(name)));
    }
    TTagsBuilder builder(folder.path());
    builder.Build(QStringList{"src/shapes.h", "src/shapes.cpp", "tool.py"});
    // Build returns at once while the work goes on.
    EXPECT_TRUE(builder.IsBuilding());
    Until([&] { return !builder.IsBuilding(); });
    EXPECT_EQ(builder.Problem(), QString());
    EXPECT_EQ(Places(builder.Index()->Definitions("Shape")), QStringList{"src/shapes.h:3"});

    QFile python(folder.filePath("tool.py"));
    ASSERT_TRUE(python.open(QIODevice::Append));
    python.write("\n\ndef Added():\n    return 2\n");
    python.close();
    // Only tool.py is tagged again; Until waits until the new name can be found.
    builder.UpdateFile("tool.py");
    Until([&] { return !builder.Index()->Definitions("Added").empty(); });
    EXPECT_EQ(Places(builder.Index()->Definitions("Added")), QStringList{"tool.py:9"});
    // The other files' tags survive the single-file update.
    EXPECT_EQ(Places(builder.Index()->Definitions("Shape")), QStringList{"src/shapes.h:3"});
}

// A ctags that fails, dies or hangs is ended and said, and the index stays.
TEST_F(TagsBuilderTest, CtagsThatFailsDiesOrHangsIsReported)
{
    struct Case {
        const char* script;
        const char* problem;
    };
    // Each script is saved as an executable named ctags in a fresh folder that alone makes up
    // PATH. One script exits with an error, one kills itself, and one sleeps past the hang limit.
    const std::vector<Case> cases = {
        {"echo 'ctags: no such option' >&2; exit 2", "ctags ended with exit code 2: ctags: no such option"},
        {"kill -KILL $$", "ctags ended abnormally"},
        {"exec /bin/sleep 30", "ctags wrote nothing for 1 seconds and was ended"},
    };
    const QByteArray path = qgetenv("PATH");
    for (const Case& row : cases) {
        QTemporaryDir bin;
        QFile script(bin.filePath("ctags"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QByteArray("#!/bin/sh\n") + row.script + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        // PATH holds only that folder until Build returns and is then restored; the test relies on
        // Build having found its program by then.
        qputenv("PATH", bin.path().toLocal8Bit());
        TTagsBuilder builder(bin.path());
        // With HangSeconds at 1, the script that stays silent for 30 s is ended after 1 s, and
        // that number appears in the third message.
        builder.HangSeconds = 1;
        builder.Build(QStringList{"a.c"});
        qputenv("PATH", path);
        Until([&] { return !builder.IsBuilding(); });
        EXPECT_EQ(builder.Problem(), QString::fromUtf8(row.problem)) << row.script;
        // After a failure the index is still empty.
        EXPECT_EQ(builder.Index()->Count(), 0u);
    }
}

} // namespace
