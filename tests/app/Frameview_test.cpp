#include "app/Favoritefileslistview.h"
#include "app/Fileslistview.h"
#include "app/Mainform.h"
#include "config/Settingsschema.h"
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "platform/Inifile.h"
#include "search/Filesearchresults.h"
#include "search/Findfilesform.h"
#include "shell/Foldertree.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"
#include "support/Userkeys.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

namespace {

class FrameViewTest : public FrameFixture {
protected:
    TMainForm& StartActiveFrame()
    {
        StartFrame();
        Frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
        return *Frame;
    }
    // Opens the named files in order; their documents.
    QList<TChildForm*> OpenDocuments(const QStringList& names)
    {
        QList<TChildForm*> documents;
        for (const QString& name : names) {
            documents << Open(MakeFile(name, "alpha " + name.toUtf8() + "\nsecond\nthird\n"));
            EXPECT_NE(documents.last(), nullptr) << name.toStdString();
        }
        return documents;
    }
    QString ActiveName() const
    {
        const TChildForm* document = Docs().ActiveDocument();
        return document ? QFileInfo(document->FileName).fileName() : QString();
    }
    static QString Focus()
    {
        QApplication::processEvents();
        const QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QStringLiteral("(none)");
    }
    // Keys as a hand holding Ctrl down types them: one press of Ctrl, the
    // keys, one release.
    static void WithControlHeld(const QList<QKeyCombination>& keys)
    {
        QTest::simulateEvent(UserKeyTarget(), true, Qt::Key_Control, Qt::NoModifier, QString(), false);
        for (const QKeyCombination key : keys) {
            QTest::simulateEvent(UserKeyTarget(), true, key.key(), key.keyboardModifiers(), QString(), false);
            QTest::simulateEvent(UserKeyTarget(), false, key.key(), key.keyboardModifiers(), QString(), false);
        }
        QTest::simulateEvent(UserKeyTarget(), false, Qt::Key_Control, Qt::NoModifier, QString(), false);
        QApplication::processEvents();
    }
    void FindInFiles(const QString& text)
    {
        ModalAnswerer answer([&](QWidget* widget) {
            auto* dialog = qobject_cast<TFindFilesDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            dialog->TextComboBox->setEditText(text);
            dialog->FolderComboBox->setEditText(Folder.path());
            dialog->Button1->click();
        });
        MenuItem(*Frame, "FindInFiles1")->trigger();
        ASSERT_TRUE(answer.Answered());
        Settle();
        // Back from the dialog, as the window manager brings the frame back.
        Frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
    }
    QByteArray IniText() const { return ReadFile(IniPath); }
};

// F6 goes round the panel's page, the active document and the results
// window, Shift+F6 the other way; the panel is entered where its focus was
// last, or at the view of the page it shows.
TEST_F(FrameViewTest, F6MovesTheFocusBetweenThePanelTheDocumentAndTheResults)
{
    StartActiveFrame();
    TChildForm* document = OpenDocuments({"one.txt"}).first();
    FindInFiles("alpha");
    ASSERT_NE(FileSearchResultsForm, nullptr);
    ASSERT_TRUE(FileSearchResultsForm->isVisible());
    document->SynMemo1->setFocus();
    const PanelControls panel = Panel();
    ASSERT_EQ(panel.PageControl1->currentWidget(), panel.FoldersTabSheet);

    PressKey(Qt::Key_F6);
    EXPECT_EQ(Focus(), FileSearchResultsForm->ListView1->objectName());
    PressKey(Qt::Key_F6);
    EXPECT_EQ(Focus(), panel.FoldersTreeView->objectName());
    PressKey(Qt::Key_F6);
    EXPECT_EQ(Focus(), document->SynMemo1->objectName());
    PressKey(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), panel.FoldersTreeView->objectName());
    PressKey(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), FileSearchResultsForm->ListView1->objectName());

    // Back to where the focus was in the panel: the file list.
    panel.FilesListView->setFocus();
    PressKey(Qt::Key_F6);
    EXPECT_EQ(Focus(), document->SynMemo1->objectName());
    PressKey(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), panel.FilesListView->objectName());

    // Another page in place of the tree that had the focus: the page's view.
    panel.FoldersTreeView->setFocus();
    panel.PageControl1->setCurrentWidget(panel.FavoriteFilesTabSheet);
    document->SynMemo1->setFocus();
    PressKey(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), panel.FavoriteFilesListView->objectName());
}

// Ctrl+Tab goes to the document used before the active one, so pressing it
// twice comes back; holding Ctrl walks further back through the order of
// use, and only the document let go on becomes the most recent. Ctrl+F6 does
// the same, Shift goes the other way.
TEST_F(FrameViewTest, CtrlTabGoesThroughTheDocumentsInTheOrderOfTheirUse)
{
    StartActiveFrame();
    OpenDocuments({"a.txt", "b.txt", "c.txt", "d.txt"});
    ASSERT_EQ(ActiveName(), "d.txt"); // used last to first: d c b a

    PressKey(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(ActiveName(), "c.txt"); // c d b a
    EXPECT_TRUE(Docs().ActiveDocument()->SynMemo1->hasFocus()) << Focus().toStdString();
    PressKey(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(ActiveName(), "d.txt"); // d c b a

    WithControlHeld({Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::Key_Tab});
    EXPECT_EQ(ActiveName(), "a.txt"); // a d c b
    PressKey(Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(ActiveName(), "d.txt"); // d a c b
    WithControlHeld({Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::Key_Tab});
    EXPECT_EQ(ActiveName(), "c.txt"); // c d a b

    // Backwards: from the least recently used.
    PressKey(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ActiveName(), "b.txt"); // b c d a
    WithControlHeld({Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, Qt::CTRL | Qt::SHIFT | Qt::Key_F6});
    EXPECT_EQ(ActiveName(), "d.txt"); // d b c a

    // From the panel too.
    Panel().FoldersTreeView->setFocus();
    PressKey(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(ActiveName(), "b.txt");
    EXPECT_TRUE(Docs().ActiveDocument()->SynMemo1->hasFocus()) << Focus().toStdString();
}

// Go To Line is in the Search menu with Alt+G and Ctrl+G, which work
// wherever the focus is in the frame.
TEST_F(FrameViewTest, GoToLineOpensFromTheSearchMenuByCtrlGAndAltG)
{
    StartActiveFrame();
    TChildForm* document = OpenDocuments({"lines.txt"}).first();
    QAction* item = MenuItem(*Frame, "GoToLineNumber1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "&Go To Line...");
    EXPECT_TRUE(MenuOf(*Frame, "Search1")->actions().contains(item));
    EXPECT_EQ(item->shortcuts(), (QList<QKeySequence>{QKeySequence("Alt+G"), QKeySequence("Ctrl+G")}));

    struct {
        QWidget* focus;
        QKeyCombination key;
        const char* line;
    } const cases[] = {
        {Panel().FoldersTreeView, Qt::CTRL | Qt::Key_G, "3"},
        {document->SynMemo1, Qt::CTRL | Qt::Key_G, "2"},
        {document->SynMemo1, Qt::ALT | Qt::Key_G, "1"},
    };
    for (const auto& test : cases) {
        // Back from the last dialog, as the window manager brings the frame back.
        Frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
        test.focus->setFocus();
        ModalAnswerer answer([&](QWidget* dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit*>("Edit1"), test.line);
            PressButton(dialog, "OK");
        });
        PressKey(test.key.key(), test.key.keyboardModifiers());
        EXPECT_TRUE(answer.Answered()) << test.line;
        EXPECT_EQ(answer.Title(), "Go to Line Number");
        EXPECT_EQ(document->SynMemo1->CaretY(), QByteArray(test.line).toInt());
    }
}

// Ctrl with "=" zooms in with Shift ("+") and without, Ctrl+- zooms out,
// Ctrl+0 undoes it; the zoom is every document's, new ones' too, and the
// next start's.
TEST_F(FrameViewTest, ZoomKeysZoomEveryDocumentAndTheZoomIsKept)
{
    StartActiveFrame();
    const QList<TChildForm*> documents = OpenDocuments({"a.txt", "b.txt"});
    documents.last()->SynMemo1->setFocus();
    PressKey(Qt::Key_Equal, Qt::ControlModifier);
    PressKey(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    PressKey(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    PressKey(Qt::Key_Equal, Qt::ControlModifier);
    PressKey(Qt::Key_Minus, Qt::ControlModifier);
    for (const TChildForm* document : documents)
        EXPECT_EQ(document->SynMemo1->Zoom(), 3);
    EXPECT_EQ(OpenDocuments({"c.txt"}).first()->SynMemo1->Zoom(), 3);

    // Ctrl+wheel in one document zooms them all.
    TSynMemo* memo = documents.first()->SynMemo1;
    const QPointF at = memo->viewport()->rect().center();
    QWheelEvent wheel(at, memo->viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(memo->viewport(), &wheel);
    for (const TChildForm* document : Docs().Documents())
        EXPECT_EQ(document->SynMemo1->Zoom(), 4);

    Frame->close();
    Settle();
    EXPECT_TRUE(IniText().contains("EditorZoom=4\n")) << IniText().toStdString();
    Frame.reset();
    StartActiveFrame();
    TChildForm* again = OpenDocuments({"d.txt"}).first();
    EXPECT_EQ(again->SynMemo1->Zoom(), 4);
    again->SynMemo1->setFocus();
    PressKey(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(again->SynMemo1->Zoom(), 0);
    Frame->close();
    Settle();
    EXPECT_TRUE(IniText().contains("EditorZoom=0\n"));
}

// An INI without the zoom key starts unzoomed and does not get the key.
TEST_F(FrameViewTest, NoZoomIsStoredUntilTheUserZooms)
{
    WriteIni("[SETTINGS]\nLoadPrevious=0\n");
    StartActiveFrame();
    EXPECT_EQ(OpenDocuments({"a.txt"}).first()->SynMemo1->Zoom(), 0);
    Frame->close();
    Settle();
    EXPECT_FALSE(IniText().contains("EditorZoom"));
}

// View > Word Wrap wraps the active document only, and its check follows
// the active document.
TEST_F(FrameViewTest, WordWrapIsEachDocumentsOwn)
{
    StartActiveFrame();
    const QList<TChildForm*> documents = OpenDocuments({"a.txt", "b.txt"});
    QAction* wrap = MenuItem(*Frame, "WordWrap1");
    ASSERT_NE(wrap, nullptr);
    ASSERT_TRUE(wrap->isCheckable());
    EXPECT_FALSE(wrap->isChecked());
    wrap->trigger();
    EXPECT_TRUE(documents.at(1)->SynMemo1->WordWrap());
    EXPECT_FALSE(documents.at(0)->SynMemo1->WordWrap());

    documents.at(1)->SynMemo1->setFocus();
    PressKey(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(ActiveName(), "a.txt");
    EXPECT_FALSE(wrap->isChecked());
    PressKey(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(wrap->isChecked());
}

// "Tabbed documents" in the settings turns the documents into tabs at once
// and at the next start; a tab closes by its button and by a middle click
// and moves by dragging; Cascade and Tile wait for windows again.
TEST_F(FrameViewTest, TabbedDocumentsSettingShowsTabsAtOnceAndAtTheNextStart)
{
    StartActiveFrame();
    OpenDocuments({"a.txt", "b.txt", "c.txt", "d.txt"});
    QMdiArea* area = DocumentArea(*Frame);
    ASSERT_EQ(area->viewMode(), QMdiArea::SubWindowView);
    const auto setTabbed = [this](bool tabbed) {
        ModalAnswerer answer([tabbed](QWidget* dialog) {
            auto* box = dialog->findChild<QCheckBox*>("TabbedDocumentsCheckBox");
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Tabbed documents");
            EXPECT_EQ(box->isChecked(), !tabbed);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
            PressButton(dialog, "OK");
        });
        MenuItem(*Frame, "Configure1")->trigger();
        ASSERT_TRUE(answer.Answered());
        Settle();
    };
    setTabbed(true);
    EXPECT_TRUE(IniText().contains("TabbedDocuments=1\n"));
    EXPECT_EQ(area->viewMode(), QMdiArea::TabbedView);
    for (const char* name : {"Cascade1", "Tile1", "Arrange1"})
        EXPECT_FALSE(MenuItem(*Frame, name)->isEnabled()) << name;

    Frame->close();
    Settle();
    Frame.reset();
    StartActiveFrame();
    area = DocumentArea(*Frame);
    EXPECT_EQ(area->viewMode(), QMdiArea::TabbedView);
    OpenDocuments({"a.txt", "b.txt", "c.txt", "d.txt"});
    auto* bar = area->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 4);
    bar->show();
    Settle();
    const auto tabNames = [bar] {
        QStringList names;
        for (int i = 0; i < bar->count(); ++i)
            names << QFileInfo(bar->tabText(i)).fileName();
        return names;
    };
    ASSERT_EQ(tabNames(), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));

    // Dragging the first tab past the second.
    const QPoint from = bar->tabRect(0).center();
    const QPoint to = bar->tabRect(1).center() + QPoint(bar->tabRect(1).width() / 3, 0);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(bar, from + (to - from) * step / 10);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    Settle();
    EXPECT_EQ(tabNames(), (QStringList{"b.txt", "a.txt", "c.txt", "d.txt"}));

    // The middle button on the third tab, then the first tab's close button.
    QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(2).center());
    Settle();
    EXPECT_EQ(tabNames(), (QStringList{"b.txt", "a.txt", "d.txt"}));
    QWidget* close = bar->tabButton(0, QTabBar::RightSide);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    Settle();
    EXPECT_EQ(tabNames(), (QStringList{"a.txt", "d.txt"}));
    EXPECT_EQ(Docs().Count(), 2);
    ASSERT_NE(Docs().ActiveDocument(), nullptr);

    // The window commands: the next document is the next tab shown.
    Docs().ActiveDocument()->SynMemo1->setFocus();
    const QString before = ActiveName();
    PressKey(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(ActiveName(), before);
    EXPECT_EQ(QFileInfo(bar->tabText(bar->currentIndex())).fileName(), ActiveName());

    setTabbed(false);
    EXPECT_EQ(area->viewMode(), QMdiArea::SubWindowView);
    EXPECT_TRUE(MenuItem(*Frame, "Cascade1")->isEnabled());
    EXPECT_TRUE(IniText().contains("TabbedDocuments=0\n"));
}

} // namespace
