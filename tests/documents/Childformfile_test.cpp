/*
 * Drives TChildForm through saving, the read-only attribute and the watching of its file by other
 * programs, using real files, shell scripts and resource limits. SaveTest shortens the snapshot
 * and watcher timings for its lifetime and restores the defaults after, so tests wait hundreds of
 * milliseconds rather than seconds. Its TearDown clears the modified flag of every open document
 * before the frame closes, then flushes the snapshot store. The helpers record and answer message
 * boxes by polling the active modal widget, run shell scripts with the document path as $1, and
 * drop root rights so that mode bits take effect. Outside changes must give exactly one question
 * per burst of changes.
 */
#include "documents/Childform.h"
#include "documents/Filewatcher.h"
#include "documents/Snapshotstore.h"
#include "platform/Filenames.h"
#include "platform/Inotifyservice.h"
#include "platform/Formconvert.h"
#include "editor/Synmemo.h"
#include "editor/highlighters/Synhighlighter.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <vector>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used as both user and group id when dropping root, and as the owner given to files that the
// dropped process must write.
constexpr uid_t UnprivilegedId = 65534;

// Root may write any file, so "read-only" means nothing to it. While one of
// these lives, a test running as root runs as "nobody" (real and effective
// ids, no supplementary groups); root stays the saved id so the destructor
// can come back. For any other user it does nothing.
class TUnprivileged {
public:
    // Saves the supplementary groups before clearing them, then sets group ids before user ids,
    // because once the effective user is no longer root the group ids can no longer be changed.
    TUnprivileged()
    {
        if (::geteuid() != 0)
            return;
        FWasRoot = true;
        // getgroups with size 0 returns the count, which sizes the buffer for the second call.
        FGroups.resize(static_cast<size_t>(::getgroups(0, nullptr)));
        ::getgroups(static_cast<int>(FGroups.size()), FGroups.data());
        // Short-circuit: a failed step skips the later ones and leaves FDropped false.
        FDropped = ::setgroups(0, nullptr) == 0 && ::setresgid(UnprivilegedId, UnprivilegedId, 0) == 0
                   && ::setresuid(UnprivilegedId, UnprivilegedId, 0) == 0;
    }
    // Restores the user ids first. That works because root stayed the saved id, and only with
    // effective root may the group ids and groups be set back.
    ~TUnprivileged()
    {
        if (!FWasRoot)
            return;
        static_cast<void>(::setresuid(0, 0, 0));
        static_cast<void>(::setresgid(0, 0, 0));
        static_cast<void>(::setgroups(FGroups.size(), FGroups.data()));
    }
    TUnprivileged(const TUnprivileged&) = delete;
    TUnprivileged& operator=(const TUnprivileged&) = delete;
    // False when the process is root and could not give up its rights.
    bool Ok() const { return !FWasRoot || FDropped; }

private:
    bool FWasRoot = false;
    bool FDropped = false;
    std::vector<gid_t> FGroups;
};

// Records every message box the program shows and answers it (by default
// with Yes). A box counts once, however long it stays open.
class QuestionRecorder {
public:
    // The default answer presses Yes, or OK when the box has no Yes.
    explicit QuestionRecorder(std::function<void(QMessageBox*)> answer = [](QMessageBox* box) {
        if (!PressButton(box, QStringLiteral("Yes")))
            PressButton(box, QStringLiteral("OK"));
    })
        : FAnswer(std::move(answer))
    {
        // The timer fires every 10 ms inside any event loop the test runs, including the box's own
        // modal loop and QTest waits.
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start();
    }
    int Count() const { return static_cast<int>(Texts.size()); }
    QStringList Titles;
    QStringList Texts;

private:
    // The recorded property marks a box, so a box left open across many polls is counted and
    // answered once.
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("recorded").toBool())
            return;
        box->setProperty("recorded", true);
        Titles << box->windowTitle();
        Texts << box->text();
        // The answer runs inside the timer callback, so an answer that waits with QTest::qWait
        // keeps the box open while events are still handled.
        FAnswer(box);
    }
    std::function<void(QMessageBox*)> FAnswer;
    QTimer FTimer;
};

// Only as root: makes path writable for the id TUnprivileged switches to; an ordinary user already
// owns its files.
void GiveToTestUser(const QString& path)
{
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), UnprivilegedId, UnprivilegedId), 0);
    }
}

// Keeps the permission, set-id and sticky bits; if stat fails, the zeroed struct gives 0.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

void SetMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

int RunShell(const QString& script, const QString& path)
{
    // "sh" fills $0, so the path becomes $1 of the script; execute blocks until the shell ends and
    // returns its exit code.
    return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), path});
}

// Long enough for any burst of events to have been reported.
void WaitPastQuietTime()
{
    // 400 ms beyond the watcher's quiet time, which SaveTest shortens to 500 ms.
    QTest::qWait(TFileWatcher::Timing.OpenWriterQuietMilliseconds + 400);
}

// Puts `text` at the start of the document as typed input.
void Type(TChildForm* document, const QString& text)
{
    document->SynMemo1->setFocus();
    document->SynMemo1->SetCaretXY({1, 1});
    QTest::keyClicks(document->SynMemo1, text);
}

class SaveTest : public FrameFixture {
protected:
    // Shorter waits than the user's, long enough for a loaded machine: a
    // writer that pauses 50 ms between pieces still makes one burst.
    SaveTest()
    {
        // Set in the constructor, before SetUp opens anything, so every document of the test uses
        // these values.
        TChildForm::SnapshotTiming = {300, 600, 300};
        TFileWatcher::Timing.OpenWriterQuietMilliseconds = 500;
    }
    ~SaveTest() override
    {
        // Default-constructed timings put the user's values back for later tests.
        TChildForm::SnapshotTiming = {};
        TFileWatcher::Timing = {};
    }
    void SetUp() override
    {
        // QTemporaryDir creates its folder with mode 0700; 0755 lets a process that gave up root
        // reach the files inside.
        StartFrame();
        ::chmod(QFile::encodeName(Folder.path()).constData(), 0755);
    }
    void TearDown() override
    {
        // The unsaved text a test leaves is given up, as No to the close
        // question does, so that no snapshot of it outlives the test.
        if (Frame)
            for (TChildForm* document : Frame->findChildren<TChildForm*>())
                document->SynMemo1->SetModified(false);
        FrameFixture::TearDown();
        // Flushed only once the frame and its documents are gone.
        TSnapshotStore::Instance().Flush();
    }
    // The frame's folder and INI file belong to the test user, so that it
    // can go on working under TUnprivileged.
    void GiveFolderToTestUser()
    {
        GiveToTestUser(Folder.path());
        // Files only, hidden ones included; subfolders must be handed over separately, as the
        // unwatchable-file test does.
        for (const QString& name : QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden))
            GiveToTestUser(Folder.filePath(name));
    }
    // Returns null when no highlighter has that name.
    TSynCustomHighlighter* HighlighterNamed(const QString& name) const
    {
        for (TSynCustomHighlighter* highlighter : Docs().Highlighters())
            if (highlighter->Name() == name)
                return highlighter;
        return nullptr;
    }
};

// --- Writing ---------------------------------------------------------------

struct LineEndCase {
    const char* name;
    QByteArray before;
    QByteArray after; // after Return and "new" typed at the end of line 1
};

void PrintTo(const LineEndCase& test, std::ostream* out)
{
    *out << test.name;
}

class SaveLineEnds : public SaveTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(SaveLineEnds, KeepsTheStyleAndNoFinalLineEnd)
{
    TChildForm* document = Open(MakeFile("text.txt", GetParam().before));
    ASSERT_NE(document, nullptr);
    document->SynMemo1->setFocus();
    document->SynMemo1->SetCaretXY({4, 1});
    QTest::keyClick(document->SynMemo1, Qt::Key_Return);
    QTest::keyClicks(document->SynMemo1, "new");
    ASSERT_TRUE(document->SynMemo1->Modified());

    // A good save clears Modified, reports success and keeps the file watched.
    EXPECT_TRUE(document->Save());
    EXPECT_EQ(ReadFile(document->FileName), GetParam().after);
    EXPECT_FALSE(document->SynMemo1->Modified());
    EXPECT_EQ(document->StatusText(), "File saved successfully");
    EXPECT_TRUE(document->IsWatching());
}

// A file without a final line end has none after saving, and a file with one keeps it.
INSTANTIATE_TEST_SUITE_P(Styles, SaveLineEnds,
                         ::testing::Values(LineEndCase{"LF", "one\ntwo", "one\nnew\ntwo"},
                                           LineEndCase{"CR", "one\rtwo", "one\rnew\rtwo"},
                                           LineEndCase{"CRLF", "one\r\ntwo", "one\r\nnew\r\ntwo"},
                                           LineEndCase{"FinalLineEndKept", "one\n", "one\nnew\n"},
                                           // No line end yet: this platform's.
                                           LineEndCase{"NoneYetTakesLF", "one", "one\nnew"},
                                           LineEndCase{"EmptyTakesLF", "", "\nnew"}),
                         [](const auto& info) { return std::string(info.param.name); });

// SaveAs onto a folder fails with the system's reason in red, white and bold. The name, the title,
// the old file and the watch all stay as they were.
TEST_F(SaveTest, SaveOntoAFolderKeepsTheDocumentModifiedWithTheRedMessage)
{
    TChildForm* document = Open(MakeFile("a.txt", "text"));
    ASSERT_NE(document, nullptr);
    Type(document, "x");
    QDir(Folder.path()).mkdir("folder");

    EXPECT_FALSE(document->SaveAs(Folder.filePath("folder")));

    EXPECT_EQ(document->StatusText(), "File not saved: Is a directory");
    EXPECT_EQ(document->StatusBackColor, clRed);
    EXPECT_EQ(document->StatusTextColor, clWhite);
    EXPECT_TRUE(document->StatusBold);
    EXPECT_TRUE(document->SynMemo1->Modified());
    EXPECT_EQ(document->FileName, Folder.filePath("a.txt"));
    EXPECT_EQ(document->windowTitle(), Folder.filePath("a.txt"));
    EXPECT_EQ(ReadFile(Folder.filePath("a.txt")), "text");
    EXPECT_TRUE(document->IsWatching());
}

TEST_F(SaveTest, WriteStoppedMidwayLeavesTheFileIntact)
{
    const QByteArray old(100, 'o');
    TChildForm* document = Open(MakeFile("a.txt", old));
    ASSERT_NE(document, nullptr);
    // 1000 lines of 49 n's and a line end make 50000 bytes, and the typed x makes 50001, far past
    // the 10000-byte limit, so the write stops partway.
    document->SynMemo1->LoadFromBytes(QByteArray(49, 'n').append('\n').repeated(1000));
    Type(document, "x");

    // The kernel stops any write past 10000 bytes in this process.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored, so the write fails with an error, reported as File too large, instead of
    // the signal ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered and the hard one is kept, so it can be raised again without
    // privilege.
    const rlimit limit{10000, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool saved1 = document->Save();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved1);
    EXPECT_EQ(document->StatusText(), "File not saved: File too large");
    EXPECT_EQ(ReadFile(document->FileName), old);
    EXPECT_TRUE(document->SynMemo1->Modified());
    // Exactly one directory entry contains a.txt afterwards, so no partial copy stays beside the
    // intact file.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden).filter("a.txt").size(), 1);
}

// Once a reload has failed, Save must not write, so the file another program created meanwhile
// keeps its bytes.
TEST_F(SaveTest, DocumentThatFailedToReloadIsNotSaved)
{
    const QString path = MakeFile("a.txt", "text");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(document->LoadFile(nullptr, -1));
    MakeFile("a.txt", "written meanwhile");

    EXPECT_FALSE(document->Save());
    EXPECT_EQ(ReadFile(path), "written meanwhile");
}

// --- Save As and the highlighter ---------------------------------------------

TEST_F(SaveTest, SaveAsFollowsTheNewNameAndItsExtension)
{
    // The highlighter is set by hand so the test can tell whether SaveAs changes it.
    ASSERT_FALSE(Docs().Highlighters().empty());
    TSynCustomHighlighter* pascal = HighlighterNamed("Pas");
    ASSERT_NE(pascal, nullptr);
    TChildForm* document = Open(MakeFile("a.txt", "text"));
    ASSERT_NE(document, nullptr);
    document->SynMemo1->SetHighlighter(pascal);

    // Same extension in other letters: the highlighter stays.
    const QString upper = Folder.filePath("c.TXT");
    ASSERT_TRUE(document->SaveAs(upper));
    EXPECT_EQ(document->SynMemo1->Highlighter(), pascal);
    EXPECT_EQ(document->FileName, upper);
    // Both the document and its MDI subwindow take the new title, and the old file is left on
    // disk.
    EXPECT_EQ(document->windowTitle(), upper);
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>(document->parentWidget())->windowTitle(), upper);
    EXPECT_EQ(ReadFile(upper), "text");
    EXPECT_EQ(ReadFile(Folder.filePath("a.txt")), "text");

    // A .cpp name brings the Cpp highlighter, and the watch follows to the new file.
    const QString cpp = Folder.filePath("b.cpp");
    ASSERT_TRUE(document->SaveAs(cpp));
    ASSERT_NE(document->SynMemo1->Highlighter(), nullptr);
    EXPECT_EQ(document->SynMemo1->Highlighter()->Name(), "Cpp");
    EXPECT_EQ(document->FileName, cpp);
    EXPECT_EQ(ReadFile(cpp), "text");
    EXPECT_TRUE(document->IsWatching());
}

// --- Byte-order mark ---------------------------------------------------------

const QByteArray Mark = "\xEF\xBB\xBF";

struct MarkCase {
    const char* name;
    QByteArray before;
    QByteArray after; // after Ctrl+Home, "Q" and Ctrl+S
};

void PrintTo(const MarkCase& test, std::ostream* out)
{
    *out << test.name;
}

class ByteOrderMarkSave : public SaveTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(ByteOrderMarkSave, TypingAtTheStartPutsTheTextAfterTheMark)
{
    TChildForm* document = Open(MakeFile("mark.c", GetParam().before));
    ASSERT_NE(document, nullptr);
    TSynMemo* memo = document->SynMemo1;
    // The frame is activated and the memo focused so the Ctrl shortcuts reach it; Ctrl+End then
    // Ctrl+Home leaves the caret at the very start of the text.
    Frame->activateWindow();
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral("Q"));
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    // Ctrl+S saved through the shortcut, so the document is no longer modified.
    EXPECT_FALSE(memo->Modified());
    EXPECT_EQ(ReadFile(document->FileName), GetParam().after);
}

// In HalfAMark, two of the mark's three bytes are ordinary text, so Q goes in front of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteOrderMarkSave,
    ::testing::Values(MarkCase{"MarkAndLF", Mark + "#include <a.h>\nint x;\n", Mark + "Q#include <a.h>\nint x;\n"},
                      MarkCase{"MarkCRLFAndNul", Mark + QByteArray("a\0b\r\n", 5), Mark + "Q" + QByteArray("a\0b\r\n", 5)},
                      MarkCase{"MarkAlone", Mark, Mark + "Q"},
                      // A mark decides, even before bytes that are not UTF-8.
                      MarkCase{"MarkBeforeLatin1", Mark + "caf\xE9\n", Mark + "Qcaf\xE9\n"},
                      MarkCase{"HalfAMark", "\xEF\xBBx\n", "Q\xEF\xBBx\n"},
                      MarkCase{"NoMark", "int x;\n", "Qint x;\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The mark is held apart from the text: GetBytes leaves it out, and a save without an edit writes
// it back. The result is the same bytes, even with mixed line ends, NULs, UTF-8 letters, or
// nothing after the mark.
TEST_F(SaveTest, AFileWithAMarkSavedUneditedStaysByteIdentical)
{
    const std::vector<QByteArray> files = {Mark + "one\ntwo\n", Mark + "one\r\ntwo", Mark + "a\rb\r\nc\n",
                                           Mark + QByteArray("\0x\0\n", 4), Mark + "\xC3\xA9t\xC3\xA9\n", Mark};
    for (std::size_t i = 0; i < files.size(); ++i) {
        TChildForm* document = Open(MakeFile(QStringLiteral("unedited%1.txt").arg(i), files[i]));
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->SynMemo1->ByteOrderMark(), TByteOrderMark::Utf8) << i;
        EXPECT_EQ(document->SynMemo1->GetBytes(), files[i].mid(Mark.size())) << i;
        ASSERT_TRUE(document->Save());
        EXPECT_EQ(ReadFile(document->FileName), files[i]) << i;
    }
}

// --- Form files --------------------------------------------------------------

const QByteArray FormText = "object Form1: TForm1\r\n  Left = 10\r\nend\r\n";

struct BinaryFormCase {
    const char* name;
    // Turns form text into the file's bytes in one notation; the same function builds the file and
    // the expected save.
    QByteArray (*convert)(const QByteArray& text);
    TFormFileFormat format;
};

class BinaryFormSave : public SaveTest, public ::testing::WithParamInterface<BinaryFormCase> {};

// After an edit, the saved file must be the current text passed through the function the file was
// made with, and the recorded format must not change.
TEST_P(BinaryFormSave, IsSavedInTheNotationItCameIn)
{
    TChildForm* document = Open(MakeFile("form.dfm", GetParam().convert(FormText)));
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->FormFileFormat, GetParam().format);
    Type(document, " ");
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(ReadFile(document->FileName), GetParam().convert(document->SynMemo1->GetBytes()));
    EXPECT_EQ(document->FormFileFormat, GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(Cases, BinaryFormSave,
                         ::testing::Values(BinaryFormCase{"Resource", FormTextToResource, TFormFileFormat::Binary},
                                           BinaryFormCase{"BareStream", FormTextToStream, TFormFileFormat::Stream}),
                         [](const auto& info) { return std::string(info.param.name); });

// A text form is written as typed, with no conversion.
TEST_F(SaveTest, TextFormFileIsSavedUnchanged)
{
    TChildForm* document = Open(MakeFile("form.dfm", FormText));
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->FormFileFormat, TFormFileFormat::Text);
    Type(document, " ");
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(ReadFile(document->FileName), " " + FormText);
}

// The file written by SaveAs is plain text, and FormFileFormat stays Unknown. The next Save writes
// FormTextToResource of the text and records Text. The save after that writes plain text again.
TEST_F(SaveTest, TextGivenAFormNameIsConvertedOnceThenKeptAsText)
{
    TChildForm* document = Open(MakeFile("a.txt", FormText));
    ASSERT_NE(document, nullptr);
    const QString form = Folder.filePath("b.dfm");
    // Written with the text's own highlighter; the form one comes with the name.
    ASSERT_TRUE(document->SaveAs(form));
    ASSERT_EQ(document->SynMemo1->Highlighter(), Docs().Dfm());
    EXPECT_EQ(ReadFile(form), FormText);
    EXPECT_EQ(document->FormFileFormat, TFormFileFormat::Unknown);

    ASSERT_TRUE(document->Save());
    EXPECT_EQ(ReadFile(form), FormTextToResource(FormText));
    EXPECT_EQ(document->FormFileFormat, TFormFileFormat::Text);

    ASSERT_TRUE(document->Save());
    EXPECT_EQ(ReadFile(form), FormText);
}

// Text the form parser rejects makes Save fail with the parser's line message; the binary file and
// the modified flag stay.
TEST_F(SaveTest, FormTextThatDoesNotParseLeavesTheFileUntouched)
{
    const QByteArray binary = FormTextToResource(FormText);
    TChildForm* document = Open(MakeFile("form.dfm", binary));
    ASSERT_NE(document, nullptr);
    Type(document, "garbage ");
    EXPECT_FALSE(document->Save());
    EXPECT_TRUE(document->StatusText().startsWith("File not saved: Line 1"));
    EXPECT_EQ(ReadFile(document->FileName), binary);
    EXPECT_TRUE(document->SynMemo1->Modified());
}

// --- The read-only attribute ---------------------------------------------------

class ReadOnlyTest : public SaveTest {
protected:
    QString Path;
    // Held by pointer so TearDown can give the rights back before the frame goes.
    std::unique_ptr<TUnprivileged> User;

    // Files are made and handed over while still root; only then are the rights dropped, and the
    // test is skipped if that fails.
    void SetUp() override
    {
        SaveTest::SetUp();
        Path = MakeFile("a.txt", "old");
        GiveFolderToTestUser();
        User = std::make_unique<TUnprivileged>();
        if (!User->Ok())
            GTEST_SKIP() << "running as root and cannot act as an ordinary user";
    }
    // Rights come back before the base TearDown closes the frame and flushes the snapshots.
    void TearDown() override
    {
        User.reset();
        SaveTest::TearDown();
    }
};

// The test user owns the file, so the save may lift 0444 to write it. Yes to the question must end
// with the new text, mode 0444 again, and the editor read-only.
TEST_F(ReadOnlyTest, SavingAReadOnlyFileWithYesWritesItAndKeepsItReadOnly)
{
    SetMode(Path, 0444);
    TChildForm* document = Open(Path);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->SynMemo1->ReadOnly());
    EXPECT_FALSE(document->LockImage->isHidden());
    // The editor is made writable by hand, so the typing goes in.
    document->SynMemo1->SetReadOnly(false);
    Type(document, "new ");

    ModalAnswerer yes("Yes");
    EXPECT_TRUE(document->Save());
    EXPECT_EQ(yes.Title(), "Save Changes?");
    EXPECT_EQ(yes.Text(), "The file on disk is read-only:\n\n" + Path + "\n\nSave the file anyway?");
    EXPECT_EQ(ReadFile(Path), "new old");
    EXPECT_EQ(ModeOf(Path), 0444u);
    EXPECT_TRUE(document->SynMemo1->ReadOnly());
    EXPECT_FALSE(document->LockImage->isHidden());
    EXPECT_FALSE(document->SynMemo1->Modified());
    EXPECT_EQ(document->StatusText(), "File saved successfully");
    EXPECT_TRUE(document->IsWatching());
}

// No makes Save return false; the file, its mode and the modified flag stay.
TEST_F(ReadOnlyTest, SavingAReadOnlyFileWithNoChangesNothing)
{
    SetMode(Path, 0444);
    TChildForm* document = Open(Path);
    ASSERT_NE(document, nullptr);
    document->SynMemo1->SetReadOnly(false);
    Type(document, "new ");

    ModalAnswerer no("No");
    EXPECT_FALSE(document->Save());
    EXPECT_TRUE(no.Answered());
    EXPECT_EQ(ReadFile(Path), "old");
    EXPECT_EQ(ModeOf(Path), 0444u);
    EXPECT_TRUE(document->SynMemo1->Modified());
}

// The same write limit as the midway test, this time after Yes: the failure must still end with
// mode 0444 and the editor read-only.
TEST_F(ReadOnlyTest, FailedWriteOfAReadOnlyFileRestoresTheAttribute)
{
    SetMode(Path, 0444);
    TChildForm* document = Open(Path);
    ASSERT_NE(document, nullptr);
    document->SynMemo1->SetReadOnly(false);
    document->SynMemo1->LoadFromBytes(QByteArray(49, 'n').append('\n').repeated(1000));
    Type(document, "x");

    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10000, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    ModalAnswerer yes("Yes");
    const bool result = document->Save();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result);
    EXPECT_TRUE(yes.Answered());
    EXPECT_EQ(document->StatusText(), "File not saved: File too large");
    EXPECT_EQ(ReadFile(Path), "old");
    EXPECT_EQ(ModeOf(Path), 0444u);
    EXPECT_TRUE(document->SynMemo1->ReadOnly());
    EXPECT_TRUE(document->SynMemo1->Modified());
}

TEST_F(ReadOnlyTest, AttributeThatCannotBeRemovedStopsTheSave)
{
    // A read-only file in a folder of another user: its mode cannot be changed.
    User.reset();
    // Made while root again, so the folder and file belong to root and the dropped user cannot
    // change the file's mode.
    QDir(Folder.path()).mkdir("other");
    const QString path = MakeFile("other/b.txt", "old");
    SetMode(path, 0444);
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    User = std::make_unique<TUnprivileged>();
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);

    // The recorder answers Yes to the save question and OK to the error that follows; both boxes
    // must appear, in that order.
    QuestionRecorder recorder;
    EXPECT_FALSE(document->Save());
    EXPECT_EQ(recorder.Titles, (QStringList{"Save Changes?", "File Error"}));
    EXPECT_EQ(recorder.Texts.value(1), "Could not remove the read-only attribute");
    EXPECT_EQ(document->StatusText(), "Could not remove the read-only attribute");
    EXPECT_EQ(document->StatusBackColor, clRed);
    EXPECT_TRUE(document->IsWatching());
}

// The ReadOnly1 action sets mode 0444 or 0644 on disk and mirrors it in the editor, the check
// mark, the lock image and the status.
TEST_F(ReadOnlyTest, ReadOnlyCommandBothWays)
{
    TChildForm* document = Open(Path);
    ASSERT_NE(document, nullptr);
    ASSERT_FALSE(document->SynMemo1->ReadOnly());

    document->ReadOnly1->trigger();
    EXPECT_EQ(ModeOf(Path), 0444u);
    EXPECT_TRUE(document->SynMemo1->ReadOnly());
    EXPECT_TRUE(document->ReadOnly1->isChecked());
    EXPECT_FALSE(document->LockImage->isHidden());
    EXPECT_EQ(document->StatusText(), "File is now Read-Only");
    EXPECT_EQ(document->StatusBackColor, clYellow);

    document->ReadOnly1->trigger();
    EXPECT_EQ(ModeOf(Path), 0644u);
    EXPECT_FALSE(document->SynMemo1->ReadOnly());
    EXPECT_FALSE(document->ReadOnly1->isChecked());
    EXPECT_TRUE(document->LockImage->isHidden());
    EXPECT_EQ(document->StatusText(), "File is now Writable");

    // The check mark shows the disk when the menu opens.
    SetMode(Path, 0444);
    document->PopupMenu1Popup();
    EXPECT_TRUE(document->ReadOnly1->isChecked());
}

// Making a modified document read-only first offers to save; Cancel leaves the file, its mode and
// the editor as they were.
TEST_F(ReadOnlyTest, ReadOnlyOnAModifiedDocumentAsksAndCancelChangesNothing)
{
    TChildForm* document = Open(Path);
    ASSERT_NE(document, nullptr);
    Type(document, "new ");

    ModalAnswerer cancel("Cancel");
    document->ReadOnly1Click();
    EXPECT_EQ(cancel.Title(), "Save Changes?");
    EXPECT_EQ(ModeOf(Path), 0644u);
    EXPECT_EQ(ReadFile(Path), "old");
    EXPECT_TRUE(document->SynMemo1->Modified());
    EXPECT_FALSE(document->SynMemo1->ReadOnly());
}

// Yes saves the typing before the mode becomes 0444.
TEST_F(ReadOnlyTest, ReadOnlyOnAModifiedDocumentSavesFirst)
{
    TChildForm* document = Open(Path);
    ASSERT_NE(document, nullptr);
    Type(document, "new ");

    ModalAnswerer yes("Yes");
    document->ReadOnly1Click();
    EXPECT_EQ(ReadFile(Path), "new old");
    EXPECT_EQ(ModeOf(Path), 0444u);
    EXPECT_TRUE(document->SynMemo1->ReadOnly());
}

// Only as root, who can still write a 0444 file: the command must report an error and leave mode
// 0644 and the editor writable.
TEST_F(SaveTest, RootCannotMakeAFileReadOnlyAndNothingChanges)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may write every file";
    const QString path = MakeFile("a.txt", "old");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    ModalAnswerer ok("OK");
    document->ReadOnly1Click();
    EXPECT_EQ(ok.Title(), "File Error");
    EXPECT_EQ(ok.Text(), "Could not set the read-only attribute");
    EXPECT_EQ(ModeOf(path), 0644u);
    EXPECT_FALSE(document->SynMemo1->ReadOnly());
}

TEST_F(SaveTest, ModeOfASavedFileIsKept)
{
    // As root a mode without write bits does not make the file read-only;
    // the save must not widen it either.
    const QString path = MakeFile("a.sh", "old");
    SetMode(path, 0750);
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    Type(document, "x");
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(ModeOf(path), 0750u);
}

// --- Watching the file ---------------------------------------------------------

struct OutsideChangeCase {
    const char* name;
    const char* script; // $1 is the open file's path
    const char* reason;
    QByteArray after; // the text after Yes; empty: the file is gone
};

void PrintTo(const OutsideChangeCase& test, std::ostream* out)
{
    *out << test.name;
}

// The status shown when the file is gone but its text is kept.
constexpr auto GoneNotice = "The file no longer exists; Save writes the text back to it";

class OutsideChange : public SaveTest, public ::testing::WithParamInterface<OutsideChangeCase> {};

// Unsaved typing is in place before the outside change, so the question must mention discarding it
// whenever there is a file to reload.
TEST_P(OutsideChange, GivesOneQuestionAndYesReloads)
{
    const OutsideChangeCase& test = GetParam();
    const QString path = MakeFile("a.txt", "old\n");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->IsWatching());
    Type(document, "unsaved ");

    QuestionRecorder recorder;
    ASSERT_EQ(RunShell(QString::fromLatin1(test.script), path), 0);
    // The first box must come within 5 s; the wait past the quiet time then shows that no second
    // box follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Count() >= 1; }, 5000));
    WaitPastQuietTime();

    ASSERT_EQ(recorder.Count(), 1);
    EXPECT_EQ(recorder.Titles.first(), "File Has Changed");
    // Reloading a file that is there discards the typing, and says so.
    const QString discards =
        test.after.isEmpty() ? QString() : QStringLiteral("The document has unsaved changes: reloading discards them.\n\n");
    EXPECT_EQ(recorder.Texts.first(), QStringLiteral("The file on disk has changed:\n\n%1\nReason: %2\n\n%3Reload the file?")
                                          .arg(path, QString::fromLatin1(test.reason), discards));
    // With the file gone, Yes leaves the typed text, still modified, with the gone notice;
    // otherwise the file's content replaces the text.
    if (test.after.isEmpty()) {
        EXPECT_TRUE(document->SynMemo1->isEnabled());
        EXPECT_EQ(document->SynMemo1->GetBytes(), "unsaved old\n");
        EXPECT_TRUE(document->SynMemo1->Modified());
        EXPECT_EQ(document->StatusText(), GoneNotice);
    } else {
        EXPECT_EQ(document->SynMemo1->GetBytes(), test.after);
        EXPECT_FALSE(document->SynMemo1->Modified());
        EXPECT_EQ(document->StatusText(), "Ready");
    }
    EXPECT_TRUE(document->IsWatching());
}

// Only moving the file away counts as renamed. A new file renamed over it, a backup rename
// followed by a write, or a delete followed by a create all read as updated. Five pieces 50 ms
// apart, or eight separate appends, each give one question.
INSTANTIATE_TEST_SUITE_P(
    Changes, OutsideChange,
    ::testing::Values(
        OutsideChangeCase{"Appended", "printf 'more\\n' >> \"$1\"", "File has been updated", "old\nmore\n"},
        OutsideChangeCase{"Deleted", "rm \"$1\"", "File has been deleted", ""},
        OutsideChangeCase{"RenamedAway", "mv \"$1\" \"$1.moved\"", "File has been renamed", ""},
        OutsideChangeCase{"ReplacedByRename", "printf 'new' > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"",
                          "File has been updated", "new"},
        OutsideChangeCase{"BackupThenWrite", "mv \"$1\" \"$1~\" && printf 'new' > \"$1\"", "File has been updated",
                          "new"},
        OutsideChangeCase{"WrittenInPieces", "for i in 1 2 3 4 5; do printf x; sleep 0.05; done >> \"$1\"",
                          "File has been updated", "old\nxxxxx"},
        OutsideChangeCase{"ManyWriters", "for i in 1 2 3 4 5 6 7 8; do printf x >> \"$1\"; done",
                          "File has been updated", "old\nxxxxxxxx"},
        OutsideChangeCase{"DeletedAndCreated", "rm \"$1\" && printf 'new' > \"$1\"", "File has been updated", "new"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A file that went away ---------------------------------------------------------

// The text of the kept snapshot of `path`; empty when there is none.
QByteArray SnapshotOf(const QString& path)
{
    // Flushes first so that a snapshot still being written is on disk.
    TSnapshotStore::Instance().Flush();
    const QDir folder(TSnapshotStore::Instance().Folder());
    // Each *.snapshot file is decoded, and its stored path is compared with EncodeFileName(path);
    // the first match gives the text.
    for (const QString& name : folder.entryList({QStringLiteral("*.snapshot")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        QByteArray snapshotPath;
        QByteArray text;
        if (file.open(QIODevice::ReadOnly) && TSnapshotStore::Decode(file.readAll(), snapshotPath, text)
            && snapshotPath == EncodeFileName(path))
            return text;
    }
    return {};
}

// The question box once it is on screen; null when none comes.
QMessageBox* WaitForQuestion()
{
    QMessageBox* box = nullptr;
    // The wait's result is not needed: after 5 s, box holds whatever the last poll found.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isVisible();
        },
        5000));
    return box;
}

// Counts every QMessageBox that still exists, shown or not, so a box counts until it is deleted.
int ExistingMessageBoxes()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
        count += qobject_cast<QMessageBox*>(widget) ? 1 : 0;
    return count;
}

// True once the question has gone and its answer has been acted on.
bool QuestionGone()
{
    return QTest::qWaitFor([] { return ExistingMessageBoxes() == 0; }, 5000);
}

struct GoneFileCase {
    const char* name;
    const char* script; // $1 is the open file's path
    bool typed;         // unsaved typing before the file went
    Qt::Key answer;     // pressed in the question box
};

void PrintTo(const GoneFileCase& test, std::ostream* out)
{
    *out << test.name;
}

class GoneFile : public SaveTest, public ::testing::WithParamInterface<GoneFileCase> {};

TEST_P(GoneFile, KeepsTheTextAndItsSnapshotAndSaveWritesItBack)
{
    const GoneFileCase& test = GetParam();
    // CRLF line ends and a byte that is not UTF-8, both of which the snapshot and the save must
    // keep.
    const QByteArray content("old\r\nline \xe9\r\n");
    const QString path = MakeFile("a.txt", content);
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    const QByteArray text = (test.typed ? QByteArray("unsaved ") : QByteArray()) + content;
    if (test.typed) {
        Type(document, "unsaved ");
        // The snapshot is written at once, so the test can check that it holds the typing before
        // the file goes.
        document->WriteSnapshot();
        ASSERT_EQ(SnapshotOf(path), text);
    }

    ASSERT_EQ(RunShell(QString::fromLatin1(test.script), path), 0);
    QMessageBox* box = WaitForQuestion();
    ASSERT_NE(box, nullptr);
    // Nothing to read back: nothing is discarded, and Enter keeps the text.
    EXPECT_FALSE(box->text().contains("discards")) << box->text().toStdString();
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
    // Return and Y end the same way here, because there is nothing to reload.
    QTest::keyClick(box, test.answer);
    ASSERT_TRUE(QuestionGone());

    EXPECT_TRUE(document->SynMemo1->isEnabled());
    // The text is kept and stays modified, the gone notice shows in yellow, and the watch stays
    // on.
    EXPECT_EQ(document->SynMemo1->GetFileBytes(), text);
    EXPECT_TRUE(document->SynMemo1->Modified());
    EXPECT_EQ(document->StatusText(), GoneNotice);
    EXPECT_EQ(document->StatusBackColor, clYellow);
    EXPECT_TRUE(document->IsWatching());
    // Undo goes back through the typing, never to a text that looks saved.
    QTest::keyClick(document->SynMemo1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->SynMemo1->GetFileBytes(), content);
    EXPECT_TRUE(document->SynMemo1->Modified());
    QTest::keyClick(document->SynMemo1, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(document->SynMemo1->GetFileBytes(), text);

    // Long after every change, the snapshot still holds the text.
    QTest::qWait(TChildForm::SnapshotTiming.QuietMilliseconds + 500);
    EXPECT_EQ(SnapshotOf(path), text);

    // Saving writes the text back to the path and removes the snapshot.
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_FALSE(document->SynMemo1->Modified());
    EXPECT_EQ(SnapshotOf(path), QByteArray());
}

// The untouched cases have no typing, yet once the file is gone the snapshot must still keep the
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoneFile,
    ::testing::Values(GoneFileCase{"DeletedEnter", "rm \"$1\"", true, Qt::Key_Return},
                      GoneFileCase{"DeletedYes", "rm \"$1\"", true, Qt::Key_Y},
                      GoneFileCase{"RenamedAwayYes", "mv \"$1\" \"$1.moved\"", true, Qt::Key_Y},
                      GoneFileCase{"UntouchedDeletedEnter", "rm \"$1\"", false, Qt::Key_Return},
                      GoneFileCase{"UntouchedRenamedAwayYes", "mv \"$1\" \"$1.moved\"", false, Qt::Key_Y}),
    [](const auto& info) { return std::string(info.param.name); });

// The path turns into a folder. Yes tries the reload, which fails in red with the reason, and the
// text, the modified flag and the snapshot all stay.
TEST_F(SaveTest, ReloadOfWhatIsNoLongerAFileKeepsTheText)
{
    const QString path = MakeFile("a.txt", "old");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);

    ASSERT_EQ(RunShell("rm \"$1\" && mkdir \"$1\"", path), 0);
    QMessageBox* box = WaitForQuestion();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Y);
    ASSERT_TRUE(QuestionGone());

    EXPECT_EQ(document->SynMemo1->GetBytes(), "old");
    EXPECT_TRUE(document->SynMemo1->isEnabled());
    EXPECT_TRUE(document->SynMemo1->Modified());
    EXPECT_EQ(document->StatusText(), "File not reloaded: Is a directory");
    EXPECT_EQ(document->StatusBackColor, clRed);
    EXPECT_EQ(SnapshotOf(path), "old");
}

// A single document's question defaults to Yes, so Return tries the reload, which fails because
// the new bytes do not convert.
TEST_F(SaveTest, FormFileThatNoLongerConvertsKeepsTheTextAndItsNotation)
{
    const QByteArray binary = FormTextToResource(FormText);
    const QString path = MakeFile("form.dfm", binary);
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    const QByteArray text = document->SynMemo1->GetBytes();

    ASSERT_EQ(RunShell("printf 'zz not a form' > \"$1\"", path), 0);
    QMessageBox* box = WaitForQuestion();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(QuestionGone());

    EXPECT_EQ(document->SynMemo1->GetBytes(), text);
    EXPECT_TRUE(document->SynMemo1->Modified());
    EXPECT_TRUE(document->StatusText().startsWith("File not reloaded: ")) << document->StatusText().toStdString();
    // The recorded notation survives the failed reload.
    EXPECT_EQ(document->FormFileFormat, TFormFileFormat::Binary);
    // Save puts the form back as it came.
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(ReadFile(path), binary);
}

// Renaming the file's folder moves the file away, so the change is reported once as renamed and
// the text is kept.
TEST_F(SaveTest, FolderRenamedAwayIsTheFileRenamed)
{
    QDir(Folder.path()).mkdir("sub");
    const QString path = MakeFile("sub/a.txt", "old");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);

    QuestionRecorder recorder;
    ASSERT_EQ(RunShell("mv \"$1\" \"$1.moved\"", Folder.filePath("sub")), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Count() >= 1; }, 5000));
    WaitPastQuietTime();
    EXPECT_EQ(recorder.Count(), 1);
    EXPECT_TRUE(recorder.Texts.first().contains("Reason: File has been renamed"));
    EXPECT_EQ(document->SynMemo1->GetBytes(), "old");
    EXPECT_EQ(document->StatusText(), GoneNotice);
}

struct OverflowCase {
    const char* name;
    // When set, the open file is appended to after the flood of other events.
    bool touchFile;
};

void PrintTo(const OverflowCase& test, std::ostream* out)
{
    *out << test.name;
}

class EventQueueOverflow : public SaveTest, public ::testing::WithParamInterface<OverflowCase> {};

// With touchFile, the file's own event is lost among 20000 others, yet the change must still be
// found and reloaded; without touchFile nothing may be asked.
TEST_P(EventQueueOverflow, LostEventsAreJudgedByTheFileItself)
{
    QDir(Folder.path()).mkdir("busy");
    const QString path = MakeFile("busy/a.txt", "old");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);

    // More events than the kernel queues (16384 by default) while the
    // program is not reading them; the file's own event is lost.
    QuestionRecorder recorder;
    // Each iteration creates or truncates a sibling file, one event apiece in the watched folder.
    const QString script = QStringLiteral("for i in $(seq 20000); do : > \"$1.$i\"; done%1")
                               .arg(GetParam().touchFile ? QStringLiteral("; printf more >> \"$1\"") : QString());
    ASSERT_EQ(RunShell(script, path), 0);
    WaitPastQuietTime();

    if (GetParam().touchFile) {
        ASSERT_EQ(recorder.Count(), 1);
        EXPECT_TRUE(recorder.Texts.first().contains("Reason: File has been updated"));
        EXPECT_EQ(document->SynMemo1->GetBytes(), "oldmore");
    } else {
        EXPECT_EQ(recorder.Count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EventQueueOverflow,
                         ::testing::Values(OverflowCase{"FileChanged", true}, OverflowCase{"FileUntouched", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// No keeps the typing and the watch, so the second outside change brings a second question.
TEST_F(SaveTest, NoAnswerKeepsTheDocumentAndTheWatch)
{
    const QString path = MakeFile("a.txt", "old");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    Type(document, "mine ");

    QuestionRecorder recorder([](QMessageBox* box) { PressButton(box, "No"); });
    ASSERT_EQ(RunShell("printf new > \"$1\"", path), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Count() >= 1; }, 5000));
    EXPECT_EQ(document->SynMemo1->GetBytes(), "mine old");
    EXPECT_TRUE(document->SynMemo1->Modified());
    EXPECT_TRUE(document->IsWatching());

    ASSERT_EQ(RunShell("printf again > \"$1\"", path), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.Count() >= 2; }, 5000));
}

// The answer deletes the file while the box is open and waits until the box text changes. The
// first change and the deletion therefore share one box.
TEST_F(SaveTest, ChangeWhileTheQuestionIsOpenUpdatesItInsteadOfStacking)
{
    const QString path = MakeFile("a.txt", "old");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);

    QString textBeforeAnswer;
    QuestionRecorder recorder([&](QMessageBox* box) {
        // With the question on screen the file goes away.
        RunShell("rm \"$1\"", path);
        static_cast<void>(QTest::qWaitFor([&] { return box->text().contains("deleted"); }, 5000));
        WaitPastQuietTime();
        textBeforeAnswer = box->text();
        PressButton(box, "No");
    });
    ASSERT_EQ(RunShell("printf new >> \"$1\"", path), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !textBeforeAnswer.isEmpty(); }, 10000));
    WaitPastQuietTime();

    // One box was recorded, with the reason it showed when it appeared; by the time No was
    // pressed, the same box said deleted.
    EXPECT_EQ(recorder.Count(), 1);
    EXPECT_TRUE(recorder.Texts.first().contains("Reason: File has been updated"));
    EXPECT_TRUE(textBeforeAnswer.contains("Reason: File has been deleted"));
    EXPECT_TRUE(document->SynMemo1->isEnabled());
}

// Runs as the test user, because root cannot make the file read-only. None of the program's own
// writes, renames or mode changes may raise a question.
TEST_F(SaveTest, OwnWritesAskNothing)
{
    const QString path = MakeFile("a.txt", "old");
    GiveFolderToTestUser();
    TUnprivileged user;
    if (!user.Ok())
        GTEST_SKIP() << "running as root and cannot act as an ordinary user";
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    QuestionRecorder recorder;

    Type(document, "x");
    ASSERT_TRUE(document->Save());
    // The watch follows SaveAs to b.txt, and the Save after it writes there.
    ASSERT_TRUE(document->SaveAs(Folder.filePath("b.txt")));
    ASSERT_TRUE(document->Save());
    // The attribute toggled from the menu is no change of the content.
    document->ReadOnly1Click();
    document->ReadOnly1Click();
    WaitPastQuietTime();

    EXPECT_EQ(recorder.Count(), 0) << recorder.Texts.join("|").toStdString();
    EXPECT_TRUE(document->IsWatching());
}

// A sibling whose name starts with the document's name is appended to, renamed and deleted without
// raising a question.
TEST_F(SaveTest, OtherFilesOfTheFolderAreIgnored)
{
    const QString path = MakeFile("a.txt", "old");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    QuestionRecorder recorder;

    const QString other = MakeFile("a.txt.other", "x");
    ASSERT_EQ(RunShell("printf y >> \"$1\" && mv \"$1\" \"$1.2\" && rm \"$1.2\"", other), 0);
    WaitPastQuietTime();
    EXPECT_EQ(recorder.Count(), 0);
}

// The link is what gets opened, yet writes to the target are reported.
TEST_F(SaveTest, FileOpenedThroughALinkSeesWritesToItsTarget)
{
    QDir(Folder.path()).mkdir("real");
    const QString target = MakeFile("real/a.txt", "old");
    const QString link = Folder.filePath("link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    TChildForm* document = Open(link);
    ASSERT_NE(document, nullptr);

    // Our own save goes through the link and keeps it.
    Type(document, "x");
    ASSERT_TRUE(document->Save());
    // The save writes through the link, which stays a link.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFile(target), "xold");

    QuestionRecorder recorder;
    ASSERT_EQ(RunShell("printf more >> \"$1\"", target), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Count() >= 1; }, 5000));
    EXPECT_TRUE(recorder.Texts.first().contains("Reason: File has been updated"));
    EXPECT_EQ(document->SynMemo1->GetBytes(), "xoldmore");
}

// The folder and its file belong to the test user, so only the missing read bit keeps the watch
// out.
TEST_F(SaveTest, UnwatchableFileOpensWithoutAWordAndSavesNormally)
{
    QDir(Folder.path()).mkdir("locked");
    const QString path = MakeFile("locked/a.txt", "old");
    GiveFolderToTestUser();
    GiveToTestUser(Folder.filePath("locked"));
    GiveToTestUser(path);
    // Without read permission on the folder nothing in it can be watched.
    SetMode(Folder.filePath("locked"), 0333);
    TUnprivileged user;
    if (!user.Ok())
        GTEST_SKIP() << "running as root and cannot act as an ordinary user";
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->IsWatching());
    EXPECT_EQ(document->StatusText(), "Ready");

    QuestionRecorder recorder;
    Type(document, "x");
    EXPECT_TRUE(document->Save());
    EXPECT_EQ(ReadFile(path), "xold");
    EXPECT_FALSE(document->IsWatching());
    ASSERT_EQ(RunShell("printf more >> \"$1\"", path), 0);
    WaitPastQuietTime();
    EXPECT_EQ(recorder.Count(), 0);
    // Gives the folder its read bit back so it can be listed again.
    SetMode(Folder.filePath("locked"), 0755);
}

// --- Many documents, busy writers ------------------------------------------------

int InotifyInstances()
{
    int count = 0;
    // An inotify descriptor shows in /proc/self/fd as a link whose target names inotify.
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System))
        count += entry.symLinkTarget().contains(QLatin1String("inotify")) ? 1 : 0;
    return count;
}

TEST_F(SaveTest, HundredsOfFilesShareOneInotifyInstanceAndEachIsHeard)
{
    // More files than the user may have inotify instances (128), in a few
    // folders; each folder is watched once for all of its files.
    QList<QString> paths;
    for (int folder = 0; folder < 3; ++folder) {
        QDir(Folder.path()).mkdir(QString::number(folder));
        for (int file = 0; file < 100; ++file)
            paths << MakeFile(QStringLiteral("%1/%2.txt").arg(folder).arg(file), "old");
    }
    // Counted before the watchers start, so instances the frame already holds are left out.
    const int instancesBefore = InotifyInstances();
    std::vector<std::unique_ptr<TFileWatcher>> watchers;
    std::vector<int> reports(paths.size(), 0);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        watchers.push_back(TFileWatcher::Create(paths[i]));
        ASSERT_NE(watchers.back(), nullptr) << "file " << i;
        // Each report is counted under the index of its file.
        QObject::connect(watchers.back().get(), &TFileWatcher::Changed, [&reports, i](int) { ++reports[size_t(i)]; });
    }
    // All 300 watchers together add at most one inotify instance.
    EXPECT_LE(InotifyInstances() - instancesBefore, 1);

    // Files that share a folder hear only their own changes; a folder's
    // watch outlives the first watcher of it that goes.
    watchers[0].reset();
    // paths[1] shares folder 0 with the dropped watcher, and the last path is in folder 2.
    ASSERT_EQ(RunShell("printf more >> \"$1\"", paths[1]), 0);
    ASSERT_EQ(RunShell("printf more >> \"$1\"", paths.last()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports[1] == 1 && reports.back() == 1; }, 5000));
    WaitPastQuietTime();
    // Every other file has no report: exactly two of the 300 counts are non-zero.
    EXPECT_EQ(std::count(reports.cbegin(), reports.cend(), 0), qsizetype(reports.size()) - 2);
}

// The second document's file was written before it was opened, while its folder was already
// watched. Neither that write nor the later save may raise a question.
TEST_F(SaveTest, WritesBeforeAWatchBeganAskNothingInASharedFolder)
{
    TChildForm* first = Open(MakeFile("a.txt", "a"));
    ASSERT_NE(first, nullptr);
    QuestionRecorder recorder;
    // Written while the folder is watched for another document, then opened.
    TChildForm* second = Open(MakeFile("b.txt", "b"));
    ASSERT_NE(second, nullptr);
    // Our own save, with the folder's watch kept by the other document.
    Type(second, "x");
    ASSERT_TRUE(second->Save());
    WaitPastQuietTime();
    EXPECT_EQ(recorder.Count(), 0) << recorder.Texts.join("|").toStdString();
    EXPECT_TRUE(first->IsWatching());
    EXPECT_TRUE(second->IsWatching());
}

// Changes every file in one go, as a checkout does.
int RunShellOnAll(const QString& script, const QStringList& paths)
{
    // "sh" fills $0, so the paths become $1 to $n, and "$@" walks them all in one process.
    return QProcess::execute(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + paths);
}

// Documents whose files changed at once, their questions answered by keys.
class ManyChanged : public SaveTest {
protected:
    // Paths and Documents get one entry per document, in creation order.
    void OpenDocuments(int count)
    {
        for (int i = 0; i < count; ++i) {
            Paths << MakeFile(QStringLiteral("%1.txt").arg(i), "old");
            Documents.push_back(Open(Paths.last()));
            ASSERT_NE(Documents.back(), nullptr);
        }
        // However the questions go, never more than one box exists.
        QObject::connect(&FPoll, &QTimer::timeout, [this] { MostBoxes = std::max(MostBoxes, ExistingMessageBoxes()); });
        FPoll.start(2);
    }
    // The question on screen once it counts `others` other documents; the
    // path it asks about in `path`.
    QMessageBox* QuestionCounting(int others, QString& path)
    {
        QMessageBox* box = WaitForQuestion();
        if (!box)
            return nullptr;
        const QString count = others == 1 ? QStringLiteral("1 other document changed too")
                                          : QStringLiteral("%1 other documents changed too").arg(others);
        // Waits up to 5 s for the count to appear in the text, and adds a failure if it never
        // does.
        if (!QTest::qWaitFor([&] { return box->text().contains(count); }, 5000)) {
            ADD_FAILURE() << "wanted \"" << count.toStdString() << "\" in: " << box->text().toStdString();
            return nullptr;
        }
        // The text starts with a line, then an empty line, then the path, so the path is element 2
        // of the split.
        const QStringList lines = box->text().split(u'\n');
        path = lines.size() > 2 ? lines[2] : QString();
        return box;
    }
    TChildForm* DocumentOf(const QString& path) const
    {
        for (TChildForm* document : Documents)
            if (document->FileName == path)
                return document;
        return nullptr;
    }
    // Presses `key` in `box` and waits for the box to go.
    static void Answer(QMessageBox* box, Qt::Key key)
    {
        // The QPointer turns null when the box is deleted, so the wait ends only once the box is
        // gone, not merely hidden.
        const QPointer<QMessageBox> answered(box);
        QTest::keyClick(box, key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered.isNull(); }, 5000));
    }

    QStringList Paths;
    std::vector<TChildForm*> Documents;
    int MostBoxes = 0;

private:
    QTimer FPoll;
};

// Six documents, the last with typing; its change comes after the others' burst, so it waits
// behind them. Y reloads the first one asked, N keeps the next, and Yes to All reloads the one
// asked then and the three still waiting. That makes five documents that read new.
TEST_F(ManyChanged, OneQuestionAtATimeWithTheCountAndYesToAll)
{
    OpenDocuments(6);
    Type(Documents.back(), "mine ");
    // The document with unsaved changes changes last, so it waits behind
    // the others.
    ASSERT_EQ(RunShellOnAll("for f in \"$@\"; do printf new > \"$f\"; done", Paths.mid(0, 5)), 0);
    // Waiting past the watcher's quiet time separates the two bursts.
    QTest::qWait(TFileWatcher::Timing.QuietMilliseconds + 200);
    ASSERT_EQ(RunShell("printf new > \"$1\"", Paths.last()), 0);

    QString reloaded;
    QMessageBox* box = QuestionCounting(5, reloaded);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().endsWith("5 other documents changed too; Yes to All discards the unsaved changes of 1 of "
                                     "them.\n\nReload the file?"))
        << box->text().toStdString();
    // Yes to All and No to All are offered while others wait; Key_A and Key_O below press them.
    EXPECT_NE(box->button(QMessageBox::YesToAll), nullptr);
    EXPECT_NE(box->button(QMessageBox::NoToAll), nullptr);
    Answer(box, Qt::Key_Y);

    QString kept;
    box = QuestionCounting(4, kept);
    ASSERT_NE(box, nullptr);
    Answer(box, Qt::Key_N);

    QString first;
    box = QuestionCounting(3, first);
    ASSERT_NE(box, nullptr);
    Answer(box, Qt::Key_A);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::count_if(Documents.cbegin(), Documents.cend(),
                                 [](TChildForm* document) { return document->SynMemo1->GetBytes() == "new"; })
                   == 5;
        },
        5000));
    WaitPastQuietTime();

    EXPECT_EQ(ExistingMessageBoxes(), 0);
    // No poll ever saw more than one box.
    EXPECT_EQ(MostBoxes, 1);
    ASSERT_NE(DocumentOf(kept), nullptr) << kept.toStdString();
    EXPECT_EQ(DocumentOf(kept)->SynMemo1->GetBytes(), "old");
    EXPECT_EQ(Documents.back()->SynMemo1->GetBytes(), "new");
    EXPECT_FALSE(Documents.back()->SynMemo1->Modified());
    EXPECT_NE(reloaded, kept);
}

// No to All on the first question leaves all three documents old, the one asked included.
TEST_F(ManyChanged, NoToAllLeavesTheRestAndALoneDocumentIsAskedPlainly)
{
    OpenDocuments(3);
    ASSERT_EQ(RunShellOnAll("for f in \"$@\"; do printf new > \"$f\"; done", Paths), 0);
    QString path;
    QMessageBox* box = QuestionCounting(2, path);
    ASSERT_NE(box, nullptr);
    Answer(box, Qt::Key_O);
    WaitPastQuietTime();
    EXPECT_EQ(ExistingMessageBoxes(), 0);
    for (TChildForm* document : Documents)
        EXPECT_EQ(document->SynMemo1->GetBytes(), "old") << document->FileName.toStdString();

    // Afterwards a change of one document asks about it alone.
    ASSERT_EQ(RunShell("printf again > \"$1\"", Paths[1]), 0);
    // A later single change is asked plainly: no count, no Yes to All, and Yes as the default.
    box = WaitForQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("The file on disk has changed:\n\n%1\nReason: File has been updated\n\n"
                                          "Reload the file?")
                               .arg(Paths[1]));
    EXPECT_EQ(box->button(QMessageBox::YesToAll), nullptr);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Yes));
    Answer(box, Qt::Key_Return);
    EXPECT_EQ(Documents[1]->SynMemo1->GetBytes(), "again");
    EXPECT_EQ(MostBoxes, 1);
}

class WatchLimitTest : public SaveTest {
protected:
    // Calls SetWatchLimit(-1) before the base TearDown, so later tests do not inherit a limit.
    void TearDown() override
    {
        TFileWatcher::SetWatchLimit(-1);
        SaveTest::TearDown();
    }
};

TEST_F(WatchLimitTest, DocumentBeyondTheLastWatchSaysSoOnceAndStillSaves)
{
    for (const char* folder : {"a", "b", "c"})
        QDir(Folder.path()).mkdir(folder);
    // The frame's folder tree watches through the same service, so the
    // limit leaves room for two more folders than it holds already.
    TFileWatcher::SetWatchLimit(TInotifyService::Shared()->WatchCount() + 2);
    TChildForm* first = Open(MakeFile("a/1.txt", "1"));
    TChildForm* second = Open(MakeFile("b/1.txt", "1"));
    TChildForm* sameFolder = Open(MakeFile("a/2.txt", "1"));
    TChildForm* beyond = Open(MakeFile("c/1.txt", "1"));
    ASSERT_TRUE(first && second && sameFolder && beyond);

    for (TChildForm* document : {first, second, sameFolder}) {
        EXPECT_TRUE(document->IsWatching()) << document->FileName.toStdString();
        EXPECT_EQ(document->StatusText(), "Ready");
    }
    EXPECT_FALSE(beyond->IsWatching());
    EXPECT_EQ(beyond->StatusText(), "Changes by other programs are not watched: no file watches left");
    EXPECT_EQ(beyond->StatusBackColor, clYellow);

    // Without a watch, the document still saves normally.
    Type(beyond, "x");
    ASSERT_TRUE(beyond->Save());
    EXPECT_EQ(beyond->StatusText(), "File saved successfully");
    EXPECT_EQ(ReadFile(beyond->FileName), "x1");
}

struct BusyWriterCase {
    const char* name;
    const char* script; // $1 is the open file's path; runs until killed
};

void PrintTo(const BusyWriterCase& test, std::ostream* out)
{
    *out << test.name;
}

class BusyWriter : public SaveTest, public ::testing::WithParamInterface<BusyWriterCase> {};

// The writer never stops on its own, so the question must come within 6 s while it still runs. The
// first answer waits 2.5 s and then counts the visible boxes, which must number exactly one.
TEST_P(BusyWriter, IsAskedAboutWhileItStillWritesOneQuestionAtATime)
{
    const QString path = MakeFile("log.txt", "start\n");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);

    QProcess writer;
    int openQuestions = -1;
    // The answer waits with QTest::qWait, so events go on being handled while the box is open.
    QuestionRecorder recorder([&](QMessageBox* box) {
        if (openQuestions < 0) {
            // While the first question waits the writer goes on: no second
            // one stacks up.
            QTest::qWait(2500);
            openQuestions = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                openQuestions += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
        }
        PressButton(box, "No");
    });
    writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(GetParam().script),
                                             QStringLiteral("sh"), path});
    ASSERT_TRUE(writer.waitForStarted());
    const bool asked = QTest::qWaitFor([&] { return recorder.Count() >= 1; }, 6000);
    // Sampled as soon as the question came, to show the program did not wait for the writer to go
    // quiet.
    const bool stillWriting = writer.state() == QProcess::Running;
    static_cast<void>(QTest::qWaitFor([&] { return openQuestions >= 0; }, 5000));
    writer.kill();
    writer.waitForFinished();
    WaitPastQuietTime();

    ASSERT_TRUE(asked);
    EXPECT_TRUE(stillWriting);
    EXPECT_EQ(openQuestions, 1);
    EXPECT_TRUE(recorder.Texts.first().contains("Reason: File has been updated"));
}

// One writer appends every 20 ms, opening the file each time; the other keeps it open on
// descriptor 3 and writes every half second.
INSTANTIATE_TEST_SUITE_P(
    Writers, BusyWriter,
    ::testing::Values(
        BusyWriterCase{"AppendsEvery20ms", "while :; do printf 'line\\n' >> \"$1\"; sleep 0.02; done"},
        BusyWriterCase{"LoggerKeepsItOpen", "exec 3>> \"$1\"; while :; do printf 'line\\n' >&3; sleep 0.5; done"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
