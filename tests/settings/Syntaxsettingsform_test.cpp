/*
 * Exercises the scheme editor TSyntaxSettingsForm over the first highlighter from
 * CreateHighlighters. Each test builds the form over that highlighter, works its name, pattern,
 * attribute and colour controls, and checks both the widgets and the highlighter. The form changes
 * the highlighter in place: styles and colours at once, and the filter when OK succeeds or an
 * edited pattern list is accepted. Colour choice goes through the form's replaceable ChooseColor,
 * and nested dialogs are answered by ModalAnswerer.
 */
#include "settings/Extensionsform.h"
#include "settings/Syntaxsettingsform.h"
#include "editor/Synmemo.h"
#include "editor/highlighters/Synhighlighters.h"
#include "platform/Inifile.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class SchemeEditorTest : public ::testing::Test {
protected:
    std::vector<std::unique_ptr<TSynCustomHighlighter>> owned = CreateHighlighters();
    // Declared after owned, so the vector exists when this reference is bound; members are
    // initialised in declaration order.
    TSynCustomHighlighter& cpp = *owned[0];

    // Linear search by attribute name, giving -1 when the highlighter has none of that name;
    // callers assert against that.
    int AttributeIndex(const QString& name)
    {
        for (int i = 0; i < cpp.GetAttribCount(); ++i)
            if (cpp.GetAttribute(i)->Name() == name)
                return i;
        return -1;
    }
};

TEST_F(SchemeEditorTest, OkWithoutChangesRewritesTheFilterInItsOwnForm)
{
    cpp.SetDefaultFilter("C++ Files (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp");
    TSyntaxSettingsForm form(nullptr, &cpp);
    EXPECT_EQ(form.windowTitle(), cpp.GetLanguageName());
    // The label's own list uses commas. The form shows only the label before the parenthesis and
    // the patterns after the bar, and OK rebuilds the label's list from the patterns with
    // semicolons.
    EXPECT_EQ(form.SyntaxLabelEdit->text(), "C++ Files");
    EXPECT_EQ(form.SyntaxFilesEdit->text(), "*.c;*.cpp;*.h;*.hpp");
    form.show();
    form.BitBtn1->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(cpp.DefaultFilter(), "C++ Files (*.c;*.cpp;*.h;*.hpp)|*.c;*.cpp;*.h;*.hpp");
}

// The editor's font weight for a style (stored negated by the editor widget).
long Weight(TSyntaxSettingsForm& form, int style)
{
    return std::labs(form.SynMemo1->SendScintilla(QsciScintillaBase::SCI_STYLEGETWEIGHT, style));
}

struct NameCase {
    const char* name;
    const char* typed;
    const char* message; // empty when accepted
    const char* filter;  // after the attempt
};
void PrintTo(const NameCase& value, std::ostream* out) { *out << value.name; }

class SchemeName : public SchemeEditorTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SchemeName, IsCheckedOnOk)
{
    cpp.SetDefaultFilter("C (*.c)|*.c");
    TSyntaxSettingsForm form(nullptr, &cpp);
    form.show();
    form.SyntaxLabelEdit->setText(GetParam().typed);
    ModalAnswerer answer("OK", 1000);
    form.BitBtn1->click();
    EXPECT_EQ(answer.Answered() ? answer.Text() : QString(), GetParam().message);
    // A refused name leaves the dialog open with result 0; an accepted one accepts.
    EXPECT_EQ(form.result(), *GetParam().message ? 0 : int(QDialog::Accepted));
    EXPECT_EQ(cpp.DefaultFilter(), GetParam().filter);
}

// The empty check looks at the text as typed, and trimming comes after it. So "   " passes and
// yields the label " (*.c)", and "  Code  " becomes "Code". A bar, which separates label from
// patterns in the filter, is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemeName,
    ::testing::Values(NameCase{"Empty", "", "Please specify a name", "C (*.c)|*.c"},
                      NameCase{"BlanksOnly", "   ", "", " (*.c)|*.c"},
                      NameCase{"Trimmed", "  Code  ", "", "Code (*.c)|*.c"},
                      NameCase{"Bar", "A|B", "Please specify a name without \"|\"", "C (*.c)|*.c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchemeEditorTest, PreviewFollowsStyleAndColourAtOnce)
{
    const int comment = AttributeIndex("Comment");
    ASSERT_GE(comment, 0);
    cpp.GetAttribute(comment)->SetStyle(0);
    TSyntaxSettingsForm form(nullptr, &cpp);
    form.show();
    // Replaces the colour dialog with a fixed answer.
    form.ChooseColor = [](const QColor&) { return QColor(0x12, 0x34, 0x56); };
    form.AttrListBox->setCurrentRow(comment);
    EXPECT_EQ(form.CurrentAttribute, cpp.GetAttribute(comment));

    QTest::mouseClick(form.BoldCheckBox, Qt::LeftButton);
    EXPECT_EQ(cpp.GetAttribute(comment)->Style(), fsBold);
    EXPECT_GE(Weight(form, comment), 600);

    form.ForegroundPanel->click();
    EXPECT_EQ(cpp.GetAttribute(comment)->Foreground(), RgbColor(0x12, 0x34, 0x56));
    // Scintilla keeps colours as 0xBBGGRR, so RGB 0x12,0x34,0x56 reads back as 0x563412; the panel
    // shows no text for an ordinary colour.
    EXPECT_EQ(form.SynMemo1->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, comment), 0x563412);
    EXPECT_EQ(form.ForegroundPanel->text(), "");

    QTest::mouseClick(form.BoldCheckBox, Qt::LeftButton);
    EXPECT_EQ(cpp.GetAttribute(comment)->Style(), 0);
    EXPECT_LT(Weight(form, comment), 600);
}

TEST_F(SchemeEditorTest, PanelsShowNoneAndSystemColours)
{
    cpp.GetAttribute(0)->SetBackground(clNone);
    cpp.GetAttribute(0)->SetForeground(clWindow);
    cpp.GetAttribute(0)->SetStyle(fsItalic | fsStrikeOut);
    TSyntaxSettingsForm form(nullptr, &cpp);
    form.show();
    // clNone shows "none" on a panel that stays enabled, while a system colour such as clWindow is
    // painted with the palette colour the test expects, the Base role.
    EXPECT_EQ(form.BackgroundPanel->text(), "none");
    EXPECT_TRUE(form.BackgroundPanel->isEnabled());
    EXPECT_EQ(form.ForegroundPanel->text(), "");
    EXPECT_TRUE(form.ForegroundPanel->styleSheet().contains(QApplication::palette().color(QPalette::Base).name()));
    EXPECT_FALSE(form.BoldCheckBox->isChecked());
    EXPECT_TRUE(form.ItalicCheckBox->isChecked());
    EXPECT_FALSE(form.UnderlineCheckBox->isChecked());
    EXPECT_TRUE(form.StrikeoutCheckBox->isChecked());
    // Showing the style leaves it alone; a cancelled colour changes nothing.
    EXPECT_EQ(cpp.GetAttribute(0)->Style(), fsItalic | fsStrikeOut);
    // An invalid QColor is what a cancelled colour choice returns here.
    form.ChooseColor = [](const QColor&) { return QColor(); };
    form.BackgroundPanel->click();
    EXPECT_EQ(cpp.GetAttribute(0)->Background(), clNone);
}

TEST_F(SchemeEditorTest, OnlyOkLeaves)
{
    TSyntaxSettingsForm form(nullptr, &cpp);
    // A further Escape and a close sent from code, queued with the form as context so they are
    // dropped if the form is destroyed first.
    QTimer::singleShot(0, &form, [&] {
        QTest::keyClick(&form, Qt::Key_Escape);
        QCoreApplication::sendEvent(&form, new QCloseEvent); // not spontaneous: allowed
    });
    form.show();
    // Escape neither closes nor rejects; only Return accepts, and the title bar offers no close
    // button.
    QTest::keyClick(form.AttrListBox, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(form.SyntaxLabelEdit, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(SchemeEditorTest, PatternEditorHandsBackItsListAndRefusesWhatCannotBeStored)
{
    cpp.SetDefaultFilter("C (*.c)|*.c");
    TSyntaxSettingsForm form(nullptr, &cpp);
    form.show();
    {
        // Answers the pattern editor with three patterns, one quoted because it holds a space.
        ModalAnswerer edit([](QWidget* dialog) {
            auto* patterns = qobject_cast<TExtensionsForm*>(dialog);
            patterns->SetPatterns("*.c;*.cc;\"*.my file\"");
            patterns->OkButton->click();
        });
        form.Button1->click();
        EXPECT_TRUE(edit.Answered());
    }
    EXPECT_EQ(form.SyntaxFilesEdit->text(), "*.c;*.cc;\"*.my file\"");
    // Accepting the pattern editor updates both the edit and the highlighter's filter without
    // pressing OK.
    EXPECT_EQ(cpp.DefaultFilter(), "C (*.c;*.cc;\"*.my file\")|*.c;*.cc;\"*.my file\"");

    QStringList thousands;
    for (int i = 0; i < 3000; ++i)
        thousands << QString("*.x%1").arg(i);
    // 3000 patterns make a list too long to store. The refusal message is answered by a second
    // answerer made while the pattern editor is open and deleted when that editor is destroyed.
    ModalAnswerer tooLong([&](QWidget* dialog) {
        ModalAnswerer* message = new ModalAnswerer("OK", 2000);
        QObject::connect(dialog, &QObject::destroyed, [message] { delete message; });
        auto* patterns = qobject_cast<TExtensionsForm*>(dialog);
        patterns->SetPatterns(thousands.join(';'));
        patterns->OkButton->click();
    });
    form.Button1->click();
    // The refused list leaves the edit and the filter as they were.
    EXPECT_EQ(form.SyntaxFilesEdit->text(), "*.c;*.cc;\"*.my file\"");
    EXPECT_EQ(cpp.DefaultFilter(), "C (*.c;*.cc;\"*.my file\")|*.c;*.cc;\"*.my file\"");
}

TEST_F(SchemeEditorTest, TabFollowsTheLayout)
{
    TSyntaxSettingsForm form(nullptr, &cpp);
    form.show();
    QStringList named;
    // Starts at the name edit and goes round the chain once, keeping named, visible, enabled tab
    // stops.
    QWidget* widget = form.SyntaxLabelEdit;
    do {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && !widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_"))
            named << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != form.SyntaxLabelEdit);
    EXPECT_EQ(named, QStringList({"SyntaxLabelEdit", "SyntaxFilesEdit", "Button1", "AttrListBox", "BackgroundPanel",
                                  "ForegroundPanel", "BoldCheckBox", "ItalicCheckBox", "UnderlineCheckBox",
                                  "StrikeoutCheckBox", "SynMemo1", "BitBtn1"}));
}

TEST_F(SchemeEditorTest, EveryControlHasANameToSpeak)
{
    TSyntaxSettingsForm form(nullptr, &cpp);
    for (QWidget* control : form.findChildren<QWidget*>()) {
        if (control->isWindow() || control->objectName().isEmpty() || control->objectName().startsWith("qt_"))
            continue;
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
}

} // namespace
