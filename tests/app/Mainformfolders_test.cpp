/*
 * Checks the Folders page of the main frame: the folder tree, found by its object name, and how
 * choosing a folder in it sets the panel's current folder and file list. A selection in the tree
 * becomes the panel's folder only while the Folders page is the current tab. Switching back to
 * that page takes up whatever the tree selected in the meantime. The second test chooses folders
 * by mouse click and by the Down key, then reads back the listed names.
 */
#include "app/Mainform.h"
#include "shell/Foldertree.h"
#include "support/Framefixture.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QTabWidget>
#include <QTest>

namespace {

class FoldersPageTest : public FrameFixture {};

TEST_F(FoldersPageTest, TheTreeIsActiveAndItsSelectionIsTheFoldersPagesFolder)
{
    TMainForm& frame = StartFrame();
    auto* tree = frame.findChild<TFolderTree*>(QStringLiteral("FoldersTreeView"));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->Active());
    EXPECT_EQ(tree->indentation(), 19);
    EXPECT_EQ(tree->accessibleName(), QStringLiteral("Folders"));
    ASSERT_NE(tree->GetDesktopNode(), nullptr);
    // The desktop node is the root, and the computer node is its first child.
    EXPECT_EQ(tree->GetDesktopNode()->child(0), tree->GetMyComputerNode());

    const QString folder = Folder.path() + QStringLiteral("/src");
    QDir().mkpath(folder);
    Panel().PageControl1->setCurrentWidget(Panel().FoldersTabSheet);
    tree->SetDirectory(folder);
    // The tree was given a path with no trailing slash, yet the panel reports the folder with one.
    EXPECT_EQ(Panel().Panel->CurrentFolder(), folder + QStringLiteral("/"));

    // A selection made while another page shows leaves that page's folder.
    Panel().PageControl1->setCurrentWidget(Panel().FavoriteFilesTabSheet);
    tree->SetDirectory(Folder.path());
    // Another page is current, so the tree's selection does not become the panel's folder and the
    // folder stays empty.
    EXPECT_EQ(Panel().Panel->CurrentFolder(), QString());
    Panel().PageControl1->setCurrentWidget(Panel().FoldersTabSheet);
    // Coming back to the Folders page adopts the selection the tree made while the page was
    // hidden.
    EXPECT_EQ(Panel().Panel->CurrentFolder(), Folder.path() + QStringLiteral("/"));
    tree->SetDirectory(QString());
    EXPECT_EQ(Panel().Panel->CurrentFolder(), QString());

    // Closing with a folder selected tears the tree down quietly.
    tree->SetDirectory(folder);
    // Destroying the frame while a folder is still selected in the tree.
    Frame.reset();
}

// What the user does to choose a folder: each way lists the folder's files.
TEST_F(FoldersPageTest, AFolderChosenByMouseOrKeyboardIsListed)
{
    TMainForm& frame = StartFrame();
    QDir().mkpath(Folder.path() + QStringLiteral("/a"));
    QDir().mkpath(Folder.path() + QStringLiteral("/b"));
    MakeFile("a/one.txt", "1");
    MakeFile("b/two.txt", "2");
    frame.show();
    TFolderTree* tree = Panel().FoldersTreeView;
    tree->SetDirectory(Folder.path() + QStringLiteral("/b"));
    ASSERT_EQ(Panel().Panel->CurrentFolder(), Folder.path() + QStringLiteral("/b/"));
    QTreeWidgetItem* b = tree->currentItem();
    // Takes the sibling just above b, which relies on "a" sorting before "b" under the same
    // parent.
    QTreeWidgetItem* a = b->parent()->child(b->parent()->indexOfChild(b) - 1);
    ASSERT_EQ(a->text(0), QStringLiteral("a"));
    // Called before visualItemRect so that the click lands where row a is actually drawn.
    Settle();

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(a).center());
    EXPECT_EQ(Panel().Panel->CurrentFolder(), Folder.path() + QStringLiteral("/a/"));
    EXPECT_EQ(Panel().Panel->FileNames(), QStringList{"one.txt"});

    tree->setFocus();
    // Down moves from a to b, and b is listed at once, with no wait before the list follows.
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(Panel().Panel->CurrentFolder(), Folder.path() + QStringLiteral("/b/"));
    EXPECT_EQ(Panel().Panel->FileNames(), QStringList{"two.txt"});
}

} // namespace
