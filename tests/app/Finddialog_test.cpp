/*
 * Tests the find dialog on its own and as the frame drives it through Find, Find Next, Find
 * Previous and regular expressions. FindDialogTest counts calls of the dialog's OnFind, OnShow and
 * OnClose callbacks to check when each one fires. FindCommandTest opens one document in a started
 * frame and reads the search options back from the settings file, which the frame writes on each
 * search made from the dialog. Selection starts are Scintilla byte positions. Several tests
 * restart the frame to show that options are read again when the dialog opens.
 */
#include "platform/Finddialog.h"
#include "app/Mainform.h"
#include "documents/Childform.h"
#include "platform/Colors.h"
#include "platform/Inifile.h"
#include "editor/Synmemo.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class FindDialogTest : public ::testing::Test {
protected:
    // A dialog with no parent, shown and hidden directly by each test.
    TFindDialog Dialog;
    int Finds = 0;
    int Shows = 0;
    int Closes = 0;

    void SetUp() override
    {
        Dialog.OnFind = [this] { ++Finds; };
        Dialog.OnShow = [this] { ++Shows; };
        Dialog.OnClose = [this] { ++Closes; };
    }
    // Controls are looked up by object name, so these helpers depend on the names the dialog gives
    // them.
    QPushButton* FindNextButton() { return Dialog.findChild<QPushButton*>("FindNextButton"); }
    QLineEdit* Edit() { return Dialog.findChild<QLineEdit*>("FindTextEdit"); }
};

TEST_F(FindDialogTest, FindNextIsOnlyPossibleWithAText)
{
    Dialog.Execute();
    // With an empty text Find Next is disabled, so Return on the default button does nothing until
    // text is typed.
    EXPECT_FALSE(FindNextButton()->isEnabled());
    EXPECT_TRUE(FindNextButton()->isDefault());
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Finds, 0);
    QTest::keyClicks(Edit(), "abc");
    EXPECT_TRUE(FindNextButton()->isEnabled());
    QTest::keyClick(Edit(), Qt::Key_Return);
    FindNextButton()->click();
    // Return and the click each call OnFind once, giving two.
    EXPECT_EQ(Finds, 2);
    EXPECT_EQ(Dialog.FindText(), "abc");
    EXPECT_TRUE(Dialog.isVisible()); // searching does not close it
}

TEST_F(FindDialogTest, EscapeAndCancelOnlyHideItKeepingTheText)
{
    Dialog.SetFindText("abc");
    Dialog.Execute();
    Dialog.Execute(); // already shown: brought forward, not shown twice
    EXPECT_EQ(Shows, 1);
    // Showing the dialog selects its whole text, so typing replaces it.
    EXPECT_EQ(Edit()->selectedText(), "abc");
    QTest::keyClick(Edit(), Qt::Key_Escape);
    EXPECT_FALSE(Dialog.isVisible());
    // Escape hides the dialog and runs OnClose; the text is kept for the next show.
    EXPECT_EQ(Closes, 1);
    Dialog.Execute();
    PressButton(&Dialog, "Cancel");
    EXPECT_FALSE(Dialog.isVisible());
    // The third Execute counts as a new show because the dialog was hidden; Cancel is the second
    // close.
    EXPECT_EQ(Shows, 2);
    EXPECT_EQ(Closes, 2);
    EXPECT_EQ(Dialog.FindText(), "abc");
}

TEST_F(FindDialogTest, OptionsFollowTheControlsAndKeepOtherBits)
{
    EXPECT_EQ(Dialog.Options(), frDown);
    // This bit has no control in the dialog, yet Options() must return it unchanged.
    constexpr int otherBit = 0x100;
    // With frDown absent, the direction shown is Up.
    Dialog.SetOptions(frMatchCase | otherBit);
    EXPECT_TRUE(Dialog.findChild<QRadioButton*>("UpRadioButton")->isChecked());
    EXPECT_TRUE(Dialog.findChild<QCheckBox*>("MatchCaseCheckBox")->isChecked());
    EXPECT_FALSE(Dialog.findChild<QCheckBox*>("WholeWordCheckBox")->isChecked());
    Dialog.findChild<QCheckBox*>("WholeWordCheckBox")->click();
    Dialog.findChild<QRadioButton*>("DownRadioButton")->click();
    // Clicking Whole Word and Down adds their bits to those already set.
    EXPECT_EQ(Dialog.Options(), frMatchCase | frWholeWord | frDown | otherBit);
}

// Find and Find Next through the frame.
class FindCommandTest : public FrameFixture {
protected:
    TChildForm* Document = nullptr;

    void OpenText(const QByteArray& text)
    {
        if (!Frame)
            StartFrame();
        Document = Open(MakeFile("find.txt", text));
        ASSERT_NE(Document, nullptr);
    }
    // The frame owns one dialog named FindDialog1. It is looked up on every call, so it stays
    // current after the frame is recreated.
    TFindDialog& Dialog() { return *Frame->findChild<TFindDialog*>("FindDialog1"); }
    QCheckBox* CheckBox(const char* name) { return Dialog().findChild<QCheckBox*>(name); }
    // SCI_SETSEL takes the anchor first and then the caret, both as byte positions.
    void SelectBytes(long anchor, long caret)
    {
        Document->SynMemo1->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    }
    long SelectionStart() { return Document->SynMemo1->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART); }
    void PressFindNext() { ASSERT_TRUE(PressButton(&Dialog(), "Find Next")); }
    // A fresh TIniFile is made on each call, so every read sees what was last written to the file.
    TIniFile Ini() const { return TIniFile(IniPath); }
};

TEST_F(FindCommandTest, TheDialogBelongsToTheFrame)
{
    StartFrame();
    ASSERT_NE(Frame->findChild<TFindDialog*>("FindDialog1"), nullptr);
    EXPECT_EQ(Dialog().parent(), Frame.get());
    EXPECT_EQ(Dialog().windowTitle(), "Find");
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(Docs().IsFindDialogShown());
}

TEST_F(FindCommandTest, FindNextBeforeAnyTextOpensTheDialog)
{
    OpenText("alpha beta\n");
    MenuItem(*Frame, "FindNext1")->trigger();
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_TRUE(Docs().IsFindDialogShown());
    // F3 with no text opens the dialog instead of searching, and the status is left as it was.
    EXPECT_EQ(Document->StatusText(), "Ready");
    PressButton(&Dialog(), "Cancel");
    EXPECT_FALSE(Docs().IsFindDialogShown());
}

TEST_F(FindCommandTest, FindTakesTheSelectedWordOrKeepsTheLastText)
{
    OpenText("alpha beta\n");
    // Bytes 6 to 10 select "beta", which Find takes as its text. With the caret moved and nothing
    // selected, the earlier text is kept.
    SelectBytes(6, 10);
    MenuItem(*Frame, "Find1")->trigger();
    EXPECT_EQ(Dialog().FindText(), "beta");
    PressButton(&Dialog(), "Cancel");
    Document->SynMemo1->SetCaretXY({1, 1});
    MenuItem(*Frame, "Find1")->trigger();
    EXPECT_EQ(Dialog().FindText(), "beta");
}

TEST_F(FindCommandTest, FindWithoutADocumentDoesNothing)
{
    StartFrame();
    MenuItem(*Frame, "Find1")->trigger();
    MenuItem(*Frame, "FindNext1")->trigger();
    // Neither command does anything without a document, so the dialog stays hidden.
    EXPECT_FALSE(Dialog().isVisible());
}

TEST_F(FindCommandTest, EachSearchFromTheDialogWritesTheOptions)
{
    OpenText("key Key key\n");
    MenuItem(*Frame, "Find1")->trigger();
    Dialog().SetFindText("Key");
    CheckBox("MatchCaseCheckBox")->setChecked(true);
    PressFindNext();
    // Match case skips the lowercase key at 0 and finds Key at byte 4. Each option is written as
    // it stood when Find Next was pressed.
    EXPECT_EQ(SelectionStart(), 4);
    EXPECT_TRUE(Ini().ReadBool("SEARCHOPTIONS", "MatchCase", false));
    EXPECT_FALSE(Ini().ReadBool("SEARCHOPTIONS", "WholeWord", true));
    EXPECT_FALSE(Ini().ReadBool("SEARCHOPTIONS", "DirectionUp", true));

    Dialog().findChild<QRadioButton*>("UpRadioButton")->click();
    CheckBox("MatchCaseCheckBox")->setChecked(false);
    CheckBox("WholeWordCheckBox")->setChecked(true);
    PressFindNext();
    // Searching up with whole word and case ignored, starting from Key, finds the key at 0.
    EXPECT_EQ(SelectionStart(), 0);
    EXPECT_FALSE(Ini().ReadBool("SEARCHOPTIONS", "MatchCase", true));
    EXPECT_TRUE(Ini().ReadBool("SEARCHOPTIONS", "WholeWord", false));
    EXPECT_TRUE(Ini().ReadBool("SEARCHOPTIONS", "DirectionUp", false));
}

TEST_F(FindCommandTest, OptionsSurviveARestart)
{
    OpenText("key\n");
    MenuItem(*Frame, "Find1")->trigger();
    Dialog().SetFindText("key");
    CheckBox("MatchCaseCheckBox")->setChecked(true);
    CheckBox("WholeWordCheckBox")->setChecked(true);
    Dialog().findChild<QRadioButton*>("UpRadioButton")->click();
    {
        // A second search finds nothing more and shows a message box, which this answerer closes.
        // The scope ends it before the restart.
        ModalAnswerer answer("OK");
        PressFindNext();
    }
    Frame.reset();
    Settle();

    OpenText("key\n");
    EXPECT_FALSE(CheckBox("MatchCaseCheckBox")->isChecked()); // not read before the dialog opens
    MenuItem(*Frame, "Find1")->trigger();
    EXPECT_TRUE(CheckBox("MatchCaseCheckBox")->isChecked());
    EXPECT_TRUE(CheckBox("WholeWordCheckBox")->isChecked());
    EXPECT_TRUE(Dialog().findChild<QRadioButton*>("UpRadioButton")->isChecked());
    // Up is the absence of frDown, so only the two ticked options come back.
    EXPECT_EQ(Dialog().Options(), frMatchCase | frWholeWord);
}

TEST_F(FindCommandTest, OpeningTheDialogPresetsOptionsFromTheFile)
{
    WriteIni("[SEARCHOPTIONS]\nMatchCase=1\nWholeWord=0\nDirectionUp=1\n");
    OpenText("key\n");
    // Options set before opening are replaced by the file's values: match case, no whole word, and
    // up, which leaves frDown clear.
    Dialog().SetOptions(frDown | frWholeWord);
    MenuItem(*Frame, "Find1")->trigger();
    EXPECT_EQ(Dialog().Options(), frMatchCase);
}

TEST_F(FindCommandTest, NoMoreMatchesShowsABoxOnlyWhileTheDialogIsShown)
{
    OpenText("key one\n");
    MenuItem(*Frame, "Find1")->trigger();
    Dialog().SetFindText("key");
    PressFindNext();
    // The first match is at 0. The next press finds no other key and, because the dialog is shown,
    // reports it in a box titled with the application's name.
    EXPECT_EQ(SelectionStart(), 0);
    {
        ModalAnswerer answer("OK");
        PressFindNext();
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(answer.Title(), QApplication::applicationName());
        EXPECT_EQ(answer.Text(), "No More Matches Found!");
    }
    // Cleared once the box has been answered.
    EXPECT_EQ(Document->StatusText(), "");
    EXPECT_EQ(Document->StatusBackColor, clBtnFace);
    // The selection stays on the last match.
    EXPECT_EQ(SelectionStart(), 0);

    PressButton(&Dialog(), "Cancel");
    // With the dialog hidden, the same result goes to the status text in red, and the answerer
    // must find no box to press.
    ModalAnswerer noBox("OK", 500);
    MenuItem(*Frame, "FindNext1")->trigger();
    EXPECT_FALSE(noBox.Answered());
    EXPECT_EQ(Document->StatusText(), "No More Matches Found!");
    EXPECT_EQ(Document->StatusBackColor, clRed);
}

// Shift+F3 searches up from the caret for the last text, whatever direction
// the dialog holds, and leaves that direction alone.
TEST_F(FindCommandTest, FindPreviousSearchesUpFromTheCaret)
{
    OpenText("key a key b key c\n");
    Dialog().SetFindText("key");
    Dialog().SetOptions(frDown);
    EXPECT_EQ(MenuItem(*Frame, "FindPrevious1")->text(), "Find &Previous");
    EXPECT_TRUE(MenuItem(*Frame, "FindPrevious1")->isVisible());
    Document->SynMemo1->SetCaretXY({13, 1}); // in front of "key c"
    QApplication::setActiveWindow(Frame.get());
    Document->SynMemo1->setFocus();
    QTest::keyClick(Document->SynMemo1, Qt::Key_F3, Qt::ShiftModifier);
    // key sits at bytes 0, 6 and 12. Going up from 12, the nearest match starts at 6, then 0; from
    // 0 nothing is found and the selection stays where it is.
    EXPECT_EQ(SelectionStart(), 6);
    EXPECT_EQ(Document->SynMemo1->GetSelText(), "key");
    QTest::keyClick(Document->SynMemo1, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(SelectionStart(), 0);
    QTest::keyClick(Document->SynMemo1, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(SelectionStart(), 0) << "the selection stays at the first match";
    EXPECT_EQ(Document->SynMemo1->GetSelText(), "key");
    EXPECT_EQ(Document->StatusText(), "No More Matches Found!");
    // The dialog's direction remains Down, and the dialog is not shown.
    EXPECT_EQ(Dialog().Options(), frDown);
    EXPECT_FALSE(Dialog().isVisible());

    // With no text yet it asks for one, as F3 does.
    Dialog().SetFindText("");
    MenuItem(*Frame, "FindPrevious1")->trigger();
    EXPECT_TRUE(Dialog().isVisible());
    PressButton(&Dialog(), "Cancel");
}

struct FindNextCase {
    const char* name;
    bool searchHighlightedText;
    bool dialogUp;
    long expectedStart; // of the selection after F3
};

void PrintTo(const FindNextCase& test, std::ostream* out) { *out << test.name; }

class FindNextCommand : public FindCommandTest, public ::testing::WithParamInterface<FindNextCase> {};

// The text holds "alpha" (the dialog's text) and "beta" (selected, in the
// middle) twice each.
TEST_P(FindNextCommand, SearchesTheSelectionOnlyWhenAskedTo)
{
    // An empty settings file leaves SearchHighlightedText off.
    WriteIni(GetParam().searchHighlightedText ? "[SEARCHOPTIONS]\nSearchHighlightedText=1\n" : "");
    OpenText("alpha beta\nbeta alpha\nbeta\n");
    Dialog().SetFindText("alpha");
    Dialog().SetOptions(GetParam().dialogUp ? 0 : frDown);
    // Bytes 11 to 15 select the "beta" that opens the second line.
    SelectBytes(11, 15);
    MenuItem(*Frame, "FindNext1")->trigger();
    EXPECT_EQ(SelectionStart(), GetParam().expectedStart);
    EXPECT_EQ(Dialog().FindText(), GetParam().searchHighlightedText ? "beta" : "alpha");
    EXPECT_FALSE(Dialog().isVisible());
}

// With SearchHighlightedText, the selected beta becomes the text: down finds the beta at 22, up
// the one at 6. Otherwise alpha is searched for, found at 16 going down and at 0 going up.
INSTANTIATE_TEST_SUITE_P(Cases, FindNextCommand,
                         ::testing::Values(FindNextCase{"HighlightedDown", true, false, 22},
                                           FindNextCase{"HighlightedUp", true, true, 6},
                                           FindNextCase{"DialogTextDown", false, false, 16},
                                           FindNextCase{"DialogTextUp", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Regular expressions from the dialog, as a user types and ticks them.
class FindRegexCommandTest : public FindCommandTest {
protected:
    void TypePatternAndTickTheBox(const char* pattern)
    {
        MenuItem(*Frame, "Find1")->trigger();
        QTest::keyClicks(Edit(), pattern);
        ToggleTheBoxWithTheKeyboard();
        ASSERT_TRUE(CheckBox("RegularExpressionCheckBox")->isChecked());
    }
    // Tab past "whole word" and "match case", Space, and Shift+Tab back to the text.
    void ToggleTheBoxWithTheKeyboard()
    {
        // The asserts pin the tab order: three steps each way between the text box and the regular
        // expression box.
        for (int step = 0; step < 3; ++step)
            QTest::keyClick(Dialog().focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(Dialog().focusWidget(), CheckBox("RegularExpressionCheckBox"));
        QTest::keyClick(Dialog().focusWidget(), Qt::Key_Space);
        for (int step = 0; step < 3; ++step)
            QTest::keyClick(Dialog().focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(Dialog().focusWidget(), Edit());
    }
    QLineEdit* Edit() { return Dialog().findChild<QLineEdit*>("FindTextEdit"); }
};

TEST_F(FindRegexCommandTest, ATickedPatternFindsItsMatchesAndTheBoxIsKept)
{
    OpenText("int a1 = 2;\nvalue b22;\n");
    // The C++ doubled backslash gives one backslash in the pattern: a letter followed by one or
    // more digits.
    TypePatternAndTickTheBox("[a-z]\\d+");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Document->SynMemo1->GetSelText(), "a1");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Document->SynMemo1->GetSelText(), "b22");
    // A pattern that compiles is searched, and the ticked box is written to the settings file.
    EXPECT_TRUE(Ini().ReadBool("SEARCHOPTIONS", "RegularExpression", false));
    PressButton(&Dialog(), "Cancel");
    Frame.reset();
    Settle();

    OpenText("key\n");
    MenuItem(*Frame, "Find1")->trigger();
    EXPECT_TRUE(CheckBox("RegularExpressionCheckBox")->isChecked());
    // After the restart the box is ticked again from the file, and Options reports Down together
    // with frRegularExpression.
    EXPECT_EQ(Dialog().Options(), frDown | frRegularExpression);
}

TEST_F(FindRegexCommandTest, APatternThatDoesNotCompileIsRefusedWithTheReasonAndNothingIsSearched)
{
    OpenText("(abc (abc\n");
    TypePatternAndTickTheBox("(abc");
    QTest::keyClick(Edit(), Qt::Key_Return);
    // An unclosed parenthesis does not compile. The compiler's reason is shown in the dialog,
    // which stays open with the text kept.
    EXPECT_TRUE(Dialog().ErrorText().contains("missing )")) << Dialog().ErrorText().toStdString();
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Dialog().FindText(), "(abc");
    // Nothing is selected and the option is not written, since no search ran.
    EXPECT_FALSE(Document->SynMemo1->GetSelAvail());
    EXPECT_FALSE(Ini().ValueExists("SEARCHOPTIONS", "RegularExpression"));
    // Plain text finds it; editing the text takes the message away.
    ToggleTheBoxWithTheKeyboard();
    // Unticking the box clears the message; the same characters are then found literally as plain
    // text.
    EXPECT_EQ(Dialog().ErrorText(), "");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Document->SynMemo1->GetSelText(), "(abc");
}

} // namespace
