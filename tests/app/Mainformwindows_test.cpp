/*
 * Checks how the main frame handles its windows: dialogs are owned by and centred on the frame,
 * document subwindows are sized, cascaded, tiled and brought back from the Window list, and
 * captions, icons, shortcuts and accessible names are what users see and hear. FrameWindowsTest
 * adds a helper that opens numbered documents and one that gives the document area's viewport, in
 * whose coordinates subwindow geometry is measured. The parameterised suites FrameDialogs,
 * WindowList and FrameKeys run one test body per case and use each case's name as the test name.
 * Dialogs are answered by ModalAnswerer callbacks, so what a dialog showed is copied into locals
 * while it is up and asserted only after the triggering call returns.
 */
#include "app/Mainform.h"
#include "documents/Childform.h"
#include "documents/Statusmessagepanel.h"
#include "editor/Synmemo.h"
#include "platform/Dialogflags.h"
#include "platform/Filenames.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

class FrameWindowsTest : public FrameFixture {
protected:
    // Opens `count` documents; their windows in the order they were opened.
    QList<QMdiSubWindow*> OpenDocuments(int count)
    {
        // Files are named doc0.txt, doc1.txt and so on. EXPECT is used rather than ASSERT, so a
        // failed open still returns the list, which is then shorter than count.
        for (int i = 0; i < count; ++i)
            EXPECT_NE(Open(MakeFile(QString("doc%1.txt").arg(i), "text\n")), nullptr);
        // CreationOrder keeps the opening order whatever window is active afterwards.
        return DocumentArea(*Frame)->subWindowList(QMdiArea::CreationOrder);
    }
    // The viewport's own rect, with its origin at 0,0: subwindow positions are relative to it.
    QRect Area() const { return DocumentArea(*Frame)->viewport()->rect(); }
};

// What a dialog shows of its window: its owner, its buttons and where it stands.
struct DialogSeen {
    QString title;
    QWidget* owner = nullptr;
    Qt::WindowFlags flags;
    QPoint centre;
    int width = 0;
    // Filled from TitleRoom(dialog) and compared with the dialog's width, so a title too wide for
    // its window fails.
    int titleRoom = 0;
    // One "class objectName" entry for each keyboard-reachable control that has no spoken name.
    QStringList unnamedControls;
};

struct DialogCase {
    // Used as the test name suffix and by PrintTo.
    const char* name;
    const char* title;
    // Brings the dialog up from the frame.
    std::function<void(TMainForm&, TChildForm*)> show;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const DialogCase& test, std::ostream* out) { *out << test.name; }

class FrameDialogs : public FrameWindowsTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(FrameDialogs, BelongToTheFrameAreCentredOnItAndCannotBeMinimisedOrMaximised)
{
    TMainForm& frame = StartFrame();
    const QString path = MakeFile("dialogs.txt", "text\n");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    frame.DocumentManager().RecentFiles().Add(path);
    // A frame away from the screen's centre: a dialog centred on the screen
    // stands elsewhere.
    frame.showNormal();
    frame.setGeometry(40, 60, 700, 500);
    Settle();

    DialogSeen seen;
    // The lambda runs while the dialog is up. It records everything into seen, because the dialog
    // is closed before show returns.
    ModalAnswerer answer([&seen](QWidget* dialog) {
        seen = {dialog->windowTitle(), dialog->parentWidget(), dialog->windowFlags(),
                dialog->frameGeometry().center(), dialog->width(), TitleRoom(dialog)};
        // A control of ours that a screen reader could only call "list",
        // "edit" or "button" (the toolkit's own file dialog names its controls
        // its own way).
        if (!qobject_cast<QFileDialog*>(dialog))
            for (QWidget* control : dialog->findChildren<QWidget*>()) {
                // Only controls a keyboard user can reach are checked: hidden controls and
                // controls that never take focus are skipped.
                if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus)
                    continue;
                // The edit inside a spin box is no object of its own to a screen
                // reader (the box is); the edit of a combo box is its child.
                if (qobject_cast<QAbstractSpinBox*>(control->parentWidget()))
                    continue;
                // A missing accessible interface and a name that is blank after trimming both
                // count as unnamed.
                QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(control);
                if (!spoken || spoken->text(QAccessible::Name).trimmed().isEmpty())
                    seen.unnamedControls << QString("%1 %2").arg(control->metaObject()->className(), control->objectName());
            }
        // Closing the dialog lets the case's show call return.
        dialog->close();
    });
    GetParam().show(frame, document);
    // Without this the assertions below would read an empty DialogSeen.
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(seen.title, GetParam().title);
    ASSERT_NE(seen.owner, nullptr);
    // The owner may be a widget inside the frame, such as the document, as long as its top-level
    // window is the frame.
    EXPECT_EQ(seen.owner->window(), &frame);
    EXPECT_FALSE(seen.flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(seen.flags & Qt::WindowMaximizeButtonHint);
    // The frame was moved off the screen centre above, so a dialog centred on the screen fails
    // here. Example: an offset of (3,1) has length 4 and passes, while (3,2) fails.
    const QPoint offset = seen.centre - frame.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << seen.centre.x() << "," << seen.centre.y();
    EXPECT_GE(seen.width, seen.titleRoom) << "the title is not cut";
    EXPECT_TRUE(seen.unnamedControls.isEmpty()) << seen.unnamedControls.join(u',').toStdString();
}

// The name lambda makes each case a separate test, for example
// Cases/FrameDialogs.BelongToTheFrame...Maximised/GoToLine.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameDialogs,
    ::testing::Values(
        DialogCase{"ChooseAFile", "Choose a File...", [](TMainForm& frame, TChildForm*) { MenuItem(frame, "RecentFilesMore")->trigger(); }},
        DialogCase{"SelectASyntaxHighlighter", "Select a Syntax Highlighter",
                   [](TMainForm& frame, TChildForm*) { frame.DocumentManager().PickHighlighter("x.inc"); }},
        DialogCase{"GoToLine", "Go to Line Number", [](TMainForm&, TChildForm* document) { document->GoToLine1Click(); }},
        DialogCase{"SaveChanges", "Save Changes?",
                   [](TMainForm&, TChildForm* document) {
                       // Appends one character, "x", so the document is modified and QuerySave has
                       // something to ask about.
                       document->SynMemo1->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, "x");
                       document->QuerySave();
                   }},
        DialogCase{"Open", "Open", [](TMainForm& frame, TChildForm*) { MenuItem(frame, "Open1")->trigger(); }},
        DialogCase{"About", "About Lectorn", [](TMainForm& frame, TChildForm*) { MenuItem(frame, "About1")->trigger(); }},
        DialogCase{"Configure", "Configure Lectorn", [](TMainForm& frame, TChildForm*) { MenuItem(frame, "Configure1")->trigger(); }},
        DialogCase{"FindText", "Find Text", [](TMainForm& frame, TChildForm*) { MenuItem(frame, "FindInFiles1")->trigger(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameWindowsTest, NewDocumentsTakeTheDesignSizeEachSteppedFromTheLast)
{
    StartFrame();
    const QList<QMdiSubWindow*> windows = OpenDocuments(3);
    ASSERT_EQ(windows.size(), 3);
    for (QMdiSubWindow* window : windows)
        window->showNormal();
    // The first window sits at the origin, so the second one's x is the step between windows.
    const int step = windows[1]->pos().x();
    EXPECT_GT(step, 10);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(windows[i]->size(), QSize(455, 339)) << i;
        // Window i is at (step·i, step·i). With a step of 24, for example, the third window stands
        // at (48,48).
        EXPECT_EQ(windows[i]->pos(), QPoint(step, step) * i) << i;
    }
}

TEST_F(FrameWindowsTest, CascadeLeavesEachDocumentALargeShareWithTheActiveOnTop)
{
    StartFrame();
    const QList<QMdiSubWindow*> windows = OpenDocuments(3);
    // The window active before Cascade must end up last in the stacking order, that is, on top.
    DocumentArea(*Frame)->setActiveSubWindow(windows[0]);
    MenuItem(*Frame, "Cascade1")->trigger();
    Settle();
    const QRect area = Area();
    QList<QPoint> places;
    for (QMdiSubWindow* window : DocumentArea(*Frame)->subWindowList(QMdiArea::StackingOrder)) {
        EXPECT_FALSE(window->isMaximized());
        // Integer arithmetic: an area 900 wide requires at least 600.
        EXPECT_GE(window->width(), area.width() * 2 / 3);
        EXPECT_GE(window->height(), area.height() * 2 / 3);
        EXPECT_TRUE(area.contains(window->geometry()));
        places << window->pos();
    }
    EXPECT_EQ(DocumentArea(*Frame)->subWindowList(QMdiArea::StackingOrder).last(), windows[0]);
    ASSERT_EQ(places.size(), 3);
    // StackingOrder lists the window on top last, so places[0] is the bottom window at the origin,
    // and each later window is shifted by the same step.
    EXPECT_EQ(places[0], QPoint(0, 0));
    EXPECT_GT(places[1].x(), 10);
    EXPECT_EQ(places[2] - places[1], places[1] - places[0]);
}

TEST_F(FrameWindowsTest, TileLeavesTheRowOfMinimisedDocumentsVisible)
{
    StartFrame();
    const QList<QMdiSubWindow*> windows = OpenDocuments(4);
    // One minimised document; Tile must arrange the three others around its icon.
    windows[3]->showMinimized();
    Settle();
    MenuItem(*Frame, "Tile1")->trigger();
    Settle();
    const QRect icon = windows[3]->geometry();
    // The minimised icon sits on the area's bottom edge.
    EXPECT_EQ(icon.bottom(), Area().bottom());
    int covered = 0;
    for (int i = 0; i < 3; ++i) {
        const QRect tile = windows[i]->geometry();
        EXPECT_FALSE(tile.intersects(icon)) << i;
        EXPECT_EQ(tile.width(), Area().width()) << i;
        covered += tile.height();
    }
    // The three tiles use the full width, and their heights add up to the area minus the icon's
    // row. For example, a 600 area with a 30 icon leaves 570.
    EXPECT_EQ(covered, Area().height() - icon.height());
}

struct WindowListCase {
    const char* name;
    bool othersMaximised;
};

class WindowList : public FrameWindowsTest, public ::testing::WithParamInterface<WindowListCase> {};

TEST_P(WindowList, BringsAMinimisedDocumentBackAsTheOthersAre)
{
    StartFrame();
    const QList<QMdiSubWindow*> windows = OpenDocuments(2);
    DocumentArea(*Frame)->setActiveSubWindow(windows[0]);
    // Minimised while active, then another window is made active, so windows[0] is neither active
    // nor shown when the menu is used.
    windows[0]->showMinimized();
    Settle();
    DocumentArea(*Frame)->setActiveSubWindow(windows[1]);
    if (GetParam().othersMaximised)
        windows[1]->showMaximized();
    else
        windows[1]->showNormal();
    Settle();
    ASSERT_TRUE(windows[0]->isMinimized());
    ASSERT_EQ(windows[1]->isMaximized(), GetParam().othersMaximised);
    // Emitting aboutToShow fills in the Window list entries without the menu having to open.
    MenuOf(*Frame, "View1")->aboutToShow();
    QAction* entry = nullptr;
    // Matches on the end of the text, so any prefix before the title is allowed. If several match,
    // the last one wins.
    for (QAction* action : MenuOf(*Frame, "View1")->actions())
        if (action->text().endsWith(windows[0]->windowTitle()))
            entry = action;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    Settle();
    EXPECT_FALSE(windows[0]->isMinimized());
    // The restored document takes the state of the others: maximised if they are, normal if not.
    EXPECT_EQ(windows[0]->isMaximized(), GetParam().othersMaximised);
    EXPECT_EQ(DocumentArea(*Frame)->activeSubWindow(), windows[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowList,
                         ::testing::Values(WindowListCase{"OthersMaximised", true}, WindowListCase{"OthersNormal", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameWindowsTest, CaptionNamesTheActiveDocumentOnlyWhileItIsMaximised)
{
    StartFrame();
    EXPECT_EQ(Frame->windowTitle(), "Lectorn");
    const QList<QMdiSubWindow*> windows = OpenDocuments(1);
    // The only document opens maximised, which puts its title into the frame caption.
    ASSERT_TRUE(windows[0]->isMaximized());
    EXPECT_EQ(Frame->windowTitle(), "Lectorn - [" + windows[0]->windowTitle() + "]");
    windows[0]->showNormal();
    Settle();
    EXPECT_EQ(Frame->windowTitle(), "Lectorn");
    windows[0]->showMaximized();
    Settle();
    EXPECT_EQ(Frame->windowTitle(), "Lectorn - [" + windows[0]->windowTitle() + "]");
    // Closing the only document leaves the bare program name in the caption.
    MenuItem(*Frame, "Close1")->trigger();
    Settle();
    EXPECT_EQ(Frame->windowTitle(), "Lectorn");
}

// A file named in Latin-1 ("caf\xe9.txt"): the frame's caption, the
// document's and the Window list show the name alike, the byte that is not
// UTF-8 as U+FFFD; the document still keeps the name's own bytes.
TEST_F(FrameWindowsTest, CaptionsShowANameThatIsNotUtf8AlikeAndTheDocumentKeepsIt)
{
    StartFrame();
    // The name is built from raw bytes and created with ::open, so the file's name on disk holds
    // the Latin-1 byte itself.
    const QByteArray bytes = EncodeFileName(Folder.path()) + "/caf\xe9.txt";
    const int descriptor = ::open(bytes.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
    // DecodeFileName gives the QString the program takes. Encoding it back must give the same
    // bytes, as checked below.
    TChildForm* document = Open(DecodeFileName(bytes));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(EncodeFileName(document->FileName), bytes);
    const QString shown = Folder.path() + QStringLiteral("/caf\uFFFD.txt");
    QMdiSubWindow* window = DocumentArea(*Frame)->activeSubWindow();
    ASSERT_TRUE(window->isMaximized());
    EXPECT_EQ(window->windowTitle(), shown);
    EXPECT_EQ(Frame->windowTitle(), "Lectorn - [" + shown + "]");
    emit MenuOf(*Frame, "View1")->aboutToShow();
    bool listed = false;
    for (QAction* action : MenuOf(*Frame, "View1")->actions())
        listed = listed || action->text().endsWith(" " + shown);
    EXPECT_TRUE(listed) << "the Window list names it as the captions do";
}

TEST_F(FrameWindowsTest, WindowsCarryTheProgramsOwnIcon)
{
    StartFrame();
    const QList<QMdiSubWindow*> windows = OpenDocuments(1);
    // Both the frame and a document subwindow are checked.
    for (const QWidget* window : {static_cast<const QWidget*>(Frame.get()), static_cast<const QWidget*>(windows[0])}) {
        const QIcon icon = window->windowIcon();
        ASSERT_FALSE(icon.isNull());
        // A 32-pixel pixmap must actually be drawable, not just an icon object that is non-null.
        EXPECT_FALSE(icon.pixmap(32).isNull()) << "drawn from the program's picture";
    }
    // Equal cache keys mean the document uses the application's own icon object, not merely one
    // that looks the same.
    EXPECT_EQ(windows[0]->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

TEST_F(FrameWindowsTest, OpenDialogShowsEachTypeOnceAndKeepsTheChosenTypeAndFolder)
{
    StartFrame();
    QDir(Folder.path()).mkdir("sub");
    const QString script = MakeFile("sub/run.py", "print(1)\n");
    QStringList types;
    QString python;
    // The first dialog records its type list, picks the Python type and the script's folder, types
    // the file name and accepts.
    ModalAnswerer choose([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(combo, nullptr);
        for (int i = 0; i < combo->count(); ++i)
            types << combo->itemText(i);
        for (const QString& filter : dialog->nameFilters())
            if (filter.startsWith("Python"))
                python = filter;
        dialog->selectNameFilter(python);
        dialog->setDirectory(QFileInfo(script).absolutePath());
        // The name is typed as a user would: the dialog leaves its name box
        // alone when asked to select a file while the box has the focus.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setFocus();
        // Ctrl+A selects whatever the name box holds, so the typed name replaces it.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, QFileInfo(script).fileName());
        static_cast<QDialog*>(dialog)->accept();
    });
    MenuItem(*Frame, "Open1")->trigger();
    ASSERT_TRUE(choose.Answered());
    EXPECT_TRUE(types.contains("C++ Files (*.c,*.cpp,*.h,*.hpp,*.cc,*.cxx,*.c++,*.hh,*.hxx,*.tcc,*.ipp,*.inl)"))
        << types.join(" | ").toStdString();
    EXPECT_TRUE(types.contains("Makefiles (Makefile;*.mk;*.mak)")) << types.join(" | ").toStdString();
    EXPECT_TRUE(types.contains("All Files (*.*)"));
    // The accepted dialog opened exactly the chosen file.
    ASSERT_EQ(Docs().Count(), 1);
    MenuItem(*Frame, "CloseAll1")->trigger();
    Settle();

    QString typeAgain;
    QString folderAgain;
    // The second dialog is only read and then rejected. It must offer the type and folder chosen
    // the first time.
    ModalAnswerer look([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        typeAgain = dialog->selectedNameFilter();
        folderAgain = dialog->directory().absolutePath();
        dialog->reject();
    });
    MenuItem(*Frame, "Open1")->trigger();
    ASSERT_TRUE(look.Answered());
    EXPECT_EQ(typeAgain, "Python Files (*.py)");
    EXPECT_EQ(folderAgain, QFileInfo(script).absolutePath());
}

struct KeyCase {
    const char* name;
    QKeySequence key;
    // When true, Ctrl+Z undoes the typed "a" before the key under test, so the document starts
    // unmodified with the text "text".
    bool undoFirst;
    // What the key did: the dialog it brought up (its title), the file and
    // the editor's text afterwards, the number of documents.
    const char* dialog;
    QByteArray file;
    QByteArray text;
    // The document count expected after the key; 0 means the document was closed.
    int documents;
};

void PrintTo(const KeyCase& test, std::ostream* out) { *out << test.name; }

class FrameKeys : public FrameWindowsTest, public ::testing::WithParamInterface<KeyCase> {};

// The keys users of a Linux desktop editor reach for, pressed in the editor.
TEST_P(FrameKeys, DoWhatTheirCommandDoes)
{
    const KeyCase& test = GetParam();
    StartFrame();
    const QString path = MakeFile("keys.txt", "text");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    TSynMemo* editor = document->SynMemo1;
    editor->setFocus();
    // Typing at the start of "text" gives the editor text "atext".
    QTest::keyClicks(editor, "a");
    if (test.undoFirst)
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    // Any dialog the key brings up is answered with Cancel. Title() stays empty when no dialog
    // appeared, which the cases expect as "".
    ModalAnswerer answer("Cancel");
    // Only the first key combination of each sequence is pressed.
    const QKeyCombination key = test.key[0];
    QTest::keyClick(editor, key.key(), key.keyboardModifiers());
    Settle();
    EXPECT_EQ(answer.Title(), test.dialog);
    EXPECT_EQ(ReadFile(path), test.file);
    EXPECT_EQ(Docs().Count(), test.documents);
    // The editor is only read while its document is still open.
    if (test.documents == 1)
        EXPECT_EQ(editor->GetBytes(), test.text);
}

// CtrlS writes "atext" to disk. CtrlWUnmodified closes with no question, leaving 0 documents.
// CtrlShiftZ and CtrlY redo the undone "a" without saving, so the file stays "text".
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameKeys,
    ::testing::Values(KeyCase{"CtrlO", QKeySequence("Ctrl+O"), false, "Open", "text", "atext", 1},
                      KeyCase{"CtrlS", QKeySequence("Ctrl+S"), false, "", "atext", "atext", 1},
                      // Closing a modified document asks first; the answer is Cancel.
                      KeyCase{"CtrlW", QKeySequence("Ctrl+W"), false, "Save Changes?", "text", "atext", 1},
                      KeyCase{"CtrlF4", QKeySequence("Ctrl+F4"), false, "Save Changes?", "text", "atext", 1},
                      KeyCase{"CtrlWUnmodified", QKeySequence("Ctrl+W"), true, "", "text", "", 0},
                      KeyCase{"CtrlShiftZ", QKeySequence("Ctrl+Shift+Z"), true, "", "text", "atext", 1},
                      KeyCase{"CtrlY", QKeySequence("Ctrl+Y"), true, "", "text", "atext", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameWindowsTest, KeysAreShownInTheMenus)
{
    StartFrame();
    EXPECT_EQ(MenuItem(*Frame, "Open1")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(MenuItem(*Frame, "Save1")->shortcut(), QKeySequence("Ctrl+S"));
    // Close1 carries two shortcuts, in this order.
    EXPECT_EQ(MenuItem(*Frame, "Close1")->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+W"), QKeySequence("Ctrl+F4")}));
}

TEST_F(FrameWindowsTest, EveryControlHasANameAScreenReaderCanSpeak)
{
    StartFrame();
    TChildForm* document = Open(MakeFile("spoken.txt", "x\n"));
    ASSERT_NE(document, nullptr);
    QStringList unnamed;
    for (QWidget* widget : Frame->findChildren<QWidget*>()) {
        // The same reachability filter that the dialog test applies to dialog controls.
        if (!widget->isVisible() || widget->focusPolicy() == Qt::NoFocus)
            continue;
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
        if (!spoken || spoken->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString("%1 %2").arg(widget->metaObject()->className(), widget->objectName());
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();

    const auto nameOf = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    // The editor is announced by its file name.
    EXPECT_EQ(nameOf(document->SynMemo1), document->FileName);
    EXPECT_EQ(nameOf(document->RowPanel), "Row");
    EXPECT_EQ(nameOf(document->ColPanel), "Col");
    EXPECT_EQ(nameOf(Frame->findChild<QWidget*>("FoldersTreeView")), "Folders");
    EXPECT_EQ(nameOf(Frame->findChild<QWidget*>("FilesListView")), "Files");
    EXPECT_EQ(nameOf(Frame->findChild<QWidget*>("FileNameEdit")), "File name");
    // The status message panel paints its text; a screen reader gets it too.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(document->MessagePanel)->text(QAccessible::Description),
              document->StatusText());
}

TEST_F(FrameWindowsTest, RowAndColPanelsFitSevenDigits)
{
    StartFrame();
    TChildForm* document = Open(MakeFile("wide.txt", "x\n"));
    ASSERT_NE(document, nullptr);
    for (QLabel* panel : {document->RowPanel, document->ColPanel}) {
        // Takes the label's first word, for example "Row" from "Row 1", and measures "Row
        // 9999999", the widest seven-digit value.
        const QString widest = panel->text().section(' ', 0, 0) + " 9999999";
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(widest))
            << panel->objectName().toStdString();
    }
}

} // namespace
