/*
 * Tests the item ID list helpers. A list is a run of items, each starting with a 16-bit
 * little-endian byte count that includes those two bytes, and it ends with a zero count. The lists
 * under test are built in vectors by ListOf and ListFrom; a list allocated by the library is held
 * in Owned, which frees it with ILFree. The tests cover size, cloning, combining, walking,
 * freeing, and the items of a kind byte plus a name that MakeItemIDList builds.
 */
#include "platform/namespace/Ilfuncs.h"
#include "platform/namespace/Itemidlistfunctions.h"
#include "platform/namespace/Shellfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A list made of items of the given byte counts (each count includes its
// two count bytes), filled with a recognisable pattern.
std::vector<std::uint8_t> ListOf(std::initializer_list<unsigned> counts)
{
    std::vector<std::uint8_t> bytes;
    for (unsigned count : counts) {
        // The low byte comes first. For example, count 14 is stored as 14, 0 and followed by 12
        // pattern bytes, 16 to 27.
        bytes.push_back(std::uint8_t(count & 0xFF));
        bytes.push_back(std::uint8_t(count >> 8));
        for (unsigned i = 2; i < count; ++i)
            bytes.push_back(std::uint8_t(count + i));
    }
    // Two zero bytes end the list; ListOf({}) is just this terminator.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Holds only lists from the library allocator, never the vector-backed ones.
struct Owned {
    PItemIDList list;
    ~Owned() { ILFree(list); }
};

// Copies the terminator as well, since ILGetSize counts it; a null list gives an empty vector.
std::vector<std::uint8_t> BytesOf(PCItemIDList list)
{
    return list ? std::vector<std::uint8_t>(list, list + ILGetSize(list)) : std::vector<std::uint8_t>();
}

TEST(ItemIdList, SizeCountsItemsAndTerminator)
{
    const auto empty = ListOf({});
    const auto two = ListOf({14, 20});
    EXPECT_EQ(ILGetSize(nullptr), 0u);
    EXPECT_EQ(ILGetSize(empty.data()), 2u);
    // 14 + 20 item bytes + 2 terminator bytes = 36.
    EXPECT_EQ(ILGetSize(two.data()), 36u);
}

TEST(ItemIdList, CloneCopiesExactlyTheListsBytes)
{
    EXPECT_EQ(ILClone(nullptr), nullptr);
    const auto empty = ListOf({});
    // Cloning an empty list still gives a new, separate block of its own.
    Owned emptyClone{ILClone(empty.data())};
    ASSERT_NE(emptyClone.list, nullptr);
    EXPECT_NE(emptyClone.list, empty.data());
    EXPECT_EQ(BytesOf(emptyClone.list), empty);
    const auto two = ListOf({14, 20});
    Owned twoClone{Ilfuncs::ILClone(two.data())};
    EXPECT_EQ(BytesOf(twoClone.list), two);
}

struct CombineCase {
    const char* name;
    std::vector<unsigned> first;  // item counts; {0} stands for a null list
    std::vector<unsigned> second;
    std::vector<unsigned> expected; // {0} stands for a null result
};

// Joins single items from ListOf, each without its own terminator, under one final terminator. An
// empty vector gives a terminator-only list, which is different from the null list written as {0}.
std::vector<std::uint8_t> ListFrom(const std::vector<unsigned>& counts)
{
    std::vector<std::uint8_t> bytes;
    for (unsigned count : counts) {
        const auto one = ListOf({count});
        bytes.insert(bytes.end(), one.begin(), one.end() - 2);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

class Combine : public ::testing::TestWithParam<CombineCase> {};

TEST_P(Combine, JoinsItemsUnderOneTerminator)
{
    const CombineCase& c = GetParam();
    // {0} cannot describe a list with an item of count 0, because that is how a null list is
    // marked.
    const bool firstNull = c.first == std::vector<unsigned>{0};
    const bool secondNull = c.second == std::vector<unsigned>{0};
    const auto first = ListFrom(firstNull ? std::vector<unsigned>{} : c.first);
    const auto second = ListFrom(secondNull ? std::vector<unsigned>{} : c.second);
    Owned combined{ILCombine(firstNull ? nullptr : first.data(), secondNull ? nullptr : second.data())};
    // Only NullAndNull expects a null result. An empty list combined with another gives the other
    // list's items, for example {} + {5, 7} gives {5, 7}.
    if (c.expected == std::vector<unsigned>{0}) {
        EXPECT_EQ(combined.list, nullptr);
        return;
    }
    ASSERT_NE(combined.list, nullptr);
    EXPECT_EQ(BytesOf(combined.list), ListFrom(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    ItemIdList, Combine,
    ::testing::Values(CombineCase{"NullAndNull", {0}, {0}, {0}}, CombineCase{"NullAndList", {0}, {5, 7}, {5, 7}},
                      CombineCase{"ListAndNull", {5, 7}, {0}, {5, 7}},
                      CombineCase{"EmptyAndList", {}, {5, 7}, {5, 7}},
                      CombineCase{"ListAndEmpty", {6}, {}, {6}}, CombineCase{"EmptyAndEmpty", {}, {}, {}},
                      CombineCase{"ListAndList", {4, 9}, {3}, {4, 9, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemIdList, NextAndLastStopAtTheTerminator)
{
    const auto empty = ListOf({});
    const auto two = ListOf({14, 20});
    EXPECT_EQ(ILGetNext(nullptr), nullptr);
    EXPECT_EQ(ILGetNext(empty.data()), nullptr);
    // The next item lies 14 bytes on, at the first item's own count. Past the last item the result
    // is null, not a pointer to the terminator.
    EXPECT_EQ(ILGetNext(two.data()), two.data() + 14);
    EXPECT_EQ(ILGetNext(two.data() + 14), nullptr);
    EXPECT_EQ(ILFindLastID(nullptr), nullptr);
    EXPECT_EQ(ILFindLastID(empty.data()), nullptr);
    EXPECT_EQ(ILFindLastID(two.data()), two.data() + 14);
    const auto one = ListOf({9});
    // In a one-item list, the last item is the list itself.
    EXPECT_EQ(ILFindLastID(one.data()), one.data());
}

TEST(ItemIdList, FreeOfNullAndAppendDoNothing)
{
    ILFree(nullptr);
    Ilfuncs::ILFree(nullptr);
    auto list = ListOf({5});
    const auto before = list;
    // ILAppendID returns null and leaves the list's bytes untouched.
    EXPECT_EQ(ILAppendID(list.data(), list.data(), true), nullptr);
    EXPECT_EQ(list, before);
    void* block = SHAlloc(0); // a zero-byte request is still a block of its own
    EXPECT_NE(block, nullptr);
    SHFree(block);
}

TEST(ItemIdList, ItemsHoldAKindByteAndTheName)
{
    Owned item{MakeItemIDList(sikFolder, "src")};
    // 2 count bytes + 1 kind byte, 3 bytes for "src", and a 2-byte terminator.
    EXPECT_EQ(ILGetSize(item.list), 3u + 3u + 2u);
    EXPECT_EQ(ItemKind(item.list), sikFolder);
    EXPECT_EQ(ItemName(item.list), "src");
    // A 0xFFFF-byte name plus its 3 header bytes cannot fit in a 16-bit count, so no item is made.
    EXPECT_EQ(MakeItemIDList(sikFolder, QByteArray(0xFFFF, 'x')), nullptr);
}

} // namespace
