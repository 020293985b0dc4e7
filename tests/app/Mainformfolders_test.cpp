#include "app/Mainform.h"
#include "shell/Foldertree.h"
#include "support/Framefixture.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QTabWidget>

namespace {

class FoldersPageTest : public FrameFixture {};

TEST_F(FoldersPageTest, TheTreeIsActiveAndItsSelectionIsTheFoldersPagesFolder)
{
    TMainForm& frame = StartFrame();
    auto* tree = frame.findChild<TFolderTree*>(QStringLiteral("FoldersTreeView"));
    ASSERT_EQ(tree, frame.FoldersTreeView);
    EXPECT_TRUE(tree->Active());
    EXPECT_EQ(tree->indentation(), 19);
    EXPECT_EQ(tree->accessibleName(), QStringLiteral("Folders"));
    ASSERT_NE(tree->GetDesktopNode(), nullptr);
    EXPECT_EQ(tree->GetDesktopNode()->child(0), tree->GetMyComputerNode());

    const QString folder = Folder.path() + QStringLiteral("/src");
    QDir().mkpath(folder);
    frame.PageControl1->setCurrentWidget(frame.FoldersTabSheet);
    tree->SetDirectory(folder);
    EXPECT_EQ(frame.FCurrentFolder, folder + QStringLiteral("/"));

    // A selection made while another page shows leaves that page's folder.
    frame.PageControl1->setCurrentWidget(frame.FavoriteFilesTabSheet);
    tree->SetDirectory(Folder.path());
    EXPECT_EQ(frame.FCurrentFolder, QString());
    frame.PageControl1->setCurrentWidget(frame.FoldersTabSheet);
    EXPECT_EQ(frame.FCurrentFolder, Folder.path() + QStringLiteral("/"));
    tree->SetDirectory(QString());
    EXPECT_EQ(frame.FCurrentFolder, QString());

    // Closing with a folder selected tears the tree down quietly.
    tree->SetDirectory(folder);
    Frame.reset();
}

} // namespace
