/*
 * Drives TQuickOpenForm through its widgets with simulated keys. Two temporary folders hold a few
 * files, and the form is given its roots and popped up. Each typed query is waited for until the
 * list and progress label settle. Tests cover choosing and opening results, keeping the popup open
 * with Ctrl, live updates from file changes, and switching to a bookmarked folder.
 */
#include "search/Quickopenform.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

class QuickOpenTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    QTemporaryDir Other;
    TQuickOpenForm Form;

    void SetUp() override
    {
        for (const char* name : {"src/app/Mainform.cpp", "src/app/Mainform.h", "src/app/Mainformfindfiles.cpp",
                                 "src/config/Bookmarks.cpp", "README.md"})
            Write(Folder, name);
        Write(Other, "other/Elsewhere.txt");
    }
    // Makes the parent folders first, then an empty file named relative to root.
    static void Write(const QTemporaryDir& root, const QString& name)
    {
        QDir(root.path()).mkpath(QFileInfo(root.filePath(name)).path());
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Runs the event loop until `done`, or a generous deadline after which
    // the test's expectation fails.
    static void Until(const std::function<bool()>& done)
    {
        // Polls every 20 ms for at most 20 seconds and does not fail by itself; the expectation
        // after it does.
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            QTest::qWait(20);
    }
    void Open(const QString& root, const QStringList& bookmarked = {})
    {
        Form.SetRoots(root, bookmarked);
        Form.Popup();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    }
    void Type(const QString& text)
    {
        QTest::keyClicks(Form.NameEdit, text);
        // Waits until results exist and the label reports matching, not merely until the keys have
        // been delivered.
        Until([&] { return !Form.Results().isEmpty() && Form.ProgressLabel->text().contains("matching"); });
    }
};

TEST_F(QuickOpenTest, TypedLettersListTheBestFirstAndEnterOpensTheChosenOne)
{
    Open(Folder.path());
    QSignalSpy opened(&Form, &TQuickOpenForm::OpenFileRequested);
    Type("mfcpp");
    EXPECT_EQ(Form.Results(), (QStringList{"src/app/Mainform.cpp", "src/app/Mainformfindfiles.cpp"}));
    EXPECT_TRUE(Form.NameEdit->hasFocus());
    // The edit keeps the focus while Down moves in the list.
    QTest::keyClick(Form.NameEdit, Qt::Key_Down);
    QTest::keyClick(Form.NameEdit, Qt::Key_Return);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), Folder.filePath("src/app/Mainformfindfiles.cpp"));
    EXPECT_FALSE(Form.isVisible());
}

TEST_F(QuickOpenTest, CtrlEnterOpensAndKeepsThePopupForTheNext)
{
    Open(Folder.path());
    QSignalSpy opened(&Form, &TQuickOpenForm::OpenFileRequested);
    Type("bookm");
    QTest::keyClick(Form.NameEdit, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), Folder.filePath("src/config/Bookmarks.cpp"));
    EXPECT_TRUE(Form.isVisible());
    // Five backspaces clear "bookm". An empty query lists all five files, which shows the list is
    // back to the full set before the next query.
    QTest::keyClicks(Form.NameEdit, QString(5, u'\b'));
    Until([&] { return Form.Results().size() == 5; });
    Type("readme");
    // Key_Enter, the keypad key, opens as well.
    QTest::keyClick(Form.NameEdit, Qt::Key_Enter, Qt::ControlModifier);
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened.at(1).at(0).toString(), Folder.filePath("README.md"));
}

TEST_F(QuickOpenTest, AFileMadeWhileThePopupIsOpenIsListedAndOneDeletedGoes)
{
    Open(Folder.path());
    QTest::keyClicks(Form.NameEdit, "elsew");
    // Before the file exists the query matches nothing. The list then follows the file's creation
    // and removal without any retyping.
    Until([&] { return Form.ProgressLabel->text().startsWith("0 matching"); });
    Write(Folder, "src/Elsewhere.cpp");
    Until([&] { return Form.Results() == QStringList{"src/Elsewhere.cpp"}; });
    EXPECT_EQ(Form.Results(), QStringList{"src/Elsewhere.cpp"});
    QFile::remove(Folder.filePath("src/Elsewhere.cpp"));
    Until([&] { return Form.Results().isEmpty(); });
    EXPECT_EQ(Form.Results(), QStringList());
    EXPECT_TRUE(Form.ProgressLabel->text().startsWith("0 matching")) << Form.ProgressLabel->text().toStdString();
}

TEST_F(QuickOpenTest, ABookmarkedFolderChosenInThePopupIsSearchedInstead)
{
    // The bookmark is given with a trailing slash, yet CurrentRoot reports it without one.
    Open(Folder.path(), {Other.path() + "/"});
    ASSERT_EQ(Form.RootComboBox->count(), 2);
    Form.RootComboBox->setFocus();
    QTest::keyClick(Form.RootComboBox, Qt::Key_Down);
    EXPECT_EQ(Form.CurrentRoot(), Other.path());
    // Alt+N moves the focus back to the name edit.
    QTest::keyClick(&Form, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(Form.NameEdit->hasFocus());
    Type("else");
    EXPECT_EQ(Form.Results(), QStringList{"other/Elsewhere.txt"});
    EXPECT_FALSE(Form.NameEdit->accessibleName().isEmpty());
    EXPECT_FALSE(Form.ResultsList->accessibleName().isEmpty());
}

} // namespace
