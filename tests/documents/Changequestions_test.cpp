/*
 * Tests the queue that orders reload questions, and the text of one question. TChangeQuestions
 * keeps at most one waiting entry per document, in order of first change, plus a current entry
 * taken by Next. Add returns true only when it queues a new entry; otherwise it updates the stored
 * reason. Documents are plain QObjects, and destroyed ones drop out of the queue.
 * ReloadQuestionText builds the message from the path, the change, whether the document has
 * unsaved changes, and how many other documents wait, with and without unsaved changes.
 */
#include "documents/Changequestions.h"
#include "documents/Filechange.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// --- The queue -------------------------------------------------------------------

TEST(ChangeQuestions, OneQuestionPerDocumentInTheOrderOfTheirFirstChange)
{
    QObject first;
    QObject second;
    TChangeQuestions questions;
    EXPECT_TRUE(questions.Add(&first, SHCNE_UPDATEITEM));
    EXPECT_TRUE(questions.Add(&second, SHCNE_UPDATEITEM));
    // A later change keeps the place and brings the newest reason.
    EXPECT_FALSE(questions.Add(&first, SHCNE_DELETE));
    EXPECT_EQ(questions.Waiting(), 2);

    // Next moves the head of the queue to Current, which then no longer counts in Waiting.
    ASSERT_TRUE(questions.Next());
    EXPECT_EQ(questions.Current().Document, &first);
    EXPECT_EQ(questions.Current().Change, SHCNE_DELETE);
    EXPECT_EQ(questions.Waiting(), 1);
    // The document being asked about is not queued a second time.
    EXPECT_FALSE(questions.Add(&first, SHCNE_RENAMEITEM));
    EXPECT_EQ(questions.Current().Change, SHCNE_RENAMEITEM);
    EXPECT_EQ(questions.Waiting(), 1);

    ASSERT_TRUE(questions.Next());
    EXPECT_EQ(questions.Current().Document, &second);
    // With nothing waiting, Next returns false and Current holds a null document.
    EXPECT_FALSE(questions.Next());
    EXPECT_EQ(questions.Current().Document, nullptr);
    // Answered, a document may be asked again.
    EXPECT_TRUE(questions.Add(&first, SHCNE_UPDATEITEM));
}

// closing is destroyed while queued and current while being asked. The first vanishes from Waiting
// and WaitingDocuments, and Next still moves on past the second to staying.
TEST(ChangeQuestions, ClosedDocumentsAreLeftOut)
{
    auto closing = std::make_unique<QObject>();
    auto current = std::make_unique<QObject>();
    QObject staying;
    TChangeQuestions questions;
    questions.Add(current.get(), SHCNE_UPDATEITEM);
    questions.Add(closing.get(), SHCNE_UPDATEITEM);
    questions.Add(&staying, SHCNE_UPDATEITEM);
    ASSERT_TRUE(questions.Next());
    closing.reset();
    EXPECT_EQ(questions.Waiting(), 1);
    EXPECT_EQ(questions.WaitingDocuments(), std::vector<QObject*>{&staying});

    current.reset();
    ASSERT_TRUE(questions.Next());
    EXPECT_EQ(questions.Current().Document, &staying);
}

TEST(ChangeQuestions, TakingTheWaitingLeavesTheCurrentOne)
{
    QObject documents[3];
    TChangeQuestions questions;
    for (QObject& document : documents)
        questions.Add(&document, SHCNE_UPDATEITEM);
    questions.Add(&documents[1], SHCNE_DELETE);
    ASSERT_TRUE(questions.Next());

    // TakeWaiting empties the queue in order, with each document's latest reason, and leaves
    // Current alone: documents[1] keeps SHCNE_DELETE from its second Add.
    const std::vector<TChangeQuestions::TQuestion> taken = questions.TakeWaiting();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].Document, &documents[1]);
    EXPECT_EQ(taken[0].Change, SHCNE_DELETE);
    EXPECT_EQ(taken[1].Document, &documents[2]);
    EXPECT_EQ(questions.Current().Document, &documents[0]);
    EXPECT_EQ(questions.Waiting(), 0);
    EXPECT_FALSE(questions.Next());
}

// --- The text ---------------------------------------------------------------------

struct QuestionTextCase {
    const char* name;
    // In order: the path, the change, whether this document has unsaved changes, how many other
    // documents changed, and how many of those have unsaved changes.
    TReloadQuestionFacts facts;
    const char* text;
};

// Names the case in failure output.
void PrintTo(const QuestionTextCase& test, std::ostream* out)
{
    *out << test.name;
}

class ReloadQuestionTextTest : public ::testing::TestWithParam<QuestionTextCase> {};

TEST_P(ReloadQuestionTextTest, SaysWhatTheAnswerDoes)
{
    EXPECT_EQ(ReloadQuestionText(GetParam().facts), QString::fromUtf8(GetParam().text));
}

// A change value the text does not know gives "Reason: unknown". Counts take singular or plural
// wording, and the Yes to All note appears only when another document has unsaved changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReloadQuestionTextTest,
    ::testing::Values(
        QuestionTextCase{"OneUntouchedDocument",
                         {"/p/a.txt", SHCNE_UPDATEITEM, false, 0, 0},
                         "The file on disk has changed:\n\n/p/a.txt\nReason: File has been updated\n\nReload the file?"},
        QuestionTextCase{"UnknownEvent",
                         {"/p/a.txt", 0x40, false, 0, 0},
                         "The file on disk has changed:\n\n/p/a.txt\nReason: unknown\n\nReload the file?"},
        QuestionTextCase{"UnsavedChanges",
                         {"/p/a.txt", SHCNE_UPDATEITEM, true, 0, 0},
                         "The file on disk has changed:\n\n/p/a.txt\nReason: File has been updated\n\n"
                         "The document has unsaved changes: reloading discards them.\n\nReload the file?"},
        QuestionTextCase{"OneOtherWaits",
                         {"/p/a.txt", SHCNE_DELETE, false, 1, 0},
                         "The file on disk has changed:\n\n/p/a.txt\nReason: File has been deleted\n\n"
                         "1 other document changed too.\n\nReload the file?"},
        QuestionTextCase{"OneOtherWithUnsavedChanges",
                         {"/p/a.txt", SHCNE_UPDATEITEM, false, 1, 1},
                         "The file on disk has changed:\n\n/p/a.txt\nReason: File has been updated\n\n"
                         "1 other document changed too; Yes to All discards its unsaved changes.\n\nReload the file?"},
        QuestionTextCase{"ManyOthersSomeWithUnsavedChanges",
                         {"/p/a.txt", SHCNE_RENAMEITEM, true, 499, 3},
                         "The file on disk has changed:\n\n/p/a.txt\nReason: File has been renamed\n\n"
                         "The document has unsaved changes: reloading discards them.\n\n"
                         "499 other documents changed too; Yes to All discards the unsaved changes of 3 of them."
                         "\n\nReload the file?"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
