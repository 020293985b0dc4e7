/*
 * Checks the nesting wait cursor and the path built from a folder tree item.
 */
#include "config/Utilwidgets.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

// Only the end of the outermost TWaitCursor removes the override cursor; NestingCount follows the
// live instances.
TEST(WaitCursor, NestedCursorsKeepTheHourglassUntilTheOuterEnds)
{
    {
        TWaitCursor outer;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            TWaitCursor inner;
            EXPECT_EQ(TWaitCursor::NestingCount(), 2);
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(TWaitCursor::NestingCount(), 0);
}

// A top item gives its folder from its UserRole data, or else from its text, and each level below
// adds its name and a slash. An empty top item, or null, gives an empty path. The children belong
// to their stack parents and are deleted with them.
TEST(TreeNodePath, JoinsTheBookmarkFolderAndTheSubfolderNodes)
{
    QTreeWidgetItem bookmark({"Sources"});
    bookmark.setData(0, Qt::UserRole, "/home/me/src");
    auto* child = new QTreeWidgetItem(&bookmark, {"lib"});
    auto* grandchild = new QTreeWidgetItem(child, {"net"});
    EXPECT_EQ(TreeNodePath(grandchild), "/home/me/src/lib/net/");
    EXPECT_EQ(TreeNodePath(&bookmark), "/home/me/src/");

    QTreeWidgetItem plain({"/tmp/"});
    EXPECT_EQ(TreeNodePath(&plain), "/tmp/");
    QTreeWidgetItem empty({""});
    auto* under = new QTreeWidgetItem(&empty, {"x"});
    EXPECT_EQ(TreeNodePath(under), "");
    EXPECT_EQ(TreeNodePath(nullptr), "");
}

} // namespace
