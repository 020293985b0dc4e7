/*
 * Drives the frame from the keyboard and checks the Go To commands. Ctrl+P quick-opens a file of
 * the browsed folder. F12 and the two symbol commands use tags built over a copied fixture tree.
 * With no ctags on PATH at startup, the symbol commands are disabled. Each test starts the frame,
 * points the folder tree at `Tree` and opens documents through `OpenAt`. Popup results fill
 * asynchronously, so the tests poll with `Until` before asserting.
 */
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "search/Quickopenform.h"
#include "search/Symbolsform.h"
#include "search/Tagsbuilder.h"
#include "shell/Foldertree.h"
#include "support/Framefixture.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <functional>

namespace {

class GoToTest : public FrameFixture {
protected:
    // Lives inside the fixture's folder; `SetUp` fills it with the three files below, which the
    // expected rows of the tests come from.
    QString Tree = Folder.filePath("tree");

    void SetUp() override
    {
        // The fixture tree the tags tests use, copied so the tags see only it.
        const QString from = QStringLiteral(LECTORN_TEST_DATA "/../search/data/tagstree");
        // `QFile::copy` does not create folders, so each file's parent (e.g. `tree/src`) is made
        // first; a failed copy ends the test in `SetUp`.
        for (const char* name : {"src/shapes.h", "src/shapes.cpp", "tool.py"}) {
            QDir().mkpath(QFileInfo(Tree + u'/' + name).path());
            ASSERT_TRUE(QFile::copy(from + u'/' + name, Tree + u'/' + name)) << name;
        }
    }
    static void Until(const std::function<bool()>& done)
    {
        // Polls every 20 ms for up to 30 s and returns quietly on timeout, leaving the failure to
        // the expectation that follows.
        QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired())
            QTest::qWait(20);
    }
    TChildForm* Active() const { return Docs().ActiveDocument(); }
    // Opens a file of the tree with the caret on the first `word` of `line`.
    TChildForm* OpenAt(const QString& name, int line, const QString& word)
    {
        TChildForm* document = Open(Tree + u'/' + name);
        EXPECT_NE(document, nullptr);
        // Lines are 1-based for the editor calls but 0-based for `text()`. The column is `indexOf
        // + 2`, so "Helper" found at index 4 gives column 6; a missing word gives column 1.
        document->SynMemo1->GotoLineAndCenter(line);
        const QString text = document->SynMemo1->text(line - 1);
        document->SynMemo1->SetCaretXY({int(text.indexOf(word)) + 2, line});
        // Focus here makes the following key clicks go to this editor.
        document->SynMemo1->setFocus();
        return document;
    }
    // Found by object name on each call; null until a command has created the popup.
    TSymbolsForm* Symbols() const { return Frame->findChild<TSymbolsForm*>("SymbolsForm"); }
};

TEST_F(GoToTest, QuickOpenFromTheKeyboardOpensAFileOfTheBrowsedFolder)
{
    StartFrame();
    Panel().FoldersTreeView->SetDirectory(Tree);
    // From a document's editor too: the key is the frame's.
    TChildForm* document = Open(Tree + "/tool.py");
    ASSERT_NE(document, nullptr);
    document->SynMemo1->setFocus();
    QTest::keyClick(document->SynMemo1, Qt::Key_P, Qt::ControlModifier);
    auto* popup = Frame->findChild<TQuickOpenForm*>("QuickOpenForm");
    ASSERT_NE(popup, nullptr);
    // The popup searches from the folder the tree was set to, not the document's folder.
    EXPECT_EQ(popup->CurrentRoot(), Tree);
    // The typed letters appear in order in "shapes.cpp"; Return then opens the result chosen.
    QTest::keyClicks(popup->NameEdit, "shcpp");
    // Results arrive asynchronously, so Return is sent only once there is at least one.
    Until([&] { return !popup->Results().isEmpty(); });
    QTest::keyClick(popup->NameEdit, Qt::Key_Return);
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->FileName, Tree + "/src/shapes.cpp");
}

TEST_F(GoToTest, F12GoesToTheDefinitionOrListsSeveralTheDocumentsOwnFirst)
{
    if (TTagsBuilder::CtagsProgram().isEmpty())
        GTEST_SKIP() << "universal-ctags is not installed";
    StartFrame();
    Panel().FoldersTreeView->SetDirectory(Tree);
    TChildForm* python = OpenAt("tool.py", 3, "Helper");
    QTest::keyClick(python->SynMemo1, Qt::Key_F12);
    // Two definitions: the list comes, filled once the tags are made.
    ASSERT_NE(Symbols(), nullptr);
    Until([&] { return Symbols()->Rows().size() == 2; });
    // Rows read "name:line", in line order.
    EXPECT_EQ(Symbols()->Rows(), (QStringList{"Helper:5", "Helper:6"}));
    // The filter has focus, so Return takes the first row, Helper:5.
    EXPECT_TRUE(Symbols()->FilterEdit->hasFocus());
    QTest::keyClick(Symbols()->FilterEdit, Qt::Key_Return);
    EXPECT_EQ(Active()->FileName, Tree + "/tool.py");
    EXPECT_EQ(Active()->SynMemo1->CaretY(), 5);

    // One definition: straight there.
    TChildForm* source = OpenAt("src/shapes.cpp", 2, "Shape");
    QTest::keyClick(source->SynMemo1, Qt::Key_F12);
    // The jump happens only after the tags are made, so the test waits on the active file's name.
    Until([&] { return Active()->FileName.endsWith("shapes.h"); });
    EXPECT_EQ(Active()->FileName, Tree + "/src/shapes.h");
    EXPECT_EQ(Active()->SynMemo1->CaretY(), 3);
}

TEST_F(GoToTest, GoToSymbolListsTheDocumentsSymbolsAndInTreeSearchesThemAll)
{
    if (TTagsBuilder::CtagsProgram().isEmpty())
        GTEST_SKIP() << "universal-ctags is not installed";
    StartFrame();
    Panel().FoldersTreeView->SetDirectory(Tree);
    TChildForm* header = OpenAt("src/shapes.h", 1, "pragma");
    QTest::keyClick(header->SynMemo1, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(Symbols(), nullptr);
    Until([&] { return Symbols()->Rows().size() == 4; });
    EXPECT_EQ(Symbols()->Rows(), (QStringList{"Point:2", "x:2", "y:2", "Shape:3"}));
    QTest::keyClicks(Symbols()->FilterEdit, "shp");
    // Filtering this list is immediate, so no wait is needed; the keypad Enter on the next line is
    // accepted as well as Return.
    EXPECT_EQ(Symbols()->Rows(), QStringList{"Shape:3"});
    QTest::keyClick(Symbols()->FilterEdit, Qt::Key_Enter);
    EXPECT_EQ(Active()->SynMemo1->CaretY(), 3);

    // Back in the document, whose editor has the keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
    Until([&] { return QApplication::focusWidget() == Active()->SynMemo1; });
    EXPECT_EQ(QApplication::focusWidget(), Active()->SynMemo1);
    QTest::keyClick(Active()->SynMemo1, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(Symbols()->isVisible());
    // The key was the command's, not the editor's (which swaps two lines).
    EXPECT_FALSE(Active()->SynMemo1->Modified());
    QTest::keyClicks(Symbols()->FilterEdit, "tool");
    // A tree-wide search fills asynchronously, hence the wait for the single row.
    Until([&] { return Symbols()->Rows() == QStringList{"Tool:1"}; });
    QTest::keyClick(Symbols()->FilterEdit, Qt::Key_Return);
    EXPECT_EQ(Active()->FileName, Tree + "/tool.py");
    EXPECT_EQ(Active()->SynMemo1->CaretY(), 1);
}

TEST_F(GoToTest, WithoutCtagsTheSymbolCommandsSaySoAndStayDisabled)
{
    const QByteArray path = qgetenv("PATH");
    // PATH holds only the fixture's folder while the frame starts, so its ctags lookup finds
    // nothing. PATH is restored at once, and the actions keep the state set at startup.
    qputenv("PATH", Folder.path().toLocal8Bit());
    StartFrame();
    qputenv("PATH", path);
    for (const char* name : {"GoToDefinition1", "GoToSymbol1", "GoToSymbolInTree1"}) {
        QAction* action = MenuItem(*Frame, name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
        EXPECT_TRUE(action->text().contains("needs universal-ctags")) << name;
    }
    // Quick open does not use tags, so it stays enabled.
    EXPECT_TRUE(MenuItem(*Frame, "QuickOpen1")->isEnabled());
}

} // namespace
