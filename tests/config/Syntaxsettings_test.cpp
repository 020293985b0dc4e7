/*
 * Tests loading and saving per-highlighter syntax settings in an INI file, and the helpers that
 * split, build and match dialog filters. The fixture creates the highlighter set, writes the given
 * INI text to a temporary file and hands LoadSyntaxSettings a borrowed pointer table. Each test
 * then reads the applied state back from those same highlighter objects. Parameterised cases fix
 * which attribute triples are accepted, how a filter splits into description and patterns, and
 * when ComposeFilter gives up. The round-trip test saves, reloads into a fresh set and compares
 * every highlighter and attribute.
 */
#include "config/Syntaxsettings.h"
#include "platform/Inifile.h"
#include "editor/highlighters/Synhighlighters.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SyntaxSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Members initialise in declaration order, so folder exists before path asks it for a file
    // name inside it.
    QString path = folder.filePath("t.ini");
    // owned keeps the highlighters alive for the whole test; table only borrows pointers into it.
    std::vector<std::unique_ptr<TSynCustomHighlighter>> owned = CreateHighlighters();
    std::vector<TSynCustomHighlighter*> table;
    // Fills table in creation order; the tests take table[0] as the highlighter of the
    // [SYNTAX:Cpp] section and table[1] as that of [SYNTAX:Pas].
    void SetUp() override
    {
        for (auto& highlighter : owned)
            table.push_back(highlighter.get());
    }
    // Rewrites the INI file with content, truncating whatever an earlier call wrote, and returns
    // the dialog filter string that LoadSyntaxSettings builds.
    QString Load(const QByteArray& content)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The file is closed first so that TIniFile reads the complete content.
        return LoadSyntaxSettings(TIniFile(path), table);
    }
};

// One Attr1 value: applied says whether it should take effect, and the three numbers are checked
// only then.
struct AttrCase {
    const char* name;
    const char* stored;
    bool applied;
    int background;
    int foreground;
    int style;
};

class AttrValue : public SyntaxSettingsTest, public ::testing::WithParamInterface<AttrCase> {};

// The defaults are read before loading, so a rejected value can be shown to leave all three fields
// as they were, never one or two of them.
TEST_P(AttrValue, IsAppliedOnlyAsACompleteTriple)
{
    TSynHighlighterAttributes* first = table[0]->GetAttribute(0);
    const int background = first->Background();
    const int foreground = first->Foreground();
    const int style = first->Style();
    // Attr1 sets attribute 0: attribute keys count from 1.
    Load(QByteArray("[SYNTAX:Cpp]\nAttr1=") + GetParam().stored + "\n");
    if (GetParam().applied) {
        EXPECT_EQ(first->Background(), GetParam().background);
        EXPECT_EQ(first->Foreground(), GetParam().foreground);
        EXPECT_EQ(first->Style(), GetParam().style);
    } else {
        EXPECT_EQ(first->Background(), background);
        EXPECT_EQ(first->Foreground(), foreground);
        EXPECT_EQ(first->Style(), style);
    }
}

// Hex and leading-zero octal are read, so "0x10,020,3" gives 16, 16, 3. Anything may follow the
// third number. A space before a comma, fewer than three numbers, or words leave the defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttrValue,
    ::testing::Values(AttrCase{"Decimal", "536870911,16711680,2", true, 0x1FFFFFFF, 16711680, 2},
                      AttrCase{"HexAndOctal", "0x10,020,3", true, 16, 16, 3},
                      AttrCase{"SystemColour", "-2147483643,255,1", true, -2147483643, 255, 1},
                      AttrCase{"TrailingIgnored", "1,2,3,4 junk", true, 1, 2, 3},
                      AttrCase{"SpaceBeforeComma", "1 ,2,3", false, 0, 0, 0},
                      AttrCase{"TwoNumbers", "1,2", false, 0, 0, 0}, AttrCase{"Words", "abc", false, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Enabled=0 turns off only the Cpp highlighter, yet its stored filter still leads the returned
// string; the other pairs follow in table order, with All Files last.
TEST_F(SyntaxSettingsTest, DialogFilterFollowsTheTableAndStoredFilters)
{
    const QString filter = Load("[SYNTAX:Cpp]\nEnabled=0\nFilter=Sources|*.cc\n");
    EXPECT_FALSE(table[0]->Enabled());
    EXPECT_TRUE(table[1]->Enabled());
    EXPECT_TRUE(filter.startsWith("Sources|*.cc|Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|"));
    EXPECT_TRUE(filter.contains("|Visual Basic Files (*.bas)|*.bas|Shell Scripts (*.sh;*.bash;*.zsh;*.ksh)|"));
    EXPECT_TRUE(filter.endsWith("|*.ts;*.tsx;*.mts;*.cts|All Files (*.*)|*.*"));
    // One dialog entry per highlighter plus All Files: a bar pair such as "Sources|*.cc" becomes
    // "Sources (*.cc)", and All Files gets "(*)".
    const QStringList nameFilters = DialogNameFilters(filter);
    ASSERT_EQ(nameFilters.size(), static_cast<qsizetype>(table.size()) + 1);
    EXPECT_EQ(nameFilters[0], "Sources (*.cc)");
    EXPECT_EQ(nameFilters.back(), "All Files (*.*) (*)");
    // Matching ignores the case of the file name, and once the Cpp filter is replaced no
    // highlighter claims .cpp files.
    EXPECT_EQ(HighlighterCandidates(table, "a.CC").size(), 1u);
    EXPECT_TRUE(HighlighterCandidates(table, "a.cpp").empty());
}

// A filter must be exactly one description|patterns pair to match anything.
TEST_F(SyntaxSettingsTest, FiltersWithoutBarOrWithTwoPairsMatchNothing)
{
    Load("[SYNTAX:Cpp]\nFilter=*.cpp\n[SYNTAX:Pas]\nFilter=A (*.a)|*.a|B (*.b)|*.b\n");
    EXPECT_FALSE(FilterMatches(*table[0], "*.CPP"));
    EXPECT_FALSE(FilterMatches(*table[1], "*.A"));
    EXPECT_FALSE(FilterMatches(*table[1], "*.B"));
    // Without a bar the whole filter serves as the name; with an empty description the language
    // name is shown.
    EXPECT_EQ(HighlighterDisplayName(*table[0]), "*.cpp");
    table[2]->SetDefaultFilter("|*.x");
    EXPECT_EQ(HighlighterDisplayName(*table[2]), table[2]->GetLanguageName());
    // Filter indices count from 1, and null maps to the All Files entry after the last one:
    // table[4] gives 5, null gives the table size plus 1.
    EXPECT_EQ(FilterIndexOf(table, table[4]), 5);
    EXPECT_EQ(FilterIndexOf(table, nullptr), static_cast<int>(table.size()) + 1);
}

} // namespace

namespace {

struct FilterPartsCase {
    const char* name;
    const char* filter;
    const char* description;
    const char* patterns;
};
// Prints only the case name, so failure output names the case instead of dumping its strings.
void PrintTo(const FilterPartsCase& value, std::ostream* out) { *out << value.name; }

class FilterParts : public ::testing::TestWithParam<FilterPartsCase> {};

// The description is the part before the bar, trimmed and cut before a parenthesis. The patterns
// are everything after the first bar, or the whole filter when there is none. A parenthesis after
// the bar stays in the patterns.
TEST_P(FilterParts, SplitIntoDescriptionAndPatterns)
{
    EXPECT_EQ(DescriptionOfFilter(GetParam().filter), GetParam().description);
    EXPECT_EQ(PatternsOfFilter(GetParam().filter), GetParam().patterns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterParts,
    ::testing::Values(
        FilterPartsCase{"Table", "C++ Files (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp", "C++ Files",
                        "*.c;*.cpp;*.h;*.hpp"},
        FilterPartsCase{"NoParenthesis", " Sources |*.cc", "Sources", "*.cc"},
        FilterPartsCase{"ParenthesisAfterBar", "Odd|*.a (x)", "Odd", "*.a (x)"},
        FilterPartsCase{"NoBar", "Sources (*.cc)", "Sources", "Sources (*.cc)"},
        FilterPartsCase{"TwoPairs", "A (*.a)|*.a|B|*.b", "A", "*.a|B|*.b"}, FilterPartsCase{"Empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComposeFilter, RepeatsThePatternsUnlessTooLongToStore)
{
    // The description is trimmed and the patterns are repeated in parentheses; an all-blank
    // description still leaves the space before the parenthesis.
    EXPECT_EQ(ComposeFilter(" C++ Files ", "*.c;*.h"), "C++ Files (*.c;*.h)|*.c;*.h");
    EXPECT_EQ(ComposeFilter("   ", "*.c"), " (*.c)|*.c");

    QStringList many;
    // Grows the pattern list to at least 1500 characters: too long to store twice, short enough to
    // store once.
    for (int i = 0; many.join(';').size() < 1500; ++i)
        many << QString("*.x%1").arg(i);
    const QString patterns = many.join(';');
    // When the repeated form would exceed TIniFile::MaxValueLength, the parenthesised copy is
    // dropped. When even the bare pair is too long, the result is an empty string.
    EXPECT_EQ(ComposeFilter("Many", patterns), "Many|" + patterns);
    EXPECT_LE(ComposeFilter("Many", patterns).size(), TIniFile::MaxValueLength);
    EXPECT_EQ(ComposeFilter("Many", patterns + ";" + patterns), QString());
}

// Saves what one load made of a varied INI file, loads the result into a new set of highlighters,
// and expects every filter, enabled flag and attribute to match.
TEST_F(SyntaxSettingsTest, SavedSchemesReadBackAsTheyWere)
{
    Load("[SYNTAX:Cpp]\nAttr1=-2147483643,abc,255\nAttr2=-1,-2147483640,7\nAttr3=1,2,255\nStray=1\n"
         "[SYNTAX:Pas]\nFilter=Pascal without bar\nEnabled=0\n[OTHER]\nKeep=1\n");
    TIniFile ini(path);
    SaveSyntaxSettings(ini, table);

    // A fresh set, so that nothing left in table can make the comparison pass.
    auto reloaded = CreateHighlighters();
    std::vector<TSynCustomHighlighter*> again;
    for (auto& highlighter : reloaded)
        again.push_back(highlighter.get());
    LoadSyntaxSettings(TIniFile(path), again);
    for (size_t h = 0; h < table.size(); ++h) {
        EXPECT_EQ(again[h]->DefaultFilter(), table[h]->DefaultFilter());
        EXPECT_EQ(again[h]->Enabled(), table[h]->Enabled());
        for (int a = 0; a < table[h]->GetAttribCount(); ++a) {
            EXPECT_EQ(again[h]->GetAttribute(a)->Background(), table[h]->GetAttribute(a)->Background());
            EXPECT_EQ(again[h]->GetAttribute(a)->Foreground(), table[h]->GetAttribute(a)->Foreground());
            EXPECT_EQ(again[h]->GetAttribute(a)->Style(), table[h]->GetAttribute(a)->Style());
        }
    }
    // Unknown keys of a rewritten section go; other sections stay; a
    // malformed triple falls back to the default, written in full.
    EXPECT_FALSE(ini.ValueExists("SYNTAX:Cpp", "Stray"));
    EXPECT_EQ(ini.ReadString("OTHER", "Keep", ""), "1");
    const TSynHighlighterAttributes* second = table[0]->GetAttribute(1);
    // Negative colours are written back as they were read.
    EXPECT_EQ(ini.ReadString("SYNTAX:Cpp", "Attr2", ""), "-1,-2147483640,7");
    EXPECT_EQ(second->Foreground(), -2147483640);
    // A style of 255 in the file is stored back as 15.
    EXPECT_EQ(ini.ReadString("SYNTAX:Cpp", "Attr3", ""), "1,2,15");
    // A filter without a bar is written back verbatim, though it matches nothing.
    EXPECT_EQ(ini.ReadString("SYNTAX:Pas", "Filter", ""), "Pascal without bar");
    EXPECT_EQ(ini.ReadString("SYNTAX:Pas", "Enabled", ""), "0");
    // Every attribute of every highlighter is written: each section has the key AttrN, where N is
    // its attribute count.
    for (const TSynCustomHighlighter* highlighter : table)
        EXPECT_TRUE(ini.ValueExists("SYNTAX:" + highlighter->Name(), QString("Attr%1").arg(highlighter->GetAttribCount())))
            << highlighter->Name().toStdString();
}

} // namespace
