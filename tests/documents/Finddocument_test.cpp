#include "platform/Finddialog.h"
#include "documents/Childform.h"
#include "platform/Colors.h"
#include "editor/Synmemo.h"
#include "support/Framefixture.h"
#include "support/QtPrinters.h"

#include <QTest>

#include <optional>
#include <ostream>

namespace {

// A selection as the editor holds it: the anchor and the caret, in bytes.
struct Selection {
    long anchor;
    long caret;
    bool operator==(const Selection&) const = default;
};

void PrintTo(const Selection& selection, std::ostream* out)
{
    *out << "{anchor " << selection.anchor << ", caret " << selection.caret << "}";
}

Selection SelectionOf(TSynMemo& memo)
{
    return {static_cast<long>(memo.SendScintilla(QsciScintillaBase::SCI_GETANCHOR)),
            static_cast<long>(memo.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS))};
}

void Select(TSynMemo& memo, Selection selection)
{
    memo.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(selection.anchor), selection.caret);
}

struct SearchCase {
    const char* name;
    QByteArray text;
    QString pattern;
    int options;
    Selection start;
    // The match selected afterwards; no value when nothing is found (the
    // selection then stays as it was).
    std::optional<Selection> found;
};

void PrintTo(const SearchCase& test, std::ostream* out) { *out << test.name; }

class SearchReplaceCases : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchReplaceCases, SelectsTheMatchOrLeavesTheSelection)
{
    const SearchCase& test = GetParam();
    TSynMemo memo;
    memo.LoadFromBytes(test.text);
    Select(memo, test.start);
    const int found = memo.SearchReplace(test.pattern, QString(), test.options);
    EXPECT_EQ(found, test.found ? 1 : 0);
    EXPECT_EQ(SelectionOf(memo), test.found.value_or(test.start));
    EXPECT_EQ(memo.GetFileBytes(), test.text);
}

constexpr int Whole = ssoWholeWord;
constexpr int Case = ssoMatchCase;
constexpr int Back = ssoBackwards;

INSTANTIATE_TEST_SUITE_P(
    WholeWord, SearchReplaceCases,
    ::testing::Values(
        SearchCase{"AtStartOfLine", "x\nfoo bar", "foo", Whole, {0, 0}, Selection{2, 5}},
        SearchCase{"AtEndOfLine", "xfoo bar foo\nz", "foo", Whole, {0, 0}, Selection{9, 12}},
        SearchCase{"AtEndOfText", "xfoo foo", "foo", Whole, {0, 0}, Selection{5, 8}},
        SearchCase{"NotNextToUnderscore", "foo_ _foo foo", "foo", Whole, {0, 0}, Selection{10, 13}},
        SearchCase{"NotNextToDigits", "foo1 2foo foo", "foo", Whole, {0, 0}, Selection{10, 13}},
        SearchCase{"BetweenPunctuation", "xfoo (foo)", "foo", Whole, {0, 0}, Selection{6, 9}},
        SearchCase{"NoneLeft", "foo_1 foobar", "foo", Whole, {0, 0}, std::nullopt},
        SearchCase{"OffFindsInsideWords", "xfoo foo", "foo", 0, {0, 0}, Selection{1, 4}},
        SearchCase{"BackwardsAtLineStart", "foo\nxfoo", "foo", Whole | Back, {8, 8}, Selection{3, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    LetterCase, SearchReplaceCases,
    ::testing::Values(
        SearchCase{"AsciiFolded", "x HELLO", "hello", 0, {0, 0}, Selection{2, 7}},
        SearchCase{"MatchCaseSkipsOtherCase", "HELLO hello", "hello", Case, {0, 0}, Selection{6, 11}},
        // Text in a code page (not valid UTF-8) is decoded: its letters are
        // found as characters, and match their own case as in UTF-8 text.
        SearchCase{"CodePageLettersDecoded", "x CAF\xc9\n", QStringLiteral(u"CAF\u00c9"), 0, {0, 0}, Selection{2, 7}},
        SearchCase{"CodePageMatchCase", "x CAF\xc9 caf\xe9", QStringLiteral(u"caf\u00e9"), Case, {0, 0},
                   Selection{8, 13}},
        // A character the text does not hold is not found; it must not turn
        // into the "?" that a lossy conversion would give.
        SearchCase{"AbsentCharacterFindsNothing", "a?b\xff", QStringLiteral(u"\u20ac"), 0, {0, 0}, std::nullopt},
        // UTF-8 text: the search text is UTF-8, and non-ASCII letters are
        // not folded.
        SearchCase{"Utf8Pattern", "x \xe2\x82\xac 1", QStringLiteral(u"\u20ac"), 0, {0, 0}, Selection{2, 5}},
        SearchCase{"Utf8NotFolded", "\xc3\x84rger \xc3\xa4rger", QStringLiteral(u"\u00e4rger"), 0, {0, 0},
                   Selection{7, 13}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Position, SearchReplaceCases,
    ::testing::Values(
        SearchCase{"ForwardsFromCaret", "ab ab ab", "ab", 0, {1, 1}, Selection{3, 5}},
        // After an upward search the caret stands at the match's start: turning
        // downwards finds that match again, as from any right-to-left selection.
        SearchCase{"ForwardsFromCaretAtSelectionStart", "ab ab ab", "ab", 0, {5, 3}, Selection{3, 5}},
        SearchCase{"ForwardsFromCaretAtSelectionEnd", "ab ab ab", "ab", 0, {3, 5}, Selection{6, 8}},
        SearchCase{"ForwardsNoWrap", "ab ab ab", "ab", 0, {7, 7}, std::nullopt},
        SearchCase{"ForwardsLastMatchSelected", "ab ab ab", "ab", 0, {6, 8}, std::nullopt},
        SearchCase{"BackwardsMatchEndingAtCaret", "ab ab ab", "ab", Back, {5, 5}, Selection{5, 3}},
        SearchCase{"BackwardsMatchAroundCaretSkipped", "ab ab ab", "ab", Back, {4, 4}, Selection{2, 0}},
        SearchCase{"BackwardsNoWrap", "ab ab ab", "ab", Back, {1, 1}, std::nullopt},
        SearchCase{"AcrossLinesNever", "a\nb", "a\nb", 0, {0, 0}, std::nullopt},
        SearchCase{"EmptyPattern", "abc", "", 0, {0, 0}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchReplace, ReplaceTextIsNeverApplied)
{
    TSynMemo memo;
    memo.LoadFromBytes("one two one");
    EXPECT_EQ(memo.SearchReplace("one", "three", 0), 1);
    EXPECT_EQ(memo.SearchReplace("one", "three", 0), 1);
    EXPECT_EQ(SelectionOf(memo), (Selection{8, 11}));
    EXPECT_EQ(memo.GetBytes(), "one two one");
    EXPECT_FALSE(memo.Modified());
}

// Find in a document window: the dialog's options, the backward start in
// front of a selection and the messages when nothing more is found.
class FindInDocumentTest : public FrameFixture {
protected:
    TChildForm* Document = nullptr;

    void OpenText(const QByteArray& text)
    {
        StartFrame();
        Document = Open(MakeFile("find.txt", text));
        ASSERT_NE(Document, nullptr);
    }
    Selection Current() { return SelectionOf(*Document->SynMemo1); }
    void ExpectNoMoreMatches()
    {
        EXPECT_EQ(Document->StatusText(), "No More Matches Found!");
        EXPECT_EQ(Document->StatusBackColor, clRed);
        EXPECT_EQ(Document->StatusTextColor, clWhite);
        EXPECT_TRUE(Document->StatusBold);
    }
};

TEST_F(FindInDocumentTest, UpFromASelectedMatchFindsThePreviousOne)
{
    OpenText("key one\nkey two\nkey three\n");
    Select(*Document->SynMemo1, {16, 19}); // the third "key", as a search down leaves it
    Document->FindInDocument("key", frMatchCase);
    EXPECT_EQ(Current(), (Selection{11, 8}));
    Document->FindInDocument("key", 0);
    EXPECT_EQ(Current(), (Selection{3, 0}));
    EXPECT_EQ(Document->StatusText(), "");
}

TEST_F(FindInDocumentTest, UpAtTheTopRestoresTheSelection)
{
    OpenText("key one\nkey two\n");
    Select(*Document->SynMemo1, {0, 3});
    Document->FindInDocument("key", 0);
    EXPECT_EQ(Document->SynMemo1->GetBlockBegin(), (TBufferCoord{1, 1}));
    EXPECT_EQ(Document->SynMemo1->GetBlockEnd(), (TBufferCoord{4, 1}));
    EXPECT_EQ(Document->SynMemo1->GetSelText(), "key");
    ExpectNoMoreMatches();
}

TEST_F(FindInDocumentTest, DownPastTheLastMatchDoesNotWrap)
{
    OpenText("key one\nkey two\n");
    Document->FindInDocument("key", frDown);
    Document->FindInDocument("key", frDown);
    EXPECT_EQ(Current(), (Selection{8, 11}));
    Document->FindInDocument("key", frDown);
    EXPECT_EQ(Current(), (Selection{8, 11}));
    ExpectNoMoreMatches();
    // The next caret move empties the message panel.
    Document->SynMemo1->SetCaretXY({1, 1});
    EXPECT_EQ(Document->StatusText(), "");
}

TEST_F(FindInDocumentTest, OptionsReachTheEditor)
{
    OpenText("Keys key_ KEY key\n");
    Document->FindInDocument("key", frDown | frWholeWord | frMatchCase);
    EXPECT_EQ(Current(), (Selection{14, 17}));
    Document->SynMemo1->SetCaretXY({1, 1});
    Document->FindInDocument("key", frDown | frWholeWord);
    EXPECT_EQ(Current(), (Selection{10, 13}));
}

TEST_F(FindInDocumentTest, AMatchFarDownIsScrolledIntoView)
{
    QByteArray text;
    for (int line = 1; line <= 2000; ++line)
        text += line == 1500 ? "needle\n" : "hay\n";
    OpenText(text);
    Document->FindInDocument("needle", frDown);
    TSynMemo& memo = *Document->SynMemo1;
    EXPECT_EQ(memo.CaretY(), 1500);
    const long first = memo.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long shown = memo.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    EXPECT_LE(first, 1499);
    EXPECT_GT(first + shown, 1499);
}

// Regular expressions: the same steps through a text as the plain search,
// with the groups and anchors of a pattern.
TEST_F(FindInDocumentTest, RegularExpressionsFindDownAndUpWithTheOptions)
{
    OpenText("int a1 = 2;\r\nValue b22;\r\nx\r\n");
    Document->FindInDocument("[a-z]\\d+", frDown | frRegularExpression);
    EXPECT_EQ(Current(), (Selection{4, 6}));
    Document->FindInDocument("[a-z]\\d+", frDown | frRegularExpression);
    EXPECT_EQ(Current(), (Selection{19, 22}));
    Document->FindInDocument("[a-z]\\d+", frRegularExpression);
    EXPECT_EQ(Current(), (Selection{6, 4}));
    Document->SynMemo1->SetCaretXY({1, 1});
    Document->FindInDocument("^value", frDown | frRegularExpression | frMatchCase);
    ExpectNoMoreMatches();
    Document->FindInDocument("^value", frDown | frRegularExpression);
    EXPECT_EQ(Current(), (Selection{13, 18}));
    Document->FindInDocument(";$", frDown | frRegularExpression);
    EXPECT_EQ(Current(), (Selection{22, 23}));
}

// A pattern that matches the empty string steps from line to line.
TEST_F(FindInDocumentTest, AnEmptyMatchMovesOnToTheNextLine)
{
    OpenText("ab\ncd\n\nef");
    for (const long lineStart : {3L, 6L, 7L}) {
        Document->FindInDocument("^", frDown | frRegularExpression);
        EXPECT_EQ(Current(), (Selection{lineStart, lineStart}));
    }
    Document->FindInDocument("^", frDown | frRegularExpression);
    ExpectNoMoreMatches();
}

TEST_F(FindInDocumentTest, APatternThatDoesNotCompileSaysWhy)
{
    OpenText("(abc\n");
    Document->FindInDocument("(abc", frDown | frRegularExpression);
    EXPECT_EQ(Current(), (Selection{0, 0}));
    EXPECT_TRUE(Document->StatusText().contains("missing )")) << Document->StatusText().toStdString();
}

// A text whose lines end in CR LF is searched line by line: a few hundred
// thousand lines take longer than one slice, so the search goes on between
// turns of the event loop.
class SlicedFindTest : public FindInDocumentTest {
protected:
    void OpenLongText()
    {
        QByteArray text;
        for (int line = 0; line < 400000; ++line)
            text += "abc\r\n";
        text += "the end\r\n";
        OpenText(text);
    }
    static constexpr long EndStart = 400000L * 5 + 4;
};

TEST_F(SlicedFindTest, ALongSearchRunsInSlicesAndSelectsTheMatch)
{
    OpenLongText();
    Document->FindInDocument("d$", frDown | frRegularExpression);
    ASSERT_TRUE(Document->SynMemo1->IsSearching());
    EXPECT_EQ(Document->StatusText(), "Searching... (Esc to stop)");
    EXPECT_EQ(Current(), (Selection{0, 0}));
    QTRY_VERIFY_WITH_TIMEOUT(!Document->SynMemo1->IsSearching(), 60000);
    EXPECT_EQ(Current(), (Selection{EndStart + 2, EndStart + 3}));
    EXPECT_EQ(Document->StatusText(), "");
}

TEST_F(SlicedFindTest, EscapeOrAChangeOfTheTextStopsIt)
{
    OpenLongText();
    Document->FindInDocument("d$", frDown | frRegularExpression);
    ASSERT_TRUE(Document->SynMemo1->IsSearching());
    QTest::keyClick(Document->SynMemo1, Qt::Key_Escape);
    EXPECT_FALSE(Document->SynMemo1->IsSearching());
    EXPECT_EQ(Document->StatusText(), "Search stopped");
    EXPECT_EQ(Current(), (Selection{0, 0}));

    Document->FindInDocument("d$", frDown | frRegularExpression);
    ASSERT_TRUE(Document->SynMemo1->IsSearching());
    QTest::keyClicks(Document->SynMemo1, "x");
    EXPECT_FALSE(Document->SynMemo1->IsSearching());
    EXPECT_EQ(Document->StatusText(), "Search stopped");
    QTest::qWait(50);
    EXPECT_EQ(Current(), (Selection{1, 1}));
}

} // namespace
