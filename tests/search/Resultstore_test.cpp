/*
 * Checks the result store: rows added to an arena are taken in batches into a list, which is read
 * by index and by iteration, sliced and joined, and keeps the arena its rows point into. AddRows
 * writes rows whose Position and line text carry the same number. CheckNumbered can then find any
 * lost, doubled or reordered row by comparing both with the row's index. Further tests check line
 * bytes of many sizes against the block sizes, and how tabs are laid out in a shown line.
 */
#include "search/Resultstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Rows numbered by their Position, on lines that name the same number.
void AddRows(TResultArena& arena, const TResultFile* file, qint64 first, qint64 count)
{
    // Numbers run from first to first + count - 1; with a count of 0 nothing is added.
    for (qint64 number = first; number < first + count; ++number) {
        const std::string text = "line " + std::to_string(number);
        ResultInfo& row = arena.AddRow();
        row.Position = number;
        // The line's bytes are stored in the arena together with its file, and the row keeps only
        // the pointer it is given.
        row.Line = arena.AddLine(file, text.data(), text.size());
        // Match columns count from 1 and the end is exclusive, so 1 to 5 covers the word "line".
        // The tab cases below work the same way: 4 to 8 in "no tabs here" gives "tabs".
        row.MatchStart = 1;
        row.MatchEnd = 5;
    }
}

// Every row in order, by index and by iteration; the first fault found.
std::string CheckNumbered(const TResultList& rows, qint64 first, std::size_t count)
{
    // Returns an empty string when every check holds, otherwise a short account of the first
    // mismatch, so EXPECT_EQ prints it.
    if (rows.size() != count)
        return "size " + std::to_string(rows.size());
    std::size_t index = 0;
    for (const ResultInfo& row : rows) {
        const qint64 expected = first + static_cast<qint64>(index);
        // Checking operator[] beside the iterator catches a difference between the two ways of
        // walking the blocks.
        if (row.Position != expected || rows[index].Position != expected)
            return "row " + std::to_string(index) + " is " + std::to_string(row.Position);
        if (row.LineText() != QString("line %1").arg(expected))
            return "line of row " + std::to_string(index) + " is " + row.LineText().toStdString();
        ++index;
    }
    // Catches an iteration that stops before size() rows.
    return index == count ? "" : "iterated " + std::to_string(index);
}

TEST(ResultStoreTest, RowsTakenAtAnyPointStayInOrderAcrossBlocks)
{
    // Rows for several blocks, taken at points inside blocks and on their
    // edges; some takes gather rows of one, two and three blocks.
    const std::size_t firstBlockRows = TResultArena::FirstBlockSize / sizeof(ResultInfo);
    const std::size_t blockRows = TResultArena::BlockSize / sizeof(ResultInfo);
    // Takes are running totals: each loop adds take minus the previous total. So the first take
    // adds 1 row, the second 99, and the last adds more than three blocks' worth at once.
    const std::vector<std::size_t> takes = {1, 100, firstBlockRows, firstBlockRows + 1, firstBlockRows + blockRows + 5000,
                                            firstBlockRows + 3 * blockRows + 1};
    TResultList rows;
    {
        const auto arena = std::make_shared<TResultArena>();
        const TResultFile* file = arena->AddFile("/folder/a.txt", true);
        std::size_t added = 0;
        for (const std::size_t take : takes) {
            AddRows(*arena, file, static_cast<qint64>(added), static_cast<qint64>(take - added));
            added = take;
            // Each take must append the rows added since the previous take, after those already in
            // the list.
            arena->TakeRows(rows);
        }
        arena->TakeRows(rows); // nothing new: nothing added
    }
    // The list alone keeps the arena now.
    EXPECT_EQ(CheckNumbered(rows, 0, takes.back()), "");
    // The file record must survive with the rows once the arena's own pointer is gone.
    EXPECT_EQ(rows.back().FileName(), "/folder/a.txt");
}

TEST(ResultStoreTest, SlicesOfAListOfTwoArenasKeepTheOrder)
{
    // Two arenas take turns, as two workers' files do: rows 0-9 from the
    // first, 10-29 from the second, 30-34 from the first again.
    TResultList all;
    {
        const auto first = std::make_shared<TResultArena>();
        const auto second = std::make_shared<TResultArena>();
        AddRows(*first, first->AddFile("/a", true), 0, 10);
        first->TakeRows(all);
        AddRows(*second, second->AddFile("/b", true), 10, 20);
        second->TakeRows(all);
        AddRows(*first, first->AddFile("/c", true), 30, 5);
        first->TakeRows(all);
    }
    ASSERT_EQ(CheckNumbered(all, 0, 35), "");
    struct Case {
        std::size_t first;
        std::size_t count;
        std::size_t expected; // rows the slice holds
    };
    // {30, 100, 5}: a count past the end is cut to the 5 rows left. {35, 3, 0} starts at the size
    // and gives none. {9, 2, 2} crosses from the first arena into the second.
    const std::vector<Case> cases = {{0, 35, 35}, {9, 2, 2}, {10, 20, 20}, {5, 28, 28}, {29, 1, 1},
                                     {30, 100, 5}, {35, 3, 0}, {40, 3, 0}, {3, 0, 0}};
    for (const Case& test : cases) {
        TResultList slice;
        slice.Append(all, test.first, test.count);
        EXPECT_EQ(CheckNumbered(slice, static_cast<qint64>(test.first), test.expected), "")
            << test.first << "+" << test.count;
    }
    // Slices put back one after the other make the whole again.
    TResultList whole;
    // Steps of 4 start slices at 0, 4, ..., 32; the last asks for rows 32-35 and gets the 3 that
    // exist.
    for (std::size_t first = 0; first < all.size(); first += 4)
        whole.Append(all, first, 4);
    // Emptying the source list leaves whole as the only holder of both arenas.
    all = {};
    EXPECT_EQ(CheckNumbered(whole, 0, 35), "");
    // Row 12 lies in rows 10-29, which came from the second arena's file.
    EXPECT_EQ(whole[12].FileName(), "/b");
}

TEST(ResultStoreTest, LinesOfEverySizeKeepTheirBytesAndFile)
{
    const auto arena = std::make_shared<TResultArena>();
    const TResultFile* latin1 = arena->AddFile("/latin1.txt", false);
    // Sizes around half the first block and beyond a whole block make lines land across block
    // edges; the final 5 checks a small line stored after a large one.
    const std::vector<std::size_t> sizes = {0, 1, 7, 8, 9, TResultArena::FirstBlockSize / 2 - 16,
                                            TResultArena::FirstBlockSize / 2 + 1, TResultArena::BlockSize + 3, 5};
    std::vector<std::pair<const TResultLine*, std::string>> lines;
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        // Each line is filled with its own letter, so bytes taken from a neighbouring line show
        // up.
        std::string bytes(sizes[index], static_cast<char>('a' + index));
        // A non-ASCII last byte makes the Latin-1 decoding visible and shows whether the line's
        // end was cut.
        if (!bytes.empty())
            bytes.back() = '\xE9';
        lines.emplace_back(arena->AddLine(latin1, bytes.data(), bytes.size()), bytes);
    }
    for (const auto& [line, bytes] : lines) {
        ResultInfo row;
        row.Line = line;
        EXPECT_EQ(row.LineBytes(), QByteArrayView(bytes.data(), qsizetype(bytes.size()))) << bytes.size();
        EXPECT_EQ(row.LineText(), QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))) << bytes.size();
        EXPECT_EQ(row.FileName(), "/latin1.txt");
        EXPECT_FALSE(row.Cancelled());
    }
    // A default row has no line: it counts as cancelled and its text is empty.
    EXPECT_TRUE(ResultInfo().Cancelled());
    EXPECT_EQ(ResultInfo().LineText(), QString());
}

TEST(ResultStoreTest, ShownLinesLayTabsOutToTheEditorsStops)
{
    struct Case {
        const char* line;
        int matchStart, matchEnd;
        const char *before, *match, *after;
    };
    // Tab stops fall every 8 columns from the line's start. In "ab\tkey\tx" the first tab fills
    // columns 2-7 with 6 blanks, "key" takes 8-10, and the second tab fills 11-15 with 5 blanks.
    const std::vector<Case> cases = {
        {"no tabs here", 4, 8, "no ", "tabs", " here"},
        {"\tkey", 2, 5, "        ", "key", ""},
        {"ab\tkey\tx", 4, 7, "ab      ", "key", "     x"},     // stops count from the line's start
        {"1234567\tkey", 9, 12, "1234567 ", "key", ""},        // one column left to the stop
        {"12345678\tkey", 10, 13, "12345678        ", "key", ""}, // on a stop: a whole tab
        {"a\t\tb", 2, 4, "a", "               ", "b"},         // the match is tabs
        {"key", 1, 4, "", "key", ""},
    };
    const auto arena = std::make_shared<TResultArena>();
    const TResultFile* file = arena->AddFile("/tabs.txt", true);
    for (const Case& test : cases) {
        ResultInfo row;
        row.Line = arena->AddLine(file, test.line, std::strlen(test.line));
        row.MatchStart = test.matchStart;
        row.MatchEnd = test.matchEnd;
        // In "a\t\tb" the matched tabs expand to 7 blanks and then 8, the 15 of the expected
        // match.
        const ResultInfo::TShownParts parts = row.ShownParts();
        EXPECT_EQ(parts.Before, test.before) << test.line;
        EXPECT_EQ(parts.Match, test.match) << test.line;
        EXPECT_EQ(parts.After, test.after) << test.line;
    }
}

} // namespace
