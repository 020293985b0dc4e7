#include "app/Mainform.h"
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "support/Framefixture.h"
#include "support/Modal.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QMenu>

namespace {

class ExportMenuTest : public FrameFixture {
protected:
    // Chooses `path` in the export dialog when it shows; the dialog's title.
    std::unique_ptr<ModalAnswerer> ChooseInDialog(const QString& path)
    {
        return std::make_unique<ModalAnswerer>([path](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), QStringLiteral("ExportDialog1"));
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            SuggestedName = dialog->selectedFiles().value(0);
            // As a user does: the page's name typed over the offered one in
            // the folder the dialog shows, then a click on Save. (selectFile
            // leaves the name field alone while it has the focus, which the
            // dialog gets at a moment of the window system's choosing; typing
            // a whole path opens the completion list, which takes Enter.)
            auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_NE(nameEdit, nullptr);
            EXPECT_EQ(dialog->directory().absolutePath(), QFileInfo(path).absolutePath());
            if (nameEdit) {
                QTest::keyClick(nameEdit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(nameEdit, QFileInfo(path).fileName());
                EXPECT_TRUE(PressButton(dialog, QStringLiteral("Save")));
            }
            // Never left waiting for an answer nobody gives: a dialog that
            // did not take the name fails the test instead.
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    static inline QString SuggestedName;
};

TEST_F(ExportMenuTest, ShownWithADocumentAndWritesItsColouredText)
{
    StartFrame();
    QAction* item = Frame->findChild<QAction*>(QStringLiteral("ExportHtml1"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Export as &HTML..."));
    EXPECT_FALSE(item->isVisible());
    // It stands in the File menu, right after Save As.
    const QList<QAction*> items = MenuOf(*Frame, "File1")->actions();
    ASSERT_GE(items.indexOf(item), 1);
    EXPECT_EQ(items[items.indexOf(item) - 1], MenuItem(*Frame, "SaveAs1"));

    TChildForm* document = Open(MakeFile("page.cpp", "int a; /* <b> & c\xE9 */\r\n"));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(item->isVisible());
    // The page shows the document as it stands, unsaved edits included.
    document->SynMemo1->SetCaretXY({1, 1});
    document->SynMemo1->insert(QStringLiteral("long "));

    const QString target = Folder.filePath("out.html");
    const auto answerer = ChooseInDialog(target);
    item->trigger();
    ASSERT_TRUE(answerer->Answered());
    EXPECT_EQ(SuggestedName, document->FileName + ".html");
    const QByteArray page = ReadFile(target);
    EXPECT_TRUE(page.contains("<title>page.cpp</title>")) << page.constData();
    // Latin-1 document (the é is one byte): written as UTF-8.
    EXPECT_TRUE(page.contains("<pre>\n<span class=\"hl-reserved-word\">long</span> "
                              "<span class=\"hl-reserved-word\">int</span> a; "
                              "<span class=\"hl-comment\">/* &lt;b&gt; &amp; c\xC3\xA9 */</span>\n</pre>"))
        << page.constData();

    ModalAnswerer dontSave(QStringLiteral("No"));
    MenuItem(*Frame, "Close1")->trigger();
    Settle();
    EXPECT_FALSE(item->isVisible());
}

TEST_F(ExportMenuTest, CancelWritesNothing)
{
    StartFrame();
    ASSERT_NE(Open(MakeFile("a.txt", "x")), nullptr);
    ModalAnswerer cancel([](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); });
    MenuItem(*Frame, "ExportHtml1")->trigger();
    EXPECT_TRUE(cancel.Answered());
    EXPECT_FALSE(QFile::exists(Folder.filePath("a.txt.html")));
}

} // namespace
