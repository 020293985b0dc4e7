/*
 * Drives the settings dialog end to end against a real INI file in a temporary folder. The fixture
 * writes the file, loads the highlighter schemes from it into a shared list, and builds the dialog
 * over the INI, that list and a callback that counts requests to clear the recent list. Tests then
 * work the widgets, press OK, Escape or other buttons, and read the file back. The checks cover
 * page switching, the limits on the recent-file spin boxes, the extension list and its filter
 * modes, what OK writes and keeps, refusals that keep the dialog open, tab order and accessible
 * names.
 */
#include "settings/Entrylisteditor.h"
#include "settings/Settingsform.h"
#include "settings/Syntaxsettingsform.h"
#include "Entryscript.h"
#include "config/Syntaxsettings.h"
#include "editor/highlighters/Synhighlighters.h"
#include "platform/Dialogflags.h"
#include "platform/Inifile.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"
#include "support/Unwritable.h"

#include <QCheckBox>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets its own folder, file and highlighter set, and the dialog and INI objects live
// until the fixture is torn down, so a test may keep using the reference that Open returns.
class SettingsFormTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Built from folder, which is declared first and so already exists when this initialiser runs.
    QString path = folder.filePath("lectorn.ini");
    std::unique_ptr<TIniFile> ini;
    std::vector<std::unique_ptr<TSynCustomHighlighter>> owned = CreateHighlighters();
    // owned keeps the highlighters alive, while shared holds raw pointers to them and is what both
    // LoadSyntaxSettings and the dialog see, so checks on shared show what reached the frame's
    // highlighters.
    std::vector<TSynCustomHighlighter*> shared;
    // Incremented by the dialog's clear-recent callback; the clear-buttons test expects exactly
    // one call after one confirmed clear.
    int clearedRecent = 0;
    std::unique_ptr<TSettingsForm> form;

    // Writes the INI file, loads the schemes as the frame does and opens the
    // dialog on it.
    TSettingsForm& Open(const QByteArray& content)
    {
        // The INI is written before anything reads it; empty content gives an empty file, so every
        // setting falls back to its default.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ini = std::make_unique<TIniFile>(path);
        // Appends on every call, so a test that opens the dialog more than once must clear shared
        // between calls, as ModeOneStartsGreyedAndEmpty does, or the list would hold each
        // highlighter twice.
        for (auto& highlighter : owned)
            shared.push_back(highlighter.get());
        LoadSyntaxSettings(*ini, shared);
        // Assigning here destroys the dialog from any earlier Open; the lambda is the clear-recent
        // callback.
        form = std::make_unique<TSettingsForm>(*ini, shared, [this] { ++clearedRecent; });
        form->show();
        return *form;
    }
    QByteArray FileBytes() const
    {
        QFile file(path);
        // An unreadable file reads as empty bytes, so byte comparisons still run.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString Setting(const QString& key) { return TIniFile(path).ReadString("SETTINGS", key, "<none>"); }
};

TEST_F(SettingsFormTest, StartsOnTheFirstPageWithTheTreeFocused)
{
    TSettingsForm& dialog = Open("");
    EXPECT_EQ(dialog.windowTitle(), "Configure Lectorn");
    EXPECT_EQ(dialog.SettingsPageControl->currentWidget(), dialog.MiscOptionsTabSheet);
    EXPECT_EQ(dialog.focusWidget(), dialog.TreeView1);
    // Tree rows 0 to 2 select these pages in order; with no current item the empty page is shown.
    const QWidget* pages[] = {dialog.MiscOptionsTabSheet, dialog.SyntaxTabSheet, dialog.AdvancedTabSheet};
    for (int i = 0; i < 3; ++i) {
        dialog.TreeView1->setCurrentItem(dialog.TreeView1->topLevelItem(i));
        EXPECT_EQ(dialog.SettingsPageControl->currentWidget(), pages[i]);
    }
    dialog.TreeView1->setCurrentItem(nullptr);
    EXPECT_EQ(dialog.SettingsPageControl->currentWidget(), dialog.NoOptionTabSheet);
    // The table's seventeen, then the languages of the component's lexers.
    EXPECT_EQ(dialog.SyntaxListBox->count(), 37);
    EXPECT_EQ(dialog.SyntaxListBox->item(16)->text(), "Visual Basic Files (*.bas)");
    EXPECT_EQ(dialog.SyntaxListBox->item(17)->text(), "Shell Scripts (*.sh;*.bash;*.zsh;*.ksh)");
    // Edit stays disabled until a syntax row is current.
    EXPECT_FALSE(dialog.EditSchemeButton->isEnabled());
    dialog.SyntaxListBox->setCurrentRow(0);
    EXPECT_TRUE(dialog.EditSchemeButton->isEnabled());
}

// One row of the recent-limit table: the stored [SETTINGS] lines, then the allowed value, the
// displayed value and the displayed spin box's maximum that the dialog must show.
struct LimitsCase {
    const char* name;
    const char* stored;
    int allowed;
    int displayed;
    int displayedMaximum;
};
// gtest picks up this overload and prints the case by name instead of dumping its bytes.
void PrintTo(const LimitsCase& value, std::ostream* out) { *out << value.name; }

class RecentLimits : public SettingsFormTest, public ::testing::WithParamInterface<LimitsCase> {};

TEST_P(RecentLimits, AreLimitedWhenShown)
{
    TSettingsForm& dialog = Open(QByteArray("[SETTINGS]\n") + GetParam().stored);
    EXPECT_EQ(dialog.MaxRecentAllowedSpinEdit->value(), GetParam().allowed);
    EXPECT_EQ(dialog.MaxRecentDisplayedSpinEdit->value(), GetParam().displayed);
    EXPECT_EQ(dialog.MaxRecentDisplayedSpinEdit->maximum(), GetParam().displayedMaximum);
}

// Read together, the rows keep allowed in 5..100 and displayed in 5..25 and never above allowed,
// with the displayed maximum the smaller of allowed and 25. For 12/20 the displayed 20 is cut to
// 12 and the maximum is 12; for 3/1 both rise to 5. Text that is not a number leaves the defaults
// 100 and 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentLimits,
    ::testing::Values(LimitsCase{"Defaults", "", 100, 10, 25},
                      LimitsCase{"AllowedBelowTheCap", "MaxRecentAllowed=12\n", 12, 10, 12},
                      LimitsCase{"DisplayedAboveAllowed", "MaxRecentAllowed=12\nMaxRecentDisplayed=20\n", 12, 12, 12},
                      LimitsCase{"BelowTheRanges", "MaxRecentAllowed=3\nMaxRecentDisplayed=1\n", 5, 5, 5},
                      LimitsCase{"AboveTheRanges", "MaxRecentAllowed=1000\nMaxRecentDisplayed=99\n", 100, 25, 25},
                      LimitsCase{"NotNumbers", "MaxRecentAllowed=many\nMaxRecentDisplayed=x\n", 100, 10, 25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFormTest, AllowedValueCapsTheDisplayedOne)
{
    TSettingsForm& dialog = Open("[SETTINGS]\nMaxRecentAllowed=12\n");
    // Lowering allowed to 8 pulls both the displayed value (10) and its maximum down to 8; raising
    // it to 60 lifts the maximum to the cap of 25 but leaves the displayed 8 where it was.
    dialog.MaxRecentAllowedSpinEdit->setValue(8);
    EXPECT_EQ(dialog.MaxRecentDisplayedSpinEdit->value(), 8);
    EXPECT_EQ(dialog.MaxRecentDisplayedSpinEdit->maximum(), 8);
    dialog.MaxRecentAllowedSpinEdit->setValue(60);
    EXPECT_EQ(dialog.MaxRecentDisplayedSpinEdit->value(), 8);
    EXPECT_EQ(dialog.MaxRecentDisplayedSpinEdit->maximum(), 25);
}

// One extension-list scenario: the stored list and the entry steps, then the expected items, the
// selected row (-1 for none) and the names of the enabled buttons as EnabledButtons spells them.
struct ExtensionCase {
    const char* name;
    const char* start;
    QStringList steps;
    QStringList items;
    int selected;
    const char* enabled;
};
void PrintTo(const ExtensionCase& value, std::ostream* out) { *out << value.name; }

class ExtensionList : public SettingsFormTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ExtensionList, FollowsTheRules)
{
    // Filter=2 opens in a mode whose list is enabled, unlike Filter=1, so the steps can change it.
    TSettingsForm& dialog = Open(QByteArray("[SETTINGS]\nFilter=2\nExtensions=") + GetParam().start + "\n");
    RunEntryScript(*dialog.Extensions, GetParam().steps);
    EXPECT_EQ(dialog.Extensions->Items(), GetParam().items);
    EXPECT_EQ(dialog.Extensions->Selected(), GetParam().selected);
    EXPECT_EQ(EnabledButtons(*dialog.Extensions), GetParam().enabled);
}

// Typed text is compared without regard to case, and a leading "*." or "." is dropped. "*.cpp"
// adds "cpp", while "*.H" only selects the listed "h". "CPP" or "Cpp" typed against "cpp" adds
// nothing and leaves no row selected. Removing the last row leaves nothing selected, while
// removing a middle one selects the row that moves into its place.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionList,
    ::testing::Values(
        ExtensionCase{"PatternGivesTheExtension", "h", {"type:*.cpp", "add"}, {"h", "cpp"}, 1, "Remove Up"},
        ExtensionCase{"ListedInOtherCaseCannotBeAdded", "cpp,h", {"type:CPP", "add"}, {"cpp", "h"}, -1, ""},
        ExtensionCase{"PatternOfAListedOneSelectsIt", "cpp,h", {"type:*.H", "add"}, {"cpp", "h"}, 1, "Remove Up"},
        ExtensionCase{"ListedCannotBeAdded", "cpp", {"type:Cpp"}, {"cpp"}, -1, ""},
        ExtensionCase{"Replace", "cpp,h", {"sel:1", "type:.hpp", "replace"}, {"cpp", "hpp"}, 1, "Add Remove Up"},
        ExtensionCase{"RemoveMiddle", "a,b,c", {"sel:1", "remove"}, {"a", "c"}, 1, "Remove Up"},
        ExtensionCase{"RemoveLast", "a,b,c", {"sel:2", "remove"}, {"a", "b"}, -1, ""},
        ExtensionCase{"Down", "a,b,c", {"sel:0", "down"}, {"b", "a", "c"}, 1, "Remove Up Down"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFormTest, ShowAllGreysTheListAndGivesBackItsSelection)
{
    TSettingsForm& dialog = Open("[SETTINGS]\nFilter=3\nExtensions=cpp,h\n");
    EXPECT_TRUE(dialog.IgnoreRadioButton->isChecked());
    // A row is selected and text typed before the switch, to show that Show all empties the edit
    // and hides the selection, yet the selection of row 1 comes back when Display is chosen again.
    RunEntryScript(*dialog.Extensions, {"sel:1", "type:x"});
    dialog.ShowAllRadioButton->click();
    EXPECT_FALSE(dialog.Extensions->List->isEnabled());
    EXPECT_FALSE(dialog.Extensions->Edit->isEnabled());
    EXPECT_FALSE(dialog.Extensions->RuleLabel->isEnabled());
    EXPECT_EQ(dialog.Extensions->Edit->text(), "");
    EXPECT_EQ(dialog.Extensions->Selected(), -1);
    EXPECT_EQ(EnabledButtons(*dialog.Extensions), "");
    dialog.DisplayRadioButton->click();
    EXPECT_TRUE(dialog.Extensions->List->isEnabled());
    EXPECT_TRUE(dialog.Extensions->Edit->isEnabled());
    EXPECT_TRUE(dialog.Extensions->RuleLabel->isEnabled());
    EXPECT_EQ(dialog.Extensions->Selected(), 1);
    EXPECT_EQ(EnabledButtons(*dialog.Extensions), "Remove Up");
}

TEST_F(SettingsFormTest, ModeOneStartsGreyedAndEmpty)
{
    // Filter=1, a number outside the known modes and a non-number all open in Show all with an
    // empty, disabled list, even when extensions are stored.
    for (const char* stored : {"Filter=1\nExtensions=cpp\n", "Filter=7\nExtensions=cpp\n", "Filter=x\n"}) {
        TSettingsForm& dialog = Open(QByteArray("[SETTINGS]\n") + stored);
        EXPECT_TRUE(dialog.ShowAllRadioButton->isChecked()) << stored;
        EXPECT_FALSE(dialog.Extensions->List->isEnabled()) << stored;
        EXPECT_EQ(dialog.Extensions->List->count(), 0) << stored;
        // Each pass calls Open again, which appends to shared; clearing it keeps one pointer per
        // highlighter.
        shared.clear();
    }
}

TEST_F(SettingsFormTest, OkWritesEverySettingAndEverySection)
{
    // The stored file carries an unknown [SETTINGS] key and a Cpp section with an extra key and
    // attribute lines, so OK must keep Keep, drop Junk and rewrite Attr2.
    TSettingsForm& dialog = Open("[SETTINGS]\nFilter=1\nExtensions=old\nKeep=me\n"
                                 "[SYNTAX:Cpp]\nFilter=No bar\nAttr1=-2147483643,abc,255\n"
                                 "Attr2=-2147483643,-2147483640,255\nJunk=1\n");
    dialog.MaxRecentAllowedSpinEdit->setValue(12);
    dialog.MaxRecentDisplayedSpinEdit->setValue(7);
    dialog.LoadPreviousCheckBox->setChecked(true);
    dialog.AutoHideCheckBox->setChecked(true);
    dialog.AutoHideSpinEdit->setValue(500);
    dialog.SearchHighlightedTextCheckBox->setChecked(true);
    dialog.IgnoreRadioButton->click();
    RunEntryScript(*dialog.Extensions, {"type:*.cpp", "add", "type:h", "add"});
    dialog.OKBitBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    TIniFile written(path);
    // StoreWindowSizes is written although the test never touches it, so OK writes every known
    // key, not only the changed ones; Filter 3 is the mode that IgnoreRadioButton stands for.
    const std::pair<const char*, const char*> expected[] = {
        {"MaxRecentAllowed", "12"}, {"MaxRecentDisplayed", "7"}, {"LoadPrevious", "1"}, {"StoreWindowSizes", "0"},
        {"AutoHideFoldersFiles", "1"}, {"AutoHideDelay", "500"}, {"Filter", "3"}, {"Extensions", "cpp,h"},
        {"Keep", "me"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(Setting(key), value) << key;
    EXPECT_EQ(written.ReadString("SEARCHOPTIONS", "SearchHighlightedText", ""), "1");
    // Every highlighter gets an Enabled key in its section, not only the Cpp one that was stored.
    for (const TSynCustomHighlighter* highlighter : shared)
        EXPECT_TRUE(written.ValueExists("SYNTAX:" + highlighter->Name(), "Enabled")) << highlighter->Name().toStdString();
    EXPECT_EQ(written.ReadString("SYNTAX:Cpp", "Filter", ""), "No bar");
    // The third field comes back as 15, not the stored 255.
    EXPECT_EQ(written.ReadString("SYNTAX:Cpp", "Attr2", ""), "-2147483643,-2147483640,15");
    EXPECT_FALSE(written.ValueExists("SYNTAX:Cpp", "Junk"));
}

TEST_F(SettingsFormTest, OkInShowAllDeletesTheExtensionsAndKeepsNoDelayWithoutAutoHide)
{
    TSettingsForm& dialog = Open("[SETTINGS]\nFilter=2\nExtensions=cpp\nAutoHideDelay=40000\n");
    // A stored delay of 40000 shows as 30000, and the spin box is disabled because auto-hide is
    // off. On OK that delay is written as 0, and the Extensions key is removed because Show all is
    // chosen.
    EXPECT_EQ(dialog.AutoHideSpinEdit->value(), 30000);
    EXPECT_FALSE(dialog.AutoHideSpinEdit->isEnabled());
    dialog.ShowAllRadioButton->click();
    dialog.OKBitBtn->click();
    EXPECT_EQ(Setting("Filter"), "1");
    EXPECT_EQ(Setting("Extensions"), "<none>");
    EXPECT_EQ(Setting("AutoHideDelay"), "0");
}

// The size from which files open in the large-file view, typed with its
// mnemonic and kept in the INI. (Left at its default, an INI without the key
// stays without it: the settings-file tests.)
TEST_F(SettingsFormTest, LargeFileSizeIsTypedAndKept)
{
    TSettingsForm& dialog = Open("[SETTINGS]\nFilter=1\n");
    EXPECT_EQ(dialog.LargeFileSpinEdit->value(), 256);
    dialog.SettingsPageControl->setCurrentWidget(dialog.MiscOptionsTabSheet);
    // The Alt mnemonic is a window shortcut, which Qt delivers only to the active window.
    QApplication::setActiveWindow(&dialog);
    QTest::keyClick(&dialog, Qt::Key_L, Qt::AltModifier);
    ASSERT_TRUE(dialog.LargeFileSpinEdit->hasFocus());
    // Ctrl+A selects the shown 256 so the typed digits replace it; Return then accepts the dialog,
    // which writes the file.
    QTest::keyClick(dialog.LargeFileSpinEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.LargeFileSpinEdit, "64");
    QTest::keyClick(dialog.LargeFileSpinEdit, Qt::Key_Return);
    EXPECT_EQ(Setting("LargeFileMegabytes"), "64");
}

// The encoding of files neither UTF-8 nor recognised, chosen with its
// mnemonic, the first letters of a caption and the arrow keys; a stored
// value the list does not know shows the default.
TEST_F(SettingsFormTest, FallbackEncodingIsChosenAndKept)
{
    TSettingsForm& dialog = Open("[SETTINGS]\nFilter=1\nFallbackEncoding=NO-SUCH-CODE\n");
    // A code not in the list falls back to the WINDOWS-1252 entry.
    EXPECT_EQ(dialog.FallbackEncodingComboBox->currentData().toByteArray(), "WINDOWS-1252");
    dialog.SettingsPageControl->setCurrentWidget(dialog.MiscOptionsTabSheet);
    QApplication::setActiveWindow(&dialog);
    QTest::keyClick(&dialog, Qt::Key_U, Qt::AltModifier);
    ASSERT_TRUE(dialog.FallbackEncodingComboBox->hasFocus());
    // Typing the start of a caption jumps to the matching entry by keyboard search; Down then
    // moves to the next entry before Return accepts.
    QTest::keyClicks(dialog.FallbackEncodingComboBox, "Cyrillic");
    EXPECT_EQ(dialog.FallbackEncodingComboBox->currentData().toByteArray(), "WINDOWS-1251");
    QTest::keyClick(dialog.FallbackEncodingComboBox, Qt::Key_Down);
    QTest::keyClick(dialog.FallbackEncodingComboBox, Qt::Key_Return);
    EXPECT_EQ(Setting("FallbackEncoding"), "KOI8-R");
}

TEST_F(SettingsFormTest, ListedModeNeedsExtensions)
{
    TSettingsForm& dialog = Open("[SETTINGS]\nFilter=2\nExtensions=cpp\n");
    const QByteArray before = FileBytes();
    // Removing the only extension leaves Filter=2 with an empty list. The Advanced page is made
    // current so the check can see the refused OK switch back to the page that needs fixing.
    RunEntryScript(*dialog.Extensions, {"sel:0", "remove"});
    dialog.TreeView1->setCurrentItem(dialog.TreeView1->topLevelItem(2));
    // Made before the click, since the message box opens during it.
    ModalAnswerer answer("OK");
    dialog.OKBitBtn->click();
    EXPECT_EQ(answer.Text(), "Please specify the file extension(s)");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.SettingsPageControl->currentWidget(), dialog.MiscOptionsTabSheet);
    // The refused OK writes nothing.
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(SettingsFormTest, CancelChangesNothingOnDiskOrInTheHighlighters)
{
    TSettingsForm& dialog = Open("[SETTINGS]\nMaxRecentAllowed=50\n");
    const QByteArray before = FileBytes();
    // The dialog's EditHighlighters are changed directly to show they stay apart from shared when
    // the dialog is cancelled.
    const int style = shared[0]->GetAttribute(0)->Style();
    dialog.MaxRecentAllowedSpinEdit->setValue(20);
    dialog.LoadPreviousCheckBox->setChecked(true);
    dialog.EditHighlighters[0]->GetAttribute(0)->SetStyle(style ^ fsBold);
    dialog.EditHighlighters[0]->SetDefaultFilter("Changed|*.zz");
    // Escape rejects, and neither the INI bytes nor the shared highlighter's style and filter may
    // change.
    QTest::keyClick(dialog.TreeView1, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(shared[0]->GetAttribute(0)->Style(), style);
    EXPECT_NE(shared[0]->DefaultFilter(), "Changed|*.zz");
}

TEST_F(SettingsFormTest, EnterIsOk)
{
    TSettingsForm& dialog = Open("");
    // Return on the tree accepts, and even an empty INI gets the defaults written, here
    // MaxRecentAllowed=100.
    QTest::keyClick(dialog.TreeView1, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Setting("MaxRecentAllowed"), "100");
}

TEST_F(SettingsFormTest, EditedSchemeReachesTheHighlightersOnOk)
{
    TSettingsForm& dialog = Open("");
    // Selecting row 0 enables the edit button, whose scheme editor is answered by the callback
    // below.
    dialog.TreeView1->setCurrentItem(dialog.TreeView1->topLevelItem(1));
    dialog.SyntaxListBox->setCurrentRow(0);
    const int before = shared[0]->GetAttribute(0)->Style();
    // Runs inside the modal scheme editor: toggles bold on attribute 0, renames the scheme and
    // presses BitBtn1, which accepts it.
    ModalAnswerer edit([](QWidget* window) {
        auto* editor = qobject_cast<TSyntaxSettingsForm*>(window);
        editor->AttrListBox->setCurrentRow(0);
        editor->BoldCheckBox->click();
        editor->SyntaxLabelEdit->setText("Sources");
        editor->BitBtn1->click();
    });
    dialog.EditSchemeButton->click();
    ASSERT_TRUE(edit.Answered());
    // The list row shows the new name at once, but shared keeps the old style until OK; after OK
    // both the style and the filter have reached it, and the INI's Cpp Filter matches.
    EXPECT_TRUE(dialog.SyntaxListBox->item(0)->text().startsWith("Sources ("));
    EXPECT_EQ(shared[0]->GetAttribute(0)->Style(), before);
    dialog.OKBitBtn->click();
    EXPECT_EQ(shared[0]->GetAttribute(0)->Style(), before ^ fsBold);
    EXPECT_TRUE(shared[0]->DefaultFilter().startsWith("Sources ("));
    EXPECT_EQ(TIniFile(path).ReadString("SYNTAX:Cpp", "Filter", ""), shared[0]->DefaultFilter());
}

TEST_F(SettingsFormTest, UnwritableFileKeepsTheDialogAndTheHighlighters)
{
    TSettingsForm& dialog = Open("[SETTINGS]\nMaxRecentAllowed=50\n");
    // Skipped where MakeUnwritable reports failure.
    if (!MakeUnwritable(path))
        GTEST_SKIP() << "cannot make a file unwritable here";
    const QByteArray before = FileBytes();
    dialog.MaxRecentAllowedSpinEdit->setValue(20);
    dialog.EditHighlighters[0]->SetDefaultFilter("Changed|*.zz");
    ModalAnswerer answer("OK");
    dialog.OKBitBtn->click();
    MakeWritableAgain(path);
    // A failed write shows the path in a message, keeps the dialog open with the user's value,
    // leaves the file's bytes alone, and does not hand the edited filter to shared.
    EXPECT_EQ(answer.Text(), "Unable to write to " + path);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.MaxRecentAllowedSpinEdit->value(), 20);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_NE(shared[0]->DefaultFilter(), "Changed|*.zz");
}

TEST_F(SettingsFormTest, ClearButtonsActAtOnceWhateverTheOutcome)
{
    // Both lists are stored so that each clear has something to remove.
    TSettingsForm& dialog = Open("[SEARCHSTRINGS]\nString1=x\n[SEARCHFOLDERS]\nFolder1=/tmp\n");
    {
        // The confirmation's title is the button's caption and its text a fixed question;
        // answering No leaves the strings section on disk.
        ModalAnswerer no("No");
        dialog.ClearSearchStringsButton->click();
        EXPECT_EQ(no.Title(), "Clear Search Strings");
        EXPECT_EQ(no.Text(), "Are you sure?");
    }
    EXPECT_TRUE(TIniFile(path).SectionExists("SEARCHSTRINGS"));
    // Each confirmed clear acts at once. Closing with BitBtn1 afterwards does not undo it, and the
    // recent-list clear goes through the callback exactly once.
    for (QPushButton* button : {dialog.ClearSearchStringsButton, dialog.ClearSearchFoldersButton,
                                dialog.ClearRecentButton}) {
        ModalAnswerer yes("Yes");
        button->click();
        EXPECT_EQ(yes.Title(), button->text());
    }
    dialog.BitBtn1->click();
    EXPECT_FALSE(TIniFile(path).SectionExists("SEARCHSTRINGS"));
    EXPECT_FALSE(TIniFile(path).SectionExists("SEARCHFOLDERS"));
    EXPECT_EQ(clearedRecent, 1);
}

// A confirmation's title is the button's caption, longer than its question:
// the box is made wide enough for a window manager to show all of it.
TEST_F(SettingsFormTest, ConfirmationsAreWideEnoughForTheirTitles)
{
    TSettingsForm& dialog = Open("");
    for (QPushButton* button : {dialog.ClearRecentButton, dialog.ClearSearchStringsButton,
                                dialog.ClearSearchFoldersButton}) {
        // Measured inside the callback while the box is still shown, then compared after it
        // closes.
        int width = 0;
        int room = 0;
        {
            ModalAnswerer no([&](QWidget* box) {
                width = box->width();
                room = TitleRoom(box);
                PressButton(box, "No");
            });
            button->click();
            ASSERT_TRUE(no.Answered());
            EXPECT_EQ(no.Title(), button->text());
        }
        EXPECT_GE(width, room) << button->text().toStdString();
    }
    // All three were answered No, so the recent callback never ran.
    EXPECT_EQ(clearedRecent, 0);
}

TEST_F(SettingsFormTest, TabFollowsTheLayout)
{
    // Filter=2 and auto-hide on make the extension controls and the delay spin box enabled, so
    // they join the chain.
    TSettingsForm& dialog = Open("[SETTINGS]\nFilter=2\nExtensions=a,b\nAutoHideFoldersFiles=1\n");
    QStringList chain;
    QWidget* widget = dialog.TreeView1;
    // Walks the whole focus chain once, from the tree back to the tree, keeping only widgets that
    // Tab can stop on.
    do {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != dialog.TreeView1);
    const QStringList expected{"TreeView1", "MaxRecentAllowedSpinEdit", "MaxRecentDisplayedSpinEdit",
                               "LoadPreviousCheckBox", "WindowSizesCheckBox", "TabbedDocumentsCheckBox", "AutoHideCheckBox", "AutoHideSpinEdit",
                               "SearchHighlightedTextCheckBox", "LargeFileSpinEdit", "FallbackEncodingComboBox",
                               "ShowAllRadioButton", "DisplayRadioButton",
                               "IgnoreRadioButton", "ExtensionsListBox", "NewExtensionEdit", "BitBtn1", "OKBitBtn"};
    // Unnamed widgets and Qt's own qt_ children, such as a spin box's inner line edit, are left
    // out, so only the dialog's named controls are compared.
    QStringList named;
    for (const QString& name : chain)
        if (!name.isEmpty() && !name.startsWith("qt_"))
            named << name;
    EXPECT_EQ(named, expected);
}

TEST_F(SettingsFormTest, EveryControlHasANameToSpeak)
{
    TSettingsForm& dialog = Open("");
    // Windows, unnamed children and qt_ children are skipped, so only the dialog's own named
    // controls must carry an accessible name.
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        if (control->isWindow() || control->objectName().isEmpty() || control->objectName().startsWith("qt_"))
            continue;
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
}

} // namespace
