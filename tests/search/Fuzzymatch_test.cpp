/*
 * Checks TFuzzyQuery, the matcher that finds a query's letters in order inside a path. A local
 * helper scores a list of candidate texts, drops those that do not match and sorts the rest into
 * the order a picker would show. Each result is then compared with an expected list. Other cases
 * check which characters a match claims, that the letter mask rejects only texts missing a query
 * character, and that very long texts are matched only near their end.
 */
#include "search/Fuzzymatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The texts that match `query`, best first (ties: the shorter first).
std::vector<std::string> Ranked(const std::string& query, std::vector<std::string> texts)
{
    // Candidates scoring NoMatch are dropped, so the result can be shorter than texts. In the
    // first case "src/app/Mousehook.cpp" has no "f" and "src/app/Mainform.h" has no "c" after the
    // "f", which leaves two.
    const TFuzzyQuery fuzzy{std::string_view(query)};
    std::vector<std::pair<int, std::string>> scored;
    for (const std::string& text : texts)
        if (const int score = fuzzy.Score(text); score != TFuzzyQuery::NoMatch)
            scored.emplace_back(score, text);
    // Higher score comes first, then the shorter text. When score and length both tie, stable_sort
    // keeps the input order, so the expected lists are deterministic.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second.size() < b.second.size();
    });
    std::vector<std::string> order;
    for (const auto& [score, text] : scored)
        order.push_back(text);
    return order;
}

struct RankCase {
    const char* why;
    std::string query;
    std::vector<std::string> texts;
    std::vector<std::string> expected;
};

TEST(FuzzyMatch, QueriesRankTheirCandidatesInTheExpectedOrder)
{
    const std::vector<RankCase> cases = {
        {"letters in order, the exact name before a longer one", "mfcpp",
         {"src/app/Mousehook.cpp", "src/app/Mainformfindfiles.cpp", "src/app/Mainform.cpp", "src/app/Mainform.h"},
         {"src/app/Mainform.cpp", "src/app/Mainformfindfiles.cpp"}},
        {"the folders' letters count", "src/app/mf",
         {"src/config/Mainform.cpp", "src/app/Mainform.cpp", "tests/app/Mainform_test.cpp"},
         {"src/app/Mainform.cpp"}},
        {"a name's start beats a folder's", "doc",
         {"src/documents/Childform.cpp", "src/app/Documentmanager.cpp"},
         {"src/app/Documentmanager.cpp", "src/documents/Childform.cpp"}},
        {"a word's start after a mark beats letters inside words", "fw",
         {"src/flowchart.c", "src/file_watch.c"},
         {"src/file_watch.c", "src/flowchart.c"}},
        {"so does a capital after a small letter", "fw",
         {"src/flowchart.c", "src/FileWatcher.c"},
         {"src/FileWatcher.c", "src/flowchart.c"}},
        {"letters together beat letters apart", "form",
         {"src/f_o_r_m.c", "src/form.c"},
         {"src/form.c", "src/f_o_r_m.c"}},
        {"the shorter path first, other things equal", "abc",
         {"x/y/z/abc.c", "abc.c", "x/abc.c"},
         {"abc.c", "x/abc.c", "x/y/z/abc.c"}},
        {"case is ignored both ways", "MAIN",
         {"main.c", "Domain.c"},
         {"main.c", "Domain.c"}},
        {"letters out of order or missing match nothing", "cba",
         {"abc.c", "b/a.c"},
         {}},
        {"spaces in the query are ignored", "main c",
         {"main.c"},
         {"main.c"}},
    };
    for (const RankCase& row : cases)
        EXPECT_EQ(Ranked(row.query, row.texts), row.expected) << row.why;
}

TEST(FuzzyMatch, MatchedPositionsAreTheBestScoringPlaces)
{
    struct Case {
        std::string query, text;
        std::vector<int> expected;
    };
    // In "src/app/Mainform.cpp" the capital M is at 8, the name's f is at 12 and "cpp" is at 17 to
    // 19. A query that does not match gives an empty list.
    const std::vector<Case> cases = {
        {"mfcpp", "src/app/Mainform.cpp", {8, 12, 17, 18, 19}},
        // The name's own "m", not the folder's.
        {"main", "main/src/Main.c", {9, 10, 11, 12}},
        {"abc", "xyz", {}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(TFuzzyQuery(std::string_view(row.query)).MatchedPositions(row.text), row.expected) << row.text;
}

TEST(FuzzyMatch, LetterMaskRefusesOnlyTextsThatCannotMatch)
{
    // A text can match only if its mask covers every bit of the query's, and case is ignored, so
    // "M/F9/" passes. "m9/" lacks f, and "mainform.c" lacks both 9 and the slash.
    const TFuzzyQuery query{std::string_view("Mf9/")};
    for (const std::string text : {"x/mainform9.c", "M/F9/", "mf9/"})
        EXPECT_EQ(query.Mask() & ~LetterMask(text), 0u) << text;
    for (const std::string text : {"mainform.c", "m9/", "f9/x"})
        EXPECT_NE(query.Mask() & ~LetterMask(text), 0u) << text;
}

TEST(FuzzyMatch, VeryLongTextsAreScoredByTheirEnd)
{
    const std::string longFolder(100000, 'a');
    const std::string text = longFolder + "/Mainform.cpp";
    const TFuzzyQuery query{std::string_view("mfcpp")};
    EXPECT_NE(query.Score(text), TFuzzyQuery::NoMatch);
    // The match starts at the M just after the 100000 a's and the slash, index 100001, so the long
    // folder does not push the name out of the scored part.
    EXPECT_EQ(query.MatchedPositions(text).front(), int(longFolder.size()) + 1);
    // Letters only in the part beyond the end that is scored are not found.
    EXPECT_EQ(TFuzzyQuery(std::string_view("zmf")).Score("z" + text), TFuzzyQuery::NoMatch);
}

} // namespace
