// What typing an extension stores, in the settings dialog's file-list filter
// and in a highlighter's pattern editor: both read typed text the same way.
#include "settings/Entrylisteditor.h"
#include "settings/Extensionsform.h"
#include "settings/Settingsform.h"
#include "config/Syntaxsettings.h"
#include "editor/highlighters/Synhighlighters.h"
#include "platform/Inifile.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One typed text and what each of the two lists stores for it.
struct EntryCase {
    const char* name;
    const char* typed;
    const char* filterStored;   // SETTINGS Extensions, the list starting as "c"
    const char* patternsStored; // the highlighter's patterns, starting as "*.c"
};
// Names a case in gtest's output by its name rather than its bytes.
void PrintTo(const EntryCase& value, std::ostream* out) { *out << value.name; }

// Types `typed` into the editor's edit and, when Add takes it, tabs to Add
// and presses it.
void TypeAndAdd(TEntryListEditor& editor, const QString& typed)
{
    // The window must be active for key clicks and Tab to move focus as they would for a user.
    QWidget* window = editor.window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    editor.Edit->setFocus();
    QTest::keyClicks(editor.Edit, typed);
    // Tab lands on Add only when Add is enabled, since disabled widgets take no focus; refused
    // text is therefore never added.
    QTest::keyClick(editor.Edit, Qt::Key_Tab);
    if (QApplication::focusWidget() == editor.AddButton)
        QTest::keyClick(editor.AddButton, Qt::Key_Space);
}

class ExtensionEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ExtensionEntry, IsStoredTheSameWayByBothLists)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("lectorn.ini");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The filter list starts as the single extension c.
        file.write("[SETTINGS]\nFilter=2\nExtensions=c\n");
    }
    TIniFile ini(path);
    // owned keeps the highlighters alive for the test; the forms get plain pointers.
    std::vector<std::unique_ptr<TSynCustomHighlighter>> owned = CreateHighlighters();
    std::vector<TSynCustomHighlighter*> shared;
    for (auto& highlighter : owned)
        shared.push_back(highlighter.get());
    LoadSyntaxSettings(ini, shared);
    {
        // Scoped so the settings form is destroyed before the pattern editor is shown.
        TSettingsForm settings(ini, shared, [] {});
        settings.show();
        EXPECT_EQ(settings.Extensions->RuleLabel->text(), "cpp, .cpp and *.CPP all give cpp: letter case is ignored.");
        TypeAndAdd(*settings.Extensions, GetParam().typed);
        // OK writes the settings; a new TIniFile then reads what reached the file.
        settings.OKBitBtn->click();
        EXPECT_EQ(TIniFile(path).ReadString("SETTINGS", "Extensions", "<none>"), GetParam().filterStored);
    }

    TExtensionsForm patterns;
    patterns.SetPatterns("*.c");
    patterns.show();
    // The pattern editor's rule shows patterns where the filter's rule showed bare extensions.
    EXPECT_EQ(patterns.Editor->RuleLabel->text(), "cpp, .cpp and *.CPP all give *.cpp: letter case is ignored.");
    TypeAndAdd(*patterns.Editor, GetParam().typed);
    patterns.OkButton->click();
    EXPECT_EQ(patterns.result(), QDialog::Accepted);
    EXPECT_EQ(patterns.GetPatterns(), GetParam().patternsStored);
}

// The filter stores lower-case extensions joined by commas, and the pattern editor stores "*."
// patterns joined by semicolons. Text that gives no extension, or one already listed in any letter
// case, leaves both lists as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionEntry,
    ::testing::Values(EntryCase{"Bare", "cc", "c,cc", "*.c;*.cc"},
                      EntryCase{"DotUpperCase", ".PY", "c,py", "*.c;*.py"},
                      EntryCase{"Pattern", "*.Cpp", "c,cpp", "*.c;*.cpp"},
                      EntryCase{"FileName", "main.H", "c,h", "*.c;*.h"},
                      EntryCase{"TwoParts", "x.tar.gz", "c,tar.gz", "*.c;*.tar.gz"},
                      EntryCase{"BlanksAround", "  .hpp ", "c,hpp", "*.c;*.hpp"},
                      EntryCase{"ListedInOtherCase", "*.C", "c", "*.c"},
                      EntryCase{"EveryFile", "*.*", "c", "*.c"},
                      EntryCase{"Wildcard", "*.c?", "c", "*.c"},
                      EntryCase{"NothingAfterTheDot", "cpp.", "c", "*.c"},
                      EntryCase{"Separator", "a;b", "c", "*.c"},
                      EntryCase{"Comma", "a,b", "c", "*.c"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
