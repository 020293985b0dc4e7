/*
 * Tests that the main form records the open documents, newest activity first, and their carets in
 * the INI file's PREVIOUS and PREVIOUSCARETS sections, and reopens them at the next start. The
 * fixture extends FrameFixture with helpers that read those sections back as bare values and list
 * the open documents' paths in Docs() order. Each test writes an INI, starts a frame and opens
 * files, then closes or resets the frame and starts a fresh one to see what comes back. One pair
 * of tests runs the test binary itself as a child that dies by SIGKILL, to check records written
 * while running.
 */
#include "app/Mainform.h"
#include "documents/Childform.h"
#include "platform/Filenames.h"
#include "platform/Inifile.h"
#include "editor/Synmemo.h"
#include "support/Framefixture.h"
#include "support/QtPrinters.h"

#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

class PreviousFilesTest : public FrameFixture {
protected:
    // The values of a section, in their order, without their keys.
    QStringList StoredValues(const QString& section) const
    {
        QStringList values;
        // ReadSectionValues yields "key=value" strings, so cutting after the first '=' turns
        // "1=/a/b.txt" into "/a/b.txt" and keeps any later '=' in the path.
        TIniFile(IniPath).ReadSectionValues(section, values);
        for (QString& value : values)
            value = value.mid(value.indexOf('=') + 1);
        return values;
    }
    QStringList Stored() const { return StoredValues("PREVIOUS"); }
    QStringList StoredCarets() const { return StoredValues("PREVIOUSCARETS"); }
    // Sends each key in order to the document's editor widget, so the caret moves as if typed.
    static void Keys(TChildForm* document, std::initializer_list<Qt::Key> keys)
    {
        for (const Qt::Key key : keys)
            QTest::keyClick(document->SynMemo1, key);
    }
    QStringList OpenPaths() const
    {
        QStringList paths;
        // The order is Docs().Documents(), which these tests expect to put the most recently
        // active document first.
        for (const TChildForm* document : Docs().Documents())
            paths << document->FileName;
        return paths;
    }
};

TEST_F(PreviousFilesTest, OpenDocumentsReopenMostRecentlyActiveFirst)
{
    WriteIni("[SETTINGS]\nLoadPrevious=1\n");
    StartFrame();
    const QString one = MakeFile("one.txt", "1");
    const QString two = MakeFile("two.txt", "2");
    const QString three = MakeFile("three.txt", "3");
    Open(one);
    Open(two);
    Open(three);
    // Opening an already open file brings it to the front rather than adding a second copy, as the
    // three-entry assert shows.
    Docs().OpenFile(two);
    Settle();
    ASSERT_EQ(OpenPaths(), (QStringList{two, three, one}));
    Frame->close();
    EXPECT_EQ(Stored(), (QStringList{two, three, one}));

    // Destroying the old frame makes the new one read the INI afresh. Opening two, three, one in
    // turn leaves one, three, two, and raising two then gives two, one, three.
    Frame.reset();
    StartFrame();
    // Opened in the stored order, then the one that was active at the end is
    // brought to the front.
    EXPECT_EQ(OpenPaths(), (QStringList{two, one, three}));
}

TEST_F(PreviousFilesTest, SectionIsRemovedWhenTheSettingIsOffOrNothingIsOpen)
{
    // A stale section with the setting off must be removed on close, not kept.
    WriteIni("[SETTINGS]\nLoadPrevious=0\n[PREVIOUS]\n1=/somewhere/old.txt\n");
    StartFrame();
    Open(MakeFile("a.txt", "a"));
    Frame->close();
    EXPECT_FALSE(TIniFile(IniPath).SectionExists("PREVIOUS"));

    // With the setting on but the section already gone, nothing reopens, and closing with nothing
    // open still writes no section.
    TIniFile(IniPath).WriteBool("SETTINGS", "LoadPrevious", true);
    Frame.reset();
    StartFrame();
    EXPECT_TRUE(OpenPaths().isEmpty());
    Frame->close();
    EXPECT_FALSE(TIniFile(IniPath).SectionExists("PREVIOUS"));
}

TEST_F(PreviousFilesTest, VanishedFileIsSkippedAndCommandLineFilesFollow)
{
    const QString kept = MakeFile("kept.txt", "k");
    const QString extra = MakeFile("extra.txt", "e");
    // gone.txt is never created, so reopening must skip it and go on to kept.
    WriteIni(("[PREVIOUS]\n1=" + Folder.filePath("gone.txt") + "\n2=" + kept + "\n").toUtf8());
    // Built directly instead of by StartFrame so the startup files can be set before show; extra,
    // opened after kept, ends up in front.
    Frame = std::make_unique<TMainForm>(IniPath);
    Docs().SetStartupFiles({extra});
    Frame->show();
    Settle();
    EXPECT_EQ(OpenPaths(), (QStringList{extra, kept}));
}

// Names as the file system has them: bytes that are not UTF-8, a line break.
TEST_F(PreviousFilesTest, NamesThatAreNotUtf8SurviveTheListsAndLineBreaksAreLeftOut)
{
    WriteIni("[SETTINGS]\nLoadPrevious=1\n");
    StartFrame();
    MakeFile("plain.txt", "plain");
    // A lone 0xE9 byte is not valid UTF-8, so the name exists only as these bytes.
    const QByteArray latinBytes = EncodeFileName(Folder.path()) + "/caf\xe9.txt";
    const QString latin = DecodeFileName(latinBytes);
    const QString broken = MakeFile("line\nbreak.txt", "broken");
    {
        // Created with POSIX open so the name on disk is exactly latinBytes rather than some
        // encoding of a QString.
        const int descriptor = ::open(latinBytes.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, "latin", 5), 5);
        ::close(descriptor);
    }
    TChildForm* latinDocument = Open(latin);
    ASSERT_NE(latinDocument, nullptr);
    EXPECT_EQ(latinDocument->SynMemo1->GetBytes(), "latin");
    ASSERT_NE(Open(broken), nullptr);
    // The name with a line break is opened but kept out of the recent list and, below, out of the
    // stored list.
    EXPECT_EQ(Docs().RecentFiles().Items, QStringList{latin});
    Frame->close();
    EXPECT_EQ(Stored(), QStringList{latin});
    // The INI file holds the name's own bytes.
    EXPECT_TRUE(ReadFile(IniPath).contains("=" + latinBytes + "\n"));

    Frame.reset();
    StartFrame();
    EXPECT_EQ(OpenPaths(), QStringList{latin});
    EXPECT_EQ(Docs().RecentFiles().Items, QStringList{latin});
}

// Recorded as the documents change, not only at an orderly exit.
TEST_F(PreviousFilesTest, OpeningActivatingAndClosingAreRecordedAtOnce)
{
    WriteIni("[SETTINGS]\nLoadPrevious=1\n");
    StartFrame();
    const QString one = MakeFile("one.txt", "1\n22\n333\n");
    const QString two = MakeFile("two.txt", "2");
    const QString three = MakeFile("three.txt", "3");
    TChildForm* first = Open(one);
    Open(two);
    Open(three);
    // Recorded with no close, newest first.
    EXPECT_EQ(Stored(), (QStringList{three, two, one}));
    Docs().OpenFile(one);
    Keys(first, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right});
    Docs().OpenFile(two);
    Settle();
    EXPECT_EQ(Stored(), (QStringList{two, one, three}));
    EXPECT_TRUE(StoredCarets().contains("3,2," + one)) << StoredCarets().join(' ').toStdString();
    // Close1 closes the active document, two, which must vanish from both sections.
    MenuItem(*Frame, "Close1")->trigger();
    Settle();
    EXPECT_EQ(Stored(), (QStringList{one, three}));
    EXPECT_FALSE(StoredCarets().join(' ').contains(two));
}

// A copy of the program that ends without closing anything: opens two files,
// moves their carets, leaves the first in front and dies by SIGKILL once the
// caret is recorded. Skipped unless started by the test below.
TEST_F(PreviousFilesTest, ChildMovesCaretsAndIsKilled)
{
    // Set only by the kill test below.
    const QString ini = qEnvironmentVariable("LECTORN_TEST_SESSION_INI");
    if (ini.isEmpty())
        GTEST_SKIP() << "run by the kill test only";
    Frame = std::make_unique<TMainForm>(ini);
    Frame->show();
    Settle();
    const QString front = qEnvironmentVariable("LECTORN_TEST_SESSION_FRONT");
    const QString back = qEnvironmentVariable("LECTORN_TEST_SESSION_BACK");
    TChildForm* frontDocument = Open(front);
    TChildForm* backDocument = Open(back);
    ASSERT_TRUE(frontDocument && backDocument);
    Keys(backDocument, {Qt::Key_Down, Qt::Key_Right});
    Docs().OpenFile(front);
    Keys(frontDocument, {Qt::Key_Down, Qt::Key_Down, Qt::Key_End});
    // The caret that moved last is recorded a few seconds later.
    const QDeadlineTimer deadline(60000);
    // The deadline keeps a record that never appears from hanging the child; it is killed either
    // way.
    while (!ReadFile(ini).contains("3,5," + front.toUtf8()) && !deadline.hasExpired())
        QTest::qWait(50);
    ::raise(SIGKILL);
}

TEST_F(PreviousFilesTest, KilledProgramReopensItsDocumentsWithTheActiveInFrontAndTheCarets)
{
    WriteIni("[SETTINGS]\nLoadPrevious=1\n");
    const QString front = MakeFile("front.txt", "a\nbb\nccdd\n");
    const QString back = MakeFile("back.txt", "xyz\nuvw\n");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LECTORN_TEST_SESSION_INI", IniPath);
    environment.insert("LECTORN_TEST_SESSION_FRONT", front);
    environment.insert("LECTORN_TEST_SESSION_BACK", back);
    child.setProcessEnvironment(environment);
    // Runs this same binary limited to the child test.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PreviousFilesTest.ChildMovesCaretsAndIsKilled"});
    ASSERT_TRUE(child.waitForFinished(120000));
    // CrashExit shows the child was killed rather than having exited; on failure its output is
    // printed.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

    StartFrame();
    // front was active last, so it comes first.
    ASSERT_EQ(OpenPaths(), (QStringList{front, back}));
    const QList<TChildForm*> documents = Docs().Documents();
    EXPECT_EQ(Docs().ActiveDocument(), documents[0]);
    EXPECT_EQ(documents[0]->SynMemo1->CaretXY(), (TBufferCoord{5, 3}));
    EXPECT_EQ(documents[1]->SynMemo1->CaretXY(), (TBufferCoord{2, 2}));
}

} // namespace
