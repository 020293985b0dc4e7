/*
 * Tests TFolderTree, the folder tree shown over the fake namespace of NamespaceFixture: desktop
 * folders, a root folder with nested folders and an extra volume named in a written mount table.
 * Each test activates a tree, reaches folders through SetDirectory, FindPath or expansion, and
 * checks captions, paths, expansion, buttons and the set of folders its Watcher follows. Changes
 * are made by other processes (QProcess or a forked writer) and waited for with Settle, which
 * polls the watcher's pending count. SetUp makes the folders and the mount table before the tree
 * exists, so the first activation sees them.
 */
#include "shell/Foldertree.h"
#include "shell/Folderwatcher.h"
#include "platform/Filenames.h"
#include "platform/namespace/Mounttable.h"
#include "platform/namespace/Namespacefixture.h"
#include "support/QtPrinters.h"

#include <QProcess>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The captions of a node's children, in order.
QStringList Captions(const QTreeWidgetItem* node)
{
    // A null node gives an empty list.
    QStringList captions;
    for (int i = 0; node && i < node->childCount(); ++i)
        captions << node->child(i)->text(0);
    return captions;
}

// Runs a command as another process would, and waits for it.
void RunProgram(const QString& program, const QStringList& arguments)
{
    // Any nonzero result, including a program that cannot start or crashes, fails; being fatal
    // inside a helper, it ends only the helper, not the test.
    ASSERT_EQ(QProcess::execute(program, arguments), 0) << program.toStdString();
}

// Volume is mounted only in the written mount table; Root holds a/b/c and the empty folder
// a/empty.
class FolderTreeTest : public NamespaceFixture {
protected:
    QString Volume = Folder.filePath(QStringLiteral("volume"));
    QString Root = Folder.filePath(QStringLiteral("root"));
    std::unique_ptr<TFolderTree> Tree;

    void SetUp() override
    {
        NamespaceFixture::SetUp();
        // Made out of order and in mixed case so the tests can see the tree sort by name ignoring
        // case: alpha, Beta, gamma.
        for (const char* name : {"gamma", "alpha", "Beta"})
            QDir().mkpath(Desktop + QLatin1Char('/') + QLatin1String(name));
        QDir().mkpath(Volume + QStringLiteral("/inside"));
        QDir().mkpath(Root + QStringLiteral("/a/b/c"));
        QDir().mkpath(Root + QStringLiteral("/a/empty"));
        // Written before the tree is built, so Computer lists the volume from the first
        // activation.
        WriteMountTable(MountLines(true));
        Tree = std::make_unique<TFolderTree>();
        Tree->resize(300, 600);
    }
    void TearDown() override
    {
        // The tree goes first, while the fixture's folders and mount table still exist.
        Tree.reset();
        NamespaceFixture::TearDown();
    }
    QByteArray MountLines(bool withVolume) const
    {
        // Lines in the mountinfo layout: the root file system, plus one line mounting Volume when
        // asked.
        QByteArray lines = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
        if (withVolume)
            lines += "40 22 8:17 / " + QFile::encodeName(Volume) + " rw - ext4 /dev/sdz1 rw\n";
        return lines;
    }
    TFolderTree& Activated(TFolderOptions options = 0)
    {
        // Options are set before activation so the first build already honours them.
        Tree->SetFolderOptions(options);
        Tree->SetActive(true);
        return *Tree;
    }
    // Lets the tree read what the system queued for it.
    void Settle()
    {
        // At least three waits of 10 ms, then further waits while notices are pending, up to fifty
        // in all; with nothing pending it ends after about 30 ms, and at most after about 500 ms.
        for (int round = 0; round < 50 && (round < 3 || Tree->Watcher()->Pending() > 0); ++round)
            QTest::qWait(10);
    }
};

TEST_F(FolderTreeTest, AnInactiveTreeIsEmpty)
{
    EXPECT_FALSE(Tree->Active());
    EXPECT_EQ(Tree->GetDesktopNode(), nullptr);
    EXPECT_EQ(Tree->Directory(), QString());
    EXPECT_EQ(Tree->FindPath(Root, false), nullptr);
    EXPECT_EQ(Tree->topLevelItemCount(), 0);
    EXPECT_FALSE(Tree->ChangeNotifyRegistered());
    // Even inactive, the tree carries an accessible name.
    EXPECT_FALSE(Tree->accessibleName().isEmpty());
}

TEST_F(FolderTreeTest, ActivationShowsDesktopWithComputerFirstAndTheVolumes)
{
    TFolderTree& tree = Activated();
    TFolderTreeNode* desktop = tree.GetDesktopNode();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->text(0), QStringLiteral("Desktop"));
    EXPECT_EQ(desktop->Data.FolderType, ftDesktop);
    EXPECT_EQ(tree.GetPath(desktop), Desktop);
    // Computer comes first, then the desktop folders sorted ignoring case.
    EXPECT_EQ(Captions(desktop), (QStringList{"Computer", "alpha", "Beta", "gamma"}));
    TFolderTreeNode* computer = tree.GetMyComputerNode();
    ASSERT_EQ(computer, desktop->child(0));
    EXPECT_TRUE(desktop->isExpanded());
    EXPECT_TRUE(computer->isExpanded());
    // Computer lists the root volume and the extra one from the mount table; it has no path of its
    // own.
    EXPECT_EQ(Captions(computer), (QStringList{"/", Volume}));
    EXPECT_EQ(tree.GetPath(computer), QString());
    EXPECT_EQ(tree.GetBitBucketNode(), nullptr);
    EXPECT_EQ(tree.GetNetHoodNode(), nullptr);
    EXPECT_TRUE(tree.ChangeNotifyRegistered());

    // Deactivating removes every node and every watch, and stops change tracking.
    tree.SetActive(false);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(tree.Watcher()->WatchCount(), 0);
    EXPECT_FALSE(tree.ChangeNotifyRegistered());
}

TEST_F(FolderTreeTest, OptionalTrashAndNetworkComeAndGoWithTheOptions)
{
    struct Case {
        TFolderOptions options;
        QStringList desktopChildren;
    } cases[] = {
        {foRecycleBin | foNetworkNeighborhood, {"Computer", "alpha", "Beta", "gamma", "Trash", "Network"}},
        {foRecycleBin | foNetworkNeighborhood | foVirtualFirst, {"Network", "Trash", "Computer", "alpha", "Beta", "gamma"}},
        {foNetworkNeighborhood, {"Computer", "alpha", "Beta", "gamma", "Network"}},
    };
    for (const Case& c : cases) {
        // A fresh tree per case; the unique_ptr destroys the previous one.
        Tree = std::make_unique<TFolderTree>();
        TFolderTree& tree = Activated(c.options);
        EXPECT_EQ(Captions(tree.GetDesktopNode()), c.desktopChildren) << c.options;
    }
    TFolderTree& tree = *Tree;
    // Options changed on the active tree add and remove the special nodes at once: network out,
    // trash in.
    tree.SetFolderOptions(foRecycleBin);
    EXPECT_EQ(tree.GetNetHoodNode(), nullptr);
    ASSERT_NE(tree.GetBitBucketNode(), nullptr);
    EXPECT_EQ(tree.GetPath(tree.GetBitBucketNode()), QString());
    tree.SetFolderOptions(0);
    EXPECT_EQ(tree.GetBitBucketNode(), nullptr);
}

TEST_F(FolderTreeTest, SetDirectoryListsOnTheWayAndReadsBack)
{
    TFolderTree& tree = Activated();
    QStringList changes;
    tree.OnChange = [&](TFolderTree* sender) { changes << sender->Directory(); };
    const QString deep = Root + QStringLiteral("/a/b/c");
    // Before any listing, an exact search finds nothing below the desktop.
    EXPECT_EQ(tree.FindPath(deep, true), nullptr) << "nothing listed yet";
    // The trailing slash is dropped: Directory reads back the path without it, and OnChange fires
    // once.
    tree.SetDirectory(deep + QStringLiteral("/"));
    EXPECT_EQ(tree.Directory(), deep);
    EXPECT_EQ(changes, QStringList{deep});
    TFolderTreeNode* node = tree.Selected();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("c"));
    EXPECT_TRUE(node->parent()->isExpanded());
    // Each folder on the way is listed, so a shows both its children.
    EXPECT_EQ(Captions(node->parent()->parent()), (QStringList{"b", "empty"}));
    EXPECT_EQ(tree.FindPath(deep, true), node);
    // Every folder on the way is now listed, and watched.
    EXPECT_TRUE(tree.Watcher()->Watching(Root + QStringLiteral("/a/b")));
    // c itself is selected but not listed, so it is not watched.
    EXPECT_FALSE(tree.Watcher()->Watching(deep));

    tree.SetDirectory(QString());
    EXPECT_EQ(tree.Directory(), QString());
}

TEST_F(FolderTreeTest, FindPathExactOrNearest)
{
    TFolderTree& tree = Activated();
    const QString missing = Root + QStringLiteral("/a/b/missing/deeper");
    // A missing path selects its nearest existing ancestor, here a/b.
    tree.SetDirectory(missing);
    EXPECT_EQ(tree.Directory(), Root + QStringLiteral("/a/b"));
    // The exact search gives null for the missing path, while the nearest search gives the node
    // selected.
    EXPECT_EQ(tree.FindPath(missing, true), nullptr);
    EXPECT_EQ(tree.FindPath(missing, false), tree.Selected());
    struct Case {
        QString path;
        // An empty expected path means no node at all, as for the relative and the empty path.
        QString found; // empty: null
    } cases[] = {
        {QStringLiteral("/"), QStringLiteral("/")},
        {Volume, Volume},
        {Volume + QStringLiteral("/inside"), Volume + QStringLiteral("/inside")},
        {QStringLiteral("relative/path"), QString()},
        {QString(), QString()},
        {Desktop + QStringLiteral("/alpha"), Desktop + QStringLiteral("/alpha")},
    };
    for (const Case& c : cases) {
        TFolderTreeNode* node = tree.FindPath(c.path, false);
        EXPECT_EQ(node ? node->Data.Path : QString(), c.found) << c.path.toStdString();
    }
    // A folder inside the desktop is found under the desktop node.
    EXPECT_EQ(tree.FindPath(Desktop + QStringLiteral("/alpha"), true)->parent(), tree.GetDesktopNode());
}

TEST_F(FolderTreeTest, DisplayModeRecaptionsListedAndLaterNodes)
{
    TFolderTree& tree = Activated();
    // Existing captions change at once; nodes listed later get the same mode.
    tree.SetDisplayMode(dmUppercase);
    EXPECT_EQ(Captions(tree.GetDesktopNode()), (QStringList{"COMPUTER", "ALPHA", "BETA", "GAMMA"}));
    tree.SetDirectory(Root + QStringLiteral("/a"));
    EXPECT_EQ(Captions(tree.Selected()), QStringList()) << "not listed until expanded";
    tree.Selected()->setExpanded(true);
    EXPECT_EQ(Captions(tree.Selected()), (QStringList{"B", "EMPTY"}));
    tree.SetDisplayMode(dmLowercase);
    EXPECT_EQ(Captions(tree.Selected()), (QStringList{"b", "empty"}));
    EXPECT_EQ(tree.Directory(), Root + QStringLiteral("/a")) << "paths keep their case";
}

TEST_F(FolderTreeTest, ExpandListsOnceAndAFolderWithoutSubfoldersLosesItsButton)
{
    TFolderTree& tree = Activated();
    TFolderTreeNode* a = tree.FindPath(Root + QStringLiteral("/a"), false);
    ASSERT_NE(a, nullptr);
    a->setExpanded(true);
    ASSERT_EQ(a->childCount(), 2);
    QTreeWidgetItem* first = a->child(0);
    a->setExpanded(false);
    a->setExpanded(true);
    // The same child object after closing and reopening shows a is listed only once.
    EXPECT_EQ(a->child(0), first);
    auto* empty = static_cast<TFolderTreeNode*>(a->child(1));
    EXPECT_TRUE(TFolderTree::HasChildren(empty)) << "shown with a button until looked at";
    empty->setExpanded(true);
    // Expanding a folder with no subfolders finds nothing, stays closed and loses its button.
    EXPECT_FALSE(empty->isExpanded());
    EXPECT_FALSE(TFolderTree::HasChildren(empty));
}

TEST_F(FolderTreeTest, ALinkToAFolderShowsTheLinkOverlay)
{
    ::symlink(QFile::encodeName(Root + QStringLiteral("/a")).constData(),
              QFile::encodeName(Root + QStringLiteral("/shortcut")).constData());
    TFolderTree& tree = Activated();
    TFolderTreeNode* shortcut = tree.FindPath(Root + QStringLiteral("/shortcut"), false);
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->Data.Path, Root + QStringLiteral("/shortcut"));
    // A link gets overlay 1 and keeps its own path; a real folder has -1.
    EXPECT_EQ(shortcut->Data.OverlayIndex, 1);
    EXPECT_EQ(tree.FindPath(Root + QStringLiteral("/a"), true)->Data.OverlayIndex, -1);
    shortcut->setExpanded(true);
    // Expanding the link lists the children of the folder it points to.
    EXPECT_EQ(Captions(shortcut), (QStringList{"b", "empty"}));
}

TEST_F(FolderTreeTest, FollowsFoldersMadeRemovedAndRenamedByAnotherProgram)
{
    TFolderTree& tree = Activated();
    // Other programs work in the shared temporary folder (listed on the way
    // here) too: only what happens below root counts.
    QStringList events;
    const auto record = [&](const QString& event, const QString& path) {
        if (path.startsWith(Root))
            events << event + path;
    };
    tree.OnFolderCreated = [&](TFolderTree*, const QString& path) { record("created ", path); };
    tree.OnFolderRemoved = [&](TFolderTree*, const QString& path) { record("removed ", path); };
    tree.OnFolderRenamed = [&](TFolderTree*, const QString& from, const QString& to) {
        record("renamed ", from + " " + to);
    };
    TFolderTreeNode* a = tree.FindPath(Root + QStringLiteral("/a"), false);
    a->setExpanded(true);
    TFolderTreeNode* b = tree.FindPath(Root + QStringLiteral("/a/b"), false);
    // Listed b means c has a node, but c's own children are never read.
    b->setExpanded(true); // lists b, so c is listed too, but c's children are not
    const QString a_ = Root + QStringLiteral("/a/");

    RunProgram("mkdir", {a_ + "aaa"});
    Settle();
    // A new folder is placed in sorted order and, having no subfolders, no button.
    EXPECT_EQ(Captions(a), (QStringList{"aaa", "b", "empty"}));
    EXPECT_FALSE(TFolderTree::HasChildren(a->child(0)));

    RunProgram("mkdir", {a_ + "b/c/unlisted"}); // c was never listed: not followed
    Settle();
    // c was never listed, so a folder made in it gets no node.
    EXPECT_EQ(tree.FindPath(a_ + "b/c", true)->childCount(), 0);

    RunProgram("mv", {a_ + "b", a_ + "bee"});
    Settle();
    EXPECT_EQ(Captions(a), (QStringList{"aaa", "bee", "empty"}));
    // The rename moves the watch: the old path is no longer followed.
    EXPECT_FALSE(tree.Watcher()->Watching(a_ + "b"));

    RunProgram("rm", {"-r", a_ + "bee"}); // bee was listed afresh: its c goes first
    Settle();
    // Removing bee reports its listed child c before bee itself, as the events below show.
    EXPECT_EQ(Captions(a), (QStringList{"aaa", "empty"}));

    // Out of the watched places (a folder never listed) and back in.
    const QString outside = MakeFolder("outside") + QStringLiteral("/elsewhere");
    // Moved out to a folder that is not watched and back under a new name, it is seen as removed
    // and then created, not renamed.
    RunProgram("mv", {a_ + "empty", outside});
    RunProgram("mv", {outside, a_ + "back"});
    Settle();
    EXPECT_EQ(Captions(a), (QStringList{"aaa", "back"}));

    EXPECT_EQ(events, (QStringList{"created " + a_ + "aaa", "renamed " + a_ + "b " + a_ + "bee",
                                   "removed " + a_ + "bee/c", "removed " + a_ + "bee", "removed " + a_ + "empty", "created " + a_ + "back"}));
}

// A folder made or renamed by another program, or found missing after lost
// notices, stands where listing its parent afresh would put it.
TEST_F(FolderTreeTest, AFolderMadeOrRenamedElsewhereTakesItsPlaceInTheOrder)
{
    struct Step {
        const char* name;
        const char* folder; // whose children are checked, below the temporary folder
        QStringList command;
        QStringList children;
    };
    const QString a = QStringLiteral("root/a/");
    const QString desktop = QStringLiteral("home/Desktop/");
    // Each step runs one command and gives the expected children of one folder; the expected order
    // is by name ignoring case, with Computer first and the trash and network last.
    const Step steps[] = {
        {"MadeFirst", "root/a", {"mkdir", a + "aaa"}, {"aaa", "b", "empty"}},
        {"MadeBetweenIgnoringCase", "root/a", {"mkdir", a + "Cat"}, {"aaa", "b", "Cat", "empty"}},
        {"MadeLast", "root/a", {"mkdir", a + "zed"}, {"aaa", "b", "Cat", "empty", "zed"}},
        {"RenamedToTheEnd", "root/a", {"mv", a + "aaa", a + "zz top"}, {"b", "Cat", "empty", "zed", "zz top"}},
        {"RenamedToTheMiddle", "root/a", {"mv", a + "zed", a + "Bee"}, {"b", "Bee", "Cat", "empty", "zz top"}},
        // Computer stays first, the trash and the network stay last.
        {"MadeOnTheDesktop", "home/Desktop", {"mkdir", desktop + "delta"},
         {"Computer", "alpha", "Beta", "delta", "gamma", "Trash", "Network"}},
        {"RenamedOnTheDesktop", "home/Desktop", {"mv", desktop + "gamma", desktop + "Aardvark"},
         {"Computer", "Aardvark", "alpha", "Beta", "delta", "Trash", "Network"}},
    };
    TFolderTree& tree = Activated(foRecycleBin | foNetworkNeighborhood);
    tree.FindPath(Root + QStringLiteral("/a"), false)->setExpanded(true);
    for (const Step& step : steps) {
        QStringList arguments;
        for (const QString& word : step.command.mid(1))
            arguments << (word.contains(u'/') ? Folder.filePath(word) : word);
        RunProgram(step.command.first(), arguments);
        Settle();
        const QString folder = Folder.filePath(QLatin1String(step.folder));
        EXPECT_EQ(Captions(tree.FindPath(folder, true)), step.children) << step.name;
        // A tree built afresh from the disk must list the same children in the same order as the
        // tree that followed the change.
        TFolderTree fresh;
        fresh.SetFolderOptions(foRecycleBin | foNetworkNeighborhood);
        fresh.SetActive(true);
        TFolderTreeNode* listed = fresh.FindPath(folder, false);
        // CanExpand lists the fresh node's children, which the next check reads.
        fresh.CanExpand(listed);
        EXPECT_EQ(Captions(listed), step.children) << step.name << ": as a fresh listing gives them";
    }

    // Notices lost: the folders found missing on comparing join in order too.
    tree.DeregisterChangeNotify();
    QDir().mkpath(Root + QStringLiteral("/a/Apple"));
    QDir().mkpath(Root + QStringLiteral("/a/d"));
    tree.Resynchronise();
    EXPECT_EQ(Captions(tree.FindPath(Root + QStringLiteral("/a"), true)),
              (QStringList{"Apple", "b", "Bee", "Cat", "d", "empty", "zz top"}));
}

// Expanding a folder at the bottom of the view, by key or by its button,
// scrolls as many of its children into view as fit, the folder itself still
// shown above them.
TEST_F(FolderTreeTest, ExpandingAFolderAtTheBottomShowsItsChildren)
{
    struct Case {
        const char* name;
        int children;
        bool byMouse;
    };
    const Case cases[] = {{"FewByKey", 3, false}, {"ManyByKey", 40, false}, {"FewByButton", 3, true}, {"ManyByButton", 40, true}};
    // Thirty folders s00 to s29 fill the 240-pixel view, so a folder named "z ..." is the last
    // row.
    for (int i = 0; i < 30; ++i)
        QDir().mkpath(Root + QStringLiteral("/s%1").arg(i, 2, 10, QLatin1Char('0')));
    for (const Case& c : cases) {
        const QString folder = Root + QStringLiteral("/z ") + QLatin1String(c.name); // the last row
        for (int i = 0; i < c.children; ++i)
            QDir().mkpath(folder + QStringLiteral("/c%1").arg(i, 2, 10, QLatin1Char('0')));
        // A fresh, smaller tree per case, so each starts with the folder at the bottom.
        Tree = std::make_unique<TFolderTree>();
        Tree->resize(300, 240);
        TFolderTree& tree = Activated();
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        tree.SetDirectory(folder);
        TFolderTreeNode* node = tree.Selected();
        ASSERT_NE(node, nullptr);
        const int height = tree.viewport()->height();
        const QRect row = tree.visualItemRect(node);
        // The row must end within the last two rows: with a height of 240 and rows of 20, below
        // 200.
        ASSERT_GT(row.bottom(), height - 2 * row.height()) << c.name << ": starts at the bottom";
        if (c.byMouse) {
            // Half an indentation left of the row is where the expand button is drawn.
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                              QPoint(row.left() - tree.indentation() / 2, row.center().y()));
        } else {
            tree.setFocus();
            QTest::keyClick(&tree, Qt::Key_Right);
        }
        ASSERT_TRUE(node->isExpanded()) << c.name;
        ASSERT_EQ(node->childCount(), c.children);
        const QRect shown = tree.visualItemRect(node);
        const QRect last = tree.visualItemRect(node->child(c.children - 1));
        EXPECT_GE(shown.top(), 0) << c.name << ": the folder stays in view";
        // A few children all fit; forty do not, so the folder must have been scrolled to the top.
        EXPECT_TRUE(last.bottom() < height || shown.top() == 0)
            << c.name << ": every child shown, or the folder at the top with as many as fit";
        // Removed so the next case's folder is the only one at the end.
        QDir(folder).removeRecursively();
    }
}

// Folders named in Latin-1 ("caf\xe9"): their names are not UTF-8, and the
// tree keeps their own bytes, so the path of a node names its folder on disk,
// also for one that another program makes or renames.
TEST_F(FolderTreeTest, FoldersWhoseNamesAreNotUtf8KeepTheirBytes)
{
    TFolderTree& tree = Activated();
    const QByteArray a = EncodeFileName(Root) + "/a/";
    // Made with raw bytes so the name on disk is not valid UTF-8.
    ASSERT_EQ(::mkdir((a + "caf\xe9").constData(), 0700), 0);
    const QString cafe = DecodeFileName(a + "caf\xe9");
    tree.SetDirectory(cafe);
    // Encoding the tree's path again must give back the exact bytes on disk.
    EXPECT_EQ(EncodeFileName(tree.Directory()), a + "caf\xe9");
    TFolderTreeNode* node = tree.Selected();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(EncodeFileName(node->Data.Path), a + "caf\xe9");
    EXPECT_TRUE(IsDirectory(node->Data.Path));
    TFolderTreeNode* parent = tree.FindPath(DecodeFileName(a), true);
    ASSERT_NE(parent, nullptr);
    const int children = parent->childCount();

    ASSERT_EQ(::mkdir((a + "na\xefve").constData(), 0700), 0);
    Settle();
    // The folder made in this process is picked up from the notice and adds exactly one child.
    ASSERT_EQ(parent->childCount(), children + 1);
    EXPECT_NE(tree.FindPath(DecodeFileName(a + "na\xefve"), true), nullptr);
    // After the rename the old path is gone and the new one found, and the child count is
    // unchanged.
    ASSERT_EQ(std::rename((a + "na\xefve").constData(), (a + "\xe0 part").constData()), 0);
    Settle();
    EXPECT_EQ(tree.FindPath(DecodeFileName(a + "na\xefve"), true), nullptr);
    TFolderTreeNode* renamed = tree.FindPath(DecodeFileName(a + "\xe0 part"), true);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(EncodeFileName(renamed->Data.Path), a + "\xe0 part");
    EXPECT_EQ(parent->childCount(), children + 1);
}

TEST_F(FolderTreeTest, AFolderMadeInAListedEmptyFolderIsFollowedAtOnce)
{
    TFolderTree& tree = Activated();
    tree.FindPath(Root + QStringLiteral("/a"), false)->setExpanded(true);
    const QString empty = Root + QStringLiteral("/a/empty");
    tree.FindPath(empty, true)->setExpanded(true); // listed, and nothing in it
    // A listed folder is watched even when it holds nothing.
    ASSERT_TRUE(tree.Watcher()->Watching(empty));

    RunProgram("mkdir", {empty + "/sub"});
    Settle();
    TFolderTreeNode* sub = tree.FindPath(empty + "/sub", true);
    ASSERT_NE(sub, nullptr);
    // A node made from a notice is listed at once, so its own new folders are followed too.
    EXPECT_TRUE(tree.Watcher()->Watching(sub->Data.Path)) << "made from the notice, so listed and followed";
    RunProgram("mkdir", {empty + "/sub/deeper"});
    Settle();
    EXPECT_EQ(Captions(sub), QStringList{"deeper"});
}

TEST_F(FolderTreeTest, AFolderMadeAndRemovedBeforeTheTreeLooksGetsNoNodeButBothEvents)
{
    TFolderTree& tree = Activated();
    TFolderTreeNode* a = tree.FindPath(Root + QStringLiteral("/a"), false);
    a->setExpanded(true);
    const QString a_ = Root + QStringLiteral("/a/");
    QStringList events;
    tree.OnFolderCreated = [&](TFolderTree* sender, const QString& path) {
        if (path.startsWith(Root))
            events << "created " + path + (sender->FindPath(path, true) ? " (node)" : "");
    };
    tree.OnFolderRemoved = [&](TFolderTree*, const QString& path) {
        if (path.startsWith(Root))
            events << "removed " + path;
    };
    // All three changes wait in the queue before the tree reads any.
    ASSERT_TRUE(QDir().mkdir(a_ + "keep"));
    ASSERT_TRUE(QDir().mkdir(a_ + "gone"));
    ASSERT_TRUE(QDir().rmdir(a_ + "gone"));
    Settle();
    // keep has its node when reported; gone is reported created and removed but never gets a node.
    EXPECT_EQ(events, (QStringList{"created " + a_ + "keep (node)", "created " + a_ + "gone", "removed " + a_ + "gone"}));
    EXPECT_EQ(Captions(a), (QStringList{"b", "empty", "keep"}));
}

TEST_F(FolderTreeTest, ABurstOfChangesIsFollowedInOrderToWhatTheDiskHolds)
{
    TFolderTree& tree = Activated();
    const QString burst = Root + QStringLiteral("/burst");
    ASSERT_TRUE(QDir().mkdir(burst));
    TFolderTreeNode* node = tree.FindPath(burst, false);
    // The burst folder is listed before the writer starts, so its changes are followed.
    tree.AttachFolders(node);
    QStringList created, removed;
    // Other programs work in the shared temporary folder too.
    tree.OnFolderCreated = [&](TFolderTree*, const QString& path) {
        if (path.startsWith(burst))
            created << path;
    };
    tree.OnFolderRemoved = [&](TFolderTree*, const QString& path) {
        if (path.startsWith(burst))
            removed << path;
    };
    // Another process: more than one read of the system's queue and more
    // than one slice of delivery; every second folder goes again.
    constexpr int Count = 1500;
    QStringList made, gone;
    for (int i = 1000; i < 1000 + Count; ++i)
        (i % 2 ? gone : made) << burst + "/f" + QString::number(i);
    const pid_t writer = ::fork();
    if (writer == 0) {
        // The child process only makes system calls and leaves with _exit, so none of the parent's
        // cleanup runs twice.
        for (const QString& path : made + gone) // not in name order
            ::mkdir(QFile::encodeName(path).constData(), 0755);
        for (const QString& path : gone)
            ::rmdir(QFile::encodeName(path).constData());
        ::_exit(0);
    }
    int status = 0;
    // Polled with WNOHANG so the tree keeps reading notices while the writer works.
    while (::waitpid(writer, &status, WNOHANG) == 0)
        QTest::qWait(5); // the tree follows while the writer works
    // Then up to a thousand 10 ms waits for the remaining notices.
    for (int round = 0; round < 1000 && tree.Watcher()->Pending() > 0; ++round)
        QTest::qWait(10);
    // Compared by count and first difference: thousands of paths say nothing.
    const auto firstDifference = [](const QStringList& got, const QStringList& expected) {
        // Returns an empty string when the lists match; with an equal prefix of three and four
        // expected it gives "3 instead of 4".
        for (qsizetype i = 0; i < std::min(got.size(), expected.size()); ++i)
            if (got[i] != expected[i])
                return QStringLiteral("at %1: %2 instead of %3").arg(i).arg(got[i], expected[i]);
        return got.size() == expected.size() ? QString() : QStringLiteral("%1 instead of %2").arg(got.size()).arg(expected.size());
    };
    // Creations arrive in the writer's order, all of made before all of gone.
    EXPECT_EQ(firstDifference(created, made + gone), QString()) << "every creation reported, in order";
    EXPECT_EQ(firstDifference(removed, gone), QString());
    node = tree.FindPath(burst, true);
    ASSERT_NE(node, nullptr);
    QStringList inTree;
    for (int i = 0; i < node->childCount(); ++i)
        inTree << static_cast<TFolderTreeNode*>(node->child(i))->Data.Path;
    // Only the even folders remain, in name order.
    EXPECT_EQ(firstDifference(inTree, made), QString());
    for (const QString& path : gone)
        ASSERT_EQ(tree.FindPath(path, true), nullptr) << path.toStdString();
}

TEST_F(FolderTreeTest, ABigFolderFindsItsChildrenByPathThroughEveryChange)
{
    const QString big = Root + QStringLiteral("/big");
    for (int i = 0; i < 100; ++i)
        QDir().mkpath(big + QStringLiteral("/f%1").arg(i, 2, 10, QLatin1Char('0')));
    TFolderTree& tree = Activated();
    TFolderTreeNode* node = tree.FindPath(big, false);
    node->setExpanded(true);
    ASSERT_EQ(node->childCount(), 100);
    ASSERT_NE(tree.FindPath(big + "/f07", true), nullptr); // the first lookup among many children

    RunProgram("mkdir", {big + "/new"});
    RunProgram("rmdir", {big + "/f07"});
    RunProgram("mv", {big + "/f08", big + "/moved"});
    Settle();
    // Dropping one child's children must not lose its siblings from the path lookup.
    tree.FreeChildren(tree.FindPath(big + "/f09", true)); // a child's children go: its siblings stay found
    struct Case {
        const char* name;
        bool found;
    } cases[] = {{"new", true}, {"f07", false}, {"f08", false}, {"moved", true}, {"f00", true}, {"f09", true}, {"f99", true}};
    const auto check = [&](const char* when) {
        for (const Case& c : cases) {
            const QString path = big + "/" + c.name;
            TFolderTreeNode* found = tree.FindPath(path, true);
            EXPECT_EQ(found != nullptr, c.found) << when << " " << c.name;
            if (found) {
                EXPECT_EQ(found->Data.Path, path) << when;
                EXPECT_EQ(found->parent(), node) << when;
            }
        }
    };
    check("after changes");
    // After all children are dropped nothing is found; closing and reopening lists them again for
    // the same checks.
    tree.FreeChildren(node);
    EXPECT_EQ(tree.FindPath(big + "/f00", true), nullptr);
    node->setExpanded(false);
    node->setExpanded(true);
    check("listed again");
}

TEST_F(FolderTreeTest, AFolderShownWithoutAButtonGetsOneWhenAFolderIsMadeInIt)
{
    TFolderTree& tree = Activated();
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    TFolderTreeNode* a = tree.FindPath(Root + QStringLiteral("/a"), false);
    a->setExpanded(true);
    tree.scrollToItem(a, QAbstractItemView::PositionAtTop);
    TFolderTreeNode* empty = tree.FindPath(Root + QStringLiteral("/a/empty"), true);
    // A folder without subfolders loses its button once its row has been painted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TFolderTree::HasChildren(empty); })) << "looked at once painted";

    RunProgram("mkdir", {Root + QStringLiteral("/a/empty/later")});
    // Making a folder in it brings the button back and lists the new child.
    EXPECT_TRUE(QTest::qWaitFor([&] { return TFolderTree::HasChildren(empty); }));
    EXPECT_EQ(Captions(empty), QStringList{"later"});
}

TEST_F(FolderTreeTest, FoldersWithoutAButtonAreWatchedOnlyWhileTheirRowsAreOnScreen)
{
    const QString many = Root + QStringLiteral("/many");
    for (int i = 0; i < 300; ++i)
        QDir().mkpath(many + QStringLiteral("/d%1").arg(i, 3, 10, QLatin1Char('0')));
    const QString first = many + QStringLiteral("/d000"), last = many + QStringLiteral("/d299");
    TFolderTree& tree = Activated();
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    TFolderTreeNode* node = tree.FindPath(many, false);
    node->setExpanded(true);
    // Other programs make and remove folders beside ours in the temporary
    // folder, which moves the rows; so the scroll is done again while waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Scrolling is repeated inside the wait because other programs' folders move the rows.
        tree.scrollToItem(node, QAbstractItemView::PositionAtTop);
        return tree.Watcher()->Watching(first);
    }));
    EXPECT_FALSE(tree.Watcher()->Watching(last));
    // Only the rows on screen are watched, far fewer than the 300 folders.
    EXPECT_LT(tree.Watcher()->WatchCount(), 100) << "the rows on screen, not the 300 folders";

    EXPECT_TRUE(QTest::qWaitFor([&] {
        tree.scrollToItem(node->child(299), QAbstractItemView::PositionAtBottom);
        return tree.Watcher()->Watching(last);
    }));
    // The folder scrolled off screen is no longer watched.
    EXPECT_FALSE(tree.Watcher()->Watching(first)) << "scrolled away";

    tree.FreeChildren(node);
    // Dropping the children drops their watches.
    EXPECT_FALSE(tree.Watcher()->Watching(last)) << "gone with its node";
}

TEST_F(FolderTreeTest, WatchesOnlyListedFoldersAndDropsThemWithTheirNodes)
{
    TFolderTree& tree = Activated();
    EXPECT_TRUE(tree.Watcher()->Watching(Desktop));
    // alpha has a node but was never listed, so it is not watched.
    EXPECT_FALSE(tree.Watcher()->Watching(Desktop + QStringLiteral("/alpha")));
    TFolderTreeNode* root = tree.FindPath(Root, false);
    root->setExpanded(true);
    tree.FindPath(Root + QStringLiteral("/a"), false)->setExpanded(true);
    EXPECT_TRUE(tree.Watcher()->Watching(Root));
    EXPECT_TRUE(tree.Watcher()->Watching(Root + QStringLiteral("/a")));
    // Freeing root drops the watches on it and on a below it; root keeps its button with no
    // children.
    tree.FreeChildren(root);
    EXPECT_FALSE(tree.Watcher()->Watching(Root));
    EXPECT_FALSE(tree.Watcher()->Watching(Root + QStringLiteral("/a")));
    EXPECT_TRUE(TFolderTree::HasChildren(root));
    EXPECT_EQ(root->childCount(), 0);
}

TEST_F(FolderTreeTest, VolumesAppearingAndDisappearingUpdateComputer)
{
    WriteMountTable(MountLines(false));
    TFolderTree& tree = Activated();
    QStringList drives;
    tree.OnDriveChanged = [&](TFolderTree*, const QString& volume) { drives << volume; };
    EXPECT_EQ(Captions(tree.GetMyComputerNode()), QStringList{"/"});
    tree.SetDirectory(Volume + QStringLiteral("/inside"));
    // Without the extra mount, the path is reached through "/" and the temporary folder.
    EXPECT_EQ(tree.Selected()->parent()->parent()->text(0), QFileInfo(Folder.path()).fileName())
        << "reached through the root volume";

    WriteMountTable(MountLines(true));
    // The volume appears under Computer and OnDriveChanged reports it.
    tree.MountTableChanged();
    EXPECT_EQ(Captions(tree.GetMyComputerNode()), (QStringList{"/", Volume}));
    EXPECT_EQ(drives, QStringList{Volume});
    tree.SetDirectory(Volume + QStringLiteral("/inside"));
    // Now the folder sits directly under the volume's node.
    EXPECT_EQ(tree.Selected()->parent()->text(0), Volume);

    WriteMountTable(MountLines(false));
    // Removing the volume reports it again and moves the selection off it.
    tree.MountTableChanged();
    EXPECT_EQ(Captions(tree.GetMyComputerNode()), QStringList{"/"});
    EXPECT_EQ(drives, (QStringList{Volume, Volume}));
    EXPECT_FALSE(tree.Directory().startsWith(Volume)) << "the selection went with its volume";
}

TEST_F(FolderTreeTest, DoubleClickOnAFolderRemovedMeanwhileRefreshesItsVolume)
{
    WriteMountTable(MountLines(true));
    TFolderTree& tree = Activated();
    tree.show();
    tree.SetDirectory(Volume + QStringLiteral("/inside"));
    TFolderTreeNode* volume = tree.FindPath(Volume, true);
    ASSERT_TRUE(volume->isExpanded());
    // Tracking is stopped so the tree does not see the removal.
    tree.DeregisterChangeNotify(); // the removal goes unnoticed
    QDir(Volume + QStringLiteral("/inside")).removeRecursively();
    const QRect row = tree.visualItemRect(tree.Selected());
    // Double-clicking the stale row frees the volume's children, closes it, keeps its button and
    // moves the selection off it.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(volume->childCount(), 0);
    EXPECT_FALSE(volume->isExpanded());
    EXPECT_TRUE(TFolderTree::HasChildren(volume));
    EXPECT_FALSE(tree.Directory().startsWith(Volume + QStringLiteral("/")));
}

TEST_F(FolderTreeTest, TheSessionEndsTrackingOnlyWhenTheHostAgrees)
{
    TFolderTree& tree = Activated();
    tree.OnEndSessionQuery = [](TFolderTree*, bool& canEnd) { canEnd = false; };
    // The host refusing keeps tracking on.
    EXPECT_FALSE(tree.QueryEndSession());
    EXPECT_TRUE(tree.ChangeNotifyRegistered());
    // Without a handler the session may end: tracking stops but the tree stays active.
    tree.OnEndSessionQuery = nullptr;
    EXPECT_TRUE(tree.QueryEndSession());
    EXPECT_FALSE(tree.ChangeNotifyRegistered());
    EXPECT_TRUE(tree.Active());
}

TEST_F(FolderTreeTest, LostNotificationsAreMadeGoodByComparingWithTheDisk)
{
    TFolderTree& tree = Activated();
    TFolderTreeNode* a = tree.FindPath(Root + QStringLiteral("/a"), false);
    a->setExpanded(true);
    tree.DeregisterChangeNotify();
    QDir().mkpath(Root + QStringLiteral("/a/new"));
    QDir(Root + QStringLiteral("/a/empty")).removeRecursively();
    // With notices off, Resynchronise compares the listed folders with the disk, adding new and
    // dropping removed.
    tree.Resynchronise();
    EXPECT_EQ(Captions(a), (QStringList{"b", "new"}));
}

} // namespace
