/*
 * Tests the Search > Replace command through the main frame, typing into the dialog with simulated
 * keys as a user would. Each test opens a text with OpenText, fills the dialog with
 * TypeIntoTheDialog, presses a dialog button and checks the document's bytes, status line,
 * settings file or undo state. OpenText must come first, because the dialog is looked up under the
 * frame that it starts. Keys go to whichever widget holds focus, so the Tab presses decide which
 * field each text lands in.
 */
#include "app/Mainform.h"
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "platform/Inifile.h"
#include "platform/Replacedialog.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

// Search > Replace through the frame, typed as a user types.
class ReplaceCommandTest : public FrameFixture {
protected:
    TChildForm* Document = nullptr;

    void OpenText(const QByteArray& text)
    {
        StartFrame();
        Document = Open(MakeFile("replace.txt", text));
        ASSERT_NE(Document, nullptr);
    }
    // The dialog is found by its object name under the frame on every call rather than kept in a
    // field.
    TReplaceDialog& Dialog() { return *Frame->findChild<TReplaceDialog*>("ReplaceDialog1"); }
    QWidget* Focused() { return Dialog().focusWidget(); }
    // Ctrl+H, the text to find, Tab, the replacement, and with `regex` Tab
    // to "Regular expression" and Space.
    void TypeIntoTheDialog(const char* find, const char* replacement, bool regex)
    {
        MenuItem(*Frame, "Replace1")->trigger();
        ASSERT_TRUE(Dialog().isVisible());
        QTest::keyClicks(Focused(), find);
        QTest::keyClick(Focused(), Qt::Key_Tab);
        QTest::keyClicks(Focused(), replacement);
        if (regex) {
            // Three Tabs from the replacement field are expected to reach the regex box. The
            // assertion below makes a changed tab order fail here instead of silently ticking some
            // other control.
            for (int step = 0; step < 3; ++step)
                QTest::keyClick(Focused(), Qt::Key_Tab);
            ASSERT_EQ(Focused(), Dialog().RegularExpressionCheckBox);
            QTest::keyClick(Focused(), Qt::Key_Space);
        }
        // These checks show that focus started in the find field and that the first Tab moved it
        // to the replacement field.
        ASSERT_EQ(Dialog().FindText(), find);
        ASSERT_EQ(Dialog().ReplaceText(), replacement);
    }
    QByteArray Text() const { return Document->SynMemo1->GetBytes(); }
    TIniFile Ini() const { return TIniFile(IniPath); }
};

TEST_F(ReplaceCommandTest, ReplaceAllPutsTheGroupsInAndIsOneStepOfUndo)
{
    OpenText("a1 b22 c3\nx\nd4\n");
    // Each match swaps letter and digits: "a1" has groups "a" and "1", so "\2\1" gives "1a". There
    // are four matches (a1, b22, c3, d4), and the line "x" has none.
    TypeIntoTheDialog("([a-z])(\\d+)", "\\2\\1", true);
    ASSERT_TRUE(PressButton(&Dialog(), "Replace All"));
    EXPECT_EQ(Text(), "1a 22b 3c\nx\n4d\n");
    EXPECT_EQ(Document->StatusText(), "4 occurrences replaced");
    // With the regex box ticked, Replace All stores that option in the settings file.
    EXPECT_TRUE(Ini().ReadBool("SEARCHOPTIONS", "RegularExpression", false));
    // A single undo restores the whole text and leaves nothing more to undo, so all four
    // replacements form one step.
    Document->SynMemo1->undo();
    EXPECT_EQ(Text(), "a1 b22 c3\nx\nd4\n");
    EXPECT_FALSE(Document->SynMemo1->isUndoAvailable());
}

TEST_F(ReplaceCommandTest, ReplaceChangesTheFoundMatchThenFindsTheNext)
{
    OpenText("key; key key_\n");
    TypeIntoTheDialog("key", "lock", false);
    // With Whole word on, "key_" is not a match, so only the first two "key"s can be replaced.
    Dialog().WholeWordCheckBox->click();
    ASSERT_TRUE(PressButton(&Dialog(), "Replace")); // nothing selected yet: finds the first
    EXPECT_EQ(Text(), "key; key key_\n");
    EXPECT_EQ(Document->SynMemo1->GetSelText(), "key");
    // Once a match is selected, Replace changes it and moves on to the next. The third press
    // replaces the second match and finds nothing after it.
    ASSERT_TRUE(PressButton(&Dialog(), "Replace"));
    EXPECT_EQ(Text(), "lock; key key_\n");
    ASSERT_TRUE(PressButton(&Dialog(), "Replace"));
    EXPECT_EQ(Text(), "lock; lock key_\n");
    EXPECT_EQ(Document->StatusText(), "No More Matches Found!");
}

TEST_F(ReplaceCommandTest, AnEmptyMatchPrefixesEveryLine)
{
    OpenText("one\ntwo\n");
    // "^" matches the empty string at each line start. The expected text shows no prefix after the
    // final newline.
    TypeIntoTheDialog("^", "// ", true);
    ASSERT_TRUE(PressButton(&Dialog(), "Replace All"));
    EXPECT_EQ(Text(), "// one\n// two\n");
}

TEST_F(ReplaceCommandTest, BadPatternsAndReadOnlyTextsAreRefusedInTheDialog)
{
    OpenText("a1 b2\n");
    // The pattern has one group, so "\2" names a group that does not exist and the dialog refuses
    // it before the text changes.
    TypeIntoTheDialog("([a-z])\\d", "\\2", true);
    ASSERT_TRUE(PressButton(&Dialog(), "Replace All"));
    EXPECT_TRUE(Dialog().ErrorText().contains("Not a valid replacement")) << Dialog().ErrorText().toStdString();
    EXPECT_EQ(Text(), "a1 b2\n");
    Dialog().ReplaceTextEdit->clear();
    QTest::keyClicks(Dialog().ReplaceTextEdit, "\\1");
    Dialog().FindTextEdit->clear();
    // The replacement "\1" is valid now, so the refusal that follows comes from the unclosed group
    // in the pattern.
    QTest::keyClicks(Dialog().FindTextEdit, "([a-z]\\d");
    ASSERT_TRUE(PressButton(&Dialog(), "Replace All"));
    EXPECT_TRUE(Dialog().ErrorText().contains("missing )")) << Dialog().ErrorText().toStdString();
    EXPECT_EQ(Text(), "a1 b2\n");

    Document->SynMemo1->SetReadOnly(true);
    // Appending ")" completes the pattern, which leaves read-only as the only reason to refuse.
    QTest::keyClicks(Dialog().FindTextEdit, ")");
    ASSERT_TRUE(PressButton(&Dialog(), "Replace All"));
    EXPECT_TRUE(Dialog().ErrorText().contains("read-only")) << Dialog().ErrorText().toStdString();
    EXPECT_EQ(Text(), "a1 b2\n");
    QMenu* search = Frame->findChild<QMenu*>("Search1");
    // Emitting aboutToShow directly runs the update that enables or disables the menu's items,
    // without opening the menu.
    emit search->aboutToShow();
    EXPECT_FALSE(MenuItem(*Frame, "Replace1")->isEnabled());
    Document->SynMemo1->SetReadOnly(false);
    emit search->aboutToShow();
    EXPECT_TRUE(MenuItem(*Frame, "Replace1")->isEnabled());
}

} // namespace
