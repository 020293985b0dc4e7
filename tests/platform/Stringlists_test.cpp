#include "platform/Stringlists.h"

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
    EXPECT_EQ(ListToCommaText({"CPP", "a b", "c,d", "e\"f", ""}), "CPP,\"a b\",\"c,d\",\"e\"\"f\",");
    EXPECT_EQ(ListToCommaText({""}), "\"\"");
    const QStringList tricky{"x y", "", "\"", "z"};
    EXPECT_EQ(CommaTextToList(ListToCommaText(tricky)), tricky);
}

TEST(StringLists, SortsIgnoringCaseAndFindsIgnoringCase)
{
    QStringList names{"C.txt", "b.txt", "a.TXT", "B.txt"};
    SortIgnoringCase(names);
    EXPECT_EQ(names, (QStringList{"a.TXT", "b.txt", "B.txt", "C.txt"}));
    EXPECT_EQ(IndexOfText({"CPP", "H"}, "h"), 1);
    EXPECT_EQ(IndexOfText({"CPP", "H"}, "hpp"), -1);
}

} // namespace
