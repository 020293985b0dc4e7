#include "documents/Childform.h"
#include "editor/Pagedview.h"
#include "editor/Synmemo.h"
#include "platform/Finddialog.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/Userkeys.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

// Files of LargeFileMegabytes or more, or any file opened with File > Open as
// Large File, are shown in the paged view.
class LargeFileTest : public FrameFixture {
protected:
    void SetUp() override
    {
        // Lowering the limit to one megabyte lets a generated file of about 1.6 MB cross it. The
        // ini is written before StartFrame so that the frame starts with it in place.
        WriteIni("[SETTINGS]\nLargeFileMegabytes=1\n");
        StartFrame();
    }
    static bool WaitFor(const std::function<bool()>& condition)
    {
        // Checks every 5 ms for up to 5000 ms, about 1000 tries. A last check after the loop still
        // counts a condition that became true during the final wait.
        for (int waited = 0; waited < 5000; waited += 5) {
            if (condition())
                return true;
            QTest::qWait(5);
        }
        return condition();
    }
    static QByteArray Lines(int count)
    {
        QByteArray text;
        for (int line = 1; line <= count; ++line)
            text += "log line " + QByteArray::number(line) + (line == 77777 ? " needle\r\n" : "\r\n");
        return text;
    }
    // Reads the row from the panel's displayed text, so each check compares whole strings such as
    // "Row: 4242".
    static QString Row(TChildForm* document) { return document->RowPanel->text(); }
    TFindDialog& Dialog() { return *Frame->findChild<TFindDialog*>("FindDialog1"); }
};

} // namespace

TEST_F(LargeFileTest, FileOverTheLimitIsPagedAndReadWithTheKeyboard)
{
    // The 100000 lines each end in CRLF, so an empty line follows the last one. That is why the
    // status reports 100,001 lines and Ctrl+End lands on row 100001.
    const QByteArray text = Lines(100000); // about 1.6 MB
    const QString path = MakeFile("big.log", text);
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->PagedView, nullptr);
    // The line count in the status text is only final once indexing has finished.
    ASSERT_TRUE(WaitFor([&] { return document->PagedView->IndexComplete(); }));
    Settle();
    EXPECT_EQ(document->StatusText(), "Large file, read-only: 100,001 lines");
    EXPECT_TRUE(document->LockImage->isVisibleTo(document));
    EXPECT_TRUE(document->PagedView->hasFocus());

    QTest::keyClick(document->PagedView, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Row(document), "Row: 100001");

    // Go To Line, typed into its dialog.
    ModalAnswerer goTo([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("Edit1");
        QTest::keyClicks(edit, "4242");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // Alt+G opens Go To Line, whose dialog the answerer above fills with 4242 and confirms with
    // Return.
    QTest::keyClick(document->PagedView, Qt::Key_G, Qt::AltModifier);
    ASSERT_TRUE(goTo.Answered());
    EXPECT_EQ(Row(document), "Row: 4242");

    // Find, typed into the Find dialog, runs on the mapped bytes.
    QApplication::setActiveWindow(Frame.get());
    document->PagedView->setFocus();
    PressKey(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Dialog().isVisible());
    auto* edit = Dialog().findChild<QLineEdit*>("FindTextEdit");
    QTest::keyClicks(edit, "needle");
    QTest::keyClick(edit, Qt::Key_Return);
    // The search may finish after Return has been handled, so the test polls for the row instead
    // of checking it at once.
    ASSERT_TRUE(WaitFor([&] { return Row(document) == "Row: 77777"; }));
    EXPECT_EQ(document->PagedView->SelectedBytes(), "needle");
    {
        // The second Return searches past the only match, and the message box that follows is
        // answered with OK.
        ModalAnswerer noMore("OK");
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return noMore.Answered(); }));
        EXPECT_EQ(noMore.Text(), "No More Matches Found!");
    }
    QTest::keyClick(edit, Qt::Key_Escape);

    // Nothing the editor behind the view holds is ever written over the file.
    QApplication::setActiveWindow(Frame.get());
    document->PagedView->setFocus();
    PressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(document->StatusText(), "File not saved: a large file is shown read-only");
    // The file's bytes must equal what was written, so the refused save left the file untouched.
    EXPECT_EQ(ReadFile(path), text);
}

TEST_F(LargeFileTest, OpenAsLargeFilePagesASmallFile)
{
    // Well below the one-megabyte limit. The two newlines leave an empty third line, which is why
    // the status expects 3 lines.
    const QString path = MakeFile("small.txt", "one\ntwo\n");
    ModalAnswerer choose([&](QWidget* dialog) {
        QApplication::setActiveWindow(dialog);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setFocus();
        TypeKeys(path);
        // Typing a whole path can open the completion list, which would otherwise take the Return
        // meant for the dialog.
        if (PopupOpen())
            PressKey(Qt::Key_Escape); // the completion list
        PressKey(Qt::Key_Return);
    });
    MenuItem(*Frame, "OpenLarge1")->trigger();
    ASSERT_TRUE(choose.Answered());
    EXPECT_EQ(choose.Title(), "Open as Large File");
    ASSERT_EQ(Docs().Count(), 1);
    TChildForm* document = Docs().ActiveDocument();
    ASSERT_NE(document->PagedView, nullptr);
    ASSERT_TRUE(WaitFor([&] { return document->PagedView->IndexComplete(); }));
    Settle();
    EXPECT_EQ(document->StatusText(), "Large file, read-only: 3 lines");

    // Below the limit, File > Open loads it into the editor as before.
    const QString other = MakeFile("other.txt", "x\n");
    TChildForm* ordinary = Open(other);
    ASSERT_NE(ordinary, nullptr);
    EXPECT_EQ(ordinary->PagedView, nullptr);
    EXPECT_EQ(ordinary->SynMemo1->GetBytes(), "x\n");
}
