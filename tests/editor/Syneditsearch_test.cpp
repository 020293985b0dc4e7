/*
 * Tests the literal byte search engine, TSynEditSearch, with table rows and with random texts
 * checked against NaiveSearch, a byte-at-a-time reference that defines the expected results.
 * MakeSearch builds an engine from a pattern and Options. The FindAll and FindNext helpers copy
 * the text into a block of exactly its size, so a read past the end shows under a memory checker.
 * Each table row is checked against both the engine and the reference, so a wrong expectation
 * fails on its own. The random tests cover all eight option combinations and compare whole match
 * lists, line starts, and forward and backward FindNext results from random offsets.
 */
#include "editor/Syneditsearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The same three switches the engine takes. matchCase keeps letter case, and wholeWord needs a
// non-word byte or the text's edge on both sides. latin1 also folds the bytes the reference treats
// as Latin-1 capitals.
struct Options {
    bool matchCase = false;
    bool wholeWord = false;
    bool latin1 = false;
};

// Sets the pattern before the options; the tests hold the returned engine const and only search
// with it.
TSynEditSearch MakeSearch(const std::string& pattern, Options options)
{
    TSynEditSearch search;
    search.SetPattern(pattern);
    search.SetMatchCase(options.matchCase);
    search.SetWholeWord(options.wholeWord);
    search.SetLatin1(options.latin1);
    return search;
}

// Matches as "offset@line:column" separated by blanks, so a failure shows them all.
std::string Render(const std::vector<TSynSearchMatch>& matches)
{
    std::ostringstream text;
    for (const TSynSearchMatch& match : matches) {
        // A blank goes before every match but the first, judged by whether anything has been
        // written yet.
        if (text.tellp() > 0)
            text << ' ';
        // Length is left out; the tests that need it check it separately.
        text << match.offset << '@' << match.line << ':' << match.column;
    }
    return text.str();
}

// The text in a heap block of exactly its size, so that a memory checker
// catches any read past the end (a std::string has a terminator there).
std::vector<char> Exact(const std::string& text)
{
    return std::vector<char>(text.begin(), text.end());
}

std::optional<TSynSearchHit> FindNext(const TSynEditSearch& search, const std::string& text, std::size_t from,
                                      bool backwards)
{
    const std::vector<char> bytes = Exact(text);
    return search.FindNext(bytes.data(), bytes.size(), from, backwards);
}

std::vector<TSynSearchMatch> FindAll(const TSynEditSearch& search, const std::string& text)
{
    const std::vector<char> bytes = Exact(text);
    std::vector<TSynSearchMatch> matches;
    // The sink returns true for every match so the whole text is searched, and FindAll's count
    // must equal the matches collected.
    const std::size_t count = search.FindAll(bytes.data(), bytes.size(), [&](const TSynSearchMatch& match) {
        matches.push_back(match);
        return true;
    });
    EXPECT_EQ(count, matches.size());
    return matches;
}

// The plain definition the engine must agree with, one byte at a time.
class NaiveSearch {
public:
    NaiveSearch(std::string pattern, Options options) : FPattern(std::move(pattern)), FOptions(options) {}

    bool MatchesAt(const std::string& text, std::size_t start) const
    {
        // An empty pattern, or one holding a CR or LF, matches nowhere, since no match may cross a
        // line end.
        if (FPattern.empty() || FPattern.find_first_of("\r\n") != std::string::npos)
            return false;
        // A pattern running past the text's end cannot match there; "abcd" over "abc" fails at
        // offset 0.
        if (start + FPattern.size() > text.size())
            return false;
        // Bytes are compared after Fold, so with case ignored 'F' and 'f' both become 'f'.
        for (std::size_t index = 0; index < FPattern.size(); ++index)
            if (Fold(text[start + index]) != Fold(FPattern[index]))
                return false;
        // A word byte just before or after the match rejects it. The text's edges count as
        // boundaries, and so do line ends, which are not word bytes.
        if (FOptions.wholeWord) {
            if (start > 0 && IsWord(text[start - 1]))
                return false;
            const std::size_t end = start + FPattern.size();
            if (end < text.size() && IsWord(text[end]))
                return false;
        }
        return true;
    }

    // Reports matches as the engine must: left to right, never overlapping, each with its line,
    // column and line start.
    std::vector<TSynSearchMatch> FindAll(const std::string& text) const
    {
        // Line and line start of every byte, in one pass.
        std::vector<std::size_t> lineOf(text.size());
        std::vector<std::size_t> lineStartOf(text.size());
        std::size_t line = 0;
        std::size_t lineStart = 0;
        for (std::size_t index = 0; index < text.size(); ++index) {
            lineOf[index] = line;
            lineStartOf[index] = lineStart;
            // An LF ends a line, and so does a CR not followed by LF, so CR LF counts once, at its
            // LF. At the last byte, index + 1 reads the string's terminating null, so a final CR
            // ends a line.
            if (text[index] == '\n' || (text[index] == '\r' && text[index + 1] != '\n')) {
                ++line;
                lineStart = index + 1;
            }
        }
        std::vector<TSynSearchMatch> matches;
        std::size_t start = 0;
        while (start < text.size()) {
            if (MatchesAt(text, start)) {
                // The fields are offset, length, line, column and line start; the column is the
                // byte distance from the line start.
                matches.push_back(
                    {start, FPattern.size(), lineOf[start], start - lineStartOf[start], lineStartOf[start]});
                // Resuming after the match rules out overlap. "aaaa" over nine a's matches at 0
                // and 4, and the single a left at 8 is too short.
                start += FPattern.size();
            } else {
                ++start;
            }
        }
        return matches;
    }

    // Forward returns the first match starting at or after from; backward returns the nearest
    // match ending at or before from.
    std::optional<TSynSearchHit> FindNext(const std::string& text, std::size_t from, bool backwards) const
    {
        // Offsets past the end act as the end: "ab ab" searched backwards from 99 behaves as if
        // from 5 and finds 3.
        from = std::min(from, text.size());
        if (backwards) {
            // Counts start down from from to zero. start-- > 0 compares before it decrements, so
            // zero is still tried and the unsigned value never wraps inside the loop.
            for (std::size_t start = from + 1; start-- > 0;)
                if (start + FPattern.size() <= from && MatchesAt(text, start))
                    return TSynSearchHit{start, FPattern.size()};
        } else {
            for (std::size_t start = from; start < text.size(); ++start)
                if (MatchesAt(text, start))
                    return TSynSearchHit{start, FPattern.size()};
        }
        return std::nullopt;
    }

private:
    // With case ignored, ASCII capitals become lower case. With latin1 on, bytes 0xC0 to 0xDE
    // other than 0xD7 do too, each by adding 32, so 0xC9 becomes 0xE9. UTF-8 sequences and all
    // other bytes stay as they are.
    unsigned char Fold(char character) const
    {
        const auto byte = static_cast<unsigned char>(character);
        if (FOptions.matchCase)
            return byte;
        if (byte >= 'A' && byte <= 'Z')
            return byte + 32;
        if (FOptions.latin1 && byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)
            return byte + 32;
        return byte;
    }

    // Word bytes are what std::isalnum accepts, the underscore, and every byte from 0x80 up, so
    // UTF-8 and Latin-1 letter bytes join words.
    static bool IsWord(char character)
    {
        const auto byte = static_cast<unsigned char>(character);
        return std::isalnum(byte) != 0 || byte == '_' || byte >= 0x80;
    }

    std::string FPattern;
    Options FOptions;
};

// ---------------------------------------------------------------------------

struct FindAllCase {
    const char* name;
    std::string text;
    std::string pattern;
    Options options;
    std::string expected; // Render() of the matches
};

// gtest prints a row with this, so a failing case shows by its name.
void PrintTo(const FindAllCase& test, std::ostream* out)
{
    *out << test.name;
}

class FindAllTest : public ::testing::TestWithParam<FindAllCase> {};

TEST_P(FindAllTest, FindsExactlyTheExpectedMatches)
{
    const FindAllCase& test = GetParam();
    const TSynEditSearch search = MakeSearch(test.pattern, test.options);
    EXPECT_EQ(Render(FindAll(search, test.text)), test.expected);
    // The reference runs on the same row, so an expected string that disagrees with the plain
    // definition fails separately from the engine.
    EXPECT_EQ(Render(NaiveSearch(test.pattern, test.options).FindAll(test.text)), test.expected)
        << "the case itself disagrees with the reference";
}

// Named option sets for the tables; the brace order is matchCase, wholeWord, latin1.
constexpr Options IgnoreCase{};
constexpr Options MatchCase{true, false, false};
constexpr Options WholeWord{false, true, false};
constexpr Options Latin1{false, false, true};
constexpr Options Latin1MatchCase{true, false, true};

// Fifteen thousand lines ended by CR LF, LF and CR, then a match.
std::string ManyLines()
{
    std::string text;
    for (int line = 0; line < 5000; ++line)
        text += "x\r\n";
    for (int line = 0; line < 5000; ++line)
        text += "yy\n";
    for (int line = 0; line < 5000; ++line)
        text += "\r";
    return text + "  ab";
}

// In "foofoo foo", offset 0 fails on the 'f' after it and offset 3 on the 'o' before it, leaving
// 7. Bytes above 0x7F are word bytes, so a foo beside them is rejected too.
INSTANTIATE_TEST_SUITE_P(
    WholeWords, FindAllTest,
    ::testing::Values(FindAllCase{"StartOfBuffer", "foo bar", "foo", WholeWord, "0@0:0"},
                      FindAllCase{"EndOfBuffer", "bar foo", "foo", WholeWord, "4@0:4"},
                      FindAllCase{"StartAndEndOfLines", "a\nfoo\r\nfoo\rb foo", "foo", WholeWord,
                                  "2@1:0 7@2:0 13@3:2"},
                      FindAllCase{"NextToUnderscore", "_foo foo_ foo", "foo", WholeWord, "10@0:10"},
                      FindAllCase{"NextToDigits", "1foo foo2 foo", "foo", WholeWord, "10@0:10"},
                      FindAllCase{"NextToEightBitBytes", "\xE9" "foo foo\xC3\xA9 foo", "foo", WholeWord,
                                  "11@0:11"},
                      FindAllCase{"BetweenPunctuation", "(foo)+foo;", "foo", WholeWord, "1@0:1 6@0:6"},
                      FindAllCase{"RetriesAfterRejectedCandidate", "foofoo foo", "foo", WholeWord, "7@0:7"},
                      FindAllCase{"PatternOfPunctuationBetweenWords", "a+b a + b", "+", WholeWord, "6@0:6"},
                      FindAllCase{"PatternWithInnerBlank", "xfoo bar foo bar", "foo bar", WholeWord, "9@0:9"},
                      FindAllCase{"OffFindsInsideWords", "_foo1", "foo", IgnoreCase, "1@0:1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without latin1, bytes above 0x7F are never folded. In the lead-byte row, 0xE3 and 0xC3 differ
// only by 0x20 and still do not match. With latin1 on, 0xD7 and 0xF7 are not letters, and 0xFF has
// no capital.
INSTANTIATE_TEST_SUITE_P(
    LetterCase, FindAllTest,
    ::testing::Values(FindAllCase{"AsciiIgnored", "Foo FOO foo", "fOO", IgnoreCase, "0@0:0 4@0:4 8@0:8"},
                      FindAllCase{"AsciiMatched", "Foo FOO foo", "foo", MatchCase, "8@0:8"},
                      FindAllCase{"NonLettersNotFolded", "@[` `[@", "`", IgnoreCase, "2@0:2 4@0:4"},
                      FindAllCase{"Latin1LettersFolded", "\xC9t\xE9 \xE9T\xC9", "\xE9T\xC9", Latin1,
                                  "0@0:0 4@0:4"},
                      FindAllCase{"Latin1LettersKeptWithMatchCase", "\xC9t\xE9 \xE9T\xC9", "\xE9T\xC9",
                                  Latin1MatchCase, "4@0:4"},
                      FindAllCase{"Latin1LettersKeptInUtf8Text", "\xC9t\xE9 \xE9T\xC9", "\xE9T\xC9", IgnoreCase,
                                  "4@0:4"},
                      FindAllCase{"MultiplyAndDivideAreNotLetters", "\xD7\xF7", "\xF7", Latin1, "1@0:1"},
                      FindAllCase{"YWithDiaeresisHasNoCapital", "\xDF\xFF", "\xFF", Latin1, "1@0:1"},
                      FindAllCase{"Utf8LeadBytesNotFolded", "\xE3\x81\x82", "\xC3\x81", IgnoreCase, ""},
                      FindAllCase{"Utf8LettersNotFolded", "caf\xC3\xA9 CAF\xC3\x89", "caf\xC3\xA9", IgnoreCase,
                                  "0@0:0"},
                      FindAllCase{"Utf8LetterAfterAsciiFold", "CAF\xC3\xA9", "caf\xC3\xA9", IgnoreCase,
                                  "0@0:0"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Lines, FindAllTest,
    ::testing::Values(FindAllCase{"NoMatchAcrossLineFeed", "a\nb", "a\nb", IgnoreCase, ""},
                      FindAllCase{"NoMatchAcrossCarriageReturn", "a\rb", "a\rb", IgnoreCase, ""},
                      FindAllCase{"NoMatchAcrossCrLf", "a\r\nb", "a\r\nb", IgnoreCase, ""},
                      FindAllCase{"PatternEndingInLineEnd", "a\nb", "a\n", IgnoreCase, ""},
                      FindAllCase{"MixedLineEnds", "x\r\nab\nx\rab\r\n\r\nab", "ab", IgnoreCase,
                                  "3@1:0 8@3:0 14@5:0"},
                      FindAllCase{"LineFeedThenCarriageReturnIsTwoLineEnds", "\n\rab", "ab", IgnoreCase, "2@2:0"},
                      FindAllCase{"ColumnsWithinLaterLine", "one\r\ntwo ab ab", "ab", IgnoreCase,
                                  "9@1:4 12@1:7"},
                      FindAllCase{"ManyLinesBetweenMatches", ManyLines(), "ab", IgnoreCase, "35002@15000:2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Edges of text and pattern. A ten-byte pattern with only three bytes before the text's end finds
// nothing. Zero bytes are ordinary text, hence the std::string constructors with an explicit
// length, which keep the bytes after a null.
INSTANTIATE_TEST_SUITE_P(
    Bounds, FindAllTest,
    ::testing::Values(FindAllCase{"NoOverlap", "aaaaaaaaa", "aaaa", IgnoreCase, "0@0:0 4@0:4"},
                      FindAllCase{"EmptyPattern", "abc", "", IgnoreCase, ""},
                      FindAllCase{"EmptyText", "", "a", IgnoreCase, ""},
                      FindAllCase{"PatternLongerThanText", "abc", "abcd", IgnoreCase, ""},
                      FindAllCase{"WholeTextIsTheMatch", "abc", "ABC", IgnoreCase, "0@0:0"},
                      FindAllCase{"VeryStartAndVeryEnd", "abXab", "ab", MatchCase, "0@0:0 3@0:3"},
                      FindAllCase{"AcrossVectorBoundary", std::string(14, '.') + "needle" + std::string(40, '.'),
                                  "needle", MatchCase, "14@0:14"},
                      FindAllCase{"LastBytesOfLongText", std::string(100, '.') + "needle", "needle", MatchCase,
                                  "100@0:100"},
                      FindAllCase{"PatternCutOffByTheEnd", std::string(127, 'x') + "qza", "qzaaaaaaaa", MatchCase,
                                  ""},
                      FindAllCase{"ZeroBytesAreText", std::string("a\0b\0ab", 6), std::string("\0a", 2),
                                  MatchCase, "3@0:3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SynEditSearch, SinkStopsTheSearch)
{
    const TSynEditSearch search = MakeSearch("a", IgnoreCase);
    const std::string text = "a a a a";
    std::vector<std::size_t> offsets;
    // This call passes the string's own buffer rather than an exact-size copy. The sink returns
    // false after the second match, which stops the search, and the count still includes that
    // match.
    const std::size_t count = search.FindAll(text.data(), text.size(), [&](const TSynSearchMatch& match) {
        offsets.push_back(match.offset);
        return offsets.size() < 2;
    });
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 2}));
}

TEST(SynEditSearch, ReportsLineStartAndLength)
{
    const TSynEditSearch search = MakeSearch("cd", IgnoreCase);
    // "ab\r\n" is four bytes, so the line holding "cd" starts at 4, and "cd" at offset 5 has
    // column 1.
    const std::vector<TSynSearchMatch> matches = FindAll(search, "ab\r\nxcd");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].lineStart, 4u);
    EXPECT_EQ(matches[0].length, 2u);
}

// ---------------------------------------------------------------------------

struct FindNextCase {
    const char* name;
    std::string text;
    std::string pattern;
    Options options;
    std::size_t from;
    bool backwards;
    std::optional<std::size_t> expected; // offset of the match
};

void PrintTo(const FindNextCase& test, std::ostream* out)
{
    *out << test.name;
}

class FindNextTest : public ::testing::TestWithParam<FindNextCase> {};

TEST_P(FindNextTest, FindsTheExpectedMatch)
{
    const FindNextCase& test = GetParam();
    const TSynEditSearch search = MakeSearch(test.pattern, test.options);
    const std::optional<TSynSearchHit> hit =
        FindNext(search, test.text, test.from, test.backwards);
    // A hit and an expected offset must both exist or both be missing, and a hit's length must
    // equal the pattern's size.
    ASSERT_EQ(hit.has_value(), test.expected.has_value());
    if (hit) {
        EXPECT_EQ(hit->offset, *test.expected);
        EXPECT_EQ(hit->length, test.pattern.size());
    }
    const std::optional<TSynSearchHit> reference =
        NaiveSearch(test.pattern, test.options).FindNext(test.text, test.from, test.backwards);
    EXPECT_EQ(reference.has_value() ? std::optional<std::size_t>(reference->offset) : std::nullopt, test.expected)
        << "the case itself disagrees with the reference";
}

// A match at the start, then a long stretch without any.
std::string FarBehind()
{
    // The single match is followed by 3 << 20 bytes of x, so a backward search from the end must
    // cross the whole stretch.
    return "ab" + std::string(3 << 20, 'x');
}

// Backward rows need the match to end at or before from: "ab ab ab" from 5 still finds 3, and from
// 1 finds nothing. A pattern that is only a line end matches nowhere.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindNextTest,
    ::testing::Values(FindNextCase{"ForwardFromStart", "ab ab ab", "ab", IgnoreCase, 0, false, 0},
                      FindNextCase{"ForwardFromInsideMatch", "ab ab ab", "ab", IgnoreCase, 1, false, 3},
                      FindNextCase{"ForwardAtMatchStart", "ab ab ab", "ab", IgnoreCase, 3, false, 3},
                      FindNextCase{"ForwardPastLast", "ab ab ab", "ab", IgnoreCase, 7, false, std::nullopt},
                      FindNextCase{"ForwardBeyondEnd", "ab", "ab", IgnoreCase, 50, false, std::nullopt},
                      FindNextCase{"ForwardWholeWordLooksBehindStart", "xab ab", "ab", WholeWord, 1, false, 4},
                      FindNextCase{"BackwardFromEnd", "ab ab ab", "ab", IgnoreCase, 8, true, 6},
                      FindNextCase{"BackwardFromInsideMatch", "ab ab ab", "ab", IgnoreCase, 7, true, 3},
                      FindNextCase{"BackwardFromMatchStart", "ab ab ab", "ab", IgnoreCase, 6, true, 3},
                      FindNextCase{"BackwardFromMatchEnd", "ab ab ab", "ab", IgnoreCase, 5, true, 3},
                      FindNextCase{"BackwardAtTop", "ab ab ab", "ab", IgnoreCase, 1, true, std::nullopt},
                      FindNextCase{"BackwardFromZero", "ab", "ab", IgnoreCase, 0, true, std::nullopt},
                      FindNextCase{"BackwardBeyondEnd", "ab ab", "ab", IgnoreCase, 99, true, 3},
                      FindNextCase{"BackwardNearestOfOverlapping", "aaa", "aa", IgnoreCase, 3, true, 1},
                      FindNextCase{"BackwardWholeWordSkipsPartial", "ab abc ab", "ab", WholeWord, 6, true, 0},
                      FindNextCase{"BackwardWholeWordLooksPastFrom", "ab abc", "ab", WholeWord, 5, true, 0},
                      FindNextCase{"BackwardFarBehind", FarBehind(), "AB", IgnoreCase, FarBehind().size(), true,
                                   0},
                      FindNextCase{"BackwardJustBeforeFirstBlock", "ab" + std::string(4097, '.'), "ab",
                                   IgnoreCase, 4099, true, 0},
                      FindNextCase{"BackwardNothingFarBehind", FarBehind(), "abc", IgnoreCase,
                                   FarBehind().size(), true, std::nullopt},
                      FindNextCase{"EmptyPatternBackward", "abc", "", IgnoreCase, 3, true, std::nullopt},
                      FindNextCase{"LineEndPatternForward", "a\nb", "\n", IgnoreCase, 0, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Random texts against the reference, for every combination of options. The
// texts are rich in the bytes the options treat differently (cases, word
// characters, line ends, 8-bit letters, UTF-8 sequences) and some are long
// enough for the vector loops, their tails and the backward blocks.

class RandomTextTest : public ::testing::TestWithParam<int> {
protected:
    Options OptionsOf() const
    {
        // Parameter bits choose the options: bit 0 is matchCase, bit 1 wholeWord, bit 2 latin1, so
        // the range 0 to 7 covers each combination once.
        return Options{(GetParam() & 1) != 0, (GetParam() & 2) != 0, (GetParam() & 4) != 0};
    }
};

std::string RandomText(std::mt19937& random, std::size_t pieces)
{
    // Pieces mix both cases, word and non-word bytes, every line-end form, lone high bytes and a
    // two-byte UTF-8 sequence. Joined at random, they also form CR LF pairs and byte sequences
    // across piece borders.
    static const char* const alphabet[] = {"a",  "A",    "b",        "B",    "_",    "1",    " ",    "\n",
                                           "\r", "\r\n", "\xE9",     "\xC9", "\xC3", "\xE3", "\xA9", "\x81",
                                           ".",  "x",    "\xC3\xA9", "ab",   "aB ",  "\xF7", "\xD7"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    std::string text;
    for (std::size_t index = 0; index < pieces; ++index)
        text += alphabet[pick(random)];
    return text;
}

std::string RandomPattern(std::mt19937& random, const std::string& text)
{
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_int_distribution<std::size_t> length(1, 10);
    // A third of patterns are fresh random pieces that seldom occur in the text. The rest are cut
    // from the text so that they tend to match, and an empty text always gets a random pattern.
    if (kind(random) == 0 || text.empty())
        return RandomText(random, length(random));
    // A piece of the text, some letters in the other case.
    const std::size_t size = std::min(length(random), text.size());
    // size is at most the text's length, so the range of starts is never empty.
    std::uniform_int_distribution<std::size_t> start(0, text.size() - size);
    std::string pattern = text.substr(start(random), size);
    std::bernoulli_distribution flip(0.3);
    for (char& character : pattern) {
        const auto byte = static_cast<unsigned char>(character);
        // XOR with 0x20 swaps ASCII case and flips bytes from 0xC0 up other than 0xD7 and 0xF7.
        // Some flips, such as 0xDF to 0xFF, are not undone by Fold, so the pattern may no longer
        // match where it was cut.
        if (flip(random) && (std::isalpha(byte) != 0 || (byte >= 0xC0 && byte != 0xD7 && byte != 0xF7)))
            character = static_cast<char>(byte ^ 0x20);
    }
    return pattern;
}

TEST_P(RandomTextTest, AgreesWithReference)
{
    const Options options = OptionsOf();
    // Seeded by the parameter, so each option set gets its own but repeatable sequence.
    std::mt19937 random(20240601u + static_cast<unsigned>(GetParam()));
    std::uniform_int_distribution<std::size_t> shortPieces(0, 120);
    std::uniform_int_distribution<std::size_t> longPieces(2000, 9000);
    for (int round = 0; round < 400; ++round) {
        // Every tenth round draws 2000 to 9000 pieces; the others draw at most 120.
        const std::string text = RandomText(random, round % 10 == 0 ? longPieces(random) : shortPieces(random));
        const std::string pattern = RandomPattern(random, text);
        const TSynEditSearch search = MakeSearch(pattern, options);
        const NaiveSearch reference(pattern, options);
        SCOPED_TRACE("round " + std::to_string(round) + ", pattern of " + std::to_string(pattern.size())
                     + " bytes, text of " + std::to_string(text.size()));

        const std::vector<TSynSearchMatch> found = FindAll(search, text);
        const std::vector<TSynSearchMatch> expected = reference.FindAll(text);
        ASSERT_EQ(Render(found), Render(expected));
        // Render leaves out line starts, so they are compared here one by one.
        for (std::size_t index = 0; index < found.size(); ++index)
            ASSERT_EQ(found[index].lineStart, expected[index].lineStart);

        // Offsets run to one past the end, so FindNext is also probed beyond the text.
        std::uniform_int_distribution<std::size_t> from(0, text.size() + 1);
        for (int probe = 0; probe < 8; ++probe) {
            const std::size_t offset = from(random);
            // Odd probes search backwards, even ones forwards.
            const bool backwards = probe % 2 == 1;
            ASSERT_EQ(FindNext(search, text, offset, backwards),
                      reference.FindNext(text, offset, backwards))
                << "from " << offset << (backwards ? " backwards" : " forwards");
        }
    }
}

// Names each instance from its bits; 5, for example, gives MatchCase_Latin1.
INSTANTIATE_TEST_SUITE_P(Options, RandomTextTest, ::testing::Range(0, 8), [](const auto& info) {
    const int bits = info.param;
    return std::string((bits & 1) != 0 ? "MatchCase" : "IgnoreCase") + ((bits & 2) != 0 ? "_WholeWord" : "")
           + ((bits & 4) != 0 ? "_Latin1" : "_Utf8");
});

// Few matches far apart, so that the line counting between matches and the
// backward search cross long stretches and block borders.
TEST_P(RandomTextTest, SparseLongTextsAgreeWithReference)
{
    const Options options = OptionsOf();
    std::mt19937 random(777u + static_cast<unsigned>(GetParam()));
    // Each of six stretches is up to 9000 filler bytes, seven in ten of them x and the rest
    // blanks, LF and CR. Three random pieces follow each stretch, where matches may fall.
    std::uniform_int_distribution<std::size_t> gap(0, 9000);
    std::uniform_int_distribution<int> filler(0, 9);
    for (int round = 0; round < 30; ++round) {
        std::string text;
        for (int piece = 0; piece < 6; ++piece) {
            const std::size_t length = gap(random);
            for (std::size_t index = 0; index < length; ++index) {
                const int kind = filler(random);
                text += kind == 0 ? '\n' : kind == 1 ? '\r' : kind == 2 ? ' ' : 'x';
            }
            text += RandomText(random, 3);
        }
        // The pattern comes from fresh random pieces rather than the text, so many rounds have few
        // matches or none.
        const std::string pattern = RandomPattern(random, RandomText(random, 3));
        const TSynEditSearch search = MakeSearch(pattern, options);
        const NaiveSearch reference(pattern, options);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(Render(FindAll(search, text)), Render(reference.FindAll(text)));
        std::uniform_int_distribution<std::size_t> from(0, text.size());
        // Only backward searches are probed here, from 20 random offsets within the text.
        for (int probe = 0; probe < 20; ++probe) {
            const std::size_t offset = from(random);
            ASSERT_EQ(FindNext(search, text, offset, true), reference.FindNext(text, offset, true))
                << "from " << offset;
        }
    }
}

TEST(SynEditSearch, WordBytes)
{
    // Letters, digits, the underscore and every byte from 0x80 up are word bytes; punctuation,
    // blanks, line ends and 0x7F are not.
    EXPECT_TRUE(TSynEditSearch::IsWordByte('_'));
    EXPECT_TRUE(TSynEditSearch::IsWordByte('7'));
    EXPECT_TRUE(TSynEditSearch::IsWordByte('Q'));
    EXPECT_TRUE(TSynEditSearch::IsWordByte(0x80));
    EXPECT_TRUE(TSynEditSearch::IsWordByte(0xFF));
    EXPECT_FALSE(TSynEditSearch::IsWordByte('-'));
    EXPECT_FALSE(TSynEditSearch::IsWordByte(' '));
    EXPECT_FALSE(TSynEditSearch::IsWordByte('\n'));
    EXPECT_FALSE(TSynEditSearch::IsWordByte(0x7F));
}

} // namespace
