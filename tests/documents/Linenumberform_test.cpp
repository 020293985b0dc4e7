#include "documents/Childform.h"
#include "documents/Linenumberform.h"
#include "platform/Exception.h"
#include "editor/Synmemo.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct LineNumberCase {
    const char* name;
    QString text;
    int expected;
};

// Lets gtest print a case by its name rather than by its raw fields.
void PrintTo(const LineNumberCase& test, std::ostream* out) { *out << test.name; }

class LineNumberText : public ::testing::TestWithParam<LineNumberCase> {};

TEST_P(LineNumberText, IsValidWhenAnIntegerOfZeroOrMore)
{
    EXPECT_EQ(LineNumberOf(GetParam().text), GetParam().expected);
}

// "BeyondInt" shows that a number too large for int gives -1. The final lambda names each
// generated test after its case.
INSTANTIATE_TEST_SUITE_P(Cases, LineNumberText,
                         ::testing::Values(LineNumberCase{"Zero", "0", 0}, LineNumberCase{"Plain", "42", 42},
                                           LineNumberCase{"LeadingZeros", "007", 7},
                                           LineNumberCase{"Empty", "", -1}, LineNumberCase{"Negative", "-3", -1},
                                           LineNumberCase{"BeyondInt", "99999999999", -1},
                                           LineNumberCase{"Letters", "12a", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

class GoToLineFormTest : public ::testing::Test {
protected:
    TGoToLineForm Form;
};

TEST_F(GoToLineFormTest, HasItsCaptionsAndStartsAtZero)
{
    EXPECT_EQ(Form.windowTitle(), "Go to Line Number");
    EXPECT_EQ(Form.findChild<QLabel*>("Label1")->text(), "Line Number:");
    EXPECT_EQ(Form.findChild<QPushButton*>("OKButton")->text(), "&OK");
    EXPECT_TRUE(Form.findChild<QPushButton*>("OKButton")->isDefault());
    EXPECT_EQ(Form.findChild<QPushButton*>("Button2")->text(), "&Cancel");
    EXPECT_EQ(Form.findChild<QLineEdit*>("Edit1")->text(), "0");
    // The line number set on the form reads back unchanged through GetLineNumber.
    Form.SetLineNumber(1234);
    EXPECT_EQ(Form.GetLineNumber(), 1234);
}

TEST_F(GoToLineFormTest, OpensWithTheNumberSelectedAndTakesOnlyDigits)
{
    Form.SetLineNumber(17);
    Form.show();
    // Activating the window lets the edit hold focus, which the dialog gives it on showing, with
    // its text selected.
    QApplication::setActiveWindow(&Form);
    QLineEdit* edit = Form.Edit1;
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), "17");
    // The typed 4 replaces the selected 17, and '-', 'x', '+' and the space are dropped, so only
    // "42" is left.
    QTest::keyClicks(edit, "4-x+2 ");
    EXPECT_EQ(edit->text(), "42");
}

TEST_F(GoToLineFormTest, AnEmptyNumberIsRefusedAndKeepsTheFocus)
{
    Form.show();
    QApplication::setActiveWindow(&Form);
    Form.Edit1->clear();
    // An empty edit holds no number, so reading it throws instead of returning a value.
    EXPECT_THROW(Form.GetLineNumber(), Exception);
    Form.OKButton->click();
    EXPECT_TRUE(Form.isVisible());
    // Clicking OK with an empty number neither closes the dialog nor accepts it.
    EXPECT_EQ(Form.result(), QDialog::Rejected);

    Form.Button2->setFocus(Qt::TabFocusReason);
    // The short wait lets the event loop run, after which focus has been sent back to the empty
    // edit.
    QTest::qWait(20);
    EXPECT_TRUE(Form.Edit1->hasFocus());

    Form.Edit1->setText("5");
    Form.Button2->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    // Once the edit holds a valid number, focus is allowed to leave it.
    EXPECT_TRUE(Form.Button2->hasFocus());
    Form.OKButton->click();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.result(), QDialog::Accepted);
}

TEST_F(GoToLineFormTest, EnterConfirmsAValidNumber)
{
    Form.show();
    QApplication::setActiveWindow(&Form);
    QTest::keyClicks(Form.Edit1, "3");
    // Return activates the default OK button.
    QTest::keyClick(Form.Edit1, Qt::Key_Return);
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    EXPECT_EQ(Form.GetLineNumber(), 3);
}

// "Go To Line..." in a document window.
struct GoToCase {
    const char* name;
    QString typed; // replaces the selected caret line; empty: press Cancel
    int expectedLine;
};

void PrintTo(const GoToCase& test, std::ostream* out) { *out << test.name; }

class GoToLineCommand : public FrameFixture, public ::testing::WithParamInterface<GoToCase> {};

TEST_P(GoToLineCommand, MovesTheCaretToColumnOneOfTheLine)
{
    StartFrame();
    QByteArray text;
    for (int line = 1; line <= 300; ++line)
        text += "line " + QByteArray::number(line) + "\n";
    TChildForm* document = Open(MakeFile("lines.txt", text));
    ASSERT_NE(document, nullptr);
    document->ShowPosition(document->SynMemo1->RowColToCharIndex({3, 120})); // a search hit on line 120
    ASSERT_EQ(document->MarkedLine, 120);
    document->ShowError("old message");

    QString shownNumber;
    const QString typed = GetParam().typed;
    // Runs while the dialog is modal. It records the preselected number, which should be the caret
    // line, then either types over it and presses OK or presses Cancel.
    ModalAnswerer answer([&shownNumber, typed](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("Edit1");
        shownNumber = edit->selectedText();
        if (typed.isEmpty()) {
            PressButton(dialog, "Cancel");
            return;
        }
        QTest::keyClicks(edit, typed);
        PressButton(dialog, "OK");
    });
    document->GoToLine1->trigger();
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(answer.Title(), "Go to Line Number");
    EXPECT_EQ(shownNumber, "120");
    EXPECT_EQ(document->SynMemo1->CaretY(), GetParam().expectedLine);
    // Cancel leaves the caret, the mark and the earlier status message untouched.
    if (typed.isEmpty()) {
        EXPECT_EQ(document->SynMemo1->CaretX(), 3);
        EXPECT_EQ(document->MarkedLine, 120);
        EXPECT_EQ(document->StatusText(), "old message");
        return;
    }
    EXPECT_EQ(document->SynMemo1->CaretX(), 1);
    EXPECT_EQ(document->MarkedLine, -1);
    EXPECT_EQ(document->StatusText(), "");
    EXPECT_EQ(document->RowPanel->text(), QStringLiteral("Row: %1").arg(GetParam().expectedLine));
    TSynMemo& memo = *document->SynMemo1;
    // SCI_GETFIRSTVISIBLELINE counts from zero, so the target line expectedLine - 1 must fall in
    // the range from first up to, but not including, first + shown.
    const long first = memo.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long shown = memo.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    EXPECT_LE(first, GetParam().expectedLine - 1);
    EXPECT_GT(first + shown, GetParam().expectedLine - 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoToLineCommand,
                         ::testing::Values(GoToCase{"Middle", "150", 150}, GoToCase{"ZeroIsLineOne", "0", 1},
                                           GoToCase{"PastTheEndIsTheLastLine", "100000", 301},
                                           GoToCase{"CancelStays", "", 120}),
                         [](const auto& info) { return std::string(info.param.name); });

class GoToLineCommandTest : public FrameFixture {};

TEST_F(GoToLineCommandTest, AnEmptyNumberWaitsForAValidOne)
{
    StartFrame();
    TChildForm* document = Open(MakeFile("lines.txt", "a\nb\nc\nd\n"));
    ASSERT_NE(document, nullptr);
    document->SynMemo1->SetCaretXY({1, 2});
    bool stayedOpen = false;
    ModalAnswerer answer([&stayedOpen](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("Edit1");
        edit->clear();
        PressButton(dialog, "OK");
        // Read just after the first OK, while still inside the dialog, to prove that an empty
        // number did not close it.
        stayedOpen = dialog->isVisible();
        QTest::keyClicks(edit, "4");
        PressButton(dialog, "OK");
    });
    document->GoToLine1->trigger();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(document->SynMemo1->CaretY(), 4);
}

} // namespace
