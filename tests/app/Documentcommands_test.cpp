/*
 * Tests how the main frame opens, shows, closes and colours documents. DocumentCommandsTest builds
 * on FrameFixture, which starts the frame, writes files into a temporary folder and opens them.
 * Its VisibleDocumentItems lists the document menu items currently visible, which tests compare
 * with allItems or oneDocumentItems. Parameterised suites cover failed opens, caret placement from
 * a character index and highlighter choice by extension. Single tests cover read-only files,
 * reopening an open file, Close All with a cancelled question and the View menu's window list.
 */
#include "app/Mainform.h"
#include "config/Syntaxsettings.h"
#include "documents/Childform.h"
#include "documents/Statusmessagepanel.h"
#include "documents/Syntaxchoiceform.h"
#include "platform/Inifile.h"
#include "editor/Synmemo.h"
#include "editor/highlighters/Synhighlighter.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"
#include "support/Unwritable.h"

#include <Qsci/qscilexer.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class DocumentCommandsTest : public FrameFixture {
protected:
    // Collects the object names of the visible items in the order of allItems, so the result can
    // be compared as a whole list.
    QStringList VisibleDocumentItems() const
    {
        QStringList visible;
        for (QAction* item : {MenuItem(*Frame, "Close1"), MenuItem(*Frame, "CloseAll1"), MenuItem(*Frame, "Save1"), MenuItem(*Frame, "SaveAs1"), MenuItem(*Frame, "Find1"),
                              MenuItem(*Frame, "FindNext1"), MenuItem(*Frame, "View1")})
            if (item->isVisible())
                visible << item->objectName();
        return visible;
    }
    // Close All is absent from oneDocumentItems: it shows only once two or more documents are
    // open.
    const QStringList allItems{"Close1", "CloseAll1", "Save1", "SaveAs1", "Find1", "FindNext1", "View1"};
    const QStringList oneDocumentItems{"Close1", "Save1", "SaveAs1", "Find1", "FindNext1", "View1"};
};

TEST_F(DocumentCommandsTest, OpeningShowsTheDocumentMaximisedAndItsMenus)
{
    StartFrame();
    TChildForm* first = Open(MakeFile("one.txt", "one\n"));
    ASSERT_NE(first, nullptr);
    // A new document's subwindow opens maximised and is titled with its full file name. Opening a
    // file also puts that name in the recent list.
    EXPECT_TRUE(first->parentWidget()->isMaximized());
    EXPECT_EQ(first->windowTitle(), first->FileName);
    EXPECT_EQ(VisibleDocumentItems(), oneDocumentItems);
    EXPECT_EQ(Docs().RecentFiles().Items, QStringList{first->FileName});
    Open(MakeFile("two.txt", "two\n"));
    // The second document brings Close All into view.
    EXPECT_EQ(VisibleDocumentItems(), allItems);
    EXPECT_EQ(Docs().Count(), 2);
}

TEST_F(DocumentCommandsTest, MissingPathsAndFoldersAreIgnoredSilently)
{
    StartFrame();
    // Neither a missing file nor a folder produces a window or a message box. Settle lets queued
    // events run before counting.
    Docs().OpenFile(Folder.filePath("missing.txt"));
    Docs().OpenFile(Folder.path());
    Settle();
    EXPECT_EQ(Docs().Count(), 0);
    EXPECT_TRUE(VisibleDocumentItems().isEmpty());
}

struct FailedOpenCase {
    const char* name;
    // Called on the freshly created empty file to turn it into the failing kind.
    void (*make)(const QString& path);
    const char* extension;
    const char* message; // how the reason begins
};

// Names each case in gtest output by its name field.
void PrintTo(const FailedOpenCase& test, std::ostream* out)
{
    *out << test.name;
}

class FailedOpen : public DocumentCommandsTest, public ::testing::WithParamInterface<FailedOpenCase> {};

TEST_P(FailedOpen, LeavesNoWindowBehindAndSaysWhyInAFileErrorBox)
{
    // Loaded into the editor whatever its size, not shown paged.
    WriteIni("[SETTINGS]\nLargeFileMegabytes=1048576\n");
    StartFrame();
    // A good document is opened first, to show that a failed open leaves the count, the menus and
    // the recent list as they were.
    Open(MakeFile("fine.txt", "fine\n"));
    const QString path = MakeFile(QStringLiteral("failing.") + QLatin1String(GetParam().extension), "");
    GetParam().make(path);
    // The error box is modal, so the answerer that presses OK is armed before the open starts.
    ModalAnswerer told(QStringLiteral("OK"));
    Docs().OpenFile(path);
    Settle();
    ASSERT_TRUE(told.Answered());
    EXPECT_EQ(told.Title(), "File Error");
    // The message is the path, a blank line, then the reason. Only its start is compared, so
    // TooLarge's empty message checks just the fixed prefix.
    EXPECT_TRUE(told.Text().startsWith(path + "\n\nFile not loaded: " + QLatin1String(GetParam().message)))
        << told.Text().toStdString();
    EXPECT_EQ(Docs().Count(), 1);
    EXPECT_EQ(VisibleDocumentItems(), oneDocumentItems);
    EXPECT_EQ(Docs().RecentFiles().Items.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedOpen,
    ::testing::Values(
        // Larger than the editor can hold; sparse, so it costs no disk.
        FailedOpenCase{"TooLarge",
                       [](const QString& path) {
                           // 3LL keeps the product 3 × 1024 × 1024 × 1024 = 3221225472 in 64 bits;
                           // in int arithmetic it would overflow.
                           ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 3LL * 1024 * 1024 * 1024), 0);
                       },
                       "txt", ""},
        FailedOpenCase{"CorruptFormFile",
                       [](const QString& path) {
                           QFile file(path);
                           ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                           // A .dfm file is parsed as form data when loaded, so text that is no
                           // form is rejected with Invalid form data.
                           file.write("garbage that is no form");
                       },
                       "dfm", "Invalid form data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentCommandsTest, LoadErrorIsShownInThePlainWordsOfTheSystem)
{
    StartFrame();
    TChildForm document(Folder.filePath("vanished.txt"));
    // LoadFile is called directly on a child form never opened through the frame. On failure it
    // disables the editor and shows the system's error text in bold on red.
    EXPECT_FALSE(document.LoadFile(nullptr, -1));
    EXPECT_EQ(document.StatusText(), "File not loaded: No such file or directory");
    EXPECT_FALSE(document.SynMemo1->isEnabled());
    EXPECT_EQ(document.StatusBackColor, clRed);
    EXPECT_TRUE(document.StatusBold);

    // A pipe put in a file's place neither blocks the program nor loads.
    const QString pipe = Folder.filePath("pipe.txt");
    // 0600 lets only the owner read and write the pipe. The expected reason here is the load's own
    // wording, not a system message.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    TChildForm piped(pipe);
    EXPECT_FALSE(piped.LoadFile(nullptr, -1));
    EXPECT_EQ(piped.StatusText(), "File not loaded: Not a regular file");
}

TEST_F(DocumentCommandsTest, ReadOnlyFileOpensLockedAndRefusingInput)
{
    StartFrame();
    const QString path = MakeFile("locked.txt", "locked\n");
    // The test is skipped where the file cannot be made unwritable, since nothing about locking
    // could then be checked.
    if (!MakeUnwritable(path))
        GTEST_SKIP() << "cannot make an unwritable file here";
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->SynMemo1->ReadOnly());
    EXPECT_FALSE(document->LockImage->isHidden());
    EXPECT_EQ(document->StatusText(), "Ready");
    // The context menu sets its check marks when it is about to show, so the signal is emitted by
    // hand before ReadOnly1 is read.
    Q_EMIT document->PopupMenu1->aboutToShow();
    EXPECT_TRUE(document->ReadOnly1->isChecked());
    document->SynMemo1->setFocus();
    // Typed keys must leave the buffer's bytes exactly as loaded.
    QTest::keyClicks(document->SynMemo1, "xyz");
    EXPECT_EQ(document->SynMemo1->GetBytes(), "locked\n");
    // The frame, and with it the document, is destroyed before write permission is given back.
    Frame.reset();
    MakeWritableAgain(path);
}

TEST_F(DocumentCommandsTest, PositionMarksItsLineUntilTheCaretMoves)
{
    StartFrame();
    const QString path = MakeFile("lines.txt", "first\r\nsecond\r\nthird\r\n");
    TChildForm* document = Open(path, 9); // "second", column 3
    ASSERT_NE(document, nullptr);
    // MarkedLine holds the 1-based line the position named.
    EXPECT_EQ(document->MarkedLine, 2);
    EXPECT_EQ(document->SynMemo1->CaretXY(), (TBufferCoord{3, 2}));
    EXPECT_EQ(document->RowPanel->text(), "Row: 2");
    EXPECT_EQ(document->ColPanel->text(), "Col: 3");
    EXPECT_EQ(document->StatusText(), "Ready");

    // Any caret move clears the mark to -1 and blanks the Ready status.
    document->SynMemo1->SetCaretXY({1, 3});
    EXPECT_EQ(document->MarkedLine, -1);
    EXPECT_EQ(document->StatusText(), "");
    EXPECT_EQ(document->RowPanel->text(), "Row: 3");
}

struct IndexCase {
    const char* name;
    QByteArray text;
    qint64 index;
    TBufferCoord place;
};

class CharacterIndex : public DocumentCommandsTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(CharacterIndex, CountsTwoForEveryLineEnd)
{
    StartFrame();
    TChildForm* document = Open(MakeFile("index.txt", GetParam().text), GetParam().index);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->SynMemo1->CaretXY(), GetParam().place);
    // The reverse conversion is checked only for indexes inside the text. PastTheEnd is clamped to
    // the end, so its index cannot come back unchanged.
    if (GetParam().index <= GetParam().text.size()) {
        EXPECT_EQ(document->SynMemo1->RowColToCharIndex(GetParam().place), GetParam().index);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CharacterIndex,
                         ::testing::Values(IndexCase{"StartOfText", "ab\ncd\n", 0, {1, 1}},
                                           IndexCase{"LfSecondLine", "ab\ncd\n", 5, {2, 2}},
                                           IndexCase{"CrSecondLine", "ab\rcd\r", 4, {1, 2}},
                                           IndexCase{"CrLfSecondLine", "ab\r\ncd", 5, {2, 2}},
                                           IndexCase{"MixedThirdLine", "a\r\nbb\ncc", 8, {2, 3}},
                                           IndexCase{"PastTheEnd", "ab\ncd", 500, {3, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentCommandsTest, OpeningAnOpenFileBringsItForwardWithThePosition)
{
    StartFrame();
    const QString path = MakeFile("same.txt", "one\ntwo\nthree\n");
    TChildForm* document = Open(path);
    Open(MakeFile("other.txt", "x"));
    const QString link = Folder.filePath("alias.txt");
    // A symbolic link to the open file must be recognised as the same document: no third window
    // opens, and the recent list keeps the original path.
    ASSERT_TRUE(QFile::link(path, link));
    Docs().OpenFile(link, 10);
    Settle();
    EXPECT_EQ(Docs().Count(), 2);
    EXPECT_EQ(Docs().ActiveDocument(), document);
    EXPECT_EQ(document->MarkedLine, 3);
    EXPECT_EQ(Docs().RecentFiles().Items.first(), path);
    // Opening again with -1 brings the document forward with no position and clears the mark.
    Docs().OpenFile(path, -1);
    EXPECT_EQ(document->MarkedLine, -1);
}

TEST_F(DocumentCommandsTest, CloseAllKeepsADocumentWhoseQuestionIsCancelled)
{
    StartFrame();
    Open(MakeFile("a.txt", "a"));
    TChildForm* modified = Open(MakeFile("b.txt", "b"));
    Open(MakeFile("c.txt", "c"));
    // Only the middle document is modified, so Close All asks one question and the unmodified
    // documents close.
    modified->SynMemo1->insert("changed ");
    ASSERT_TRUE(modified->SynMemo1->Modified());
    // Cancelling the save question keeps that document open and leaves the menus as they are for
    // one document.
    ModalAnswerer cancel("Cancel");
    MenuItem(*Frame, "CloseAll1")->trigger();
    Settle();
    EXPECT_TRUE(cancel.Answered());
    EXPECT_EQ(cancel.Title(), "Save Changes?");
    EXPECT_EQ(cancel.Text(), "The file has been modified:\n\n" + modified->FileName + "\n\nSave the changes?");
    ASSERT_EQ(Docs().Count(), 1);
    EXPECT_EQ(Docs().Documents().first(), modified);
    EXPECT_EQ(VisibleDocumentItems(), oneDocumentItems);
}

TEST_F(DocumentCommandsTest, ClosingTheLastDocumentHidesItsMenusAndShowsThePanel)
{
    StartFrame();
    TChildForm* document = Open(MakeFile("a.txt", "a"));
    // The panel is hidden first, to show that closing the last document brings it back.
    Panel().Panel->HidePanel();
    document->SynMemo1->insert("x");
    {
        // No closes the document without saving. The inner scope ends the answerer before the
        // checks.
        ModalAnswerer no("No");
        MenuItem(*Frame, "Close1")->trigger();
        Settle();
        EXPECT_TRUE(no.Answered());
    }
    EXPECT_EQ(Docs().Count(), 0);
    EXPECT_TRUE(VisibleDocumentItems().isEmpty());
    EXPECT_TRUE(Panel().Panel->PanelVisible());
    EXPECT_EQ(ReadFile(Folder.filePath("a.txt")), "a") << "No closes without writing";
}

TEST_F(DocumentCommandsTest, ViewMenuListsTheDocumentsWithTheActiveOneChecked)
{
    StartFrame();
    const QString a = MakeFile("a.txt", "a");
    const QString b = MakeFile("b.txt", "b");
    Open(a);
    Open(b);
    // The window list is built when the menu is about to show, so the signal is emitted before its
    // actions are read.
    Q_EMIT MenuOf(*Frame, "View1")->aboutToShow();
    QStringList entries;
    // Word Wrap is also checkable, so it is skipped; the remaining checkable actions are the
    // window entries.
    for (QAction* action : MenuOf(*Frame, "View1")->actions())
        if (action->isCheckable() && action != MenuItem(*Frame, "WordWrap1"))
            entries << QString("%1%2").arg(action->isChecked() ? "*" : "").arg(action->text());
    // Entries carry an accelerator number and the full path. A star marks the checked one: the
    // active document, which was opened last.
    EXPECT_EQ(entries, (QStringList{"&1 " + a, "*&2 " + b}));
}

struct PickCase {
    const char* name;
    const char* fileName;
    const char* highlighter; // "" for plain text
};

class PickHighlighter : public DocumentCommandsTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickHighlighter, ByExtensionIgnoringCase)
{
    StartFrame();
    // Only the name decides the result. A null result means plain text and is compared as an empty
    // name.
    TSynCustomHighlighter* picked = Docs().PickHighlighter(Folder.filePath(GetParam().fileName));
    EXPECT_EQ(picked ? picked->Name() : QString(), QString(GetParam().highlighter));
}

// Extensions match regardless of case (A.CPP, s.CSS). .hpp goes to Cpp and .dfm to Dfm; a name
// with no extension or an unknown one gets none.
INSTANTIATE_TEST_SUITE_P(Cases, PickHighlighter,
                         ::testing::Values(PickCase{"Cpp", "a.cpp", "Cpp"}, PickCase{"UpperCase", "A.CPP", "Cpp"},
                                           PickCase{"NoExtension", "README", ""}, PickCase{"Unknown", "x.zzz", ""},
                                           PickCase{"Python", "run.py", "Python"}, PickCase{"Form", "Main.dfm", "Dfm"},
                                           PickCase{"Header", "lib.hpp", "Cpp"}, PickCase{"Css", "s.CSS", "Css"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file whose name says nothing is coloured by what its first line names;
// a shell script, a Makefile and a Rust file by the component's own lexers.
TEST_F(DocumentCommandsTest, ContentAndComponentLexersChooseTheColouring)
{
    StartFrame();
    struct Case {
        const char* file;
        QByteArray content;
        const char* highlighter;
        const char* lexer; // the editor's lexer's language
    };
    const Case cases[] = {
        {"vector", "// <vector> -*- C++ -*-\n#include <bits/c++config.h>\n", "Cpp", "C/C++"},
        {"configure", "#!/bin/sh\nif true; then :; fi\n", "Bash", "Bash"},
        {"Makefile", "all:\n\techo done\n", "Makefile", "Makefile"},
        {"main.rs", "fn main() {}\n", "Rust", "Rust"},
        {"notes", "nothing to go by\n", "", ""},
    };
    // Each file is opened in turn and checked while it is the active document. Both the
    // highlighter's name and the editor lexer's language are compared, with an empty string
    // standing for none.
    for (const Case& row : cases) {
        Docs().OpenFile(MakeFile(row.file, row.content));
        Settle();
        TChildForm* document = Docs().ActiveDocument();
        ASSERT_NE(document, nullptr) << row.file;
        const TSynCustomHighlighter* highlighter = document->SynMemo1->Highlighter();
        EXPECT_EQ(highlighter ? highlighter->Name() : QString(), QString(row.highlighter)) << row.file;
        QsciLexer* lexer = document->SynMemo1->lexer();
        EXPECT_EQ(lexer ? QString(lexer->language()) : QString(), QString(row.lexer)) << row.file;
    }
}

TEST_F(DocumentCommandsTest, SharedExtensionLetsTheUserChoose)
{
    StartFrame();
    QStringList lines;
    // The chooser lists every highlighter whose filter holds the extension, two for .inc, in the
    // order recorded below.
    ModalAnswerer choose([&](QWidget* dialog) {
        auto* chooser = qobject_cast<TSyntaxChoicerForm*>(dialog);
        for (int i = 0; i < chooser->ListBox1->count(); ++i)
            lines << chooser->ListBox1->item(i)->text();
        chooser->OkButton->click(); // nothing selected: refused
        EXPECT_TRUE(chooser->isVisible());
        // Row 1 is the second line, the PHP entry.
        chooser->ListBox1->setCurrentRow(1);
        chooser->OkButton->click();
    });
    TSynCustomHighlighter* picked = Docs().PickHighlighter("x.inc");
    EXPECT_EQ(choose.Title(), "Select a Syntax Highlighter");
    EXPECT_EQ(lines, (QStringList{"Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)", "PHP Files (*.php,*.php3,*.phtml,*.inc)"}));
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->Name(), "PHP");

    // Answering None gives a null highlighter.
    ModalAnswerer none("None");
    EXPECT_EQ(Docs().PickHighlighter("y.inc"), nullptr);
    EXPECT_TRUE(none.Answered());
}

} // namespace
