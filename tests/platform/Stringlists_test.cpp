/*
 * Tests the string-list helpers: splitting and joining comma text with quoting, and finding and
 * sorting text without regard to case. The sorting tests build a reference order with a per-pair
 * QCollator comparison under std::stable_sort and require SortIgnoringCase to give the same list,
 * across awkward names, several locales, both input orders and every single UTF-16 code unit.
 */
#include "platform/Stringlists.h"

#include "platform/Filenames.h"

#include <QCollator>
#include <algorithm>

#include <gtest/gtest.h>
#include "support/QtPrinters.h"

namespace {

struct CommaCase {
    const char* name;
    QString text;
    QStringList items;
};

class CommaTextTest : public ::testing::TestWithParam<CommaCase> {};

TEST_P(CommaTextTest, Splits)
{
    EXPECT_EQ(CommaTextToList(GetParam().text), GetParam().items);
}

// Blanks separate items like commas unless quoted, and a doubled quote inside quotes gives one
// quote; an empty text yields no items, while a trailing comma yields a final empty item.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommaTextTest,
    ::testing::Values(CommaCase{"Plain", "CPP,H", {"CPP", "H"}},
                      CommaCase{"BlanksSeparate", "a b,c", {"a", "b", "c"}},
                      CommaCase{"BlanksAroundCommas", " a , b ", {"a", "b"}},
                      CommaCase{"EmptyMiddle", "a,,b", {"a", "", "b"}},
                      CommaCase{"TrailingComma", "a,", {"a", ""}},
                      CommaCase{"Quoted", "\"a b\",\"c,d\",\"e\"\"f\"", {"a b", "c,d", "e\"f"}},
                      CommaCase{"Empty", "", {}},
                      CommaCase{"PatternsWithDescription", "*.A|B (*.B)|*.B", {"*.A|B", "(*.B)|*.B"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommaText, JoinsQuotingWhatNeedsIt)
{
    // Items holding a blank, comma or quote are quoted with inner quotes doubled; an empty item
    // stays bare inside the list.
    EXPECT_EQ(ListToCommaText({"CPP", "a b", "c,d", "e\"f", ""}), "CPP,\"a b\",\"c,d\",\"e\"\"f\",");
    // A lone empty item is written as two quotes, since the empty text would read back as no items
    // at all.
    EXPECT_EQ(ListToCommaText({""}), "\"\"");
    const QStringList tricky{"x y", "", "\"", "z"};
    // The round trip must give back the same four items.
    EXPECT_EQ(CommaTextToList(ListToCommaText(tricky)), tricky);
}

TEST(StringLists, SortsIgnoringCaseAndFindsIgnoringCase)
{
    QStringList names{"C.txt", "b.txt", "a.TXT", "B.txt"};
    SortIgnoringCase(names);
    // b.txt and B.txt compare equal ignoring case and keep their input order.
    EXPECT_EQ(names, (QStringList{"a.TXT", "b.txt", "B.txt", "C.txt"}));
    EXPECT_EQ(IndexOfText({"CPP", "H"}, "h"), 1);
    // Only whole text matches: "hpp" does not match "H", giving -1.
    EXPECT_EQ(IndexOfText({"CPP", "H"}, "hpp"), -1);
}

// The order a comparison per pair gives: what sorting must keep, however it
// is done.
QStringList SortedPairwise(QStringList items, const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return items;
}

QStringList TrickyNames()
{
    QStringList names{"readme", "README", "Readme", "b.txt", "B.TXT", "a.txt", "file10", "file9", "File1",
                      "file1", "10", "9", "-x", "--y", "-", "_a", ".hidden", " a", "a b", "e", "E", "é", "É",
                      "ä", "Ä", "å", "z", "Z", "ss", "SS", "ß", "ẞ", "i", "I", "İ", "ı", "Ω", "ω", "ǅ", "ǆ",
                      "ﬁ", "fi", "Ａ", "😀", "a😀", "\U00010400", "\U00010428", "", "\x01", "\x01" "a"};
    // Byte sequences go through DecodeFileName, and lone surrogate halves are added below, so
    // sorting also meets text that is not valid UTF-16.
    for (const char* bytes : {"\xff", "\xfe\xff", "a\xff" "b", "A\xff" "b", "\xc3", "\xed\xa0\x80", "-\x80"})
        names << DecodeFileName(QByteArray(bytes));
    names << QString(QChar(0xD801)) << QString(QChar(0xDC28)) << QStringLiteral("x") + QChar(0xD801);
    return names;
}

TEST(StringLists, SortingKeepsTheOrderOfAComparisonPerPair)
{
    const QStringList names = TrickyNames();
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Swedish, QLocale::Sweden),
                                  QLocale(QLocale::Turkish, QLocale::Turkey), QLocale(QLocale::Japanese, QLocale::Japan)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QStringList reversed = names;
        std::reverse(reversed.begin(), reversed.end());
        // Sorting the reversed list too shows whether ties keep the input order whichever way it
        // runs.
        for (const QStringList& input : {names, reversed}) {
            QStringList sorted = input;
            SortIgnoringCase(sorted, locale);
            EXPECT_EQ(sorted, SortedPairwise(input, locale));
        }
    }
    QStringList sorted = names;
    SortIgnoringCase(sorted);
    // The overload without a locale must match the default QLocale.
    EXPECT_EQ(sorted, SortedPairwise(names, QLocale()));
}

TEST(StringLists, SortingKeepsThePairwiseOrderOfEveryCharacter)
{
    // Every code unit alone (lone surrogate halves too) and a run of
    // characters beyond it, the upper and lower cases of several scripts.
    QStringList characters;
    // 65535 code units from 1 up, then 256 characters beyond the basic plane: 65791 items in all.
    for (char32_t unit = 1; unit <= 0xFFFF; ++unit)
        characters << QString(QChar(char16_t(unit)));
    for (char32_t code = 0x10400; code < 0x10500; ++code)
        characters << QString::fromUcs4(&code, 1);
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QStringList sorted = characters;
        SortIgnoringCase(sorted, locale);
        // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print two lists of 65791 items.
        EXPECT_TRUE(sorted == SortedPairwise(characters, locale));
    }
}

} // namespace
