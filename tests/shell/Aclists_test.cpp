/*
 * Checks the autocomplete sources: an enumerator that serves strings through host callbacks for a
 * count and an index, a list that chains several enumerators, a file-system list that expands the
 * typed folder, and the helpers that filter completions and find the part to expand. The
 * enumerator tests replay a table of calls against one enumerator. After each call they check the
 * result code, the strings given and the index left behind.
 */
#include "shell/Aclists.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// One call on a user-strings enumerator and what it must answer.
struct EnumStep {
    // Clone steps check the clone's index, not the original's; SetCount changes what the count
    // callback answers without calling the enumerator; ThrowOnGet makes the getter throw for one
    // Next.
    enum Op { Next, NextNoFetched, Skip, Reset, CloneThenNext, SetCount, ThrowOnGet } op;
    uint32_t n;
    TACResult result;
    QStringList strings; // what Next gave
    uint32_t indexAfter;
};

struct EnumCase {
    const char* name;
    std::vector<EnumStep> steps;
};

class UserStringsEnumSteps : public ::testing::TestWithParam<EnumCase> {};

TEST_P(UserStringsEnumSteps, AnswerAsTheContractSays)
{
    QStringList host = {"alpha", "beta", "gamma"};
    // Read through the count callback on each call, so SetCount steps change the count
    // mid-sequence.
    uint32_t count = 3;
    bool throwOnGet = false;
    // Arguments are the expand handler, then the getter by index, then the count callback; nullptr
    // means none.
    TUserStringsEnum strings(
        nullptr,
        [&](uint32_t index, QString& value) {
            if (throwOnGet)
                throw std::runtime_error("host failed");
            // QStringList::value gives an empty string for an index out of range.
            value = host.value(int(index));
        },
        [&](uint32_t& value) { value = count; });
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const EnumStep& step = GetParam().steps[i];
        SCOPED_TRACE(i);
        // At least one slot, so data() points at storage even when nothing is asked for.
        std::vector<QString> out(std::max<uint32_t>(step.n, 1));
        // Starts at 99 so a Next that fails to set it shows up.
        uint32_t fetched = 99;
        TACResult result = TACResult::Fail;
        TUserStringsEnum* probe = &strings;
        std::shared_ptr<TACEnumString> clone;
        switch (step.op) {
        case EnumStep::Next:
            result = strings.Next(step.n, out.data(), &fetched);
            break;
        case EnumStep::NextNoFetched:
            result = strings.Next(step.n, out.data(), nullptr);
            // Without a fetched pointer, the number taken is inferred from the result: all n on
            // Ok, none otherwise.
            fetched = result == TACResult::Ok ? step.n : 0;
            break;
        case EnumStep::Skip:
            result = strings.Skip(step.n);
            break;
        case EnumStep::Reset:
            result = strings.Reset();
            break;
        case EnumStep::CloneThenNext:
            ASSERT_EQ(strings.Clone(&clone), TACResult::Ok);
            result = clone->Next(step.n, out.data(), &fetched);
            probe = dynamic_cast<TUserStringsEnum*>(clone.get());
            break;
        case EnumStep::SetCount:
            count = step.n;
            result = TACResult::Ok;
            break;
        case EnumStep::ThrowOnGet:
            throwOnGet = true;
            result = strings.Next(step.n, out.data(), &fetched);
            throwOnGet = false;
            break;
        }
        EXPECT_EQ(result, step.result);
        if (step.op == EnumStep::Next || step.op == EnumStep::CloneThenNext) {
            ASSERT_EQ(fetched, uint32_t(step.strings.size()));
            EXPECT_EQ(QStringList(out.begin(), out.begin() + fetched), step.strings);
        }
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->Index(), step.indexAfter);
    }
}

using S = EnumStep;
// The table holds these rules. Fewer strings than asked gives False with the ones there were; an
// exact fill gives Ok; a null fetched pointer is allowed only for one string. Skip past the end
// gives False and stops at the count, and a clone starts at the original's index. The count is
// asked afresh on each call; cut to 1 after one Next, the index stays at 1, and raised to 2, Skip
// 4 reaches only 2 and gives False. A throwing getter gives Unexpected without moving the index.
INSTANTIATE_TEST_SUITE_P(
    Table, UserStringsEnumSteps,
    ::testing::Values(
        EnumCase{"FiveAskedThreeLeft", {{S::Next, 5, TACResult::False, {"alpha", "beta", "gamma"}, 3}}},
        EnumCase{"ExactCountIsOk", {{S::Next, 2, TACResult::Ok, {"alpha", "beta"}, 2},
                                    {S::Next, 1, TACResult::Ok, {"gamma"}, 3},
                                    {S::Next, 1, TACResult::False, {}, 3}}},
        EnumCase{"SeveralWithoutFetchedIsInvalid", {{S::NextNoFetched, 2, TACResult::InvalidArg, {}, 0}}},
        EnumCase{"OneWithoutFetchedIsAllowed", {{S::NextNoFetched, 1, TACResult::Ok, {}, 1}}},
        EnumCase{"SkipWithinAndPastTheEnd", {{S::Skip, 2, TACResult::Ok, {}, 2},
                                             {S::Skip, 5, TACResult::False, {}, 3},
                                             {S::Reset, 0, TACResult::Ok, {}, 0},
                                             {S::Skip, 3, TACResult::Ok, {}, 3}}},
        EnumCase{"CloneContinuesFromTheSameIndex", {{S::Skip, 1, TACResult::Ok, {}, 1},
                                                    {S::CloneThenNext, 5, TACResult::False, {"beta", "gamma"}, 3}}},
        EnumCase{"CountIsAskedAfresh", {{S::Next, 1, TACResult::Ok, {"alpha"}, 1},
                                        {S::SetCount, 1, TACResult::Ok, {}, 1},
                                        {S::Next, 1, TACResult::False, {}, 1},
                                        {S::SetCount, 2, TACResult::Ok, {}, 1},
                                        {S::Skip, 4, TACResult::False, {}, 2}}},
        EnumCase{"HostExceptionIsUnexpected", {{S::ThrowOnGet, 2, TACResult::Unexpected, {}, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserStringsEnum, WithoutHandlersOffersNothingAndExpandReachesTheHost)
{
    // With no callbacks nothing is offered: Next gives False and sets fetched to 0, Expand does
    // nothing yet reports Ok, and Clone refuses a null target.
    TUserStringsEnum bare(nullptr, nullptr, nullptr);
    QString out;
    uint32_t fetched = 7;
    EXPECT_EQ(bare.Next(1, &out, &fetched), TACResult::False);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(bare.Expand("x/"), TACResult::Ok);
    EXPECT_EQ(bare.Clone(nullptr), TACResult::Pointer);

    QStringList expanded;
    TUserStringsEnum withExpand([&](const QString& v) { expanded << v; }, nullptr, nullptr);
    EXPECT_EQ(withExpand.Expand("src/"), TACResult::Ok);
    EXPECT_EQ(expanded, QStringList{"src/"});
    TUserStringsEnum throwing([](const QString&) { throw std::runtime_error("no"); }, nullptr, nullptr);
    EXPECT_EQ(throwing.Expand("a"), TACResult::Unexpected);
}

// Captures items by copy, so the enumerator does not depend on the list passed in.
std::shared_ptr<TUserStringsEnum> Strings(const QStringList& items)
{
    return std::make_shared<TUserStringsEnum>(
        nullptr, [items](uint32_t i, QString& v) { v = items.value(int(i)); },
        [items](uint32_t& c) { c = uint32_t(items.size()); });
}

TEST(ListMulti, ServesItsListsInOrderAndSkipsAcrossThem)
{
    // The empty middle list adds nothing. Skip(3) passes a1, a2 and c1 across the list boundary,
    // so Next(4) returns c2 and c3 with False, and a further Skip(1) at the end gives False.
    TACListMulti multi;
    multi.Append(Strings({"a1", "a2"}));
    multi.Append(Strings({}));
    multi.Append(Strings({"c1", "c2", "c3"}));
    EXPECT_EQ(EnumerateAll(multi), (QStringList{"a1", "a2", "c1", "c2", "c3"}));

    multi.Reset();
    EXPECT_EQ(multi.Skip(3), TACResult::Ok);
    QString out[4];
    uint32_t fetched = 0;
    EXPECT_EQ(multi.Next(4, out, &fetched), TACResult::False);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(out[0], "c2");
    EXPECT_EQ(multi.Skip(1), TACResult::False);
}

class FileSystemList : public ::testing::Test {
protected:
    QTemporaryDir Root;
    QString Base = Root.path() + "/";
    // Dot entries and a nested folder are made so the cases can show which entries are listed;
    // each QFile is a temporary that creates an empty file on open and closes it when the
    // statement ends.
    void SetUp() override
    {
        for (const char* folder : {"src", "Docs", ".git", "src/deep"})
            QDir(Root.path()).mkpath(folder);
        for (const char* file : {"readme", "src/main.cpp", ".hidden"})
            QFile(Base + file).open(QIODevice::WriteOnly);
    }
};

TEST_F(FileSystemList, ExpandsTheFolderTypedSoFar)
{
    struct Case {
        const char* prefix;
        TACListOptions options;
        QString directory;
        QStringList expected;
    };
    // A relative prefix is resolved against the directory only with acloCurrentDir,
    // acloFileSysDirs keeps folders only, no case lists .git or .hidden, and a missing folder
    // yields nothing.
    const Case cases[] = {
        {"", acloFileSysOnly, "", {}},
        {"", acloFileSysOnly | acloCurrentDir, Base, {"Docs", "readme", "src"}},
        {"src/", acloCurrentDir, Base, {"src/deep", "src/main.cpp"}},
        {"src/", acloFileSysOnly, Base, {}},
        {"ABS/", acloFileSysDirs, "", {"ABS/Docs", "ABS/src"}},
        {"ABS/", acloFileSysOnly, "", {"ABS/Docs", "ABS/readme", "ABS/src"}},
        {"ABSmissing/", acloFileSysOnly, "", {}},
    };
    for (const Case& c : cases) {
        QString prefix = QString::fromLatin1(c.prefix);
        // The temporary root is known only at run time, so ABS placeholders in both the prefix and
        // the expectations are swapped for it.
        if (prefix.startsWith("ABS"))
            prefix = Root.path() + prefix.mid(3);
        const QStringList expected = [&] {
            QStringList list;
            for (QString e : c.expected)
                list << (e.startsWith("ABS") ? Root.path() + e.mid(3) : e);
            return list;
        }();
        TACListISF list;
        list.SetOptions(c.options);
        list.SetDirectory(c.directory);
        list.Expand(prefix);
        EXPECT_EQ(EnumerateAll(list), expected) << c.prefix << " " << int(c.options);
    }
}

TEST(FilterCompletions, MatchesAsTheOptionsSay)
{
    // Items mix case, accents, a title-case digraph, an empty string and a character outside the
    // Basic Multilingual Plane, which QString holds as two UTF-16 units.
    const QStringList items = {"Main.cpp", "mainframe.h", "domain.txt", "my-main.c", "other", "Élan", "élite", "", "ǅemal",
                               "\U00010400x"};
    struct Case {
        const char* text;
        TACOptions options;
        QStringList expected;
    };
    // Matching is a prefix match that ignores case, including for accented letters, the digraph's
    // case forms and the surrogate pair. acoWordFilter also matches at a word start after a
    // separator, as in "my-main.c", but not inside a word, so "domain.txt" and "élite" stay out.
    // acoNoPrefixFiltering and empty text return every item, in the given order.
    const Case cases[] = {
        {"MAIN", acoAutoSuggest, {"Main.cpp", "mainframe.h"}},
        {"main.", {}, {"Main.cpp"}},
        {"main", acoWordFilter, {"Main.cpp", "mainframe.h", "my-main.c"}},
        {"zzz", acoNoPrefixFiltering, items},
        {"", {}, items},
        {"other!", {}, {}},
        {"éL", {}, {"Élan", "élite"}},
        {"ǆ", {}, {"ǅemal"}},
        {"\U00010428", {}, {"\U00010400x"}},
        {"lite", acoWordFilter, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterCompletions(items, c.text, c.options), c.expected) << c.text;
}

TEST(ExpandRoot, IsTheTextUpToItsLastSlash)
{
    // The root keeps its trailing slash; text without a slash has an empty root.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"abc", ""}, {"/", "/"}, {"/usr/lo", "/usr/"}, {"a/b/", "a/b/"}};
    for (const auto& [text, root] : cases)
        EXPECT_EQ(ExpandRoot(text), QString(root)) << text;
}

} // namespace
