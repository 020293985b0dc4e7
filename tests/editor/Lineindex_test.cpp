#include "editor/Lineindex.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using TSpan = TLineIndex::TLineSpan;

// The lines of `text` by the plainest reading of the rule: LF, CR LF or CR
// ends a line, and the text after the last line end is one more line.
std::vector<TSpan> ReferenceLines(const std::string& text)
{
    std::vector<TSpan> lines;
    std::uint64_t start = 0;
    for (std::uint64_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\n' && text[at] != '\r')
            continue;
        const std::uint64_t next = (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? at + 2 : at + 1;
        lines.push_back({start, at, next});
        start = next;
        at = next - 1;
    }
    lines.push_back({start, text.size(), text.size()});
    return lines;
}

// Everything the index answers about `text` agrees with the reference.
void ExpectAgrees(const TLineIndex& index, const std::string& text, const std::string& label)
{
    const std::vector<TSpan> expected = ReferenceLines(text);
    ASSERT_EQ(index.IndexedBytes(), text.size()) << label;
    ASSERT_EQ(index.LineCount(), expected.size()) << label;
    for (std::uint64_t line = 0; line < expected.size(); ++line) {
        const auto span = index.Line(line, text.data());
        ASSERT_TRUE(span) << label << " line " << line;
        EXPECT_EQ(*span, expected[line]) << label << " line " << line;
        for (std::uint64_t offset = expected[line].Start; offset < expected[line].Next; ++offset)
            EXPECT_EQ(index.LineOf(offset, text.data()), line) << label << " offset " << offset;
    }
    EXPECT_FALSE(index.Line(expected.size(), text.data())) << label;
    EXPECT_EQ(index.LineOf(text.size(), text.data()), expected.size() - 1) << label;
}

struct TextCase {
    const char* name;
    std::string text;
};

const std::vector<TextCase> TextCases = {
    {"empty", ""},
    {"one line without end", "abc"},
    {"LF at the end", "abc\n"},
    {"LF between", "a\nb"},
    {"CR LF", "a\r\nbb\r\n"},
    {"CR alone", "a\rb\r"},
    {"empty lines", "\n\n\r\n\r\r\n"},
    {"LF then CR is two ends", "\n\r"},
    {"CR CR LF", "x\r\r\ny"},
    {"mixed", "one\r\ntwo\nthree\rfour\r\n\nsix"},
    {"long line", std::string(5000, 'x') + "\n" + std::string(3000, 'y')},
};

} // namespace

// Every line and every offset of texts with each kind of line end, with
// checkpoints at every line and sparse, in one slice and in slices of a few
// bytes (so line ends, CR LF among them, fall on slice borders).
TEST(LineIndex, AgreesWithTheReferenceForEveryLineEndSpacingAndSlice)
{
    for (const TextCase& test : TextCases)
        for (std::uint32_t spacing : {1u, 2u, 3u, 256u})
            for (std::uint64_t slice : {1ull, 2ull, 3ull, 1ull << 20}) {
                TLineIndex index(spacing);
                ASSERT_TRUE(index.Scan(test.text.data(), test.text.size(), nullptr, {}, slice));
                ExpectAgrees(index, test.text,
                             std::string(test.name) + " spacing " + std::to_string(spacing) + " slice "
                                 + std::to_string(slice));
            }
}

// A file that grows is scanned on from where the index stopped: cut anywhere
// (between a CR and its LF too), the index of the two scans is the index of
// the whole.
TEST(LineIndex, ScanningOnAfterGrowthEqualsOneScan)
{
    for (const TextCase& test : TextCases)
        for (std::size_t cut = 0; cut <= test.text.size(); cut += test.text.size() > 100 ? 997 : 1) {
            TLineIndex index(2);
            ASSERT_TRUE(index.Scan(test.text.data(), cut));
            ExpectAgrees(index, test.text.substr(0, cut), std::string(test.name) + " first part");
            ASSERT_TRUE(index.Scan(test.text.data(), test.text.size()));
            ExpectAgrees(index, test.text, std::string(test.name) + " cut at " + std::to_string(cut));
        }
}

TEST(LineIndex, RandomTextsInRandomPiecesAgreeWithTheReference)
{
    std::mt19937 random(20261216);
    const char alphabet[] = {'\r', '\n', 'a', 'b'};
    for (int round = 0; round < 200; ++round) {
        std::string text(random() % 300, ' ');
        for (char& byte : text)
            byte = alphabet[random() % 4];
        TLineIndex index(1 + random() % 5);
        std::size_t scanned = 0;
        while (scanned < text.size()) {
            scanned = std::min(text.size(), scanned + 1 + random() % 40);
            ASSERT_TRUE(index.Scan(text.data(), scanned, nullptr, {}, 1 + random() % 17));
        }
        ExpectAgrees(index, text, "round " + std::to_string(round));
    }
}

// A cancelled scan keeps what it found, answers for it, and goes on later.
TEST(LineIndex, CancelledScanKeepsItsLinesAndResumes)
{
    std::string text;
    for (int line = 0; line < 1000; ++line)
        text += "line " + std::to_string(line) + (line % 3 ? "\n" : "\r\n");
    std::atomic<bool> cancel = false;
    int slices = 0;
    TLineIndex index(16);
    EXPECT_FALSE(index.Scan(text.data(), text.size(), &cancel, [&](std::uint64_t) { cancel = ++slices == 3; }, 1000));
    EXPECT_EQ(index.IndexedBytes(), 3000u);
    const std::string part = text.substr(0, 3000);
    ExpectAgrees(index, part, "cancelled");

    cancel = false;
    ASSERT_TRUE(index.Scan(text.data(), text.size(), &cancel));
    ExpectAgrees(index, text, "resumed");

    index.Reset();
    EXPECT_EQ(index.LineCount(), 1u);
    EXPECT_EQ(index.IndexedBytes(), 0u);
}

// The bytes a mapped file's index was built from may change under it (a file
// cut short reads as zeros): the answers may then be wrong, but no question
// reads past the bytes scanned. The text ends at a page that cannot be read.
TEST(LineIndex, ChangedBytesAreNeverReadPastTheirEnd)
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    auto* pages = static_cast<char*>(::mmap(nullptr, page * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(::mprotect(pages + page, page, PROT_NONE), 0);
    const std::string text = "one\ntwo\r\nthree\rfour\n";
    char* data = pages + page - text.size();
    text.copy(data, text.size());
    TLineIndex index(2);
    ASSERT_TRUE(index.Scan(data, text.size()));
    std::fill(data, data + text.size(), '\0');
    for (std::uint64_t line = 0; line < index.LineCount(); ++line) {
        const auto span = index.Line(line, data);
        ASSERT_TRUE(span);
        EXPECT_LE(span->Next, text.size());
    }
    for (std::uint64_t offset = 0; offset <= text.size(); ++offset)
        EXPECT_LT(index.LineOf(offset, data), index.LineCount());
    ::munmap(pages, page * 2);
}
