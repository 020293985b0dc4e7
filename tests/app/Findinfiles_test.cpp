#include "app/Mainform.h"
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "search/Filesearchresults.h"
#include "search/Findfilesform.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <QUrl>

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
        Frame->FindInFiles1->trigger();
        ASSERT_TRUE(answer.Answered());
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
        for (QMdiSubWindow* window : Frame->MDIClient->subWindowList(QMdiArea::CreationOrder))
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
    EXPECT_EQ(Frame->DockPanel->dockWidgetArea(FileSearchResultsForm), Qt::BottomDockWidgetArea);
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
    TChildForm* document = Frame->ActiveDocument();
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
    TChildForm* editor = Frame->ActiveDocument();
    const QByteArray before = editor->SynMemo1->GetBytes();
    QMimeData more;
    more.setUrls({QUrl::fromLocalFile(three), QUrl::fromLocalFile(two)});
    EXPECT_TRUE(Drop(editor->SynMemo1->viewport(), &more));
    EXPECT_EQ(OpenNames(), (QStringList{"two.txt", "one.txt", "three.txt"}));
    EXPECT_EQ(Frame->ActiveDocument()->FileName, two);
    EXPECT_EQ(editor->SynMemo1->GetBytes(), before);

    // Text is not a file list: refused by the frame, left to the editor.
    QMimeData text;
    text.setText("plain text");
    EXPECT_FALSE(Drop(Frame.get(), &text));
    EXPECT_EQ(Frame->MDIChildCount(), 3);
    // A source that only allows moving keeps its files.
    EXPECT_FALSE(Drop(Frame.get(), &files, Qt::MoveAction));
}

} // namespace
