/*
 * Checks the rules both entry lists share. It covers how typed text becomes an extension and a
 * pattern, when an entry may be added or may replace another, and how a pattern string splits into
 * entries and joins back.
 */
#include "settings/Extensionrules.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct EntryCase {
    const char* typed;
    const char* extension;
    const char* pattern;
};
// Failure output names a case by its typed text.
void PrintTo(const EntryCase& value, std::ostream* out) { *out << value.typed; }

class EntryOfTypedText : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryOfTypedText, GivesTheListsEntry)
{
    // The same text goes to both functions, and the cases pair an empty extension with an empty
    // pattern.
    EXPECT_EQ(ExtensionOfEntry(GetParam().typed), GetParam().extension);
    EXPECT_EQ(NormalizePattern(GetParam().typed), GetParam().pattern);
}

// One reading for both lists: the extension after the first dot, in lower
// case; text that names no extension a list can match gives no entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryOfTypedText,
    ::testing::Values(EntryCase{"cpp", "cpp", "*.cpp"}, EntryCase{".cpp", "cpp", "*.cpp"},
                      EntryCase{"*.cpp", "cpp", "*.cpp"}, EntryCase{" *.cpp ", "cpp", "*.cpp"},
                      EntryCase{".PY", "py", "*.py"}, EntryCase{"CC", "cc", "*.cc"},
                      EntryCase{"x.tar.gz", "tar.gz", "*.tar.gz"}, EntryCase{"main.C", "c", "*.c"},
                      EntryCase{"a b", "a b", "*.a b"}, EntryCase{"Makefile*", "", ""}, EntryCase{"*", "", ""},
                      EntryCase{"*.*", "", ""}, EntryCase{"*cc", "", ""}, EntryCase{"*.c?", "", ""},
                      EntryCase{"cpp.", "", ""}, EntryCase{"..cpp", "", ""}, EntryCase{"", "", ""},
                      EntryCase{"   ", "", ""}, EntryCase{"*.a;*.b", "", ""}, EntryCase{"a,b", "", ""},
                      EntryCase{"C|*.c", "c", "*.c"}, EntryCase{"a/b", "", ""}));

TEST(EntryRules, AddAndReplaceFollowTheListIgnoringCase)
{
    const QStringList items{"*.cpp", "*.h"};
    // Empty text and a duplicate in another letter case are refused; an empty list takes any
    // entry.
    EXPECT_FALSE(CanAddEntry(items, ""));
    EXPECT_FALSE(CanAddEntry(items, "*.CPP"));
    EXPECT_TRUE(CanAddEntry(items, "*.hpp"));
    EXPECT_TRUE(CanAddEntry({}, "x"));

    // Indexes outside 0 to size - 1 are refused: -1 and 2 with two items.
    EXPECT_FALSE(CanReplaceEntry(items, -1, "*.hpp"));
    EXPECT_FALSE(CanReplaceEntry(items, 2, "*.hpp"));
    // An entry equal, ignoring case, to the one it would replace is refused. So is one equal to
    // another item: "*.H" at index 0 matches "*.h" at index 1.
    EXPECT_FALSE(CanReplaceEntry(items, 0, "*.Cpp"));
    EXPECT_FALSE(CanReplaceEntry(items, 0, "*.H"));
    EXPECT_TRUE(CanReplaceEntry(items, 1, "*.hpp"));
}

struct PatternsCase {
    const char* name;
    const char* patterns;
    QStringList items;
    const char* written;
};
void PrintTo(const PatternsCase& value, std::ostream* out) { *out << value.name; }

class PatternsText : public ::testing::TestWithParam<PatternsCase> {};

TEST_P(PatternsText, SplitsAndJoins)
{
    // Semicolons, commas and blanks all separate entries, and quotes keep a blank inside one
    // entry. Joining uses semicolons and puts quotes back around an entry with a blank.
    EXPECT_EQ(PatternsToList(GetParam().patterns), GetParam().items);
    EXPECT_EQ(ListToPatterns(GetParam().items), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternsText,
    ::testing::Values(
        PatternsCase{"Plain", "*.c;*.cpp;*.h;*.hpp", {"*.c", "*.cpp", "*.h", "*.hpp"}, "*.c;*.cpp;*.h;*.hpp"},
        PatternsCase{"CommasAndBlanks", "*.a,*.b *.c", {"*.a", "*.b", "*.c"}, "*.a;*.b;*.c"},
        PatternsCase{"QuotedBlank", "\"*.my file\";*.x", {"*.my file", "*.x"}, "\"*.my file\";*.x"},
        PatternsCase{"Empty", "", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
