#include "editor/Linestates.h"
#include "editor/highlighters/Syncppsyn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tokens as "start+length:attribute" separated by blanks.
std::string Render(const std::vector<TSynToken>& tokens)
{
    std::string text;
    for (const TSynToken& token : tokens)
        text += std::to_string(token.start) + '+' + std::to_string(token.length) + ':' +
                std::to_string(token.attribute) + ' ';
    return text;
}

// C++ whose block comments and raw strings run across the kept lines, with
// every line-end style and one line too long to colour.
std::string Source(std::vector<std::string>& lines)
{
    const char* const ends[] = {"\n", "\r\n", "\r"};
    std::string text;
    for (int index = 0; index < 1500; ++index) {
        std::string line;
        if (index % 300 == 250)
            line = "int opened = 1; /* a comment that runs on";
        else if (index % 300 == 270)
            line = "   and ends here */ int after = " + std::to_string(index) + ";";
        else if (index == 700)
            line = "x = \"" + std::string(TLineStates::LongestColoured, 'a') + "\";";
        else if (index % 7 == 0)
            line = "// line " + std::to_string(index);
        else
            line = "if (value > " + std::to_string(index) + ") return \"text\";";
        lines.push_back(line);
        text += line + ends[index % 3];
    }
    return text;
}

class LineStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Text = Source(Lines);
        Index.Scan(Text.data(), Text.size());
    }

    // Each line's tokens when the whole text is coloured from its start.
    std::vector<std::string> FromTheStart() const
    {
        std::vector<std::string> rendered;
        TSynRangeState state = 0;
        for (const std::string& line : Lines) {
            std::vector<TSynToken> tokens;
            if (line.size() <= TLineStates::LongestColoured)
                state = Highlighter.TokenizeLine(line, state, tokens);
            rendered.push_back(Render(tokens));
        }
        return rendered;
    }

    TSynCppSyn Highlighter;
    std::vector<std::string> Lines;
    std::string Text;
    TLineIndex Index;
};

TEST_F(LineStatesTest, ScreensAnywhereAreColouredAsFromTheStart)
{
    TLineStates states(Highlighter);
    std::atomic<bool> cancel = false;
    states.Walk(Text.data(), Index, Index.LineCount(), cancel);
    EXPECT_EQ(states.KnownLines(), (Lines.size() - 1) / TLineStates::Step * TLineStates::Step + 1);
    const std::vector<std::string> expected = FromTheStart();
    for (const std::uint64_t first : {0u, 1u, 255u, 256u, 260u, 511u, 690u, 698u, 1024u, 1480u, 1499u}) {
        std::vector<std::vector<TSynToken>> tokens(20);
        EXPECT_TRUE(states.Colour(Text.data(), Index, first, tokens)) << first;
        for (std::uint64_t row = 0; row < tokens.size(); ++row) {
            const std::uint64_t line = first + row;
            EXPECT_EQ(Render(tokens[row]), line < expected.size() ? expected[line] : "") << "line " << line;
        }
    }
}

TEST_F(LineStatesTest, ScreensBeyondTheWalkAreColouredProvisionallyUntilItPassesThem)
{
    TLineStates states(Highlighter);
    std::vector<std::vector<TSynToken>> tokens(10);
    EXPECT_TRUE(states.Colour(Text.data(), Index, 100, tokens)); // the first kept line is the text's start
    EXPECT_FALSE(states.Colour(Text.data(), Index, 260, tokens));
    // Line 260 lies in a comment opened at line 250, above the kept line 256.
    EXPECT_NE(Render(tokens[0]), FromTheStart()[260]);

    std::atomic<bool> cancel = true;
    states.Walk(Text.data(), Index, Index.LineCount(), cancel);
    EXPECT_EQ(states.KnownLines(), 1u);
    cancel = false;
    states.Walk(Text.data(), Index, Index.LineCount(), cancel);
    EXPECT_TRUE(states.Colour(Text.data(), Index, 260, tokens));
    EXPECT_EQ(Render(tokens[0]), FromTheStart()[260]);

    states.Reset();
    EXPECT_EQ(states.KnownLines(), 1u);
    EXPECT_FALSE(states.Colour(Text.data(), Index, 260, tokens));
}

// A growing text (a log being written) is walked as far as its lines are
// whole, and further as it grows.
TEST_F(LineStatesTest, TheWalkGoesOnAsTheTextGrows)
{
    TLineIndex growing;
    const std::size_t half = Text.size() / 2;
    growing.Scan(Text.data(), half);
    TLineStates states(Highlighter);
    std::atomic<bool> cancel = false;
    states.Walk(Text.data(), growing, growing.LineCount(), cancel);
    const std::uint64_t before = states.KnownLines();
    EXPECT_LT(before, growing.LineCount());
    growing.Scan(Text.data(), Text.size());
    states.Walk(Text.data(), growing, growing.LineCount(), cancel);
    EXPECT_GT(states.KnownLines(), before);
    std::vector<std::vector<TSynToken>> tokens(1);
    EXPECT_TRUE(states.Colour(Text.data(), growing, 1280, tokens));
    EXPECT_EQ(Render(tokens[0]), FromTheStart()[1280]);
}

// A screen of lines just short enough to be coloured would hold the window
// for long: colouring stops at a budget and the rest is shown plain.
TEST(LineStates, ColouringAScreenStopsAtItsBudget)
{
    const std::string line = "int x = 1; " + std::string(TLineStates::LongestColoured - 20, 'y') + "\n";
    std::string text;
    const std::uint64_t lines = TLineStates::ColourBudget / line.size() + 10;
    for (std::uint64_t index = 0; index < lines; ++index)
        text += line;
    TLineIndex index;
    index.Scan(text.data(), text.size());
    TSynCppSyn highlighter;
    TLineStates states(highlighter);
    std::vector<std::vector<TSynToken>> tokens(lines);
    EXPECT_FALSE(states.Colour(text.data(), index, 0, tokens));
    EXPECT_FALSE(tokens.front().empty());
    EXPECT_TRUE(tokens.back().empty());
}

} // namespace
