#include "app/Fileslistview.h"
#include "app/Mainform.h"
#include "documents/Childform.h"
#include "editor/Pagedview.h"
#include "editor/Synmemo.h"
#include "search/Filesearchresults.h"
#include "search/Findfilesform.h"
#include "shell/Foldertree.h"
#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"
#include "platform/Inifile.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"
#include "support/Userkeys.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

class FindInFilesTest : public FrameFixture {
protected:
    // Runs Find In Files, filling the dialog with `text` and `folder`.
    void FindInFiles(const QString& text, const QString& folder)
    {
        ModalAnswerer answer([&](QWidget* widget) {
            auto* dialog = qobject_cast<TFindFilesDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            dialog->TextComboBox->setEditText(text);
            dialog->FolderComboBox->setEditText(folder);
            dialog->Button1->click();
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog refused the request";
                dialog->reject();
            }
        });
        MenuItem(*Frame, "FindInFiles1")->trigger();
        ASSERT_TRUE(answer.Answered());
    }
    // Runs Find In Files as a user does, from the frame's command, and hands
    // the open dialog to `keys`, which must close it.
    void FindInFilesByKeys(const std::function<void(TFindFilesDialog*)>& keys)
    {
        ModalAnswerer answer([&](QWidget* widget) {
            auto* dialog = qobject_cast<TFindFilesDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            keys(dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog->reject();
            }
        });
        MenuItem(*Frame, "FindInFiles1")->trigger();
        ASSERT_TRUE(answer.Answered());
    }
    // "file (position)" per row, the files named from `root` on.
    static QStringList Rows(const QString& root)
    {
        QStringList rows;
        for (const ResultInfo& row : FileSearchResultsForm->Results())
            rows << QStringLiteral("%1 (%2)").arg(row.FileName().mid(root.size() + 1)).arg(row.Position);
        return rows;
    }
    QStringList Section(const QString& section) const
    {
        TIniFile ini(IniPath);
        QStringList values;
        ini.ReadSectionValues(section, values);
        for (QString& value : values)
            value = value.section(u'=', 1);
        return values;
    }

    static void WaitForScan()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return !FileSearchResultsForm || !FileSearchResultsForm->Scanning(); }, 60000));
    }

    // Delivers a drag of `data` to `target` as the window system would: enter,
    // then drop. Returns whether the enter was accepted.
    static bool Drop(QWidget* target, QMimeData* data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        const QPoint point = target->rect().center();
        QDragEnterEvent enter(point, actions, data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(point), actions, data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        EXPECT_EQ(drop.isAccepted(), enter.isAccepted());
        if (drop.isAccepted()) {
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        }
        return enter.isAccepted();
    }
    QStringList OpenNames() const
    {
        QStringList names;
        for (QMdiSubWindow* window : DocumentArea(*Frame)->subWindowList(QMdiArea::CreationOrder))
            names.append(QFileInfo(qobject_cast<TChildForm*>(window->widget())->FileName).fileName());
        return names;
    }
};

TEST_F(FindInFilesTest, ResultsDockAtTheBottomAndOpenTheMatchWithItsLineMarked)
{
    StartFrame();
    QDir().mkpath(Folder.filePath("tree"));
    MakeFile("tree/a.txt", "first\nsecond line with needle\n");
    FindInFiles("needle", Folder.filePath("tree"));
    ASSERT_NE(FileSearchResultsForm, nullptr);
    EXPECT_EQ(DockSite(*Frame)->dockWidgetArea(FileSearchResultsForm), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(FileSearchResultsForm->isFloating());
    EXPECT_TRUE(FileSearchResultsForm->isVisible());
    WaitForScan();
    ASSERT_EQ(FileSearchResultsForm->Results().size(), 1U);
    EXPECT_EQ(FileSearchResultsForm->Results()[0].FileName(), Folder.filePath("tree/a.txt"));

    QTableView* list = FileSearchResultsForm->ListView1;
    const QRect rect = list->visualRect(list->model()->index(0, 0));
    // As the window system delivers it: a click, then the double-click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    TChildForm* document = Docs().ActiveDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->MarkedLine, 2);
    EXPECT_EQ(document->SynMemo1->CaretXY(), (TBufferCoord{18, 2}));

    // A second search reuses the window where it stands.
    TFileSearchResultsForm* window = FileSearchResultsForm;
    window->setFloating(true);
    FindInFiles("second", Folder.filePath("tree"));
    EXPECT_EQ(FileSearchResultsForm, window);
    EXPECT_TRUE(window->isFloating());
    WaitForScan();
}

// A file shown in the paged view is never decoded whole, so the row's
// character index means nothing there: its match opens at the row's line and
// byte, selected, however far the index has come when it is asked.
TEST_F(FindInFilesTest, AResultInALargeFileOpensThePagedViewAtItsLine)
{
    WriteIni("[SETTINGS]\nLargeFileMegabytes=1\n");
    StartFrame();
    QDir().mkpath(Folder.filePath("tree"));
    QByteArray text;
    for (int line = 1; line <= 90000; ++line)
        text += "log line " + QByteArray::number(line) + (line == 84321 ? " has the needle\r\n" : "\r\n");
    MakeFile("tree/big.log", text);
    FindInFiles("needle", Folder.filePath("tree"));
    WaitForScan();
    ASSERT_EQ(FileSearchResultsForm->MatchCount(), 1);
    QApplication::setActiveWindow(Frame.get());
    FileSearchResultsForm->ListView1->setFocus();
    QTest::keyClick(FileSearchResultsForm->ListView1, Qt::Key_F4);
    TChildForm* document = Docs().ActiveDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->PagedView, nullptr);
    TPagedView* view = document->PagedView;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Caret().Line == 84320; }));
    EXPECT_EQ(view->Caret().Byte, 23u);
    EXPECT_EQ(view->SelectedBytes(), "needle");
    EXPECT_EQ(document->RowPanel->text(), "Row: 84321");
}

// F4 and Shift+F4 step through the rows with the keyboard in a document, in
// the panel or in the results: the row becomes current and its match opens,
// selected, the caret at its start.
TEST_F(FindInFilesTest, F4AndShiftF4OpenTheNextAndPreviousResultWhereverTheFocusIs)
{
    StartFrame();
    QDir().mkpath(Folder.filePath("tree"));
    MakeFile("tree/a.txt", "one\ntwo\nabc needle\nneedle again\nlast needle\n");
    FindInFiles("needle", Folder.filePath("tree"));
    WaitForScan();
    ASSERT_EQ(FileSearchResultsForm->MatchCount(), 3);
    QTableView* list = FileSearchResultsForm->ListView1;
    const PanelControls panel = Panel();
    const auto press = [&](QWidget* focus, Qt::KeyboardModifiers modifiers) {
        QApplication::setActiveWindow(Frame.get());
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_F4, modifiers);
    };
    struct Step {
        const char* where;
        std::function<QWidget*()> focus;
        Qt::KeyboardModifiers modifiers;
        int row;
        TBufferCoord caret;
    };
    const auto editor = [&]() -> QWidget* { return Docs().ActiveDocument()->SynMemo1; };
    const std::vector<Step> steps = {
        {"the folder tree", [&]() -> QWidget* { return panel.FoldersTreeView; }, {}, 0, {5, 3}},
        {"the editor", editor, {}, 1, {1, 4}},
        {"the file list", [&]() -> QWidget* { return panel.FilesListView; }, {}, 2, {6, 5}},
        {"the editor, backwards", editor, Qt::ShiftModifier, 1, {1, 4}},
        {"the results, backwards", [&]() -> QWidget* { return list; }, Qt::ShiftModifier, 0, {5, 3}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.where);
        press(step.focus(), step.modifiers);
        EXPECT_EQ(list->currentIndex().row(), step.row);
        TChildForm* document = Docs().ActiveDocument();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->SynMemo1->CaretXY(), step.caret);
        EXPECT_EQ(document->SynMemo1->GetSelText(), "needle");
        EXPECT_EQ(document->MarkedLine, step.caret.Line);
    }
    EXPECT_EQ(Docs().Count(), 1);
}

// Closed, the results window goes; the View menu brings it back with its
// rows and its current row, as F4 does, also with no document open.
TEST_F(FindInFilesTest, ClosedResultsComeBackFromTheViewMenuWithTheirRows)
{
    StartFrame();
    const QString tree = Folder.filePath("tree");
    QDir().mkpath(tree);
    MakeFile("tree/a.txt", "needle\ntwo needle\n");
    QAction* item = MenuItem(*Frame, "SearchResults1");
    EXPECT_EQ(item->text(), "&Search Results");
    EXPECT_FALSE(MenuItem(*Frame, "View1")->isVisible());
    FindInFiles("needle", tree);
    WaitForScan();
    EXPECT_TRUE(MenuItem(*Frame, "View1")->isVisible()) << "the results can be reached from it";
    const QStringList rows = Rows(tree);
    ASSERT_EQ(rows.size(), 2);
    FileSearchResultsForm->ListView1->setCurrentIndex(FileSearchResultsForm->ListView1->model()->index(1, 0));

    const auto closeResults = [] {
        QPointer<TFileSearchResultsForm> window = FileSearchResultsForm;
        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    };
    closeResults();
    EXPECT_EQ(FileSearchResultsForm, nullptr);
    EXPECT_TRUE(MenuItem(*Frame, "View1")->isVisible());
    EXPECT_TRUE(item->isEnabled());
    QApplication::setActiveWindow(Frame.get());
    item->trigger();
    ASSERT_NE(FileSearchResultsForm, nullptr);
    EXPECT_TRUE(FileSearchResultsForm->isVisible());
    EXPECT_EQ(DockSite(*Frame)->dockWidgetArea(FileSearchResultsForm), Qt::BottomDockWidgetArea);
    EXPECT_EQ(Rows(tree), rows);
    EXPECT_EQ(FileSearchResultsForm->StatusBar1->text(), "Results Founds: 2");
    EXPECT_EQ(FileSearchResultsForm->ListView1->currentIndex().row(), 1);
    EXPECT_TRUE(FileSearchResultsForm->ListView1->hasFocus());

    // F4 brings it back too, and goes on from its current row.
    closeResults();
    MenuItem(*Frame, "NextResult1")->trigger();
    ASSERT_NE(FileSearchResultsForm, nullptr);
    EXPECT_EQ(FileSearchResultsForm->ListView1->currentIndex().row(), 0);
    ASSERT_NE(Docs().ActiveDocument(), nullptr);
    EXPECT_EQ(Docs().ActiveDocument()->SynMemo1->CaretXY(), (TBufferCoord{1, 1}));

    // A window closed without rows leaves nothing to bring back.
    FileSearchResultsForm->ClearResults1->trigger();
    closeResults();
    EXPECT_FALSE(item->isEnabled());
    MenuItem(*Frame, "Close1")->trigger();
    Settle();
    EXPECT_EQ(Docs().Count(), 0);
    EXPECT_FALSE(MenuItem(*Frame, "View1")->isVisible());
}

TEST_F(FindInFilesTest, ShowInFoldersSelectsTheFilesFolderInThePanel)
{
    StartFrame();
    const QString tree = Folder.filePath("tree");
    QDir().mkpath(tree);
    MakeFile("tree/other.txt", "nothing\n");
    MakeFile("tree/a.txt", "needle\n");
    FindInFiles("needle", tree);
    WaitForScan();
    const PanelControls panel = Panel();
    panel.PageControl1->setCurrentWidget(panel.FavoriteFilesTabSheet);
    QTableView* list = FileSearchResultsForm->ListView1;
    QApplication::setActiveWindow(Frame.get());
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    PressKey(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(FileSearchResultsForm->PopupMenu1->isVisible());
    FileSearchResultsForm->ShowInFolders1->trigger();
    FileSearchResultsForm->PopupMenu1->hide();
    EXPECT_EQ(panel.PageControl1->currentWidget(), panel.FoldersTabSheet);
    EXPECT_EQ(panel.FoldersTreeView->Directory(), tree);
    EXPECT_EQ(panel.FilesListView->currentIndex().data().toString(), "a.txt");
    EXPECT_TRUE(panel.FoldersTreeView->hasFocus());
}

TEST_F(FindInFilesTest, TheFirstEnterSearchesForTheLastTextInTheLastFolder)
{
    const QString tree = Folder.filePath("tree");
    QDir().mkpath(tree);
    MakeFile("tree/a.txt", "a needle\n");
    WriteIni(QString("[SEARCHSTRINGS]\n1=needle\n2=other\n[SEARCHFOLDERS]\n1=%1\n").arg(tree).toUtf8());
    StartFrame();
    FindInFilesByKeys([&](TFindFilesDialog* dialog) {
        EXPECT_EQ(dialog->TextComboBox->lineEdit()->selectedText(), "needle");
        PressKey(Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible()) << "the first Enter was taken for something else";
    });
    WaitForScan();
    EXPECT_EQ(Rows(tree), QStringList{"a.txt (2)"});
}

// The history offers "zq_token" and ".../cs" while the user types
// "ZQ_TOKEN" and ".../CS"; Enter or Tab while the list is open must not put
// the offers in place of the text.
TEST_F(FindInFilesTest, TheSearchUsesTheTextAndTheFolderAsTypedNotAsTheHistorySpellsThem)
{
    const QString tree = Folder.filePath("tree");
    QDir().mkpath(tree + "/cs");
    QDir().mkpath(tree + "/CS");
    MakeFile("tree/cs/lower.txt", "zq_token ZQ_TOKEN\n");
    MakeFile("tree/CS/lower.txt", "zq_token\n");
    MakeFile("tree/CS/upper.txt", "ZQ_TOKEN\n");
    WriteIni(QString("[SEARCHSTRINGS]\n1=zq_token\n[SEARCHFOLDERS]\n1=%1/cs\n[SEARCHOPTIONS]\nMatchCase=1\n")
                 .arg(tree)
                 .toUtf8());
    StartFrame();

    // The text alone, in the remembered folder.
    FindInFilesByKeys([&](TFindFilesDialog* dialog) {
        TypeKeys("ZQ_TOKEN");
        EXPECT_TRUE(PopupOpen()) << "the history is offered";
        PressKey(Qt::Key_Return);
        EXPECT_EQ(dialog->GetSearchText(), "ZQ_TOKEN");
    });
    WaitForScan();
    EXPECT_EQ(Rows(tree), QStringList{"cs/lower.txt (9)"});

    // The text, then the other folder.
    FindInFilesByKeys([&](TFindFilesDialog* dialog) {
        TypeKeys("ZQ_TOKEN");
        PressKey(Qt::Key_Tab);
        TypeKeys(tree + "/CS");
        EXPECT_TRUE(PopupOpen()) << "both folders are offered";
        EXPECT_EQ(dialog->TextComboBox->currentText(), "ZQ_TOKEN");
        EXPECT_EQ(dialog->FolderComboBox->currentText(), tree + "/CS");
        PressKey(Qt::Key_Return);
    });
    WaitForScan();
    EXPECT_EQ(Rows(tree), QStringList{"CS/upper.txt (0)"});
    // The text history keeps its own spelling; another folder is another entry.
    EXPECT_EQ(Section("SEARCHSTRINGS"), QStringList{"zq_token"});
    EXPECT_EQ(Section("SEARCHFOLDERS"), (QStringList{tree + "/CS", tree + "/cs"}));
}

// Names are bytes to the system: a folder and a file whose names are not
// UTF-8 are searched, listed and opened under their own names, whether the
// folder comes from the history or from the completion of what is typed.
TEST_F(FindInFilesTest, AFolderAndAFileWhoseNamesAreNotUtf8AreSearchedAndOpened)
{
    const QByteArray tree = EncodeFileName(Folder.filePath("tree"));
    const QByteArray folder = tree + "/caf\xe9";
    const QByteArray file = folder + "/na\xefve.txt";
    const QByteArray content = "first\nsecond needle\n";
    ASSERT_EQ(::mkdir(tree.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    {
        TFileDescriptor out(::open(file.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        ASSERT_EQ(::write(out.get(), content.constData(), size_t(content.size())), content.size());
    }
    WriteIni("[SEARCHSTRINGS]\n1=needle\n[SEARCHFOLDERS]\n1=" + folder + "\n");
    StartFrame();
    const std::vector<std::pair<const char*, std::function<void()>>> sources = {
        {"the history", [] {}},
        {"the completion of the typed folder",
         [&] {
             PressKey(Qt::Key_Tab);
             TypeKeys(DecodeFileName(tree) + "/ca");
         }},
    };
    for (const auto& [source, keys] : sources) {
        SCOPED_TRACE(source);
        FindInFilesByKeys([&](TFindFilesDialog* dialog) {
            keys();
            EXPECT_EQ(EncodeFileName(dialog->FolderComboBox->currentText()), folder);
            PressKey(Qt::Key_Return);
        });
        WaitForScan();
        ASSERT_EQ(FileSearchResultsForm->Results().size(), 1U);
        EXPECT_EQ(EncodeFileName(FileSearchResultsForm->Results()[0].FileName()), file);

        QTableView* list = FileSearchResultsForm->ListView1;
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        TChildForm* document = Docs().ActiveDocument();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(EncodeFileName(document->FileName), file);
        EXPECT_EQ(document->SynMemo1->GetBytes(), content);
        EXPECT_EQ(document->MarkedLine, 2);
        document->close();
        Settle();
    }
    ::unlink(file.constData()); // QTemporaryDir cannot name them
    ::rmdir(folder.constData());
}

TEST_F(FindInFilesTest, AScanWithoutRowsSaysSo)
{
    StartFrame();
    QDir().mkpath(Folder.filePath("tree"));
    MakeFile("tree/a.txt", "nothing here\n");
    FindInFiles("needle", Folder.filePath("tree"));
    ModalAnswerer message("OK", 60000);
    WaitForScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return message.Answered(); }, 60000));
    EXPECT_EQ(message.Text(), "No Matches Found!");
    EXPECT_EQ(FileSearchResultsForm->StatusBar1->text(), "Results Founds: 0");
}

TEST_F(FindInFilesTest, DroppedFilesOpenInTheirOrderOnTheFrameAndOnAnEditor)
{
    StartFrame();
    const QString one = MakeFile("one.txt", "1\n");
    const QString two = MakeFile("two.txt", "2\n");
    const QString three = MakeFile("three.txt", "3\n");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(two), QUrl::fromLocalFile(Folder.path()), QUrl::fromLocalFile(one),
                   QUrl("https://example.org/x.txt")});
    EXPECT_TRUE(Drop(Frame.get(), &files));
    EXPECT_EQ(OpenNames(), (QStringList{"two.txt", "one.txt"}));

    // On an editor: files open, the editor's text is left alone.
    TChildForm* editor = Docs().ActiveDocument();
    const QByteArray before = editor->SynMemo1->GetBytes();
    QMimeData more;
    more.setUrls({QUrl::fromLocalFile(three), QUrl::fromLocalFile(two)});
    EXPECT_TRUE(Drop(editor->SynMemo1->viewport(), &more));
    EXPECT_EQ(OpenNames(), (QStringList{"two.txt", "one.txt", "three.txt"}));
    EXPECT_EQ(Docs().ActiveDocument()->FileName, two);
    EXPECT_EQ(editor->SynMemo1->GetBytes(), before);

    // Text is not a file list: refused by the frame, left to the editor.
    QMimeData text;
    text.setText("plain text");
    EXPECT_FALSE(Drop(Frame.get(), &text));
    EXPECT_EQ(Docs().Count(), 3);
    // A source that only allows moving keeps its files.
    EXPECT_FALSE(Drop(Frame.get(), &files, Qt::MoveAction));
}

} // namespace
