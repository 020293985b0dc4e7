/*
 * Tests the adapter that lets a QsciScintilla editor draw styles from a TSynCustomHighlighter.
 * Each test builds an editor with a fixed-pitch 10 point font and attaches an adapter with Attach;
 * most then set text, ask Scintilla to colour a range with SCI_COLOURISE and read back per-byte
 * styles, which are compared with the highlighter's attribute indices. Two highlighters, derived
 * only to count TokenizeLine calls, show how many lines an edit or a jump re-tokenises, which is
 * how the tests check that colouring goes only as far as the line states change. Other tests cover
 * line-end kinds, disabling, attribute changes shared by editors, fonts, strike-out indicators and
 * large documents coloured in part.
 */
#include "editor/highlighters/Syncppsyn.h"
#include "editor/highlighters/Synlexeradapter.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A highlighter that counts the lines it is asked to tokenise: "{" opens a
// block (state 1) that "}" closes; block text is attribute 1, the rest 0.
class TCountingSyn : public TSynCustomHighlighter {
public:
    // Registers two named attributes; TokenizeLine itself emits attribute numbers 0 and 1, which
    // the tests read back as styles '0' and '1'.
    TCountingSyn() : TSynCustomHighlighter(QStringLiteral("Counting"), QStringLiteral("Counting (*.cnt)|*.cnt"))
    {
        AddAttribute(QStringLiteral("Block"), clRed);
        AddAttribute(QStringLiteral("Text"));
    }
    QString ClassName() const override { return QStringLiteral("TCountingSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("Counting"); }
    QString GetSampleSource() const override { return QStringLiteral("a { b } c"); }
    TSynCustomHighlighter* Clone() const override { return new TCountingSyn; }
    // Emits one single-character token per byte. Characters inside a block get attribute 0 and the
    // rest get 1; the '{' already counts as block text because the state is set before the push,
    // and the '}' still does because the state is cleared after it. The returned state is what the
    // next line starts with, e.g. "a {" ends in state 1, so the line below starts inside the
    // block.
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override
    {
        ++Calls;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '{')
                state = 1;
            tokens.push_back({static_cast<std::uint32_t>(i), 1, state == 1 ? 0u : 1u});
            if (line[i] == '}')
                state = 0;
        }
        return state;
    }
    // Mutable so that the const TokenizeLine can count; the tests reset it to 0 before the step
    // they measure.
    mutable int Calls = 0;
};

// A fixed-pitch system font at 10 points, which the font test expects, and a fixed widget size, so
// the number of lines on screen does not depend on the window.
std::unique_ptr<QsciScintilla> MakeEditor()
{
    auto editor = std::make_unique<QsciScintilla>();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    editor->setFont(font);
    editor->resize(600, 400);
    return editor;
}

// Returns the raw adapter so tests can query its colours, fonts and pending work; later changes to
// the highlighter reach the adapter, as the attribute test checks.
TSynLexerAdapter* Attach(QsciScintilla& editor, TSynCustomHighlighter& highlighter)
{
    auto* adapter = new TSynLexerAdapter(&highlighter, &editor);
    editor.setLexer(adapter);
    return adapter;
}

void ColouriseAll(QsciScintilla& editor)
{
    // An end position of -1 asks Scintilla to style up to the end of the document.
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
}

// What the editor asks for after an edit: styles from the edited line to the end.
void ColouriseFromLine(QsciScintilla& editor, int line)
{
    // SCI_COLOURISE takes positions, so the line is first turned into the position where it
    // starts.
    const long position = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, static_cast<unsigned long>(position), -1L);
}

int StyleAt(QsciScintilla& editor, long position)
{
    return static_cast<int>(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
}

long PositionOf(QsciScintilla& editor, const std::string& needle)
{
    const QByteArray text = editor.text().toUtf8();
    // Byte offset of the first match in the UTF-8 text, the unit Scintilla positions use; -1 when
    // the needle is absent.
    return text.indexOf(needle.c_str());
}

// The style of each line's first byte, one character per line ('0' + style).
std::string LineStyles(QsciScintilla& editor)
{
    std::string styles;
    // Empty lines add nothing, including the empty last line after a final newline, so four lines
    // ending in "\n" give four characters, not five.
    for (int line = 0; line < editor.lines(); ++line) {
        const long position = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        if (editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)) > position)
            styles += static_cast<char>('0' + StyleAt(editor, position));
    }
    return styles;
}

// A name for the test's suffix and the line-end sequence written between the source lines.
struct LineEndCase {
    const char* name;
    const char* lineEnd;
};

class AdapterLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(AdapterLineEnds, StylesFollowTheTokens)
{
    TSynCppSyn cpp;
    auto editor = MakeEditor();
    Attach(*editor, cpp);
    const std::string end = GetParam().lineEnd;
    // The comment opened on the first line must still colour "still" on the second, so every
    // line-end kind has to split lines in the same way for the state to carry over.
    editor->setText(QString::fromStdString("int x; /* open" + end + "still comment */ x = 0x1F;" + end + "#define A 1" + end
                                           + "char* s = \"str\";" + end));
    ColouriseAll(*editor);
    EXPECT_EQ(StyleAt(*editor, PositionOf(*editor, "int")), TSynCppSyn::atReservedWord);
    // PositionOf takes the first match, so "x;" lands on the x after int, and " x;" on the space
    // before it.
    EXPECT_EQ(StyleAt(*editor, PositionOf(*editor, "x;")), TSynCppSyn::atIdentifier);
    EXPECT_EQ(StyleAt(*editor, PositionOf(*editor, " x;")), TSynCppSyn::atSpace);
    EXPECT_EQ(StyleAt(*editor, PositionOf(*editor, "open")), TSynCppSyn::atComment);
    EXPECT_EQ(StyleAt(*editor, PositionOf(*editor, "still")), TSynCppSyn::atComment);
    EXPECT_EQ(StyleAt(*editor, PositionOf(*editor, "0x1F")), TSynCppSyn::atHexadecimal);
    EXPECT_EQ(StyleAt(*editor, PositionOf(*editor, "define")), TSynCppSyn::atPreprocessor);
    EXPECT_EQ(StyleAt(*editor, PositionOf(*editor, "\"str\"")), TSynCppSyn::atString);
    EXPECT_EQ(StyleAt(*editor, PositionOf(*editor, "char")), TSynCppSyn::atReservedWord);
}

INSTANTIATE_TEST_SUITE_P(Adapter, AdapterLineEnds,
                         ::testing::Values(LineEndCase{"LF", "\n"}, LineEndCase{"CRLF", "\r\n"}, LineEndCase{"CR", "\r"}),
                         [](const ::testing::TestParamInfo<LineEndCase>& info) { return std::string(info.param.name); });

TEST(Adapter, OpeningAndClosingABlockCommentRestylesTheLinesBelow)
{
    TSynCppSyn cpp;
    auto editor = MakeEditor();
    Attach(*editor, cpp);
    editor->setText(QStringLiteral("int a;\nint b;\nint c;\nint d;\n"));
    ColouriseAll(*editor);
    const std::string plain = LineStyles(*editor);
    EXPECT_EQ(plain, std::string(4, static_cast<char>('0' + TSynCppSyn::atReservedWord)));

    editor->insertAt(QStringLiteral("/*"), 0, 0);
    ColouriseAll(*editor);
    EXPECT_EQ(LineStyles(*editor), std::string(4, static_cast<char>('0' + TSynCppSyn::atComment)));

    editor->setSelection(0, 0, 0, 2);
    editor->removeSelectedText();
    ColouriseAll(*editor);
    EXPECT_EQ(LineStyles(*editor), plain);
}

TEST(Adapter, AnEditThatKeepsTheStatesRestylesOnlyItsLine)
{
    TCountingSyn counting;
    auto editor = MakeEditor();
    Attach(*editor, counting);
    QString text;
    // Fifty lines without braces, so every line is Text, style '1'.
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    editor->setText(text);
    ColouriseAll(*editor);
    EXPECT_EQ(LineStyles(*editor), std::string(50, '1'));

    counting.Calls = 0;
    editor->insertAt(QStringLiteral("x"), 10, 0);
    ColouriseFromLine(*editor, 10);
    EXPECT_EQ(counting.Calls, 1);

    // Opening a block changes the state at the line end: the lines below follow.
    counting.Calls = 0;
    editor->insertAt(QStringLiteral("{"), 10, 0);
    ColouriseFromLine(*editor, 10);
    EXPECT_EQ(counting.Calls, 40);
    EXPECT_EQ(LineStyles(*editor), std::string(10, '1') + std::string(40, '0'));

    // Closing it two lines further down restyles until the states agree again.
    counting.Calls = 0;
    editor->insertAt(QStringLiteral("}"), 12, 0);
    ColouriseFromLine(*editor, 12);
    EXPECT_EQ(LineStyles(*editor), std::string(10, '1') + "000" + std::string(37, '1'));
    EXPECT_EQ(counting.Calls, 38);

    // A full request after the edits finds every line in its state.
    counting.Calls = 0;
    ColouriseAll(*editor);
    EXPECT_EQ(counting.Calls, 1);
    EXPECT_EQ(LineStyles(*editor), std::string(10, '1') + "000" + std::string(37, '1'));
}

TEST(Adapter, DisabledHighlighterShowsPlainTextAndComesBack)
{
    TSynCppSyn cpp;
    auto editor = MakeEditor();
    TSynLexerAdapter* adapter = Attach(*editor, cpp);
    editor->setText(QStringLiteral("int a; // note\n/* block */ \"s\" 12\n"));
    ColouriseAll(*editor);
    const std::string highlighted = LineStyles(*editor);

    // Disabling only changes the highlighter; at the next colouring every byte must get the
    // adapter's plain style, whose foreground is the editor's own colour.
    cpp.SetEnabled(false);
    ColouriseAll(*editor);
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (long position = 0; position < length; ++position)
        ASSERT_EQ(StyleAt(*editor, position), adapter->PlainStyle()) << "at " << position;
    EXPECT_EQ(adapter->color(adapter->PlainStyle()), editor->color());
    // The adapter keeps its highlighter while it is disabled, so enabling it again brings back the
    // earlier styles.
    EXPECT_EQ(adapter->Highlighter(), &cpp);

    cpp.SetEnabled(true);
    ColouriseAll(*editor);
    EXPECT_EQ(LineStyles(*editor), highlighted);
}

TEST(Adapter, AttributeChangeReachesEveryEditorSharingTheHighlighter)
{
    TSynCppSyn cpp;
    auto first = MakeEditor();
    auto second = MakeEditor();
    TSynLexerAdapter* firstAdapter = Attach(*first, cpp);
    TSynLexerAdapter* secondAdapter = Attach(*second, cpp);

    // Both adapters follow the one highlighter, so a colour change reaches each adapter's colour
    // and paper and the style table Scintilla holds, without attaching again.
    cpp.GetAttribute(TSynCppSyn::atComment)->SetForeground(clRed);
    cpp.GetAttribute(TSynCppSyn::atComment)->SetBackground(clYellow);
    for (auto [editor, adapter] : {std::pair{first.get(), firstAdapter}, std::pair{second.get(), secondAdapter}}) {
        EXPECT_EQ(adapter->color(TSynCppSyn::atComment), QColor(255, 0, 0));
        EXPECT_EQ(adapter->paper(TSynCppSyn::atComment), QColor(255, 255, 0));
        // Scintilla colours are 0x00BBGGRR, like TColor.
        EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, static_cast<unsigned long>(TSynCppSyn::atComment)), clRed);
        EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, static_cast<unsigned long>(TSynCppSyn::atComment)), clYellow);
    }

    // clNone stands for the editor's own colours.
    cpp.GetAttribute(TSynCppSyn::atComment)->SetForeground(clNone);
    EXPECT_EQ(firstAdapter->color(TSynCppSyn::atComment), first->color());

    // An editor that goes away stops listening; the other still follows.
    first.reset();
    cpp.GetAttribute(TSynCppSyn::atString)->SetForeground(clLime);
    EXPECT_EQ(secondAdapter->color(TSynCppSyn::atString), QColor(0, 255, 0));
}

TEST(Adapter, StylesUseTheEditorsFontWithTheAttributeStyle)
{
    TSynCppSyn cpp;
    auto editor = MakeEditor();
    const QFont editorFont = editor->font();
    TSynLexerAdapter* adapter = Attach(*editor, cpp);
    cpp.GetAttribute(TSynCppSyn::atString)->SetStyle(fsItalic | fsUnderline | fsStrikeOut);
    // Every style up to the plain one takes the editor's font family and size, checked both on the
    // QFont and in Scintilla's style table.
    for (int style = 0; style <= adapter->PlainStyle(); ++style) {
        const QFont font = adapter->font(style);
        EXPECT_EQ(font.family(), editorFont.family()) << style;
        EXPECT_EQ(font.pointSize(), 10) << style;
        EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, static_cast<unsigned long>(style)), 10) << style;
    }
    EXPECT_TRUE(adapter->font(TSynCppSyn::atReservedWord).bold());
    // QScintilla keeps Qt's font weight, negated.
    const auto weight = [&editor](int style) {
        return std::abs(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETWEIGHT, static_cast<unsigned long>(style)));
    };
    // The absolute value removes that negation before the weight is compared with QFont::Normal.
    EXPECT_GT(weight(TSynCppSyn::atReservedWord), QFont::Normal);
    EXPECT_EQ(weight(TSynCppSyn::atIdentifier), QFont::Normal);
    EXPECT_FALSE(adapter->font(TSynCppSyn::atIdentifier).bold());
    EXPECT_TRUE(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETITALIC, static_cast<unsigned long>(TSynCppSyn::atString)));
    EXPECT_TRUE(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETUNDERLINE, static_cast<unsigned long>(TSynCppSyn::atString)));

    // Strike-out shows as an indicator over the string.
    editor->setText(QStringLiteral("x = \"struck\";\n"));
    ColouriseAll(*editor);
    const long inside = PositionOf(*editor, "struck");
    // The indicator value is non-zero inside the struck string and zero at position 0, where the
    // "x" has no strike-out style.
    EXPECT_NE(editor->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TSynLexerAdapter::StrikeOutIndicator, inside), 0);
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TSynLexerAdapter::StrikeOutIndicator, 0L), 0);
}

TEST(Adapter, AttachingToALargeDocumentStylesOnlyWhatShows)
{
    TSynCppSyn cpp;
    auto editor = MakeEditor();
    // CR LF line ends, and a first line longer than the text the adapter
    // reads at once, so that lines and line ends straddle its windows.
    QString text = QStringLiteral("/* ") + QString(200000, QLatin1Char('x')) + QStringLiteral(" */\r\n");
    // A hundred thousand lines of a few dozen bytes follow a first line of about 200 KB, giving a
    // document of several megabytes.
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("int value%1 = %1; /* comment */\r\n").arg(i);
    // The text is set before attaching, so the styling checked next is what attaching alone
    // produced.
    editor->setText(text);
    Attach(*editor, cpp);
    const long styled = editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
    // Attaching styles only a small part: more than nothing and less than a tenth of the length.
    EXPECT_GT(styled, 0);
    EXPECT_LT(styled, editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) / 10);
    // Coloured up to the limit only; the line leaves the state it began in.
    EXPECT_EQ(StyleAt(*editor, TSynLexerAdapter::ColouredLineLength - 1), TSynCppSyn::atComment);
    EXPECT_NE(StyleAt(*editor, 150000), TSynCppSyn::atComment);
    EXPECT_EQ(StyleAt(*editor, 200008), TSynCppSyn::atReservedWord);

    // Asking for more styles the rest, with the states carried on.
    ColouriseAll(*editor);
    for (unsigned long line : {1UL, 5000UL, 99999UL, 100000UL}) {
        const long start = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        EXPECT_EQ(StyleAt(*editor, start), TSynCppSyn::atReservedWord) << line;
        const long comment = QStringLiteral("int value%1 = %1; /* ").arg(line - 1).size();
        EXPECT_EQ(StyleAt(*editor, start + comment), TSynCppSyn::atComment) << line;
    }
    // After the full request, everything up to the document's length is styled.
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

// Counts the lines tokenised, to tell what a jump coloured.
class TCountedCppSyn : public TSynCppSyn {
public:
    // Counts the call, then hands the line to the C++ tokeniser, so the styles equal those of a
    // plain TSynCppSyn.
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override
    {
        ++Calls;
        return TSynCppSyn::TokenizeLine(line, state, tokens);
    }
    mutable long Calls = 0;
};

// About 3 MB of C++ whose block comments, raw strings and continued macros
// span lines, so that the state at a line far down is seldom the first one.
QString JumpFixture()
{
    QString text;
    // Blocks whose index is 3 mod 7 add a block comment of 32 lines, those 5 mod 7 a raw string of
    // 22 lines and a two-line continued #define, and the rest 25 call lines each; every block
    // starts with one line comment.
    for (int block = 0; block < 2000; ++block) {
        text += QStringLiteral("int value%1 = %1; // line comment\n").arg(block);
        if (block % 7 == 3) {
            text += QStringLiteral("/* a comment\n");
            for (int i = 0; i < 30; ++i)
                text += QStringLiteral("   still the comment %1 int x = 0;\n").arg(i);
            text += QStringLiteral("*/ int after%1;\n").arg(block);
        } else if (block % 7 == 5) {
            text += QStringLiteral("const char* raw = R\"x(first\n");
            for (int i = 0; i < 20; ++i)
                text += QStringLiteral("raw %1 \"quoted\" /* not a comment\n").arg(i);
            text += QStringLiteral(")x\";\n#define M(a) \\\n   (a + 1)\n");
        } else {
            for (int i = 0; i < 25; ++i)
                text += QStringLiteral("  call(%1, \"text\", 'c', 0x%1);\n").arg(i);
        }
    }
    return text;
}

// Every style byte of lines [0, lines).
std::string Styles(QsciScintilla& editor, long lines)
{
    const long end = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines));
    std::string styles;
    for (long position = 0; position < end; ++position)
        styles += static_cast<char>(StyleAt(editor, position));
    return styles;
}

struct JumpCase {
    const char* name;
    // Lines to bring to the top of the view in turn, as fractions of the text.
    std::vector<double> tops;
    // Opens a block comment at the top after the jumps, while colouring goes on.
    bool editAtTop = false;
    // Then to the line of this text's first occurrence in the second half.
    const char* needle = nullptr;
};

class AdapterJumps : public ::testing::TestWithParam<JumpCase> {};

// A jump far down colours the lines on screen, not every line above them; the
// lines above are coloured in slices afterwards, and what shows is then what
// colouring from the top gives.
TEST_P(AdapterJumps, ColourOnlyTheScreenAndEndAsColouringFromTheTop)
{
    // The reference editor uses a plain TSynCppSyn and is coloured from the top, further down,
    // only as far as the compared range, so it gives the styles that colouring in order produces.
    const QString text = JumpFixture();
    TSynCppSyn reference;
    auto full = MakeEditor();
    Attach(*full, reference);
    full->setText(text);

    TCountedCppSyn cpp;
    auto editor = MakeEditor();
    TSynLexerAdapter* adapter = Attach(*editor, cpp);
    editor->setText(text);
    // The tested editor is shown and painted, so that what the view displays is what drives its
    // colouring.
    editor->show();
    editor->viewport()->repaint();
    const long lineCount = editor->lines();
    std::vector<long> tops;
    for (double top : GetParam().tops)
        tops.push_back(std::min(lineCount - 1, static_cast<long>(top * lineCount)));
    // The needle is searched from the middle of the text, so the jump lands in the second half;
    // the QString length serves as a byte offset into the UTF-8 copy because the fixture is all
    // ASCII.
    if (GetParam().needle)
        tops.push_back(editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                             static_cast<unsigned long>(text.toUtf8().indexOf(GetParam().needle, text.size() / 2))));
    for (long line : tops) {
        editor->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(line));
        cpp.Calls = 0;
        editor->viewport()->repaint();
        // Each jump may tokenise fewer than 500 lines, far fewer than the tens of thousands above
        // a jump to the end.
        EXPECT_LT(cpp.Calls, 500) << "lines coloured for the jump to " << line;
    }
    if (GetParam().editAtTop) {
        // The same edit goes to both editors, so the reference still gives what colouring from the
        // top produces after it.
        editor->insertAt(QStringLiteral("/*"), 0, 0);
        full->insertAt(QStringLiteral("/*"), 0, 0);
        editor->viewport()->repaint();
    }
    // Waits up to 60 seconds, processing events meanwhile, for the slices of colouring above the
    // view to finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !adapter->ColouringPending(); }, 60000));
    editor->viewport()->repaint();

    // Lines are compared from the top of the document to the last line on screen: the first
    // visible document line plus the lines on screen, capped at the line count.
    const long shown = std::min<long>(lineCount,
                                      editor->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                                            editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE))
                                          + editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    const long end = full->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(shown));
    full->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, end);
    const std::string expected = Styles(*full, shown);
    const std::string got = Styles(*editor, shown);
    ASSERT_EQ(got.size(), expected.size());
    // Reports the first differing byte rather than printing two strings of megabytes.
    const auto differs = std::mismatch(got.begin(), got.end(), expected.begin());
    EXPECT_TRUE(differs.first == got.end())
        << "first difference at byte " << (differs.first - got.begin()) << " of " << got.size();
}

INSTANTIATE_TEST_SUITE_P(
    Adapter, AdapterJumps,
    ::testing::Values(JumpCase{"ToTheEnd", {1.0}}, JumpCase{"IntoTheMiddle", {0.5}},
                      JumpCase{"IntoABlockComment", {}, false, "still the comment 15"},
                      JumpCase{"IntoARawString", {}, false, "raw 10 "},
                      JumpCase{"DownThenFurtherDown", {0.3, 0.7, 1.0}},
                      JumpCase{"DownThenBackUp", {0.9, 0.4}}, JumpCase{"ToTheEndThenAnEditAtTheTop", {1.0}, true}),
    [](const ::testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

} // namespace
