/*
 * Parameterised tests run each TSynLexerSyn highlighter from CreateHighlighters through the
 * component lexer path. They check the scheme's style names, a golden rendering of each sample,
 * the editor following scheme changes, and random input through both the editor and the HTML
 * export. Highlighters() builds the list once, and each test finds its highlighter by the
 * parameter name, so a test that changes a scheme works on a Clone. Two plain tests check the
 * export's class names for Bash, and that TSynMemo styles only what is shown when a lexer is
 * attached.
 */
#include "editor/Synmemo.h"
#include "editor/highlighters/Synexporterhtml.h"
#include "editor/highlighters/Synhighlighters.h"
#include "editor/highlighters/Synlexerfactory.h"
#include "editor/highlighters/Synlexersyn.h"

#include <gtest/gtest.h>

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <random>
#include <string>

namespace {

// Created on first call and shared by the tests in this file, so a test that changes a
// highlighter's scheme must change a Clone, or later tests would see the change.
std::vector<std::unique_ptr<TSynCustomHighlighter>>& Highlighters()
{
    static auto highlighters = CreateHighlighters();
    return highlighters;
}

// Names of only those highlighters that are TSynLexerSyn, in CreateHighlighters order; these
// become the test parameters.
std::vector<std::string> LexerNames()
{
    std::vector<std::string> names;
    for (const auto& highlighter : Highlighters())
        if (dynamic_cast<const TSynLexerSyn*>(highlighter.get()))
            names.push_back(highlighter->Name().toStdString());
    return names;
}

class ComponentLexer : public ::testing::TestWithParam<std::string> {
protected:
    // Returns the first highlighter whose name equals the parameter; an unknown name throws
    // instead of returning a reference to nothing.
    TSynLexerSyn& Highlighter() const
    {
        for (const auto& highlighter : Highlighters())
            if (highlighter->Name().toStdString() == GetParam())
                return dynamic_cast<TSynLexerSyn&>(*highlighter);
        throw std::runtime_error("no highlighter " + GetParam());
    }
};

// Each run of one style as <Attribute>text</Attribute>, the default style
// bare, a style the scheme does not name as <style N>; lines end as they do.
std::string Render(const TSynLexerSyn& highlighter, const QByteArray& text, const std::vector<unsigned char>& styles)
{
    std::string out;
    // A run grows while the style stays the same and neither this byte is a newline nor the
    // previous one was, so each newline is a run of its own. For "ab\n" styled 5,5,0 with no
    // attribute for style 5, the runs are "ab" and "\n", giving "<style 5>ab</style 5>\n".
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start + 1;
        while (end < text.size() && styles[static_cast<std::size_t>(end)] == styles[static_cast<std::size_t>(start)]
               && text[end] != '\n' && text[end - 1] != '\n')
            ++end;
        const int style = styles[static_cast<std::size_t>(start)];
        const int attribute = highlighter.AttributeOfStyle(style);
        const std::string run = text.mid(start, end - start).toStdString();
        if (run == "\n" || style == 0) {
            out += run;
        } else {
            const std::string name = attribute >= 0 ? highlighter.GetAttribute(attribute)->Name().toStdString()
                                                    : "style " + std::to_string(style);
            out += "<" + name + ">" + run + "</" + name + ">";
        }
        start = end;
    }
    return out;
}

// The scheme names every style as the lexer describes it.
TEST_P(ComponentLexer, SchemeNamesTheLexersOwnStyles)
{
    QsciScintilla editor;
    QsciLexer* lexer = CreateComponentLexer(&Highlighter(), &editor);
    ASSERT_NE(lexer, nullptr);
    // Each style's description from the created lexer must equal the name the highlighter lists
    // for it; a failure prints the style number.
    for (const TSynLexerStyle& style : Highlighter().Styles())
        EXPECT_EQ(lexer->description(style.style).toStdString(), style.name) << style.style;
}

TEST_P(ComponentLexer, GoldenRenderingOfTheSample)
{
    const QByteArray sample = Highlighter().GetSampleSource().toUtf8();
    std::vector<unsigned char> styles;
    ASSERT_TRUE(StyleWithComponentLexer(Highlighter(), sample, styles));
    // Render indexes styles by byte position, so the styler must give exactly one style per byte
    // of the UTF-8 sample.
    ASSERT_EQ(styles.size(), static_cast<std::size_t>(sample.size()));
    const std::string rendering = Render(Highlighter(), sample, styles);
    const QString path = QStringLiteral(LECTORN_TEST_DATA "/golden-lexers/") + QString::fromStdString(GetParam())
        + QStringLiteral(".expected");
    // With LECTORN_REGENERATE_GOLDEN=1 the rendering is written as the new expected file and the
    // test passes without comparing; otherwise the file must exist and match byte for byte.
    if (qEnvironmentVariableIntValue("LECTORN_REGENERATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(rendering.data(), static_cast<qint64>(rendering.size()));
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString() << " is missing; run with LECTORN_REGENERATE_GOLDEN=1";
    EXPECT_EQ(rendering, file.readAll().toStdString());
}

// The editor draws each style in its attribute's colours, follows a change
// of the scheme at once, and draws plain text while the highlighter is off.
TEST_P(ComponentLexer, EditorFollowsTheScheme)
{
    // Works on a Clone so that the colour and bold changes below do not leak into the shared
    // highlighter.
    std::unique_ptr<TSynCustomHighlighter> copy(Highlighter().Clone());
    auto& highlighter = dynamic_cast<TSynLexerSyn&>(*copy);
    QsciScintilla editor;
    // Black on white is what the style must fall back to once the highlighter is disabled.
    editor.setColor(Qt::black);
    editor.setPaper(Qt::white);
    QsciLexer* lexer = CreateComponentLexer(&highlighter, &editor);
    editor.setLexer(lexer);
    const auto foreground = [&](int style) {
        return static_cast<TColor>(editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, static_cast<unsigned long>(style)));
    };
    // Maps the last style to its attribute and back, so the colour set on the attribute is read
    // from the style the editor uses.
    const int attribute = highlighter.AttributeOfStyle(highlighter.Styles().back().style);
    const int style = highlighter.StyleOfAttribute(attribute);
    highlighter.GetAttribute(attribute)->SetForeground(RgbColor(1, 2, 3));
    EXPECT_EQ(foreground(style), RgbColor(1, 2, 3));
    highlighter.GetAttribute(attribute)->SetStyle(fsBold);
    EXPECT_TRUE(lexer->font(style).bold());
    EXPECT_EQ(lexer->font(style).family(), editor.font().family());
    highlighter.SetEnabled(false);
    EXPECT_EQ(foreground(style), RgbColor(0, 0, 0));
    EXPECT_FALSE(lexer->font(style).bold());
    highlighter.SetEnabled(true);
    EXPECT_EQ(foreground(style), RgbColor(1, 2, 3));
}

// Random bytes, mostly the language's own punctuation, through the editor
// and the export: no crash, a style for every byte, a page of valid UTF-8
// with balanced spans.
TEST_P(ComponentLexer, RandomBytesThroughTheEditorAndTheExport)
{
    SetComponentStyler(&StyleWithComponentLexer);
    // A fixed seed makes each run draw the same bytes, so a failure can be repeated.
    std::mt19937 random(20261216);
    const std::string specials = "\"'`#$%&()*+,-./:;<=>?@[\\]^_{|}~\n\r\t !\x80\xC3\xA9\x01";
    const std::string sample = Highlighter().GetSampleSource().toStdString();
    for (int round = 0; round < 20; ++round) {
        // Each round starts with a prefix of the sample, from empty to its full length, then adds
        // up to 2999 bytes: two in three are taken from specials and the rest are any byte value.
        std::string text = sample.substr(0, random() % (sample.size() + 1));
        const std::size_t length = random() % 3000;
        for (std::size_t i = 0; i < length; ++i)
            text += (random() % 3) ? specials[random() % specials.size()] : static_cast<char>(random() & 0xFF);
        QsciScintilla editor;
        editor.setLexer(CreateComponentLexer(&Highlighter(), &editor));
        editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
        // Styles the whole document; the end of styling must then reach the last byte.
        editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), static_cast<long>(text.size()));

        QBuffer page;
        page.open(QIODevice::WriteOnly);
        ASSERT_TRUE(ExportHtml(QByteArray::fromStdString(text), true, &Highlighter(), QStringLiteral("t"), page));
        const QByteArray html = page.data();
        ASSERT_TRUE(html.isValidUtf8());
        // This only checks that opening and closing span tags are equal in number.
        EXPECT_EQ(html.count("<span"), html.count("</span>"));
    }
}

// The export colours these languages by the lexer's style names.
TEST(ComponentLexerExport, ClassesByTheLexersStyleNames)
{
    SetComponentStyler(&StyleWithComponentLexer);
    TSynLexerSyn bash(TSynComponentLexer::Bash);
    QBuffer page;
    page.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ExportHtml("if [ -d x ]; then # note\n  echo \"a < b\"\nfi\n", true, &bash, QStringLiteral("s.sh"), page));
    const QByteArray html = page.data();
    EXPECT_TRUE(html.contains("<span class=\"hl-keyword\">if</span>")) << html.constData();
    EXPECT_TRUE(html.contains("<span class=\"hl-comment\"># note</span>")) << html.constData();
    EXPECT_TRUE(html.contains("<span class=\"hl-double-quoted-string\">\"a &lt; b\"</span>")) << html.constData();
    EXPECT_TRUE(html.contains(".hl-keyword {")) << html.constData();
    bash.SetEnabled(false);
    QBuffer plain;
    plain.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ExportHtml("if true; then :; fi\n", true, &bash, QStringLiteral("s.sh"), plain));
    EXPECT_FALSE(plain.data().contains("<span")) << plain.data().constData();
}

// The program's editor colours what it shows when a component lexer is
// attached, not the whole text first (which takes a second on a few
// megabytes), and the rest as it is shown.
TEST(ComponentLexerEditor, AttachingColoursOnlyWhatShows)
{
    std::string text;
    // 2u << 20 is 2,097,152 bytes; at 27 bytes a line that is 77,673 lines, far more than an 800
    // by 600 window shows.
    while (text.size() < (2u << 20))
        text += "if true; then echo 'x'; fi\n";
    // The highlighter outlives the editor that shows it, as the program's do.
    TSynLexerSyn bash(TSynComponentLexer::Bash);
    TSynMemo memo;
    memo.resize(800, 600);
    memo.LoadFromBytes(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    memo.SetHighlighter(&bash);
    EXPECT_LT(memo.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), static_cast<long>(text.size() / 2));
    memo.show();
    QApplication::processEvents();
    // Repaints at once so the visible top lines are styled before the first line's style is read.
    memo.viewport()->repaint();
    const int keyword = 4; // the Bash lexer's style of "if"
    EXPECT_EQ(memo.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0UL), keyword);
    // Each line is 27 bytes with its newline, so the size minus 27 is where the last line starts.
    const long last = static_cast<long>(text.size()) - 27; // the last line's "if"
    memo.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(last));
    memo.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    EXPECT_EQ(memo.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(last)), keyword);
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info)
{
    // The lexer name becomes the test name, so each must be a valid and unique Google Test name.
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Lexers, ComponentLexer, ::testing::ValuesIn(LexerNames()), CaseName);

} // namespace
