/*
 * Drives the extensions pattern dialog by mouse clicks, typing and button presses, then checks the
 * patterns, the selection and the enabled buttons. Each PatternList case starts the dialog from a
 * pattern string and runs a step script through RunEntryScript, which presses a button only when
 * it is enabled. Further tests check that an emptied list cannot be confirmed, that Enter accepts
 * and Escape rejects, and that each focusable control has an accessible name.
 */
#include "settings/Entrylisteditor.h"
#include "settings/Extensionsform.h"
#include "Entryscript.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct ListCase {
    const char* name;
    const char* start;
    QStringList steps;
    const char* items;
    // Index of the selected row, -1 when none.
    int selected;
    // Enabled buttons in the order Add Replace Remove Up Down, as EnabledButtons writes them.
    const char* enabled;
};
void PrintTo(const ListCase& value, std::ostream* out) { *out << value.name; }

class PatternList : public ::testing::TestWithParam<ListCase> {};

TEST_P(PatternList, FollowsTheRules)
{
    TExtensionsForm form;
    form.SetPatterns(GetParam().start);
    form.show();
    RunEntryScript(*form.Editor, GetParam().steps);
    EXPECT_EQ(form.GetPatterns(), GetParam().items);
    EXPECT_EQ(form.Editor->Selected(), GetParam().selected);
    EXPECT_EQ(EnabledButtons(*form.Editor), GetParam().enabled);
}

// A disabled button makes its step do nothing. In SeparatorIsRefused, Add is off for "*.a;*.b" and
// the list keeps only *.c; in DownAtTheEndDoesNothing, Down is off on the last row. Removing row 0
// selects the new row 0, while removing the last row leaves no selection.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternList,
    ::testing::Values(
        ListCase{"NothingSelectedAtStart", "*.c;*.h", {}, "*.c;*.h", -1, ""},
        ListCase{"BareExtensionIsAdded", "*.c", {"type:cpp", "add"}, "*.c;*.cpp", 1, "Remove Up"},
        ListCase{"DottedExtensionIsAdded", "", {"type: .cpp ", "add"}, "*.cpp", 0, "Remove"},
        ListCase{"PatternIsAddedAsTyped", "*.c", {"type:*.cpp", "add"}, "*.c;*.cpp", 1, "Remove Up"},
        ListCase{"LongExtensionKeepsItsTail", "", {"type:x.tar.gz", "add"}, "*.tar.gz", 0, "Remove"},
        ListCase{"SameInOtherCaseSelectsIt", "*.cpp;*.h", {"type:CPP", "add"}, "*.cpp;*.h", 0, "Remove Down"},
        ListCase{"ListedPatternCannotBeAdded", "*.cpp", {"type:*.CPP"}, "*.cpp", -1, ""},
        ListCase{"SeparatorIsRefused", "*.c", {"type:*.a;*.b", "add", "sel:0"}, "*.c", 0, "Remove"},
        ListCase{"ReplaceSelected", "*.c;*.h", {"sel:1", "type:hpp", "replace"}, "*.c;*.hpp", 1, "Add Remove Up"},
        ListCase{"ReplaceNeedsADifferentEntry", "*.c;*.h", {"sel:1", "type:c"}, "*.c;*.h", 1, "Add Remove Up"},
        ListCase{"RemoveSelectsTheNextEntry", "*.a;*.b;*.c", {"sel:0", "remove"}, "*.b;*.c", 0, "Remove Down"},
        ListCase{"RemoveLastLeavesNoSelection", "*.a;*.b;*.c", {"sel:2", "remove"}, "*.a;*.b", -1, ""},
        ListCase{"UpMovesAndFollows", "*.a;*.b;*.c", {"sel:2", "up"}, "*.a;*.c;*.b", 1, "Remove Up Down"},
        ListCase{"DownAtTheEndDoesNothing", "*.a;*.b", {"sel:1", "down"}, "*.a;*.b", 1, "Remove Up"},
        ListCase{"ClickBelowTheLastEntryDeselects", "*.a;*.b", {"sel:0", "below"}, "*.a;*.b", -1, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtensionsForm, EmptyListCannotBeConfirmed)
{
    TExtensionsForm form;
    form.SetPatterns("*.c");
    form.show();
    RunEntryScript(*form.Editor, {"sel:0", "remove"});
    // Answers the message box that the OK click raises, so the test does not block on it.
    ModalAnswerer answer("OK");
    form.OkButton->click();
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(answer.Text(), "Please specify the file extension(s)");
    // After the refusal the dialog stays open with a result of 0.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
}

TEST(ExtensionsForm, EnterConfirmsAndEscapeCancels)
{
    for (const auto& [key, expected] : {std::pair{Qt::Key_Return, int(QDialog::Accepted)},
                                       std::pair{Qt::Key_Escape, int(QDialog::Rejected)}}) {
        TExtensionsForm form;
        form.SetPatterns("*.c");
        int result = -1;
        // A zero-delay timer fires once exec has started its event loop; it then sends the key to
        // the focused widget, or to the form when nothing has focus.
        QTimer::singleShot(0, &form, [&] { QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &form, key); });
        // After 3 s the dialog is ended with 99, so a key that did nothing fails the check instead
        // of hanging.
        QTimer::singleShot(3000, &form, [&] { form.done(99); });
        result = form.exec();
        EXPECT_EQ(result, expected);
    }
}

TEST(ExtensionsForm, EveryControlHasANameToSpeak)
{
    TExtensionsForm form;
    for (QWidget* control : form.findChildren<QWidget*>()) {
        // Windows, Qt's own qt_-named children and controls whose focus policy is Qt::NoFocus
        // (value 0) are skipped.
        if (control->isWindow() || control->objectName().startsWith("qt_") || !control->focusPolicy())
            continue;
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
}

} // namespace
