/*
 * Tests the regular-expression search engine through FindAll, FindNext, stepwise TRegexFind and
 * Expand. Table rows pin down each match as offset, length, line and column over LF, CR and CR LF
 * line ends, along with empty matches, case folding in UTF-8 and Latin-1, whole-word checks and
 * the order of alternatives. Property tests check that each line-end style gives the same matches,
 * and that a plain list of alternatives finds what the same list finds inside a group. Each engine
 * gets its pattern first, then its options, is checked for validity, and then searches a byte
 * vector of the text's exact size.
 */
#include "editor/Regexsearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The switches the tests vary. matchCase keeps letter case, wholeWord rejects matches that touch
// word bytes, and latin1 reads each byte as one character instead of UTF-8. All default to off, so
// {} means a case-insensitive UTF-8 search.
struct Options {
    bool matchCase = false;
    bool wholeWord = false;
    bool latin1 = false;
};

// Sets the pattern before the three options; the tests query IsValid and search only after this
// has run.
void Configure(TRegexSearch& search, const std::string& pattern, Options options)
{
    search.SetPattern(pattern);
    search.SetMatchCase(options.matchCase);
    search.SetWholeWord(options.wholeWord);
    search.SetLatin1(options.latin1);
}

// Matches as "offset+length@line:column" separated by blanks.
std::string FindAllText(const TSearchEngine& search, const std::string& text)
{
    // A block of exactly the text's size, so a read past the end shows under a checker.
    const std::vector<char> bytes(text.begin(), text.end());
    std::ostringstream out;
    // Counts the sink calls, so the count FindAll returns can be compared with what was reported.
    std::size_t reported = 0;
    // The sink always returns true, so FindAll runs to the end of the text.
    const std::size_t count = search.FindAll(bytes.data(), bytes.size(), [&](const TSynSearchMatch& match) {
        if (reported++ > 0)
            out << ' ';
        out << match.offset << '+' << match.length << '@' << match.line << ':' << match.column;
        // A column is the byte distance from the line start. For "foo bar foo\nfoo" the third
        // match is at offset 12 on a line starting at 12, column 0.
        EXPECT_EQ(match.offset - match.column, match.lineStart);
        return true;
    });
    EXPECT_EQ(count, reported);
    return out.str();
}

// One FindAll row; expected is the string FindAllText builds, empty when nothing matches.
struct FindAllCase {
    const char* name;
    std::string pattern;
    std::string text;
    Options options;
    std::string expected;
};

// Lets gtest print a failing row by its name rather than by its bytes.
std::ostream& operator<<(std::ostream& out, const FindAllCase& value)
{
    return out << value.name;
}

class RegexFindAll : public ::testing::TestWithParam<FindAllCase> {};

TEST_P(RegexFindAll, FindsExactlyTheExpectedMatches)
{
    const FindAllCase& test = GetParam();
    TRegexSearch search;
    Configure(search, test.pattern, test.options);
    ASSERT_TRUE(search.IsValid()) << search.Error();
    EXPECT_EQ(FindAllText(search, test.text), test.expected);
}

// Rows fix the line model. LF, CR and CR LF each end a line, classes and the dot never take a
// line-end byte, and ^ and $ sit at line edges. An empty match is reported at most once per line,
// and no line follows the last line end. For example, "b$" over "ab\r\nab\rab\nab" yields offsets
// 1, 5, 8 and 11, all at column 1.
const FindAllCase FindAllCases[] = {
    {"Literal", "foo", "foo bar foo\nfoo", {}, "0+3@0:0 8+3@0:8 12+3@1:0"},
    {"Alternation", "cat|dog", "a cat\nno\nhotdog cat", {}, "2+3@0:2 12+3@2:3 16+3@2:7"},
    {"IgnoringCaseFoldsAsciiLetters", "Foo", "foo FOO", {}, "0+3@0:0 4+3@0:4"},
    {"MatchCase", "Foo", "foo FOO Foo", {true}, "8+3@0:8"},
    {"ClassesNeverTakeALineEnd", "[^x]+", "ab\ncd", {}, "0+2@0:0 3+2@1:0"},
    {"DotNeverTakesTheCarriageReturn", "a.*", "abc\r\nad", {}, "0+3@0:0 5+2@1:0"},
    {"DollarIsTheLineEndOfEveryStyle", "b$", "ab\r\nab\rab\nab", {}, "1+1@0:1 5+1@1:1 8+1@2:1 11+1@3:1"},
    {"CaretIsTheLineStart", "^a", "ab a\rab\r\nab", {}, "0+1@0:0 5+1@1:0 9+1@2:0"},
    {"WordBoundaryOfThePattern", "\\bint\\b", "int x; print(int)", {}, "0+3@0:0 13+3@0:13"},
    {"WholeWordUsesTheWordBytes", "\\w+_t", "size_t x_ty uint8_t", {false, true}, "0+6@0:0 12+7@0:12"},
    {"WholeWordPassesOverARejectedMatch", "ab", "xab ab", {false, true}, "4+2@0:4"},
    {"WholeWordCountsBytesBeyondAsciiAsWordBytes", "caf", "caf\xC3\xA9 caf", {false, true}, "6+3@0:6"},
    {"EmptyMatchesFindEachLineOnce", "^", "a\nb\n\nc", {}, "0+0@0:0 2+0@1:0 4+0@2:0 5+0@3:0"},
    {"EmptyMatchesFindEachLineOnceWithCarriageReturns", "x*", "ab\r\ncd\re", {}, "0+0@0:0 4+0@1:0 7+0@2:0"},
    {"AnEmptyMatchAfterAMatchOfItsLineIsNotReported", "a*", "aab\nbaa", {}, "0+2@0:0 4+0@1:0"},
    {"TheEndAfterTheLastLineEndIsNoLine", "$", "ab\n", {}, "2+0@0:2"},
    {"AnEmptyTextHasNoLine", "^", "", {}, ""},
    {"BlankLines", "^\\s*$", "a\n  \n\nb", {}, "2+2@1:0 5+0@2:0"},
    {"Utf8CharacterIsOneDot", "\xC3\xA9.", "caf\xC3\xA9!", {}, "3+3@0:3"},
    {"Utf8IgnoringCaseFoldsBeyondAscii", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", {}, "0+5@0:0"},
    {"Latin1CharacterIsOneByte", "\xE9.", "caf\xE9!", {false, false, true}, "3+2@0:3"},
    {"Latin1IgnoringCaseFoldsItsLetters", "\xC9T\xC9", "\xE9t\xE9 x", {false, false, true}, "0+3@0:0"},
    {"OnlyLinesHoldingTheLiteralAreSearched", "static_cast<\\w+>", "static_cast<int>(x)\nstatic_cast<\nSTATIC_CAST<T>",
     {true}, "0+16@0:0"},
    {"TheLiteralIsFoundIgnoringCase", "static_cast<\\w+>", "a STATIC_CAST<T> b\nstatic_cast<", {}, "2+14@0:2"},
    {"OneOfSeveralLiterals", "value|offset|height", "height\nnone\noffset value\n", {},
     "0+6@0:0 12+6@2:0 19+5@2:7"},
    {"TheKelvinSignIsTheLetterK", "kelvin", "\xE2\x84\xAA" "elvin", {}, "0+8@0:0"},
    {"LiteralsOnLinesEndingInCarriageReturns", "foo\\d", "foo1\rfoo\r\nxfoo2", {}, "0+4@0:0 11+4@2:1"},
    {"LiteralOnTheLastLineWithoutALineEnd", "needle$", "hay\nneedle", {}, "4+6@1:0"},
    {"AlternativesStartingTogetherTakeTheFirstListed", "a|ab", "ab ab", {}, "0+1@0:0 3+1@0:3"},
    {"TheLongerAlternativeListedFirstWins", "ab|a", "ab ab", {}, "0+2@0:0 3+2@0:3"},
    {"AShortMatchLeavesRoomForAnOverlappingAlternative", "xa|aa", "xaaa", {}, "0+2@0:0 2+2@0:2"},
    {"WholeWordPassesOverTheStartOfARejectedAlternative", "ab|abc", "abc ab", {false, true}, "4+2@0:4"},
    {"PlainAlternativesOnEveryLineEndStyle", "foo|bar", "foo\r\nxbar\rbar foo\n", {},
     "0+3@0:0 6+3@1:1 10+3@2:0 14+3@2:4"},
};

// Each instance is named after its row, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Table, RegexFindAll, ::testing::ValuesIn(FindAllCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegexSearch, APatternThatDoesNotCompileSaysWhyAndFindsNothing)
{
    TRegexSearch search;
    // An unclosed group leaves the engine invalid with a message naming the missing parenthesis.
    // FindAll then reports nothing, and a later valid pattern clears the message.
    search.SetPattern("(abc");
    EXPECT_FALSE(search.IsValid());
    EXPECT_NE(search.Error().find("missing )"), std::string::npos) << search.Error();
    EXPECT_EQ(FindAllText(search, "(abc abc"), "");
    search.SetPattern("abc");
    EXPECT_TRUE(search.IsValid());
    EXPECT_EQ(search.Error(), "");
}

TEST(RegexSearch, AVeryLongPatternIsRefusedOrSearched)
{
    std::string pattern;
    // Grows "(a0|b)(a1|b)..." to at least 10000 bytes. Every group must match in turn, so the
    // nine-byte text below can hold no match.
    for (int index = 0; pattern.size() < 10000; ++index)
        pattern += "(a" + std::to_string(index) + "|b)";
    TRegexSearch search;
    search.SetPattern(pattern);
    // Either outcome is accepted, but a refusal must carry a message.
    if (!search.IsValid())
        EXPECT_FALSE(search.Error().empty());
    else
        EXPECT_EQ(FindAllText(search, "a0b a0a1\n"), "");
}

// The same lines with every line-end style give the same matches: the run of
// lines that end in LF alone is searched in one piece, the others line by
// line.
TEST(RegexSearch, EveryLineEndStyleGivesTheSameMatches)
{
    // The lines include an empty line, leading blanks, a literal dollar sign and runs of a, so ^,
    // $, empty matches and whole-line matches meet each style.
    const std::vector<std::string> lines = {"int a = 1;", "", "  value_t b;", "x", "end$", "a aa aaa"};
    const std::string patterns[] = {"a+", "^", "$", "\\w+_t\\b", "^\\s*\\w", ".$", "a*", "[^a]*", "\\ba\\b"};
    for (const std::string& pattern : patterns) {
        std::vector<std::string> results;
        // Every line of one text gets the same terminator.
        for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
            std::string text;
            for (const std::string& line : lines)
                text += line + lineEnd;
            TRegexSearch search;
            search.SetPattern(pattern);
            std::ostringstream out;
            const std::vector<char> bytes(text.begin(), text.end());
            search.FindAll(bytes.data(), bytes.size(), [&](const TSynSearchMatch& match) {
                // Offsets are left out because CR LF adds a byte per line; line, column and length
                // must agree across styles.
                out << match.line << ':' << match.column << '+' << match.length << ' ';
                return true;
            });
            results.push_back(out.str());
        }
        EXPECT_EQ(results[0], results[1]) << pattern;
        EXPECT_EQ(results[0], results[2]) << pattern;
    }
}

// A pattern of plain alternatives is searched without the expression; the
// same pattern in a group is not, and must find the same matches.
TEST(RegexSearch, PlainAlternativesFindWhatTheExpressionFinds)
{
    // A fixed seed keeps the 3000 rounds the same on every run.
    std::mt19937 random(7);
    const auto pick = [&](const std::string& alphabet, std::size_t length) {
        std::string text;
        for (std::size_t index = 0; index < length; ++index)
            text += alphabet[random() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        // One to three alternatives, each of one to three bytes drawn from a, b and K.
        std::string pattern = pick("abK", 1 + random() % 3);
        for (std::size_t more = random() % 3; more > 0; --more)
            pattern += '|' + pick("abK", 1 + random() % 3);
        // Texts mix both letter cases, blanks, underscores and all line-end bytes. Every fifth
        // round ends with the same three bytes as the Kelvin-sign row of the table.
        const std::string text = pick("aabbkK \n\r_", random() % 40) + (round % 5 == 0 ? "\xE2\x84\xAA" : "");
        // A braced list is evaluated left to right, so the draws for matchCase, wholeWord and
        // latin1 come in a fixed order. They are on in about a half, a third and a quarter of
        // rounds.
        const Options options{random() % 2 == 0, random() % 3 == 0, random() % 4 == 0};
        TRegexSearch plain;
        Configure(plain, pattern, options);
        TRegexSearch grouped;
        // The non-capturing group stops the pattern from being a plain list of alternatives, so
        // this engine goes through the expression and serves as the reference.
        Configure(grouped, "(?:" + pattern + ")", options);
        ASSERT_EQ(FindAllText(plain, text), FindAllText(grouped, text))
            << "pattern " << pattern << " text " << ::testing::PrintToString(text) << " case " << options.matchCase
            << " word " << options.wholeWord << " latin1 " << options.latin1;
    }
}

// One FindNext row: from is the byte offset the search starts from, and expected is nullopt when
// no match lies in that direction.
struct FindNextCase {
    const char* name;
    std::string pattern;
    std::string text;
    std::size_t from;
    bool backwards;
    std::optional<TSynSearchHit> expected;
};

std::ostream& operator<<(std::ostream& out, const FindNextCase& value)
{
    return out << value.name;
}

class RegexFindNext : public ::testing::TestWithParam<FindNextCase> {};

TEST_P(RegexFindNext, FindsTheExpectedMatchWholeAndInSlices)
{
    const FindNextCase& test = GetParam();
    TRegexSearch search;
    search.SetPattern(test.pattern);
    const std::vector<char> bytes(test.text.begin(), test.text.end());
    // The single-call result must match TRegexFind stepped with a slice argument of 1 and 3. Step
    // returns true once done, and at most one false return per byte plus one may come before that.
    const std::optional<TSynSearchHit> hit = search.FindNext(bytes.data(), bytes.size(), test.from, test.backwards);
    EXPECT_EQ(hit, test.expected);
    for (const std::size_t slice : {std::size_t{1}, std::size_t{3}}) {
        TRegexFind find(search, test.from, test.backwards);
        int steps = 0;
        while (!find.Step(bytes.data(), bytes.size(), slice))
            ++steps;
        EXPECT_EQ(find.Hit(), test.expected) << "slices of " << slice;
        EXPECT_LE(steps, static_cast<int>(bytes.size()) + 1);
    }
}

// In these rows a forward search takes the first whole-text match starting at or after from, and a
// backward search takes the last one starting before from. An empty match right at from is passed
// over. "a+" over "xaa aaa" matches at 1 and 4, so forward from 2 gives 4 and backward from 4
// gives 1.
const FindNextCase FindNextCases[] = {
    {"ForwardsFromTheStart", "a+", "xaa aaa", 0, false, TSynSearchHit{1, 2}},
    {"ForwardsFromInsideAMatchTakesTheNextOne", "a+", "xaa aaa", 2, false, TSynSearchHit{4, 3}},
    {"ForwardsPastTheLastFindsNothing", "a+", "xaa aaa", 5, false, std::nullopt},
    {"ForwardsOnALaterLine", "b\\d", "a\nxx\nb1", 1, false, TSynSearchHit{5, 2}},
    {"BackwardsFromTheEnd", "a+", "xaa aaa", 7, true, TSynSearchHit{4, 3}},
    {"BackwardsFromAMatchStartTakesTheOneBefore", "a+", "xaa aaa", 4, true, TSynSearchHit{1, 2}},
    {"BackwardsOnAnEarlierLine", "b\\d", "b1\r\nxx\nyy", 8, true, TSynSearchHit{0, 2}},
    {"AnEmptyMatchAtTheCaretIsPassedOver", "^", "a\nb", 0, false, TSynSearchHit{2, 0}},
    {"AnEmptyMatchAtTheCaretIsPassedOverBackwards", "^", "a\nb", 2, true, TSynSearchHit{0, 0}},
    {"NoLineAfterTheLastLineEnd", "^", "a\n", 1, false, std::nullopt},
    {"DollarForwards", "$", "ab\ncd", 0, false, TSynSearchHit{2, 0}},
};

INSTANTIATE_TEST_SUITE_P(Table, RegexFindNext, ::testing::ValuesIn(FindNextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegexSearch, ExpandPutsTheGroupsOfTheMatchInTheReplacement)
{
    TRegexSearch search;
    // Three groups, the third optional, so it may take no part in a match.
    search.SetPattern("(\\w+)=(\\w+)(;)?");
    const std::string text = "x\n  key=value, a=b;";
    // "x\n  " is four bytes, so "key=value" starts at 4 and is nine bytes long; no semicolon
    // follows it, only a comma.
    const std::optional<TSynSearchHit> first = search.FindNext(text.data(), text.size(), 0, false);
    ASSERT_EQ(first, (TSynSearchHit{4, 9}));
    // \2 and \1 swap the groups, \3 took no part and expands to nothing, and a doubled backslash
    // gives one backslash.
    EXPECT_EQ(search.Expand(text.data(), text.size(), *first, "\\2=\\1[\\3]\\\\"), "value=key[]\\");
    // From 13, just after the first match, the next match is "a=b;" at 15, four bytes with its
    // semicolon.
    const std::optional<TSynSearchHit> second = search.FindNext(text.data(), text.size(), 13, false);
    ASSERT_EQ(second, (TSynSearchHit{15, 4}));
    // \0 stands for the whole match.
    EXPECT_EQ(search.Expand(text.data(), text.size(), *second, "<\\0>"), "<a=b;>");
    EXPECT_EQ(search.ReplacementError("\\1\\2"), std::nullopt);
    // The pattern has three groups, so a reference to a fourth is an error, as is a backslash with
    // nothing after it.
    EXPECT_TRUE(search.ReplacementError("\\4").has_value());
    EXPECT_TRUE(search.ReplacementError("a\\").has_value());
}

} // namespace
