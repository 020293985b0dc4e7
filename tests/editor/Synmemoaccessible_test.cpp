/*
 * Checks what a screen reader sees of the editor. The fixture loads a TSynMemo with text that
 * mixes character widths and line ends, then fetches the editor's accessible interface and its
 * text interface. Each test reads or edits through those interfaces and compares the result with
 * the same text held as a QString. Offsets on the reader's side count UTF-16 units, while the
 * editor's own positions count bytes, so every check crosses that mapping.
 */
#include "editor/Synmemo.h"
#include "editor/Synmemoaccessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

namespace {

// Two characters outside the first plane (two UTF-16 units each), an accented
// letter (two bytes, one unit) and line ends of each kind.
const char* const Text = "ab\xF0\x9F\x98\x80" "c\r\n\xC3\xA9t\xC3\xA9\n\xF0\x9F\x8C\x8D z\rend";
// This is the reference for every reading, and its size is the expected character count in UTF-16
// units, not the byte length of Text.
const QString Expected = QString::fromUtf8(Text);

struct ScreenReaderView : ::testing::Test {
    TSynMemo Memo;
    QAccessibleInterface* Reader = nullptr;
    QAccessibleTextInterface* Text = nullptr;

    void SetUp() override
    {
        // UTF-8 mode is switched on before the text is set, so the text is held as UTF-8 bytes,
        // and the byte-offset check in the caret test depends on that.
        Memo.setUtf8(true);
        Memo.setText(Expected);
        Memo.setAccessibleName(QStringLiteral("document"));
        // ASSERT in SetUp ends the test before any test body can use a null interface.
        Reader = QAccessible::queryAccessibleInterface(&Memo);
        ASSERT_NE(Reader, nullptr);
        Text = Reader->textInterface();
        ASSERT_NE(Text, nullptr);
    }
};

TEST_F(ScreenReaderView, OffsetsCountUtf16UnitsAsQtStringsDo)
{
    EXPECT_EQ(Reader->role(), QAccessible::EditableText);
    EXPECT_EQ(Text->characterCount(), Expected.size());
    EXPECT_EQ(Text->text(0, Text->characterCount()), Expected);
    // Every piece that starts and ends between whole characters reads as the
    // same piece of the string.
    for (int start = 0; start <= Expected.size(); ++start) {
        // Skips starts that fall on the second unit of a pair. When start equals the size, the
        // index falls back to 0 because Expected[size] is past the end, and the second condition
        // lets that final offset through anyway.
        if (Expected[start == Expected.size() ? 0 : start].isLowSurrogate() && start < Expected.size())
            continue;
        for (int end = start; end <= Expected.size(); ++end) {
            if (end < Expected.size() && Expected[end].isLowSurrogate())
                continue;
            ASSERT_EQ(Text->text(start, end), Expected.mid(start, end - start)) << start << " " << end;
        }
    }
}

TEST_F(ScreenReaderView, TheCaretAndTheSelectionAreOffsetsBothWays)
{
    // The offset of 'c' is 4 in UTF-16 units (two letters plus one pair), while the editor's byte
    // position checked next is 6.
    const int afterEmoji = static_cast<int>(Expected.indexOf(u'c'));
    Text->setCursorPosition(afterEmoji);
    EXPECT_EQ(Memo.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 6) << "two letters and four bytes";
    EXPECT_EQ(Text->cursorPosition(), afterEmoji);

    // A real Shift+Right key press extends the selection by one character, so the selection the
    // reader reports must read as the single letter 'c'.
    QTest::keyClick(&Memo, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(Text->selectionCount(), 1);
    int start = 0;
    int end = 0;
    Text->selection(0, &start, &end);
    EXPECT_EQ(Text->text(start, end), QStringLiteral("c"));

    const int lastLine = static_cast<int>(Expected.indexOf(QStringLiteral("end")));
    // Selection index 0 sets the one selection, and the range is the three units of the last
    // line's word.
    Text->setSelection(0, lastLine, lastLine + 3);
    EXPECT_EQ(Memo.selectedText(), QStringLiteral("end"));
    Text->removeSelection(0);
    EXPECT_EQ(Text->selectionCount(), 0);
}

TEST_F(ScreenReaderView, LinesAndWordsAreFoundAroundAnOffset)
{
    // The target is the start of the accented line. Offset accent + 1 lies inside that line, so
    // the lines at, before and after it are the second, first and third lines, each with its own
    // kind of line end kept.
    const int accent = static_cast<int>(Expected.indexOf(QStringLiteral("\u00e9t")));
    int start = -1;
    int end = -1;
    EXPECT_EQ(Text->textAtOffset(accent + 1, QAccessible::LineBoundary, &start, &end), QStringLiteral("\u00e9t\u00e9\n"));
    EXPECT_EQ(start, accent);
    EXPECT_EQ(Text->textBeforeOffset(accent + 1, QAccessible::LineBoundary, &start, &end),
              QString::fromUtf8("ab\xF0\x9F\x98\x80" "c\r\n"));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(Text->textAfterOffset(accent + 1, QAccessible::LineBoundary, &start, &end),
              QString::fromUtf8("\xF0\x9F\x8C\x8D z\r"));
    EXPECT_EQ(Text->textAtOffset(Text->characterCount() - 1, QAccessible::WordBoundary, &start, &end),
              QStringLiteral("end"));
    EXPECT_EQ(end, Text->characterCount());
}

TEST_F(ScreenReaderView, EditsByTheReaderChangeTheTextAtTheirOffsets)
{
    auto* editable = static_cast<QAccessibleEditableTextInterface*>(
        Reader->interface_cast(QAccessible::EditableTextInterface));
    ASSERT_NE(editable, nullptr);
    const int accent = static_cast<int>(Expected.indexOf(QStringLiteral("\u00e9t")));
    editable->replaceText(accent, accent + 3, QStringLiteral("\u00fcber"));
    editable->insertText(0, QString::fromUtf8("\xF0\x9F\x98\x80"));
    // The last three units are measured after the replacement and the insertion. The expected
    // string is built by the same three edits in the same order, because each edit shifts the
    // later offsets.
    editable->deleteText(Text->characterCount() - 3, Text->characterCount());
    QString expected = Expected;
    expected.replace(accent, 3, QStringLiteral("\u00fcber"));
    expected.prepend(QString::fromUtf8("\xF0\x9F\x98\x80"));
    expected.chop(3);
    EXPECT_EQ(Memo.text(), expected);

    // Once the document is read-only, the reader's insertion must leave the text as it was, and
    // the reader must report the read-only state.
    Memo.setReadOnly(true);
    editable->insertText(0, QStringLiteral("x"));
    EXPECT_EQ(Memo.text(), expected) << "a read-only document stays as it is";
    EXPECT_TRUE(Reader->state().readOnly);
}

} // namespace
