#include "app/Mainform.h"
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

#include <functional>

namespace {

class FrameWindowsTest : public FrameFixture {};

// What a dialog shows of its window: its owner, its buttons and where it stands.
struct DialogSeen {
    QString title;
    QWidget* owner = nullptr;
    Qt::WindowFlags flags;
    QPoint centre;
};

struct DialogCase {
    const char* name;
    const char* title;
    // Brings the dialog up from the frame.
    std::function<void(TMainForm&, TChildForm*)> show;
};

void PrintTo(const DialogCase& test, std::ostream* out) { *out << test.name; }

class FrameDialogs : public FrameWindowsTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(FrameDialogs, BelongToTheFrameAreCentredOnItAndCannotBeMinimisedOrMaximised)
{
    TMainForm& frame = StartFrame();
    const QString path = MakeFile("dialogs.txt", "text\n");
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    frame.FRecentFiles.Add(path);
    // A frame away from the screen's centre: a dialog centred on the screen
    // stands elsewhere.
    frame.showNormal();
    frame.setGeometry(40, 60, 700, 500);
    Settle();

    DialogSeen seen;
    ModalAnswerer answer([&seen](QWidget* dialog) {
        seen = {dialog->windowTitle(), dialog->parentWidget(), dialog->windowFlags(),
                dialog->frameGeometry().center()};
        dialog->close();
    });
    GetParam().show(frame, document);
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(seen.title, GetParam().title);
    ASSERT_NE(seen.owner, nullptr);
    EXPECT_EQ(seen.owner->window(), &frame);
    EXPECT_FALSE(seen.flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(seen.flags & Qt::WindowMaximizeButtonHint);
    const QPoint offset = seen.centre - frame.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << seen.centre.x() << "," << seen.centre.y();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameDialogs,
    ::testing::Values(
        DialogCase{"ChooseAFile", "Choose a File...", [](TMainForm& frame, TChildForm*) { frame.RecentFilesMore->trigger(); }},
        DialogCase{"SelectASyntaxHighlighter", "Select a Syntax Highlighter",
                   [](TMainForm& frame, TChildForm*) { frame.PickHighlighter("x.inc"); }},
        DialogCase{"GoToLine", "Go to Line Number", [](TMainForm&, TChildForm* document) { document->GoToLine1Click(); }},
        DialogCase{"SaveChanges", "Save Changes?",
                   [](TMainForm&, TChildForm* document) {
                       document->SynMemo1->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, "x");
                       document->QuerySave();
                   }},
        DialogCase{"Open", "Open", [](TMainForm& frame, TChildForm*) { frame.Open1->trigger(); }},
        DialogCase{"About", "About Lectorn", [](TMainForm& frame, TChildForm*) { frame.About1->trigger(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
