#include "documents/Childform.h"
#include "documents/Snapshotstore.h"
#include "documents/Statusmessagepanel.h"
#include "editor/Synmemo.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"
#include "app/Snapshotrestorer.h"
#include "platform/Colors.h"
#include "platform/Contenthash.h"
#include "platform/Filedescriptor.h"
#include "platform/Formconvert.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// --- The store, without windows ------------------------------------------------

struct DecodeCase {
    const char* name;
    QByteArray content;
    bool valid;
};

void PrintTo(const DecodeCase& test, std::ostream* out)
{
    *out << test.name;
}

class SnapshotDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SnapshotDecode, AcceptsOnlyWholeSnapshots)
{
    QByteArray path;
    QByteArray text;
    EXPECT_EQ(TSnapshotStore::Decode(GetParam().content, path, text), GetParam().valid);
}

const QByteArray Whole = TSnapshotStore::Encode("/a/b.txt", 5) + "hello";
// As the previous version wrote it: the text alone, no journal after it.
const QByteArray WholeOfTheEarlierForm = QByteArray("Lectorn unsaved text 1\n8\n/a/b.txt\n5\nhello");

INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotDecode,
    ::testing::Values(DecodeCase{"Whole", Whole, true},
                      DecodeCase{"WholeOfTheEarlierForm", WholeOfTheEarlierForm, true},
                      DecodeCase{"TextCutShort", Whole.chopped(1), false},
                      DecodeCase{"TextOfTheEarlierFormCutShort", WholeOfTheEarlierForm.chopped(1), false},
                      // In the earlier form nothing follows the text; now a
                      // journal does, and a byte of one is a torn record.
                      DecodeCase{"BytesBeyondTheText", WholeOfTheEarlierForm + "x", false},
                      DecodeCase{"TornRecordBeyondTheText", Whole + "x", true},
                      DecodeCase{"HeaderOnly", TSnapshotStore::Encode("/a", 5), false},
                      DecodeCase{"NoPath", TSnapshotStore::Encode("", 0), false},
                      DecodeCase{"NegativeLength", QByteArray("Lectorn unsaved text 1\n-1\n\n0\n"), false},
                      DecodeCase{"OtherFile", QByteArray("hello"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnapshotStore, PathAndTextComeBackByteForByte)
{
    // Any bytes but NUL may stand in a path: invalid UTF-8, a line break.
    const QByteArray path("/tmp/caf\xe9\nname.txt");
    const char bytes[] = "line\r\n\x00\xff\xfe end";
    const QByteArray text(bytes, sizeof bytes - 1);
    QByteArray readPath;
    QByteArray readText;
    ASSERT_TRUE(TSnapshotStore::Decode(TSnapshotStore::Encode(path, text.size()) + text, readPath, readText));
    EXPECT_EQ(readPath, path);
    EXPECT_EQ(readText, text);
}

QStringList Snapshots(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.snapshot")}, QDir::Files);
}

TEST(SnapshotStore, NewestRequestWinsAndARemovalIsNeverUndone)
{
    QTemporaryDir folder;
    const QString state = folder.filePath("state/lectorn");
    TSnapshotStore store(state);
    const int first = store.NewId();
    const int second = store.NewId();
    for (int round = 0; round < 50; ++round) {
        store.Write(first, "/f", QByteArray(1000, 'a' + char(round % 26)));
        store.Write(second, "/s", "s");
        store.Remove(second);
    }
    store.Flush();
    EXPECT_TRUE(store.LastError().isEmpty());
    ASSERT_EQ(Snapshots(state).size(), 1);
    EXPECT_EQ(QFileInfo(state).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // No temporary file stays behind.
    EXPECT_EQ(QDir(state).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(SnapshotStore, OrphansAreThoseOfEndedSessionsOnly)
{
    QTemporaryDir folder;
    auto ended = std::make_unique<TSnapshotStore>(folder.path());
    ended->Write(ended->NewId(), "/ended.txt", "kept");
    ended->Flush();
    auto alive = std::make_unique<TSnapshotStore>(folder.path());
    alive->Write(alive->NewId(), "/alive.txt", "live");
    alive->Flush();
    ended.reset();

    TSnapshotStore starting(folder.path());
    std::vector<TSnapshot> orphans = starting.ClaimOrphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].Path, "/ended.txt");
    EXPECT_EQ(orphans[0].Text, "kept");

    // While one program holds them, another one starting is not offered them.
    TSnapshotStore second(folder.path());
    EXPECT_TRUE(second.ClaimOrphans().empty());

    starting.ReleaseClaimed();
    ASSERT_EQ(second.ClaimOrphans().size(), 1u);
    second.DiscardClaimed();
    EXPECT_EQ(Snapshots(folder.path()).size(), 1); // the living one's
    EXPECT_TRUE(starting.ClaimOrphans().empty());
}

TEST(SnapshotStore, AFolderRemovedWhileRunningIsMadeAgainWithItsLock)
{
    QTemporaryDir folder;
    const QString state = folder.filePath("state/lectorn");
    TSnapshotStore store(state);
    const int id = store.NewId();
    store.Write(id, "/f", "first");
    store.Flush();
    ASSERT_TRUE(QDir(folder.filePath("state")).removeRecursively());

    store.Write(id, "/f", "second");
    store.Flush();
    EXPECT_EQ(store.LastError(), "");
    EXPECT_EQ(Snapshots(state).size(), 1);
    // Still this living program's: another one starting is not offered it.
    TSnapshotStore other(state);
    EXPECT_TRUE(other.ClaimOrphans().empty());
}

TEST(SnapshotStore, EachWriteIsReportedToItsListenerUntilRemoved)
{
    QTemporaryDir folder;
    // A file where the folder should be.
    const QString state = folder.filePath("lectorn");
    QFile blocker(state);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TSnapshotStore store(state);
    QStringList heard;
    const int id = store.NewId();
    store.Listen(id, [&heard](const QString& error) { heard << error; });
    // Flush has written the text when it returns; its report is queued to
    // this thread, so a short wait shows one that never comes.
    auto write = [&](qsizetype reports, int waitMilliseconds = 5000) {
        store.Write(id, "/f", "text");
        store.Flush();
        return QTest::qWaitFor([&] { return heard.size() == reports; }, waitMilliseconds);
    };

    ASSERT_TRUE(write(1));
    EXPECT_EQ(heard[0], SystemErrorMessage(ENOTDIR));
    ASSERT_TRUE(QFile::remove(state));
    ASSERT_TRUE(write(2));
    EXPECT_EQ(heard[1], "");
    store.Remove(id);
    EXPECT_FALSE(write(3, 300));
    EXPECT_EQ(heard.size(), 2);
}

TEST(SnapshotStore, AnAdoptedSnapshotMovesIntoTheSessionAndLeavesNoCopy)
{
    QTemporaryDir folder;
    {
        TSnapshotStore ended(folder.path());
        ended.Write(ended.NewId(), "/a.txt", "kept a");
        ended.Write(ended.NewId(), "/b.txt", "kept b");
        ended.Flush();
    }
    TSnapshotStore starting(folder.path());
    std::vector<TSnapshot> orphans = starting.ClaimOrphans();
    ASSERT_EQ(orphans.size(), 2u);
    for (const TSnapshot& orphan : orphans)
        starting.Adopt(starting.NewId(), orphan);
    // Typed into b while its file may still be on its way: the typed text
    // is kept, the older one not left behind.
    starting.Write(2, "/b.txt", "typed b");
    starting.Flush();
    starting.ReleaseClaimed();

    QStringList texts;
    for (const QString& name : Snapshots(folder.path())) {
        QFile file(QDir(folder.path()).filePath(name));
        QByteArray path;
        QByteArray text;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly) && TSnapshotStore::Decode(file.readAll(), path, text));
        texts << QString::fromLatin1(text);
    }
    texts.sort();
    EXPECT_EQ(texts, QStringList({"kept a", "typed b"}));
    // Nothing of the ended program is left: only the two snapshots and the
    // starting program's lock.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    TSnapshotStore third(folder.path());
    EXPECT_TRUE(third.ClaimOrphans().empty());
}

// --- The journal of edits ---------------------------------------------------------

// The text of the one snapshot in `folder`, decoded; empty when there is
// none or it does not decode.
QByteArray DecodedSnapshot(const QString& folder, QByteArray* content = nullptr)
{
    const QStringList names = Snapshots(folder);
    QFile file(QDir(folder).filePath(names.value(0)));
    QByteArray path;
    QByteArray text;
    if (names.size() != 1 || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    if (content)
        *content = bytes;
    return TSnapshotStore::Decode(bytes, path, text) ? text : QByteArray();
}

struct Edit {
    qint64 position;
    qint64 removed;
    QByteArray inserted;
};

// Edits at the start, the end, in the middle, back and forth, one removing
// what an earlier one inserted, one removing the whole text.
const std::vector<Edit> Edits {{0, 0, "A"}, {6, 0, "\r\n"}, {1, 2, ""}, {3, 1, "xyz\xff"}, {0, 1, ""},
                               {8, 0, QByteArray("\0nul", 4)}, {2, 3, "back"}};

// A code page's text comes back from its kept bytes as it was typed, also
// with a character the code page cannot hold, and also when the code page's
// own bytes start like UTF-8's mark.
TEST(SnapshotOfACodePage, GivesBackTheTextTyped)
{
    struct Case {
        const char* file;
        const char* typed; // UTF-8, put at the start
    } const cases[] = {
        {"caf\xE9\n", "\xD0\xB6"},             // a Cyrillic letter Windows-1252 lacks
        {"caf\xE9\n", "\xC3\xA8"},             // one it has
        {"\xEF\xBB\xBF caf\xE9\n", "x"},      // its own bytes, that look like the mark
        {"\xEF\xBB\xBF caf\xE9\n", "\xE2\x82\xAC\xE2\x84\xA2"},
    };
    for (const Case& c : cases) {
        TSynMemo typedIn;
        typedIn.LoadFromBytes(c.file, TSynMemo::TLongLines::Break, "windows-1252");
        typedIn.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, c.typed);
        const QString expected = typedIn.text();
        TSynMemo restored;
        restored.LoadFromBytes(c.file, TSynMemo::TLongLines::Break, "windows-1252");
        restored.ReplaceWithFileBytes(typedIn.GetFileBytes());
        EXPECT_EQ(restored.text(), expected) << c.typed;
        EXPECT_EQ(restored.Encoding(), typedIn.Encoding());
    }
}

QByteArray Applied(QByteArray text, const std::vector<Edit>& edits)
{
    for (const Edit& edit : edits)
        text.replace(edit.position, edit.removed, edit.inserted);
    return text;
}

TEST(SnapshotJournal, EditsAppendedAfterTheTextReplayToTheEditedText)
{
    QTemporaryDir folder;
    TSnapshotStore store(folder.path());
    const int id = store.NewId();
    store.Write(id, "/j.txt", "hello world");
    for (const Edit& edit : Edits)
        store.Append(id, edit.position, edit.removed, edit.inserted);
    store.Flush();
    QByteArray content;
    EXPECT_EQ(DecodedSnapshot(folder.path(), &content), Applied("hello world", Edits));
    // The text was written once; each edit added its own bytes only.
    EXPECT_LT(content.size(), TSnapshotStore::Encode("/j.txt", 11).size() + 11 + 40 * qsizetype(Edits.size()) + 20);
    // A whole text written later starts the journal again.
    store.Write(id, "/j.txt", "again");
    store.Append(id, 5, 0, "!");
    store.Flush();
    EXPECT_EQ(DecodedSnapshot(folder.path()), "again!");
}

// A kill or a full disk may leave the last record cut anywhere, or its bytes
// unwritten: it is left out, and everything before it comes back.
TEST(SnapshotJournal, ATornOrDamagedLastRecordIsIgnored)
{
    const QByteArray base = TSnapshotStore::Encode("/t.txt", 5) + "hello";
    QByteArray journal;
    for (size_t i = 0; i + 1 < Edits.size(); ++i)
        journal += TSnapshotStore::EncodeEdit(Edits[i].position, Edits[i].removed, Edits[i].inserted);
    const QByteArray last = TSnapshotStore::EncodeEdit(Edits.back().position, Edits.back().removed, Edits.back().inserted);
    const QByteArray before = Applied("hello", std::vector<Edit>(Edits.begin(), Edits.end() - 1));
    QByteArray path;
    QByteArray text;
    ASSERT_TRUE(TSnapshotStore::Decode(base + journal + last, path, text));
    EXPECT_EQ(text, Applied("hello", Edits));
    for (qsizetype cut = 0; cut < last.size(); ++cut) {
        ASSERT_TRUE(TSnapshotStore::Decode(base + journal + last.first(cut), path, text)) << cut;
        EXPECT_EQ(text, before) << "cut after " << cut << " bytes";
    }
    for (qsizetype at = 0; at < last.size(); ++at) {
        QByteArray damaged = last;
        damaged[at] = char(damaged[at] ^ 0x20);
        ASSERT_TRUE(TSnapshotStore::Decode(base + journal + damaged, path, text)) << at;
        EXPECT_EQ(text, before) << "byte " << at << " damaged";
    }
    // Zeros where the record should be (space the file system gave, never
    // written) and a record that does not fit the text end it too.
    ASSERT_TRUE(TSnapshotStore::Decode(base + journal + QByteArray(64, '\0') + last, path, text));
    EXPECT_EQ(text, before);
    ASSERT_TRUE(TSnapshotStore::Decode(base + journal + TSnapshotStore::EncodeEdit(1000, 0, "x") + last, path, text));
    EXPECT_EQ(text, before);
}

TEST(SnapshotJournal, ATextCopiedFromItsFileTakesTheEditsAfterIt)
{
    QTemporaryDir folder;
    const QString state = folder.filePath("state");
    const QString file = folder.filePath("source.txt");
    const QByteArray saved("line one\nline two\n");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(saved);
    }
    TSnapshotStore store(state);
    const int id = store.NewId();
    int needed = 0;
    store.Listen(id, [](const QString&) {}, [&needed] { ++needed; });
    store.Begin(id, "/doc.txt", {QFile::encodeName(file), TContentHash::Of(saved)});
    store.Append(id, 5, 3, "1");
    store.Flush();
    EXPECT_EQ(DecodedSnapshot(state), "line 1\nline two\n");

    // The file no longer holds the text (changed behind the document's
    // back): the document is asked for its text, and edits wait for it.
    store.Begin(id, "/doc.txt", {QFile::encodeName(file), TContentHash::Of("other text")});
    store.Append(id, 0, 0, "lost ");
    store.Flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return needed == 1; }, 5000));
    store.Write(id, "/doc.txt", "the text");
    store.Append(id, 8, 0, "!");
    store.Flush();
    EXPECT_EQ(DecodedSnapshot(state), "the text!");
    // A file that is gone cannot stand for the text either.
    store.Begin(id, "/doc.txt", {QFile::encodeName(folder.filePath("gone.txt")), TContentHash::Of(saved)});
    store.Flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return needed == 2; }, 5000));
    EXPECT_EQ(store.LastError(), "");
}

TEST(SnapshotJournal, ALongJournalIsReplacedByTheTextItGives)
{
    QTemporaryDir folder;
    TSnapshotStore store(folder.path());
    const int id = store.NewId();
    const QByteArray base(1000, 'b');
    store.Write(id, "/c.txt", base);
    QByteArray expected = base;
    // Inserted and taken out again, far apart: the journal outgrows the text.
    const QByteArray block(64 * 1024, 'i');
    const qint64 rounds = TSnapshotStore::CompactionThreshold(base.size()) / block.size() + 2;
    for (int round = 0; round < rounds; ++round) {
        const qint64 at = round % 2 == 0 ? 0 : expected.size();
        store.Append(id, at, 0, block);
        store.Append(id, at, block.size(), "");
        store.Append(id, round % int(expected.size()), 1, "c");
        expected.replace(round % int(expected.size()), 1, "c");
        store.Flush();
    }
    QByteArray content;
    EXPECT_EQ(DecodedSnapshot(folder.path(), &content), expected);
    // Without the new copy the journal alone would be past the threshold.
    EXPECT_LT(content.size(), TSnapshotStore::CompactionThreshold(base.size()));
    // The journal goes on after the new copy.
    store.Append(id, 0, 0, "new ");
    store.Flush();
    EXPECT_EQ(DecodedSnapshot(folder.path()), "new " + expected);
}

// A program killed while it rewrote a snapshot with its journal leaves the
// temporary copy: the snapshot as it was is what comes back, and the
// leftover goes with the session.
TEST(SnapshotJournal, ACompactionCutShortLeavesTheSnapshotAsItWas)
{
    QTemporaryDir folder;
    {
        TSnapshotStore ended(folder.path());
        const int id = ended.NewId();
        ended.Write(id, "/k.txt", "kept");
        ended.Append(id, 4, 0, " and typed");
        ended.Flush();
        const QString snapshot = QDir(folder.path()).filePath(Snapshots(folder.path()).value(0));
        QFile leftover(QFileInfo(snapshot).path() + "/." + QFileInfo(snapshot).completeBaseName() + ".Ab12Cd");
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write((TSnapshotStore::Encode("/k.txt", 14) + "kept an").constData());
    }
    TSnapshotStore starting(folder.path());
    std::vector<TSnapshot> orphans = starting.ClaimOrphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].Text, "kept and typed");
    starting.DiscardClaimed();
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The previous version's snapshot is offered, and once adopted takes edits
// in the present form.
TEST(SnapshotJournal, ASnapshotOfTheEarlierFormIsRestoredAndTakesEdits)
{
    QTemporaryDir folder;
    const QString session = QStringLiteral("1234-abcdef");
    {
        QFile lock(QDir(folder.path()).filePath(session + ".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        QFile old(QDir(folder.path()).filePath(session + "-1.snapshot"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(WholeOfTheEarlierForm);
    }
    TSnapshotStore starting(folder.path());
    std::vector<TSnapshot> orphans = starting.ClaimOrphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].Path, "/a/b.txt");
    EXPECT_EQ(orphans[0].Text, "hello");
    const int id = starting.NewId();
    starting.Adopt(id, orphans[0]);
    starting.Append(id, 5, 0, " again");
    starting.Flush();
    starting.ReleaseClaimed();
    EXPECT_EQ(DecodedSnapshot(folder.path()), "hello again");
}

// --- Documents and the frame ---------------------------------------------------

// Puts `text` at the start of the document as typed input.
void Type(TChildForm* document, const QString& text)
{
    document->SynMemo1->setFocus();
    document->SynMemo1->SetCaretXY({1, 1});
    QTest::keyClicks(document->SynMemo1, text);
}

class SnapshotTest : public FrameFixture {
protected:
    // Short waits, so the tests do not sit through the user's.
    SnapshotTest() { TChildForm::SnapshotTiming = {200, 400, 200}; }
    ~SnapshotTest() override { TChildForm::SnapshotTiming = {}; }
    // A frame destroyed with modified documents keeps their texts, as a
    // crash would; they belong to this process's session, so the next test
    // in the same process would count them as its own.
    void TearDown() override
    {
        FrameFixture::TearDown();
        RemoveSnapshots();
    }
    void RemoveSnapshots() const
    {
        TSnapshotStore::Instance().Flush();
        for (const QString& name : Snapshots(State()))
            QFile::remove(QDir(State()).filePath(name));
    }

    QString State() const { return TSnapshotStore::Instance().Folder(); }
    // The text a program that ended without saving kept for `path`.
    void KeptByAnEndedProgram(const QString& path, const QByteArray& text) const
    {
        TSnapshotStore ended(State());
        ended.Write(ended.NewId(), QFile::encodeName(path), text);
        ended.Flush();
    }
    bool WaitForSnapshots(int count)
    {
        return QTest::qWaitFor(
            [&] {
                TSnapshotStore::Instance().Flush();
                return Snapshots(State()).size() == count;
            },
            TChildForm::SnapshotTiming.LongestMilliseconds + 5000);
    }
    // The text of this program's one snapshot; empty while there is none.
    QByteArray SnapshotText() const
    {
        TSnapshotStore::Instance().Flush();
        const QStringList names = Snapshots(State());
        QFile file(QDir(State()).filePath(names.value(0)));
        QByteArray path;
        QByteArray text;
        if (names.size() != 1 || !file.open(QIODevice::ReadOnly)
            || !TSnapshotStore::Decode(file.readAll(), path, text))
            return QByteArray();
        return text;
    }
};

struct EndOfChangesCase {
    const char* name;
    void (*end)(TChildForm* document);
};

void PrintTo(const EndOfChangesCase& test, std::ostream* out)
{
    *out << test.name;
}

class EndOfChanges : public SnapshotTest, public ::testing::WithParamInterface<EndOfChangesCase> {};

TEST_P(EndOfChanges, RemovesTheSnapshot)
{
    StartFrame();
    TChildForm* document = Open(MakeFile("a.txt", "old"));
    ASSERT_NE(document, nullptr);
    const int before = static_cast<int>(Snapshots(State()).size());
    Type(document, "new ");
    ASSERT_TRUE(WaitForSnapshots(before + 1));

    GetParam().end(document);
    Settle();
    EXPECT_TRUE(WaitForSnapshots(before));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndOfChanges,
    ::testing::Values(EndOfChangesCase{"Saved", [](TChildForm* document) { ASSERT_TRUE(document->Save()); }},
                      EndOfChangesCase{"ClosedWithoutSaving",
                                       [](TChildForm* document) {
                                           ModalAnswerer no(QStringLiteral("No"));
                                           document->parentWidget()->close();
                                       }},
                      EndOfChangesCase{"TypedBackToTheSavedText",
                                       [](TChildForm* document) {
                                           while (document->SynMemo1->Modified()
                                                  && document->SynMemo1->isUndoAvailable())
                                               document->SynMemo1->undo();
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SnapshotTest, SteadyTypingIsKeptWithinTheLongestWait)
{
    // The user never pauses long enough for the quiet time.
    TChildForm::SnapshotTiming.QuietMilliseconds = 60000;
    StartFrame();
    TChildForm* document = Open(MakeFile("steady.txt", "old"));
    ASSERT_NE(document, nullptr);
    Type(document, QString());
    QList<QByteArray> kept;
    for (int key = 0; key < 300 && kept.size() < 2; ++key) {
        QTest::keyClick(document->SynMemo1, Qt::Key_X);
        QTest::qWait(10);
        const QByteArray text = SnapshotText();
        if (!text.isEmpty() && (kept.isEmpty() || kept.last() != text))
            kept << text;
    }
    // Kept while the typing went on, and kept again as it goes on.
    ASSERT_EQ(kept.size(), 2);
    EXPECT_LT(kept[0].size(), kept[1].size());
    for (const QByteArray& text : kept)
        EXPECT_EQ(text, QByteArray(text.size() - 3, 'x') + "old");
}

// A file where the state folder should be: no snapshot can be written until
// Unblock. The folder as it was comes back at the end.
class BlockedStateFolder {
public:
    explicit BlockedStateFolder(QString folder) : FFolder(std::move(folder)), FAway(FFolder + ".away")
    {
        if (QFileInfo::exists(FFolder))
            QDir().rename(FFolder, FAway);
        Block();
    }
    ~BlockedStateFolder()
    {
        Unblock();
        QDir(FFolder).removeRecursively();
        if (QFileInfo::exists(FAway))
            QDir().rename(FAway, FFolder);
    }
    void Block()
    {
        QDir(FFolder).removeRecursively();
        QFile file(FFolder);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void Unblock() { QFile::remove(FFolder); }

private:
    const QString FFolder;
    const QString FAway;
};

TEST_F(SnapshotTest, AnUnwritableStateFolderIsToldOnceAndTriedAgainUntilItWorks)
{
    StartFrame();
    TChildForm* document = Open(MakeFile("a.txt", "old"));
    ASSERT_NE(document, nullptr);
    BlockedStateFolder blocked(State());
    const QString told = QStringLiteral("Unsaved changes cannot be kept in %1: %2").arg(State(), SystemErrorMessage(ENOTDIR));
    auto toldInYellow = [&] {
        return QTest::qWaitFor([&] { return document->StatusText() == told; }, 5000)
               && document->MessagePanel->BackColor() == clYellow;
    };

    Type(document, "new ");
    ASSERT_TRUE(toldInYellow());
    // Typing on (which empties the message) and the writes tried again fail
    // as well, without telling again.
    QTest::keyClicks(document->SynMemo1, "more ");
    QTest::qWait(3 * (TChildForm::SnapshotTiming.LongestMilliseconds + TChildForm::SnapshotTiming.RetryMilliseconds));
    EXPECT_FALSE(TSnapshotStore::Instance().LastError().isEmpty());
    EXPECT_EQ(document->StatusText(), "");

    // Once the folder can be made, the text is kept without another key.
    blocked.Unblock();
    ASSERT_TRUE(WaitForSnapshots(1));
    EXPECT_EQ(SnapshotText(), document->SynMemo1->GetFileBytes());

    // It worked again: the next failure is told again.
    blocked.Block();
    QTest::keyClicks(document->SynMemo1, "again");
    EXPECT_TRUE(toldInYellow());
}

// The program that is killed: opens the file the parent named, types, lets
// the snapshot be written (by the delay, or at once as a termination signal
// does), records the text and dies by SIGKILL. Skipped unless started by
// KillAfterTypingThenRestoreGivesTheTextByteForByte.
TEST_F(SnapshotTest, ChildTypesAndIsKilled)
{
    const QByteArray file = qgetenv("LECTORN_TEST_KILLED_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "run by the kill test only";
    qputenv("XDG_STATE_HOME", qgetenv("LECTORN_TEST_KILLED_STATE"));
    const QByteArray when = qgetenv("LECTORN_TEST_KILLED_WHEN");
    // Killed at once: no wait can have written the text, only the journal.
    if (when == "atOnce")
        TChildForm::SnapshotTiming = {600000, 600000, 600000};
    StartFrame();
    TChildForm* document = Open(QFile::decodeName(file));
    ASSERT_NE(document, nullptr);
    Type(document, QStringLiteral("typed text"));
    QTest::keyClick(document->SynMemo1, Qt::Key_Tab);
    QTest::keyClick(document->SynMemo1, Qt::Key_Return);
    // Characters beyond ASCII, as a keyboard layout delivers them.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xc3\xa9\xe2\x82\xac"));
    QApplication::sendEvent(document->SynMemo1, &press);
    if (when == "signal")
        Docs().KeepUnsavedTexts();
    else if (when == "atOnce")
        TSnapshotStore::Instance().Flush();
    else
        ASSERT_TRUE(WaitForSnapshots(1));
    QFile expected(QFile::decodeName(file) + ".expected");
    ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
    expected.write(document->SynMemo1->GetFileBytes());
    expected.close();
    ::raise(SIGKILL);
}

class KilledProgram : public SnapshotTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KilledProgram, RestoreGivesTheTextByteForByte)
{
    // Line ends of both kinds and bytes that are not UTF-8 in the file; the
    // journal keeps edits of UTF-8 text only (a code page's text is kept by
    // whole copies, after the wait).
    const QByteArray old(GetParam() == QByteArray("atOnce") ? "first\r\nsecond\nthird caf\xc3\xa9\r\n"
                                                            : "first\r\nsecond\nthird \xff\r\n");
    const QString path = MakeFile("typed.txt", old);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LECTORN_TEST_KILLED_FILE", path);
    environment.insert("LECTORN_TEST_KILLED_STATE", QFileInfo(State()).path());
    environment.insert("LECTORN_TEST_KILLED_WHEN", GetParam());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SnapshotTest.ChildTypesAndIsKilled"});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    const QByteArray typed = ReadFile(path + ".expected");
    ASSERT_TRUE(typed.startsWith("typed "));
    ASSERT_EQ(ReadFile(path), old);

    ModalAnswerer restore(QStringLiteral("Restore"));
    StartFrame();
    ASSERT_TRUE(restore.Answered());
    EXPECT_EQ(restore.Title(), "Restore Unsaved Changes?");
    EXPECT_TRUE(restore.Text().contains(path));
    ASSERT_EQ(Docs().Count(), 1);
    TChildForm* document = Docs().ActiveDocument();
    EXPECT_EQ(document->FileName, path);
    EXPECT_EQ(document->SynMemo1->GetFileBytes(), typed);
    EXPECT_TRUE(document->SynMemo1->Modified());
    EXPECT_EQ(document->StatusText(), "Unsaved changes restored");
    EXPECT_EQ(ReadFile(path), old);
    // The restored text is kept again, by this program now.
    TSnapshotStore::Instance().Flush();
    EXPECT_EQ(Snapshots(State()).size(), 1);
    EXPECT_TRUE(TSnapshotStore::Instance().ClaimOrphans().empty());

    document->SynMemo1->undo();
    EXPECT_EQ(document->SynMemo1->GetFileBytes(), old);
    document->SynMemo1->redo();
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(ReadFile(path), typed);
    EXPECT_TRUE(WaitForSnapshots(0));
}

INSTANTIATE_TEST_SUITE_P(When, KilledProgram, ::testing::Values("afterTheDelay", "signal", "atOnce"));

// A form file's text is not its bytes: the file cannot stand for the text,
// which is copied instead, and the edits go on after the copy.
TEST_F(SnapshotTest, TheTextOfAFileWhoseBytesDifferIsCopiedWhole)
{
    StartFrame();
    const QByteArray text = "object Form1: TForm1\r\n  Caption = 'Hello'\r\nend\r\n";
    TChildForm* document = Open(MakeFile("binary.dfm", FormTextToResource(text)));
    ASSERT_NE(document, nullptr);
    Type(document, "x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return SnapshotText() == "x" + text; }, 5000)) << SnapshotText().constData();
    QTest::keyClicks(document->SynMemo1, "yz");
    EXPECT_TRUE(QTest::qWaitFor([&] { return SnapshotText() == "xyz" + text; }, 5000)) << SnapshotText().constData();
}

TEST_F(SnapshotTest, AByteOrderMarkIsKeptInTheSnapshot)
{
    const QByteArray mark = "\xEF\xBB\xBF";
    StartFrame();
    const QString path = MakeFile("mark.c", mark + "int x;\n");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    const int before = static_cast<int>(Snapshots(State()).size());
    Type(document, QStringLiteral("Q"));
    ASSERT_TRUE(WaitForSnapshots(before + 1));
    bool found = false;
    for (const QString& name : Snapshots(State())) {
        QFile file(QDir(State()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray snapshotPath, text;
        if (TSnapshotStore::Decode(file.readAll(), snapshotPath, text) && snapshotPath == QFile::encodeName(path)) {
            found = true;
            EXPECT_EQ(text, mark + "Qint x;\n");
        }
    }
    EXPECT_TRUE(found);
    ModalAnswerer no(QStringLiteral("No"));
    document->parentWidget()->close();
    EXPECT_TRUE(WaitForSnapshots(before));
}

TEST_F(SnapshotTest, ASnapshotOfAFileWithAMarkRestoresWithTheMark)
{
    const QByteArray mark = "\xEF\xBB\xBF";
    const QString path = MakeFile("mark.c", mark + "int x;\n");
    KeptByAnEndedProgram(path, mark + "Qint x;\n");
    ModalAnswerer restore(QStringLiteral("Restore"));
    StartFrame();
    ASSERT_TRUE(restore.Answered());
    ASSERT_EQ(Docs().Count(), 1);
    TChildForm* document = Docs().ActiveDocument();
    EXPECT_EQ(document->SynMemo1->GetBytes(), "Qint x;\n");
    EXPECT_EQ(document->SynMemo1->ByteOrderMark(), TByteOrderMark::Utf8);
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(ReadFile(path), mark + "Qint x;\n");
    EXPECT_TRUE(WaitForSnapshots(0));
}

struct AnswerCase {
    const char* button;
    int snapshotsAfter;
    bool offeredAgain;
};

void PrintTo(const AnswerCase& test, std::ostream* out)
{
    *out << test.button;
}

class RecoveryAnswer : public SnapshotTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RecoveryAnswer, DiscardRemovesLaterKeeps)
{
    const QString path = MakeFile("a.txt", "old");
    KeptByAnEndedProgram(path, "changed");
    ModalAnswerer answer(QString::fromLatin1(GetParam().button));
    StartFrame();
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(Docs().Count(), 0);
    EXPECT_EQ(Snapshots(State()).size(), GetParam().snapshotsAfter);
    EXPECT_EQ(TSnapshotStore::Instance().ClaimOrphans().size(), GetParam().offeredAgain ? 1u : 0u);
    TSnapshotStore::Instance().DiscardClaimed();
}

INSTANTIATE_TEST_SUITE_P(Answers, RecoveryAnswer,
                         ::testing::Values(AnswerCase{"Discard", 0, false}, AnswerCase{"Later", 1, true}),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(SnapshotTest, OfTwoProgramsChangesToOneFileTheNewestIsRestoredAndTheOtherKept)
{
    const QString path = MakeFile("both.txt", "old");
    QString olderFile;
    for (const char* text : {"older", "newer"}) {
        TSnapshotStore ended(State());
        ended.Write(ended.NewId(), QFile::encodeName(path), text);
        ended.Flush();
        if (olderFile.isEmpty())
            olderFile = Snapshots(State()).value(0);
    }
    // The older program's snapshot is older whatever the order of the names.
    QFile older(QDir(State()).filePath(olderFile));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    older.close();

    ModalAnswerer restore(QStringLiteral("Restore"));
    StartFrame();
    ASSERT_TRUE(restore.Answered());
    EXPECT_EQ(restore.Text().count(path), 1) << "each file is named once";
    ASSERT_EQ(Docs().Count(), 1);
    EXPECT_EQ(Docs().ActiveDocument()->SynMemo1->GetBytes(), "newer");
    // The older text is neither applied nor lost: it is offered again.
    std::vector<TSnapshot> again = TSnapshotStore::Instance().ClaimOrphans();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].Text, "older");
    TSnapshotStore::Instance().DiscardClaimed();
    ASSERT_TRUE(Docs().ActiveDocument()->Save());
    EXPECT_TRUE(WaitForSnapshots(0));
}

// A program was killed with unsaved changes to a file that was then deleted
// (or that went while it ran): the text comes back under the file's path,
// byte for byte, as a reload leaves a file that went away.
TEST_F(SnapshotTest, ChangesOfAFileThatIsGoneComeBackAndSaveWritesThemThere)
{
    const QString path = Folder.filePath("gone.txt");
    // Both kinds of line end, bytes that are not UTF-8, and a line longer
    // than the editor colours.
    const QByteArray kept = "first\r\nsecond \xff\n" + QByteArray(TSynMemo::LongLineLimit + 10, 'x') + "\r\n";
    KeptByAnEndedProgram(path, kept);
    // A box that says it could not be opened is answered, and must not come.
    std::unique_ptr<ModalAnswerer> told;
    ModalAnswerer restore([&](QWidget* box) {
        told = std::make_unique<ModalAnswerer>(QStringLiteral("OK"), 10000);
        PressButton(box, QStringLiteral("Restore"));
    });
    StartFrame();
    ASSERT_TRUE(restore.Answered());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Docs().IsRestoring(); }, 10000));
    ASSERT_TRUE(told);
    EXPECT_FALSE(told->Answered()) << told->Text().toStdString();
    ASSERT_EQ(Docs().Count(), 1);
    TChildForm* document = Docs().ActiveDocument();
    EXPECT_EQ(document->FileName, path);
    EXPECT_EQ(document->SynMemo1->GetFileBytes(), kept);
    EXPECT_EQ(document->SynMemo1->lines(), 4);
    EXPECT_FALSE(document->SynMemo1->ReadOnly());
    EXPECT_TRUE(document->SynMemo1->Modified());
    EXPECT_EQ(document->StatusText(), "The file no longer exists; Save writes the text back to it");
    EXPECT_EQ(document->MessagePanel->BackColor(), clYellow);
    // Undoing all there is does not make it look saved.
    while (document->SynMemo1->isUndoAvailable())
        document->SynMemo1->undo();
    EXPECT_TRUE(document->SynMemo1->Modified());
    // The kept text is this program's snapshot now: on disk all along and
    // not offered twice.
    TSnapshotStore::Instance().Flush();
    EXPECT_EQ(Snapshots(State()).size(), 1);
    EXPECT_EQ(SnapshotText(), kept);
    EXPECT_TRUE(TSnapshotStore::Instance().ClaimOrphans().empty());

    ASSERT_TRUE(document->Save());
    EXPECT_EQ(ReadFile(path), kept);
    EXPECT_FALSE(document->SynMemo1->Modified());
    EXPECT_TRUE(WaitForSnapshots(0));
}

// What is at the path is no file that can be opened: the box says so and
// the text waits in the store for a later start.
TEST_F(SnapshotTest, ChangesOfAPathThatIsNoLongerAFileAreKeptAndSaidSo)
{
    const QString path = Folder.filePath("now-a-folder.txt");
    ASSERT_TRUE(QDir().mkdir(path));
    KeptByAnEndedProgram(path, "changed");
    // The second box is the next modal one after the question.
    std::unique_ptr<ModalAnswerer> told;
    ModalAnswerer restore([&](QWidget* box) {
        told = std::make_unique<ModalAnswerer>(QStringLiteral("OK"), 10000);
        PressButton(box, QStringLiteral("Restore"));
    });
    StartFrame();
    ASSERT_TRUE(told);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told->Answered(); }, 10000));
    EXPECT_EQ(told->Title(), "File Error");
    EXPECT_TRUE(told->Text().contains(path));
    EXPECT_EQ(Docs().Count(), 0);
    EXPECT_EQ(Snapshots(State()).size(), 1);
    TSnapshotStore::Instance().ClaimOrphans();
    TSnapshotStore::Instance().DiscardClaimed();
}


// --- Many kept texts -------------------------------------------------------------

// What a program killed with many changed documents leaves: each file's text
// changed to "restored <name>".
class ManyKeptTexts : public SnapshotTest {
protected:
    static constexpr int Count = 200;
    std::vector<QString> Paths;

    void SetUp() override
    {
        // A document per slice, the progress at once.
        TSnapshotRestorer::Timing = {0, 0};
        TSnapshotStore ended(State());
        for (int i = 0; i < Count; ++i) {
            const QString name = QStringLiteral("file%1.txt").arg(i, 4, 10, QLatin1Char('0'));
            Paths.push_back(MakeFile(name, "old"));
            ended.Write(ended.NewId(), QFile::encodeName(Paths.back()), "restored " + name.toLatin1());
        }
        ended.Flush();
    }
    void TearDown() override
    {
        TSnapshotRestorer::Timing = {};
        SnapshotTest::TearDown();
    }
    bool WaitForRestore() const
    {
        return QTest::qWaitFor([&] { return !Docs().IsRestoring(); }, 120000);
    }
    // A user's Enter on the box: Restore has the focus and is the default.
    static void PressEnter(QWidget* box) { QTest::keyClick(box->focusWidget(), Qt::Key_Return); }
};

TEST_F(ManyKeptTexts, TheBoxFitsTheScreenAndEnterRestoresThemAll)
{
    int listed = 0;
    bool fits = false;
    ModalAnswerer restore([&](QWidget* box) {
        const QRect screen = box->screen()->availableGeometry();
        const auto* list = box->findChild<QListWidget*>(QStringLiteral("FileList"));
        const auto* button = box->findChild<QPushButton*>(QStringLiteral("RestoreButton"));
        listed = list ? list->count() : 0;
        fits = box->frameGeometry().height() <= screen.height() && box->frameGeometry().width() <= screen.width()
               && button && box->rect().contains(QRect(button->mapTo(box, QPoint()), button->size()));
        PressEnter(box);
    });
    StartFrame();
    ASSERT_TRUE(restore.Answered());
    EXPECT_EQ(restore.Title(), "Restore Unsaved Changes?");
    EXPECT_EQ(listed, Count);
    EXPECT_TRUE(fits);
    ASSERT_TRUE(WaitForRestore());

    ASSERT_EQ(Docs().Count(), Count);
    for (TChildForm* document : Docs().Documents()) {
        EXPECT_EQ(document->SynMemo1->GetBytes(), "restored " + QFileInfo(document->FileName).fileName().toLatin1());
        EXPECT_TRUE(document->SynMemo1->Modified());
    }
    // Every kept text is this program's now, and none is offered twice.
    TSnapshotStore::Instance().Flush();
    EXPECT_EQ(Snapshots(State()).size(), Count);
    EXPECT_TRUE(TSnapshotStore::Instance().ClaimOrphans().empty());
}

TEST_F(ManyKeptTexts, EscapeInTheProgressStopsAndKeepsTheRest)
{
    std::unique_ptr<ModalAnswerer> cancel;
    ModalAnswerer restore([&](QWidget* box) {
        cancel = std::make_unique<ModalAnswerer>([](QWidget* progress) { QTest::keyClick(progress, Qt::Key_Escape); },
                                                 60000);
        PressEnter(box);
    });
    StartFrame();
    ASSERT_TRUE(restore.Answered());
    ASSERT_TRUE(WaitForRestore());
    ASSERT_TRUE(cancel && cancel->Answered());
    EXPECT_EQ(cancel->Title(), "Restore Unsaved Changes");

    const int restored = Docs().Count();
    EXPECT_GT(restored, 0);
    EXPECT_LT(restored, Count);
    // The others wait for a later start, none of them already open.
    std::vector<TSnapshot> rest = TSnapshotStore::Instance().ClaimOrphans();
    EXPECT_EQ(static_cast<int>(rest.size()), Count - restored);
    for (const TSnapshot& snapshot : rest)
        EXPECT_EQ(Docs().FindOpenDocument(QFile::decodeName(snapshot.Path)), -1);
    TSnapshotStore::Instance().DiscardClaimed();
}

} // namespace
