/*
 * Tests the Find Text dialog against an INI file in a temporary folder. It covers what the dialog
 * loads from the SEARCHSTRINGS, SEARCHFOLDERS, SEARCHMASKS, SEARCHEXCLUDES and SEARCHOPTIONS
 * sections, what it writes back on Find or Cancel, and when it refuses to close. Each test builds
 * a TIniFile on IniPath, constructs the dialog on it, drives it with clicks or key presses, and
 * then reads the file back through Section or ReadIni. Other tests follow the completion lists of
 * the boxes and the focus order and mnemonics of the fields.
 */
#include "search/Findfilesform.h"
#include "platform/Finddialog.h"
#include "platform/Inifile.h"
#include "shell/Accombobox.h"
#include "support/QtPrinters.h"
#include "support/Userkeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class FindFilesDialogTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    // Both paths lie inside the temporary folder, which goes away with the fixture; SetUp creates
    // Searched, the folder the dialog is asked to search.
    QString IniPath = Folder.filePath("lectorn.ini");
    QString Searched = Folder.filePath("tree");

    // Stops the test if the folder cannot be made.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Searched)); }

    void WriteIni(const QByteArray& content)
    {
        QFile file(IniPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written as raw bytes, so each test sets sections and keys exactly; the file is closed
        // when it leaves scope.
        file.write(content);
    }
    QByteArray ReadIni() const
    {
        QFile file(IniPath);
        // A missing file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList Section(const QString& section) const
    {
        TIniFile ini(IniPath);
        QStringList values;
        // Values come back as key=value lines in file order. section(u'=', 1) keeps everything
        // after the first '=', so "1=/some/where" gives "/some/where" and a value holding '='
        // stays whole.
        ini.ReadSectionValues(section, values);
        for (QString& value : values)
            value = value.section(u'=', 1);
        return values;
    }
    // Escape closes an open completion list and nothing else.
    static void CloseCompletion()
    {
        // Escape with no list open would reach the dialog and reject it, so it is pressed only
        // while a list is up.
        if (PopupOpen())
            PressKey(Qt::Key_Escape);
    }
    static void Enter(QComboBox* combo, const QString& text)
    {
        combo->setFocus();
        // Selecting everything first makes the typed text replace what the box held.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
    }
};

TEST_F(FindFilesDialogTest, FirstUseStartsEmptyAndEveryControlIsNamed)
{
    TIniFile ini(IniPath);
    // With no INI file the boxes start empty and every checkbox but Skip Ignored is unchecked.
    TFindFilesDialog dialog(ini);
    EXPECT_EQ(dialog.windowTitle(), "Find Text");
    EXPECT_TRUE(dialog.TextComboBox->currentText().isEmpty());
    EXPECT_TRUE(dialog.FolderComboBox->currentText().isEmpty());
    for (QCheckBox* box : {dialog.IncludeSubfoldersCheckBox, dialog.MatchCaseCheckBox, dialog.WholeWordCheckBox})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    // Ignored files are skipped unless the user says otherwise.
    EXPECT_TRUE(dialog.SkipIgnoredCheckBox->isChecked());
    // Every named widget except Qt's own (prefixed qt_) must carry an accessible name.
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_"))
            continue;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
    // Button1 is the default button, which Return triggers.
    EXPECT_TRUE(dialog.Button1->isDefault());
    EXPECT_EQ(dialog.GetSearchFolder(), "");
}

TEST_F(FindFilesDialogTest, HistoriesAndOptionsComeFromTheIniFile)
{
    WriteIni("[SEARCHSTRINGS]\n1=Foo\n2=bar\n[SEARCHFOLDERS]\n1=/some/where\n"
             "[SEARCHOPTIONS]\nIncludeSubfolders=1\nMatchCase=0\nWholeWord=1\n");
    TIniFile ini(IniPath);
    TFindFilesDialog dialog(ini);
    // The first history entry becomes the current text, and both entries fill the list.
    EXPECT_EQ(dialog.GetSearchText(), "Foo");
    EXPECT_EQ(dialog.TextComboBox->count(), 2);
    // The folder is handed back with a trailing slash.
    EXPECT_EQ(dialog.GetSearchFolder(), "/some/where/");
    EXPECT_TRUE(dialog.GetIncludeSubfolders());
    // MatchCase=0 and WholeWord=1 give just frWholeWord; IncludeSubfolders is read through its own
    // getter.
    EXPECT_EQ(dialog.GetSearchOptions(), frWholeWord);
}

TEST_F(FindFilesDialogTest, TheLastTextAndFolderAreOfferedSelectedSoTypingReplacesThem)
{
    WriteIni(QString("[SEARCHSTRINGS]\n1=old text\n[SEARCHFOLDERS]\n1=%1\n").arg(Searched).toUtf8());
    TIniFile ini(IniPath);
    TFindFilesDialog dialog(ini);
    dialog.show();
    QApplication::processEvents();
    for (QComboBox* box : {dialog.TextComboBox, dialog.FolderComboBox}) {
        // The current text starts fully selected, so the first key typed replaces it.
        EXPECT_EQ(box->lineEdit()->selectedText(), box->currentText());
        EXPECT_FALSE(box->currentText().isEmpty());
    }
    dialog.TextComboBox->setFocus();
    QTest::keyClicks(dialog.TextComboBox->lineEdit(), "new");
    EXPECT_EQ(dialog.TextComboBox->currentText(), "new");
}

TEST_F(FindFilesDialogTest, FindMovesAKnownTextToTheTopAndAddsANewOne)
{
    WriteIni("[SEARCHSTRINGS]\n1=Foo\n2=bar\n[SEARCHFOLDERS]\n1=/elsewhere\n");
    TIniFile ini(IniPath);
    TFindFilesDialog dialog(ini);
    dialog.show();
    // "BAR" differs from the stored "bar" only in case.
    Enter(dialog.TextComboBox, "BAR");
    Enter(dialog.FolderComboBox, Searched);
    dialog.MatchCaseCheckBox->setChecked(true);
    dialog.Button1->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.GetSearchText(), "BAR");
    EXPECT_EQ(dialog.GetSearchFolder(), Searched + "/");
    // The known entry moves to the top in its stored spelling and is not added again, while
    // GetSearchText returns the typed "BAR". The new folder goes first.
    EXPECT_EQ(Section("SEARCHSTRINGS"), (QStringList{"bar", "Foo"}));
    EXPECT_EQ(Section("SEARCHFOLDERS"), (QStringList{Searched, "/elsewhere"}));
    EXPECT_TRUE(TIniFile(IniPath).ReadBool("SEARCHOPTIONS", "MatchCase", false));
}

TEST_F(FindFilesDialogTest, EmptyFieldsOrAMissingFolderLeaveTheDialogOpenAndWriteNothing)
{
    struct Case {
        const char* text;
        QString folder;
    };
    // An empty text, an empty folder, and two paths that name no existing folder.
    const std::vector<Case> cases = {
        {"", Searched}, {"needle", ""}, {"needle", Folder.filePath("missing")}, {"needle", IniPath}};
    for (const Case& test : cases) {
        // Removing the file first lets the check below see whether this pass wrote it.
        QFile::remove(IniPath);
        TIniFile ini(IniPath);
        TFindFilesDialog dialog(ini);
        dialog.show();
        Enter(dialog.TextComboBox, test.text);
        Enter(dialog.FolderComboBox, test.folder);
        dialog.Button1->click();
        // The click is refused, so the dialog stays up and nothing is written.
        EXPECT_TRUE(dialog.isVisible()) << test.text << " in " << test.folder.toStdString();
        EXPECT_FALSE(QFile::exists(IniPath)) << test.text << " in " << test.folder.toStdString();
        dialog.hide();
        dialog.setResult(0);
    }
}

TEST_F(FindFilesDialogTest, CancelStillWritesTheHistoriesAndTheOptions)
{
    WriteIni("[SEARCHSTRINGS]\n1=Foo\n");
    TIniFile ini(IniPath);
    TFindFilesDialog dialog(ini);
    dialog.show();
    Enter(dialog.TextComboBox, "typed but not searched");
    dialog.WholeWordCheckBox->setChecked(true);
    dialog.IncludeSubfoldersCheckBox->setChecked(true);
    // Escape rejects the dialog, yet the ticked options are saved.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The typed text is not added to the history when the dialog is cancelled.
    EXPECT_EQ(Section("SEARCHSTRINGS"), QStringList{"Foo"});
    TIniFile written(IniPath);
    EXPECT_TRUE(written.ReadBool("SEARCHOPTIONS", "WholeWord", false));
    EXPECT_TRUE(written.ReadBool("SEARCHOPTIONS", "IncludeSubfolders", false));
    // Read with a default of true, so false proves that MatchCase was written as 0.
    EXPECT_FALSE(written.ReadBool("SEARCHOPTIONS", "MatchCase", true));
}

// In the real dialog the box has the focus and hands the keys to its edit
// itself: the completion must still see them.
TEST_F(FindFilesDialogTest, TheCompletionFollowsTheKeysTheBoxGets)
{
    WriteIni("[SEARCHSTRINGS]\n1=needle\n2=other\n");
    TIniFile ini(IniPath);
    TFindFilesDialog dialog(ini);
    dialog.show();
    dialog.activateWindow();
    // Real activation and focus, so that PressKey and TypeKeys reach the box the way a user's keys
    // would.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QLineEdit* edit = dialog.TextComboBox->lineEdit();
    ASSERT_EQ(QApplication::focusWidget(), dialog.TextComboBox);

    TypeKeys("ne");
    // Typing "ne" completes inline to the remembered "needle", with the appended "edle" selected.
    EXPECT_EQ(edit->text(), "needle");
    EXPECT_EQ(edit->selectedText(), "edle");
    PressKey(Qt::Key_Escape);
    EXPECT_FALSE(PopupOpen());
    EXPECT_TRUE(dialog.isVisible()) << "Escape closes the list first";
    // Backspace deletes only the selected, appended part.
    PressKey(Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "ne") << "what was appended goes, and does not come back";
    PressKey(Qt::Key_Escape);
    ASSERT_FALSE(PopupOpen());
    PressKey(Qt::Key_Down);
    EXPECT_TRUE(PopupOpen()) << "Down drops the list";
    auto* text = qobject_cast<TACComboBox*>(dialog.TextComboBox);
    ASSERT_NE(text, nullptr);
    // Only "needle" starts with "ne"; "other" is left out.
    EXPECT_EQ(text->AutoComplete().AutoCompleteObject()->Matches(), QStringList{"needle"});
    // A string picked in the list takes the text's place; that Enter ends there.
    PressKey(Qt::Key_Down);
    // Down moves into the list, and Return takes the entry and closes the list without accepting
    // the dialog.
    PressKey(Qt::Key_Return);
    EXPECT_FALSE(PopupOpen());
    EXPECT_EQ(edit->text(), "needle");
    EXPECT_TRUE(dialog.isVisible());

    // Tab with the rest of "needle" appended to "NE" accepts "needle" as it is
    // spelt; "NEEDLE" typed in full stays.
    for (const auto& [typed, kept] : {std::pair{"NE", "needle"}, std::pair{"NEEDLE", "NEEDLE"}}) {
        dialog.TextComboBox->setFocus();
        // Ctrl+A selects everything, so the typed text replaces the box's content.
        PressKey(Qt::Key_A, Qt::ControlModifier);
        TypeKeys(typed);
        EXPECT_TRUE(PopupOpen());
        PressKey(Qt::Key_Tab);
        EXPECT_EQ(dialog.GetSearchText(), kept);
        // Tab accepts and moves the focus on to the folder box.
        EXPECT_EQ(QApplication::focusWidget(), dialog.FolderComboBox);
    }
}

// The scope is typed and ticked with the keyboard alone, reached by the
// labels' mnemonics, and comes back from the INI file the next time.
TEST_F(FindFilesDialogTest, TheScopeIsTypedWithTheKeysAndComesBackNextTime)
{
    WriteIni("[SEARCHMASKS]\n1=*.txt\n[SEARCHEXCLUDES]\n1=node_modules\n");
    {
        TIniFile ini(IniPath);
        TFindFilesDialog dialog(ini);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // The scope is loaded from the first entries of SEARCHMASKS and SEARCHEXCLUDES.
        EXPECT_EQ(dialog.GetScope().FileMasks, "*.txt");
        EXPECT_EQ(dialog.GetScope().Exclude, "node_modules");
        Enter(dialog.TextComboBox, "needle");
        Enter(dialog.FolderComboBox, Searched);
        CloseCompletion();
        PressKey(Qt::Key_M, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), dialog.FileMasksComboBox);
        PressKey(Qt::Key_A, Qt::ControlModifier);
        TypeKeys("*.cpp;*.h");
        CloseCompletion();
        PressKey(Qt::Key_E, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), dialog.ExcludeComboBox);
        PressKey(Qt::Key_A, Qt::ControlModifier);
        TypeKeys(".git;build");
        CloseCompletion();
        // Alt+I clicks the box (a click that shows, so it ends a moment
        // later); Space then toggles it back and forth.
        PressKey(Qt::Key_I, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.SkipIgnoredCheckBox->isDown(); }));
        // The box starts checked, so the click leaves it unchecked.
        EXPECT_FALSE(dialog.SkipIgnoredCheckBox->isChecked());
        ASSERT_EQ(QApplication::focusWidget(), dialog.SkipIgnoredCheckBox);
        PressKey(Qt::Key_Space);
        PressKey(Qt::Key_Space);
        // Two presses of Space leave the box as it was.
        EXPECT_FALSE(dialog.SkipIgnoredCheckBox->isChecked());
        EXPECT_EQ(dialog.GetScope().FileMasks, "*.cpp;*.h");
        EXPECT_EQ(dialog.GetScope().Exclude, ".git;build");
        // Return triggers the default button and accepts the dialog.
        PressKey(Qt::Key_Return);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    // In both histories the new entry goes before the older one.
    EXPECT_EQ(Section("SEARCHMASKS"), (QStringList{"*.cpp;*.h", "*.txt"}));
    EXPECT_EQ(Section("SEARCHEXCLUDES"), (QStringList{".git;build", "node_modules"}));
    TIniFile ini(IniPath);
    // Read with a default of true, so false shows that the unticked box was written.
    EXPECT_FALSE(ini.ReadBool("SEARCHOPTIONS", "SkipIgnoredFiles", true));
    // A fresh dialog on the same file restores the whole scope.
    TFindFilesDialog again(ini);
    EXPECT_EQ(again.GetScope().FileMasks, "*.cpp;*.h");
    EXPECT_EQ(again.GetScope().Exclude, ".git;build");
    EXPECT_FALSE(again.GetScope().SkipIgnored);
}

// Tab goes through the fields in the order they stand.
TEST_F(FindFilesDialogTest, TabWalksFromTheFolderThroughTheScopeToTheOptions)
{
    TIniFile ini(IniPath);
    TFindFilesDialog dialog(ini);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.FolderComboBox->setFocus();
    // Starting in the folder box, each Tab should land on these in turn; a failure names the
    // widget that was expected.
    const std::vector<QWidget*> order = {dialog.Button3, dialog.FileMasksComboBox, dialog.ExcludeComboBox,
                                         dialog.IncludeSubfoldersCheckBox, dialog.SkipIgnoredCheckBox,
                                         dialog.MatchCaseCheckBox};
    for (QWidget* next : order) {
        PressKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST_F(FindFilesDialogTest, TheHistoryGrowsWithoutLimit)
{
    QByteArray content = "[SEARCHSTRINGS]\n";
    for (int index = 1; index <= 60; ++index)
        content += QByteArray::number(index) + "=text" + QByteArray::number(index) + "\n";
    WriteIni(content);
    TIniFile ini(IniPath);
    TFindFilesDialog dialog(ini);
    dialog.show();
    Enter(dialog.TextComboBox, "new text");
    Enter(dialog.FolderComboBox, Searched);
    dialog.Button1->click();
    const QStringList history = Section("SEARCHSTRINGS");
    // 60 kept plus the new one: no entry is dropped, and the oldest, text60, stays last.
    ASSERT_EQ(history.size(), 61);
    EXPECT_EQ(history.first(), "new text");
    EXPECT_EQ(history.last(), "text60");
}

TEST_F(FindFilesDialogTest, TheBoxesCompleteFromTheirHistoriesAndTheFolderAlsoFromTheDisk)
{
    ASSERT_TRUE(QDir().mkpath(Searched + "/alphabet"));
    WriteIni("[SEARCHSTRINGS]\n1=Foo\n2=barrel\n[SEARCHFOLDERS]\n1=/nowhere/remembered\n");
    TIniFile ini(IniPath);
    TFindFilesDialog dialog(ini);
    dialog.show();
    QApplication::processEvents(); // the boxes take up their edit fields
    struct Case {
        QComboBox* box;
        QString typed;
        QString expected;
    };
    const Case cases[] = {
        {dialog.TextComboBox, "bar", "barrel"},                                // its own history
        {dialog.TextComboBox, Searched + "/alph", Searched + "/alph"},         // never the disk
        {dialog.FolderComboBox, Searched + "/alph", Searched + "/alphabet"},   // a folder on disk
        {dialog.FolderComboBox, "/nowhere/rem", "/nowhere/remembered"},        // its own history
        {dialog.FolderComboBox, Folder.path() + "/lectorn.in", Folder.path() + "/lectorn.in"}, // not files
    };
    for (const Case& test : cases) {
        Enter(test.box, test.typed);
        // After typing, currentText shows any inline completion.
        EXPECT_EQ(test.box->currentText(), test.expected) << test.typed.toStdString();
    }

    // A folder both remembered and on the disk is offered once.
    WriteIni(QString("[SEARCHFOLDERS]\n1=%1/alphabet\n").arg(Searched).toUtf8());
    TIniFile again(IniPath);
    TFindFilesDialog second(again);
    second.show();
    QApplication::processEvents();
    Enter(second.FolderComboBox, Searched + "/alph");
    auto* folder = qobject_cast<TACComboBox*>(second.FolderComboBox);
    ASSERT_NE(folder, nullptr);
    // The folder is listed once, though it comes both from the history and from the disk.
    EXPECT_EQ(folder->AutoComplete().AutoCompleteObject()->Matches(), QStringList{Searched + "/alphabet"});

    // Down opens the list of what completes the text.
    Enter(dialog.TextComboBox, "F");
    auto* text = qobject_cast<TACComboBox*>(dialog.TextComboBox);
    ASSERT_NE(text, nullptr);
    // The list is hidden first, so that Down has to open it.
    text->AutoComplete().AutoCompleteObject()->Completer()->popup()->hide();
    QTest::keyClick(text->lineEdit(), Qt::Key_Down);
    unsigned status = 0;
    // GetDropDownStatus writes its flags into status; acddVisible set means the list is showing.
    text->AutoComplete().AutoCompleteObject()->GetDropDownStatus(&status);
    EXPECT_TRUE(status & TACCompleter::acddVisible);
}

} // namespace

namespace {

// The text as a regular expression: a pattern that does not compile keeps the
// dialog open with the engine's reason and writes nothing; one that compiles
// is taken, and the box is kept with the other options.
TEST_F(FindFilesDialogTest, ARegularExpressionIsCheckedBeforeTheDialogCloses)
{
    {
        TIniFile ini(IniPath);
        TFindFilesDialog dialog(ini);
        dialog.show();
        // "(abc" leaves a group unclosed, so it does not compile as a pattern.
        Enter(dialog.TextComboBox, "(abc");
        Enter(dialog.FolderComboBox, Searched);
        CloseCompletion();
        dialog.RegularExpressionCheckBox->setFocus();
        // Space ticks the box as a user would.
        QTest::keyClick(dialog.RegularExpressionCheckBox, Qt::Key_Space);
        ASSERT_TRUE(dialog.RegularExpressionCheckBox->isChecked());
        dialog.Button1->click();
        EXPECT_TRUE(dialog.isVisible());
        // Result 0: the dialog is neither accepted nor rejected.
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_FALSE(dialog.ErrorLabel->isHidden());
        // The label carries the engine's message; only the part naming the missing parenthesis is
        // checked.
        EXPECT_TRUE(dialog.ErrorLabel->text().contains("missing )")) << dialog.ErrorLabel->text().toStdString();
        EXPECT_FALSE(QFile::exists(IniPath));

        Enter(dialog.TextComboBox, "(abc)\\d");
        CloseCompletion();
        // Changing the text to a valid pattern hides the error before Find is pressed.
        EXPECT_TRUE(dialog.ErrorLabel->isHidden());
        dialog.Button1->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The regular expression flag is the only option set.
        EXPECT_EQ(dialog.GetSearchOptions(), frRegularExpression);
    }
    // Reads the raw file once the dialog and its TIniFile are gone at the end of the block.
    EXPECT_TRUE(ReadIni().contains("RegularExpression=1")) << ReadIni().toStdString();
    TIniFile ini(IniPath);
    TFindFilesDialog again(ini);
    // A new dialog on the same file starts with the box ticked.
    EXPECT_TRUE(again.RegularExpressionCheckBox->isChecked());
}

} // namespace
