/*
 * Tests that a TSystemImageList stays unbound until Loaded or a change of image type binds it to
 * one of the shared TSystemIconList lists, and that two loaded lists read icons by the same
 * indices and keep working after one is destroyed.
 */
#include "shell/Systemimagelist.h"
#include "platform/namespace/Systemicons.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SystemImageList, BindsOnLoadOrATypeChangeAndNeverOwnsTheSystemList)
{
    TSystemImageList list;
    EXPECT_EQ(list.ImageType(), silSmallIcons);
    EXPECT_EQ(list.Handle(), nullptr) << "made in code, it stays unbound until loaded";
    EXPECT_TRUE(list.Icon(0).isNull());
    list.SetImageType(silSmallIcons);
    EXPECT_EQ(list.Handle(), nullptr) << "the same type does nothing";
    // The default type is silSmallIcons, so Loaded binds to the small list, and ShareImages then
    // reports true.
    list.Loaded();
    ASSERT_EQ(list.Handle(), &TSystemIconList::Small());
    EXPECT_TRUE(list.ShareImages());
    EXPECT_GT(list.Width(), 0);
    EXPECT_EQ(list.Width(), list.Handle()->Width());

    list.SetImageType(silLargeIcons);
    ASSERT_EQ(list.Handle(), &TSystemIconList::Large());
    EXPECT_GT(list.Width(), TSystemIconList::Small().Width());
    list.SetImageType(silSmallIcons);
    EXPECT_EQ(list.Handle(), &TSystemIconList::Small());
}

TEST(SystemImageList, ViewsShareOneIndexPerDistinctIconAndOutliveEachOther)
{
    QTemporaryDir folder;
    const int folderIcon = GetSysIconIndex(folder.path(), SHGFI_SYSICONINDEX);
    const int textIcon = GetSysIconIndex(folder.filePath("notes.txt"), SHGFI_SYSICONINDEX);
    auto first = std::make_unique<TSystemImageList>();
    first->Loaded();
    TSystemImageList second;
    second.Loaded();
    EXPECT_FALSE(first->Icon(folderIcon).isNull());
    EXPECT_FALSE(first->Icon(textIcon).isNull());
    // Count is one past the last valid index, so both it and -1 give a null icon.
    EXPECT_TRUE(first->Icon(first->Count()).isNull());
    EXPECT_TRUE(first->Icon(-1).isNull());
    const qint64 cached = second.Icon(folderIcon).cacheKey();
    // Destroying the first list must leave the second list's icon unchanged, which is checked by
    // comparing cache keys before and after.
    first.reset();
    EXPECT_EQ(second.Icon(folderIcon).cacheKey(), cached);
    EXPECT_EQ(second.Count(), SystemIconCount());
}

} // namespace
