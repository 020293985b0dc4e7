/*
 * Tests the highlighters built by CreateHighlighters. The first seventeen tokenise lines
 * themselves and must match a fixed table of names, languages, filters and attribute order, and
 * the rest wrap the editor component's lexers. All tests share one lazily built list, and the
 * parameterised tests look each highlighter up in it by name. Lines are tokenised from state 0,
 * with each line's end state fed into the next line. The output is checked against golden files,
 * against the same text with other line ends, and against a token contract on random and sample
 * input.
 */
#include "editor/highlighters/Synhighlighters.h"
#include "editor/highlighters/Synexporterhtml.h"
#include "editor/highlighters/Synlexersyn.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The list is built once on first use and shared by every test, so a change one test makes to a
// highlighter stays for the tests after it. The vector owns the highlighters.
std::vector<std::unique_ptr<TSynCustomHighlighter>>& Highlighters()
{
    static auto highlighters = CreateHighlighters();
    return highlighters;
}

// A linear search by Name() that returns null for an unknown name. HighlighterCase relies on every
// parameter being found here.
TSynCustomHighlighter* HighlighterNamed(const std::string& name)
{
    for (const auto& highlighter : Highlighters())
        if (highlighter->Name().toStdString() == name)
            return highlighter.get();
    return nullptr;
}

// The highlighters that tokenise lines themselves: the table's, not those
// the editor component's lexers colour (tested with the editor).
std::vector<std::string> HighlighterNames()
{
    // Names keep the factory's order, which FactoryKeepsTheTableOrder compares with the table.
    std::vector<std::string> names;
    for (const auto& highlighter : Highlighters())
        if (!dynamic_cast<const TSynLexerSyn*>(highlighter.get()))
            names.push_back(highlighter->Name().toStdString());
    return names;
}

// Each parameterised case is named after its highlighter, for example GoldenRendering/Cpp.
std::string CaseName(const ::testing::TestParamInfo<std::string>& info)
{
    return info.param;
}

// Lines of a text split at every line end (CR LF, LF or CR), as the editor
// hands them to a highlighter.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string current;
    // A CR directly followed by LF counts as one line end, and a lone CR or LF each ends a line on
    // its own.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.push_back(current);
            current.clear();
        } else {
            current += text[i];
        }
    }
    // The text after the last line end is always pushed, even when empty. So "a\n" gives two
    // lines, "a" and "", and an empty text gives one empty line.
    lines.push_back(current);
    return lines;
}

// One line's tokens together with the range state left after that line, which the next line starts
// from.
struct LineTokens {
    std::vector<TSynToken> tokens;
    TSynRangeState endState;
};

std::vector<LineTokens> TokenizeText(const TSynCustomHighlighter& highlighter, const std::vector<std::string>& lines)
{
    std::vector<LineTokens> result;
    // State 0 is the state before the first line. Each later line starts in the state the previous
    // line ended in, so a comment or string left open carries over to the next line.
    TSynRangeState state = 0;
    for (const std::string& line : lines) {
        LineTokens tokens;
        state = highlighter.TokenizeLine(line, state, tokens.tokens);
        tokens.endState = state;
        result.push_back(std::move(tokens));
    }
    return result;
}

// The golden rendering: each token as <Attribute>text</Attribute>, except
// spaces and identifiers, which stand unmarked; one line per line.
std::string Render(const TSynCustomHighlighter& highlighter, const std::vector<std::string>& lines)
{
    std::string out;
    const std::vector<LineTokens> tokenized = TokenizeText(highlighter, lines);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        for (const TSynToken& token : tokenized[row].tokens) {
            // token.start and token.length are byte offsets into the line.
            const std::string text = lines[row].substr(token.start, token.length);
            // The token's attribute index chooses the tag name. For example, a Comment token over
            // "// x" renders as <Comment>// x</Comment>.
            const std::string name = highlighter.GetAttribute(static_cast<int>(token.attribute))->Name().toStdString();
            if (name == "Space" || name == "Whitespace" || name == "Identifier")
                out += text;
            else
                out += "<" + name + ">" + text + "</" + name + ">";
        }
        // Every line, the last one included, ends with a newline, so N input lines give N
        // newlines.
        out += "\n";
    }
    return out;
}

std::string ReadFile(const QString& path)
{
    QFile file(path);
    // An unopenable file reads as an empty string, which then renders as one empty line.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

QStringList GoldenInputs(const QString& name)
{
    // The inputs are the files named <name>.<anything>, matched case-sensitively and sorted by
    // name, minus the outputs. So Cpp.cpp counts as an input but Cpp.cpp.expected does not.
    const QDir folder(QStringLiteral(LECTORN_TEST_DATA "/golden"));
    QStringList inputs;
    for (const QFileInfo& info : folder.entryInfoList({name + QStringLiteral(".*")}, QDir::Files | QDir::CaseSensitive, QDir::Name))
        if (!info.fileName().endsWith(QStringLiteral(".expected")))
            inputs << info.filePath();
    return inputs;
}

// ---------------------------------------------------------------------------
// The table of highlighters: names, languages, filters and attribute order
// (attribute positions are the "Attr" keys of the configuration file).

struct TableRow {
    const char* name;
    const char* className;
    const char* language;
    const char* filter;
    // Attribute names in index order; index i is reported as "Attr" i+1 when a name differs.
    std::vector<const char*> attributes;
};

const std::vector<TableRow>& Table()
{
    // The row order is the order the factory must hold the self-tokenising highlighters in.
    static const std::vector<TableRow> rows = {
        {"Cpp", "TSynCppSyn", "C/C++",
         "C++ Files (*.c,*.cpp,*.h,*.hpp,*.cc,*.cxx,*.c++,*.hh,*.hxx,*.tcc,*.ipp,*.inl)|"
         "*.c;*.cpp;*.h;*.hpp;*.cc;*.cxx;*.c++;*.hh;*.hxx;*.tcc;*.ipp;*.inl",
         {"Assembler", "Character", "Comment", "Float", "Hexadecimal", "Identifier", "Illegal Char", "Number", "Octal",
          "Preprocessor", "Reserved Word", "Space", "String", "Symbol"}},
        {"Pas", "TSynPasSyn", "Object Pascal", "Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|*.pas;*.pp;*.dpr;*.dpk;*.inc",
         {"Assembler", "Character", "Comment", "Float", "Hexadecimal", "Identifier", "Number", "Preprocessor",
          "Reserved Word", "Space", "String", "Symbol"}},
        {"Dfm", "TSynDfmSyn", "Borland Forms", "Delphi/C++ Builder Form Files (*.dfm;*.xfm)|*.dfm;*.xfm",
         {"Comment", "Identifier", "Key", "Number", "Space", "String", "Symbol"}},
        {"Ini", "TSynIniSyn", "INI", "INI Files (*.ini)|*.ini",
         {"Comment", "Key", "Number", "Section", "Space", "String", "Symbol", "Text"}},
        {"Java", "TSynJavaSyn", "Java", "Java Files (*.java)|*.java",
         {"Comment", "Documentation", "Identifier", "Invalid Symbol", "Number", "Reserved Word", "Space", "String",
          "Symbol"}},
        {"Perl", "TSynPerlSyn", "Perl", "Perl Files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi",
         {"Comment", "Identifier", "Illegal Char", "Number", "Operator", "Pragma", "Reserved Word", "Space", "String",
          "Symbol", "Variable"}},
        {"PHP", "TSynPHPSyn", "PHP", "PHP Files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc",
         {"Comment", "Identifier", "Number", "Reserved Word", "Space", "String", "Symbol", "Variable"}},
        {"Asm", "TSynAsmSyn", "x86 Assembly", "x86 Assembly Files (*.asm)|*.asm",
         {"Comment", "Identifier", "Number", "Reserved Word", "Space", "String", "Symbol"}},
        {"Xml", "TSynXMLSyn", "XML", "XML Document (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd",
         {"Attribute Name", "Attribute Value", "CDATA Section", "Comment", "DOCTYPE Section", "Element Name",
          "Entity Reference", "Namespace Attribute Name", "Namespace Attribute Value", "Processing Instruction",
          "Symbol", "Text", "Whitespace"}},
        {"CSharp", "TSynCSSyn", "C#", "C# Files (*.cs)|*.cs",
         {"Assembler", "Comment", "Identifier", "Illegal Char", "Number", "Preprocessor", "Reserved Word", "Space",
          "String", "Symbol"}},
        {"Css", "TSynCssSyn", "Cascading Style Sheet", "Cascading Stylesheets (*.css)|*.css",
         {"Color Value", "Comment", "Number", "Reserved Word", "Space", "String", "Symbol", "Text", "Value"}},
        {"HTML", "TSynHTMLSyn", "HTML", "HTML Documents (*.htm;*.html)|*.htm;*.html",
         {"Comment", "Escape Ampersand", "Identifier", "Reserved Word", "Space", "Symbol", "Text", "Unknown Word",
          "Value"}},
        {"JScript", "TSynJScriptSyn", "JavaScript", "Javascript Files (*.js)|*.js",
         {"Comment", "Event", "Identifier", "Non-reserved Keyword", "Number", "Reserved Word", "Space", "String",
          "Symbol"}},
        {"VBScript", "TSynVBScriptSyn", "MS VBScript", "VBScript Files (*.vbs)|*.vbs",
         {"Comment", "Identifier", "Number", "Reserved Word", "Space", "String", "Symbol"}},
        {"Python", "TSynPythonSyn", "Python", "Python Files (*.py)|*.py",
         {"Comment", "Documentation", "Float", "Hexadecimal", "Identifier", "Non-reserved Keyword", "Number", "Octal",
          "Reserved Word", "Space", "String", "Symbol", "Syntax Error", "System Functions and Variables"}},
        {"Ruby", "TSynRubySyn", "Ruby", "Ruby Files (*.rb;*.rbw)|*.rb;*.rbw",
         {"Comment", "Identifier", "Number", "Reserved Word", "Second Reserved Word", "Space", "String", "Symbol"}},
        {"VB", "TSynVBSyn", "Visual Basic", "Visual Basic Files (*.bas)|*.bas",
         {"Comment", "Identifier", "Number", "Reserved Word", "Space", "String", "Symbol"}},
    };
    return rows;
}

// Returns null for a name missing from the table.
const TableRow* RowNamed(const std::string& name)
{
    for (const TableRow& row : Table())
        if (name == row.name)
            return &row;
    return nullptr;
}

} // namespace

TEST(HighlighterTable, FactoryKeepsTheTableOrder)
{
    // The factory may not yet hold all seventeen, but those it holds stand in
    // table order with no gaps in their relative order.
    std::size_t tablePosition = 0;
    // Walks forward through the table to each factory name. A name that is not in the table, or
    // whose row lies before the previous name's row, runs the position past the end. Example: the
    // factory order Cpp, Ini passes by skipping Pas and Dfm, but Ini, Cpp fails because Cpp is
    // never found after Ini's row.
    for (const std::string& name : HighlighterNames()) {
        while (tablePosition < Table().size() && name != Table()[tablePosition].name)
            ++tablePosition;
        ASSERT_LT(tablePosition, Table().size()) << name << " is unknown or out of order";
        // Stepping past the matched row makes a repeated name fail.
        ++tablePosition;
    }
    // The order check alone allows gaps, so the count pins the factory to exactly seventeen
    // self-tokenising highlighters.
    EXPECT_EQ(HighlighterNames().size(), 17u);
    // The component lexers' languages all come after the table's.
    for (std::size_t i = 0; i < Highlighters().size(); ++i)
        EXPECT_EQ(dynamic_cast<const TSynLexerSyn*>(Highlighters()[i].get()) != nullptr, i >= 17) << i;
}

TEST(HighlighterTable, TableSettingsOnTopOfClassDefaults)
{
    TSynCustomHighlighter* cpp = HighlighterNamed("Cpp");
    ASSERT_NE(cpp, nullptr);
    // The factory must give blue comments in both Cpp and Pas, and green preprocessor lines in
    // Cpp.
    EXPECT_EQ(cpp->AttributeByName(QStringLiteral("Comment"))->Foreground(), RgbColor(0, 0, 255));
    EXPECT_EQ(cpp->AttributeByName(QStringLiteral("Preprocessor"))->Foreground(), RgbColor(0, 128, 0));
    TSynCustomHighlighter* pascal = HighlighterNamed("Pas");
    ASSERT_NE(pascal, nullptr);
    EXPECT_EQ(pascal->AttributeByName(QStringLiteral("Comment"))->Foreground(), RgbColor(0, 0, 255));
    // Every highlighter in the list must be enabled, component lexers included.
    for (const auto& highlighter : Highlighters())
        EXPECT_TRUE(highlighter->Enabled()) << highlighter->Name().toStdString();
}

TEST(HighlighterGolden, EveryGoldenInputNamesAHighlighter)
{
    const QDir folder(QStringLiteral(LECTORN_TEST_DATA "/golden"));
    for (const QString& file : folder.entryList(QDir::Files)) {
        // The highlighter name is the file name up to its first dot, so Cpp.cpp.expected also
        // names Cpp.
        const std::string name = file.section(QLatin1Char('.'), 0, 0).toStdString();
        EXPECT_NE(HighlighterNamed(name), nullptr) << file.toStdString() << " names no highlighter";
        if (file.endsWith(QStringLiteral(".expected"))) {
            // chopped(9) strips ".expected", which is nine characters, to find the input an output
            // belongs to.
            EXPECT_TRUE(QFileInfo::exists(folder.filePath(file.chopped(9)))) << file.toStdString() << " has no input";
        }
    }
}

class HighlighterCase : public ::testing::TestWithParam<std::string> {
protected:
    // The reference is taken without a null check; parameters come from HighlighterNames, so the
    // lookup succeeds.
    TSynCustomHighlighter& Highlighter() const { return *HighlighterNamed(GetParam()); }
};

TEST_P(HighlighterCase, NamesFilterAndAttributesAsInTheTable)
{
    const TableRow* row = RowNamed(GetParam());
    ASSERT_NE(row, nullptr);
    TSynCustomHighlighter& highlighter = Highlighter();
    EXPECT_EQ(highlighter.ClassName().toStdString(), row->className);
    EXPECT_EQ(highlighter.GetLanguageName().toStdString(), row->language);
    EXPECT_EQ(highlighter.DefaultFilter().toStdString(), row->filter);
    // ASSERT here stops the test before the loop can index past the end of the row's attribute
    // list.
    ASSERT_EQ(highlighter.GetAttribCount(), static_cast<int>(row->attributes.size()));
    for (int i = 0; i < highlighter.GetAttribCount(); ++i)
        EXPECT_EQ(highlighter.GetAttribute(i)->Name().toStdString(), row->attributes[static_cast<std::size_t>(i)])
            << "Attr" << i + 1;
    EXPECT_FALSE(highlighter.GetSampleSource().isEmpty());
}

TEST_P(HighlighterCase, CloneIsSameClassWithSameScheme)
{
    TSynCustomHighlighter& highlighter = Highlighter();
    // The clone is owned here and freed when the test ends.
    std::unique_ptr<TSynCustomHighlighter> copy(highlighter.Clone());
    EXPECT_EQ(copy->ClassName(), highlighter.ClassName());
    EXPECT_EQ(copy->Name(), highlighter.Name());
    for (int i = 0; i < highlighter.GetAttribCount(); ++i) {
        EXPECT_EQ(copy->GetAttribute(i)->Foreground(), highlighter.GetAttribute(i)->Foreground());
        EXPECT_EQ(copy->GetAttribute(i)->Background(), highlighter.GetAttribute(i)->Background());
        EXPECT_EQ(copy->GetAttribute(i)->Style(), highlighter.GetAttribute(i)->Style());
    }
}

TEST_P(HighlighterCase, GoldenRendering)
{
    const QString name = QString::fromStdString(GetParam());
    const QStringList inputs = GoldenInputs(name);
    ASSERT_FALSE(inputs.isEmpty()) << "no golden input golden/" << GetParam() << ".*";
    // When LECTORN_REGENERATE_GOLDEN is 1, each rendering is written over its .expected file and
    // nothing is compared. Any other value, or no value, runs the comparison.
    const bool regenerate = qEnvironmentVariableIntValue("LECTORN_REGENERATE_GOLDEN") == 1;
    for (const QString& input : inputs) {
        const std::string rendering = Render(Highlighter(), SplitLines(ReadFile(input)));
        const QString expectedPath = input + QStringLiteral(".expected");
        if (regenerate) {
            QFile file(expectedPath);
            // Truncate keeps a shorter rendering from leaving the old file's tail behind.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(rendering.data(), static_cast<qint64>(rendering.size()));
            continue;
        }
        // A missing output fails with a hint, rather than being compared with the empty string
        // ReadFile would return.
        ASSERT_TRUE(QFileInfo::exists(expectedPath)) << expectedPath.toStdString()
                                                     << " is missing; run with LECTORN_REGENERATE_GOLDEN=1";
        EXPECT_EQ(rendering, ReadFile(expectedPath)) << input.toStdString();
    }
}

TEST_P(HighlighterCase, LineEndsDoNotChangeColouring)
{
    const QStringList inputs = GoldenInputs(QString::fromStdString(GetParam()));
    std::vector<std::string> texts;
    for (const QString& input : inputs)
        texts.push_back(ReadFile(input));
    // The sample source is added as well, so this check still has text even without any golden
    // input.
    texts.push_back(Highlighter().GetSampleSource().toStdString());
    for (const std::string& text : texts) {
        std::string withoutCr;
        // First every CR is stripped, which turns CR LF into LF and drops lone CRs. Then a CR LF
        // copy and a lone-CR copy are built from the result, and all three must render alike.
        // Example: "a\r\nb" gives "a\nb", "a\r\nb" and "a\rb".
        std::copy_if(text.begin(), text.end(), std::back_inserter(withoutCr), [](char c) { return c != '\r'; });
        std::string crlf, cr;
        for (char c : withoutCr) {
            if (c == '\n')
                crlf.append("\r\n");
            else
                crlf.push_back(c);
            cr.push_back(c == '\n' ? '\r' : c);
        }
        // The LF rendering is the reference the other two are compared with.
        const std::string lf = Render(Highlighter(), SplitLines(withoutCr));
        EXPECT_EQ(Render(Highlighter(), SplitLines(crlf)), lf);
        EXPECT_EQ(Render(Highlighter(), SplitLines(cr)), lf);
    }
}

// Tokenises `lines` from state 0 and checks the contract on every line: the
// tokens cover the line exactly, in order, each at least one byte, with an
// attribute in range; the same line in the same state gives the same result.
void CheckContract(const TSynCustomHighlighter& highlighter, const std::vector<std::string>& lines)
{
    TSynRangeState state = 0;
    std::vector<TSynToken> tokens, again;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::string& line = lines[row];
        tokens.clear();
        const TSynRangeState next = highlighter.TokenizeLine(line, state, tokens);
        std::size_t position = 0;
        for (const TSynToken& token : tokens) {
            // Each token must start where the previous one ended, the first at 0, so there can be
            // no gap or overlap.
            ASSERT_EQ(token.start, position) << "line " << row << ": " << line;
            ASSERT_GE(token.length, 1u) << "line " << row << ": " << line;
            ASSERT_LT(token.attribute, static_cast<std::uint32_t>(highlighter.GetAttribCount()));
            position += token.length;
        }
        // The lengths must add up to the line's size, so an empty line passes only with no tokens.
        ASSERT_EQ(position, line.size()) << "line " << row << ": " << line;
        again.clear();
        // Tokenising the same line again from the same state must give the same end state and
        // token count. A highlighter that kept state between calls would fail here.
        ASSERT_EQ(highlighter.TokenizeLine(line, state, again), next);
        ASSERT_EQ(again.size(), tokens.size());
        state = next;
    }
}

TEST_P(HighlighterCase, RandomInputKeepsTheContract)
{
    // The seed mixes a fixed value with 16 bits of the name's hash, so each highlighter gets its
    // own stream. std::hash is implementation-defined, so the streams can differ between standard
    // libraries.
    std::mt19937 random(20240611u + static_cast<unsigned>(std::hash<std::string>()(GetParam()) & 0xFFFF));
    const std::string sample = Highlighter().GetSampleSource().toStdString();
    // Bytes that start and end constructs in some language, to reach deep
    // states more often than uniform bytes would.
    static const std::string specials = "\"'`/*\\{}()[]<>#$@%&;:=?!-+.,|^~ \t\r\n0123456789xXeE_abcRr<<EOF\x80\xff\x00";
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        // Kinds 0 and 1 each take about a quarter of the lines (random bytes, and bytes from
        // specials). Kinds 2 and 3 both fall to the sample-piece branch, so it gets about half.
        const int kind = static_cast<int>(random() % 4);
        // Lengths run from 0 to 79, so empty lines occur as well.
        const std::size_t length = random() % 80;
        if (kind == 0) {
            for (std::size_t j = 0; j < length; ++j)
                line += static_cast<char>(random() & 0xFF);
        } else if (kind == 1) {
            for (std::size_t j = 0; j < length; ++j)
                line += specials[random() % specials.size()];
        } else {
            // A piece of the sample source with a few bytes changed.
            const std::size_t start = sample.empty() ? 0 : random() % sample.size();
            line = sample.substr(start, length);
            for (char& c : line)
                if (random() % 16 == 0)
                    c = specials[random() % specials.size()];
        }
        // Only LF is replaced, because a line handed to a highlighter holds no LF. CR bytes stay
        // inside lines.
        std::replace(line.begin(), line.end(), '\n', ' ');
        lines.push_back(line);
    }
    // Long runs of quotes, slashes and backslashes push constructs that stay open across a whole
    // line, and a final empty line checks the empty case.
    lines.push_back(std::string(100000, '"'));
    lines.push_back(std::string(100000, '/'));
    lines.push_back(std::string(50000, '\\'));
    lines.push_back({});
    CheckContract(Highlighter(), lines);
}

TEST_P(HighlighterCase, SampleSourceKeepsTheContract)
{
    // The sample source is the text each highlighter ships for previews, so it must keep the
    // contract too.
    CheckContract(Highlighter(), SplitLines(Highlighter().GetSampleSource().toStdString()));
}

// Only the self-tokenising highlighters are instantiated here; the component lexers get their own
// test below.
INSTANTIATE_TEST_SUITE_P(Highlighters, HighlighterCase, ::testing::ValuesIn(HighlighterNames()), CaseName);

namespace {

// The highlighters that wrap the editor component's lexers, in factory order.
std::vector<const TSynLexerSyn*> LexerHighlighters()
{
    std::vector<const TSynLexerSyn*> lexers;
    for (const auto& highlighter : Highlighters())
        if (const auto* lexer = dynamic_cast<const TSynLexerSyn*>(highlighter.get()))
            lexers.push_back(lexer);
    return lexers;
}

} // namespace

// The languages of the editor component's lexers: a scheme like any other
// highlighter's, one attribute per named style in name order, a section of
// their own, class names a style sheet takes as they are.
TEST(ComponentLexerHighlighters, EachHasACompleteSchemeOfItsOwn)
{
    // Lowercased names must be unique across the whole list, lexers and table alike, so no two
    // highlighters can share a section.
    std::set<QString> sections;
    for (const auto& highlighter : Highlighters())
        EXPECT_TRUE(sections.insert(highlighter->Name().toLower()).second) << highlighter->Name().toStdString();
    // The list must hold exactly twenty component-lexer highlighters.
    ASSERT_EQ(LexerHighlighters().size(), 20u);
    for (const TSynLexerSyn* lexer : LexerHighlighters()) {
        SCOPED_TRACE(lexer->Name().toStdString());
        // The filter needs a description before its '|', like the table's filters.
        EXPECT_GT(lexer->DefaultFilter().indexOf(u'|'), 0);
        EXPECT_FALSE(lexer->GetSampleSource().isEmpty());
        // Each attribute must match exactly one of the lexer's styles.
        ASSERT_EQ(lexer->GetAttribCount(), static_cast<int>(lexer->Styles().size()));
        std::set<QString> classes;
        for (int i = 0; i < lexer->GetAttribCount(); ++i) {
            const QString name = lexer->GetAttribute(i)->Name();
            if (i > 0)
                EXPECT_LT(QString::compare(lexer->GetAttribute(i - 1)->Name(), name, Qt::CaseInsensitive), 0);
            // Converting an attribute to its style and back must return the same attribute index.
            EXPECT_EQ(lexer->AttributeOfStyle(lexer->StyleOfAttribute(i)), i);
            // Class names must be "hl-" followed by lowercase letters, digits, underscores or
            // hyphens, and must be distinct within a lexer, so no two attributes share a CSS rule.
            const QString className = TSynExporterHTML::ClassName(name);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^hl-[a-z0-9_-]+$")).match(className).hasMatch())
                << className.toStdString();
            EXPECT_TRUE(classes.insert(className).second) << className.toStdString();
        }
        // Style numbers that are out of range map to -1, and style 0 must map to the attribute
        // named Default.
        EXPECT_EQ(lexer->AttributeOfStyle(-1), -1);
        EXPECT_EQ(lexer->AttributeOfStyle(255), -1);
        ASSERT_GE(lexer->AttributeOfStyle(0), 0);
        EXPECT_EQ(lexer->GetAttribute(lexer->AttributeOfStyle(0))->Name(), "Default");
        // Without the editor a line is one run of the default style.
        std::vector<TSynToken> tokens;
        // Whatever the start state (7 here), the end state is 0 and one default-style token covers
        // all ten bytes.
        EXPECT_EQ(lexer->TokenizeLine("if x; then", 7, tokens), 0u);
        ASSERT_EQ(tokens.size(), 1u);
        EXPECT_EQ(tokens[0].length, 10u);
        EXPECT_EQ(static_cast<int>(tokens[0].attribute), lexer->AttributeOfStyle(0));
        tokens.clear();
        // An empty line gives no tokens.
        lexer->TokenizeLine("", 0, tokens);
        EXPECT_TRUE(tokens.empty());
        // A clone must keep the lexer's name and attribute count.
        std::unique_ptr<TSynCustomHighlighter> copy(lexer->Clone());
        EXPECT_EQ(copy->Name(), lexer->Name());
        EXPECT_EQ(copy->GetAttribCount(), lexer->GetAttribCount());
    }
}
