/*
 * Exposes a QScintilla-based editor to Qt accessibility, answering every text question in UTF-16
 * offsets while the editor itself counts in byte positions. A factory, installed once, builds the
 * accessible object for each TSynMemo widget. Each text, selection, caret and geometry method
 * converts through Position and Offset. In UTF-8 documents these two use Scintilla's per-line
 * UTF-16 index, built the first time it is needed, so a conversion only walks one line. Boundary
 * queries cut the document down to the line holding the offset, let Qt's stock boundary logic run
 * over a TStringText of that line, and then shift the result back by the line's start.
 */
#include "editor/Synmemoaccessible.h"

#include "editor/Synmemo.h"

#include <QWidget>

#include <algorithm>

namespace {

// A piece of text on its own, so that Qt's finding of characters, words and
// sentences runs over one line instead of over the whole document.
class TStringText final : public QAccessibleTextInterface {
public:
    // Keeps its own copy of one line. Only text() and characterCount() give real answers; the
    // inherited textAtOffset, textBeforeOffset and textAfterOffset that TextNear calls are built
    // on those two, so every other member is an empty stub.
    explicit TStringText(QString text) : FText(std::move(text)) {}
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // Offsets here count from the start of the line, not the document; TextNear adds the line's
    // start back afterwards.
    QString text(int startOffset, int endOffset) const override { return FText.mid(startOffset, endOffset - startOffset); }
    int characterCount() const override { return static_cast<int>(FText.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QString FText;
};

// Any other code page is treated as one byte per character, so byte positions and offsets are
// equal. replaceText encodes to Latin-1 on the same assumption.
bool IsUtf8(QsciScintillaBase* editor)
{
    return editor->SendScintilla(QsciScintillaBase::SCI_GETCODEPAGE) == QsciScintillaBase::SC_CP_UTF8;
}

// The component keeps the index up to date once it is made; it is made on
// the first question, not for every document.
void EnsureIndex(QsciScintillaBase* editor)
{
    // The UTF-16 index is requested only when the flag shows it is missing, so it is allocated
    // once per editor and not on every conversion.
    if (!(editor->SendScintilla(QsciScintillaBase::SCI_GETLINECHARACTERINDEX) &
          QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16))
        editor->SendScintilla(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX,
                              static_cast<unsigned long>(QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
}

qint64 TextLength(QsciScintillaBase* editor)
{
    // A byte count, not a character count.
    return editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
}

// Qt asks each installed factory for every object that needs an accessible interface. Returning
// null leaves other classes to Qt's own handling. The name check avoids a cast on every unrelated
// object.
QAccessibleInterface* MemoFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TSynMemo"))
        if (auto* memo = qobject_cast<TSynMemo*>(object))
            return new TSynMemoAccessible(memo);
    return nullptr;
}

} // namespace

// The EditableText role, together with the two text facets from interface_cast, is what lets
// readers treat the widget as a text field.
TSynMemoAccessible::TSynMemoAccessible(TSynMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

void TSynMemoAccessible::InstallFactory()
{
    // A function-local static is initialised exactly once, even with concurrent callers, so
    // repeated calls never install the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(MemoFactory);
        return true;
    }();
    (void)installed;
}

// Converts a byte position to an offset by adding the line's UTF-16 start to the code units
// between the line start and the position. Example: a line starts at byte 20 and index 18, and
// bytes 20 to 25 hold "é" plus three ASCII letters; COUNTCODEUNITS gives 4, so position 25 becomes
// offset 22.
qint64 TSynMemoAccessible::OffsetOfPosition(QsciScintillaBase* editor, qint64 position)
{
    // Out-of-range positions are pulled into [0, length], so the following line lookups always get
    // a valid position.
    position = std::clamp<qint64>(position, 0, TextLength(editor));
    if (!IsUtf8(editor))
        return position;
    EnsureIndex(editor);
    const auto line = static_cast<unsigned long>(editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                                       static_cast<unsigned long>(position)));
    const qint64 lineStart = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    return editor->SendScintilla(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, line,
                                 static_cast<long>(QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16)) +
           editor->SendScintilla(QsciScintillaBase::SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineStart),
                                 static_cast<long>(position));
}

// Inverse of OffsetOfPosition. It finds the line holding the offset, then steps (offset − line's
// index) code units forward from the line's first byte. Example: a line starting at index 30 with
// 10 units; offset 35 steps 5 units in, while offset 45 reaches 15 ≥ 10 and yields the line's end.
// That cap also keeps offsets past the text's end at its length.
qint64 TSynMemoAccessible::PositionOfOffset(QsciScintillaBase* editor, qint64 offset)
{
    const qint64 length = TextLength(editor);
    offset = std::max<qint64>(offset, 0);
    if (!IsUtf8(editor))
        return std::min(offset, length);
    EnsureIndex(editor);
    const auto line = static_cast<unsigned long>(
        editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset),
                              static_cast<long>(QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16)));
    const qint64 lineOffset = editor->SendScintilla(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, line,
                                                    static_cast<long>(QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
    const qint64 lineStart = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    // The last line has no following line start, so its end is the text's length.
    const qint64 lineEnd = line + 1 < static_cast<unsigned long>(editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT))
                               ? editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1)
                               : length;
    // Reaching or passing the end of the line's units would step into the next line, so the line's
    // end byte is returned instead.
    if (offset - lineOffset >= editor->SendScintilla(QsciScintillaBase::SCI_COUNTCODEUNITS,
                                                     static_cast<unsigned long>(lineStart), static_cast<long>(lineEnd)))
        return lineEnd;
    return editor->SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVECODEUNITS,
                                 static_cast<unsigned long>(lineStart), static_cast<long>(offset - lineOffset));
}

// widget() is the TSynMemo given to the constructor, so the downcast matches the real type.
TSynMemo* TSynMemoAccessible::Memo() const
{
    return static_cast<TSynMemo*>(widget());
}

// Binds the static converter to this editor; Qt's interfaces take int offsets.
qint64 TSynMemoAccessible::Position(int offset) const
{
    return PositionOfOffset(Memo(), offset);
}

int TSynMemoAccessible::Offset(qint64 position) const
{
    return static_cast<int>(OffsetOfPosition(Memo(), position));
}

// The text and editable-text interfaces are this same object viewed through its other bases; every
// other type goes to the widget base.
void* TSynMemoAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Editable follows read-only, so replaceText's refusal and the reported state agree.
QAccessible::State TSynMemoAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    state.readOnly = Memo()->isReadOnly();
    state.editable = !state.readOnly;
    return state;
}

QString TSynMemoAccessible::text(QAccessible::Text type) const
{
    // The value of an editor would be its whole text: readers take it
    // through the text interface instead, a piece at a time.
    return type == QAccessible::Value ? QString() : QAccessibleWidget::text(type);
}

// An index outside the counted selections leaves both ends at 0. With only an empty caret there
// are none to ask about.
void TSynMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex < 0 || selectionIndex >= selectionCount())
        return;
    const auto index = static_cast<unsigned long>(selectionIndex);
    *startOffset = Offset(Memo()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONNSTART, index));
    *endOffset = Offset(Memo()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONNEND, index));
}

int TSynMemoAccessible::selectionCount() const
{
    TSynMemo* memo = Memo();
    const int count = static_cast<int>(memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS));
    // Scintilla always keeps at least one selection, possibly just the caret. A lone empty one is
    // reported as no selection, while empty ones among several still count.
    if (count == 1 && memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEMPTY))
        return 0;
    return count;
}

// With no selection, the caret's empty selection is replaced rather than adding a second one
// beside it.
void TSynMemoAccessible::addSelection(int startOffset, int endOffset)
{
    if (selectionCount() == 0) {
        setSelection(0, startOffset, endOffset);
        return;
    }
    // SCI_ADDSELECTION takes the caret, then the anchor, so the caret lands at endOffset.
    Memo()->SendScintilla(QsciScintillaBase::SCI_ADDSELECTION, static_cast<unsigned long>(Position(endOffset)),
                          static_cast<long>(Position(startOffset)));
}

void TSynMemoAccessible::removeSelection(int selectionIndex)
{
    TSynMemo* memo = Memo();
    if (selectionIndex < 0 || selectionIndex >= selectionCount())
        return;
    // Scintilla cannot drop its only selection, so the last one is collapsed onto the caret
    // instead.
    if (selectionCount() > 1)
        memo->SendScintilla(QsciScintillaBase::SCI_DROPSELECTIONN, static_cast<unsigned long>(selectionIndex));
    else
        memo->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION,
                            static_cast<unsigned long>(memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
}

void TSynMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    TSynMemo* memo = Memo();
    const auto start = static_cast<unsigned long>(Position(startOffset));
    const auto end = static_cast<unsigned long>(Position(endOffset));
    // Index 0, a negative index or one past the existing selections sets a single main selection,
    // replacing the others. SCI_SETSELECTION takes the caret first, so the caret lands at the end.
    if (selectionIndex <= 0 || selectionIndex >= memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS)) {
        memo->SendScintilla(QsciScintillaBase::SCI_SETSELECTION, end, static_cast<long>(start));
        return;
    }
    const auto index = static_cast<unsigned long>(selectionIndex);
    memo->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONNSTART, index, static_cast<long>(start));
    memo->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONNEND, index, static_cast<long>(end));
}

int TSynMemoAccessible::cursorPosition() const
{
    return Offset(Memo()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
}

void TSynMemoAccessible::setCursorPosition(int position)
{
    // GOTOPOS also clears the selection and scrolls the caret into view.
    Memo()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(Position(position)));
}

QString TSynMemoAccessible::text(int startOffset, int endOffset) const
{
    const qint64 start = Position(startOffset);
    const qint64 end = Position(endOffset);
    // A reversed or empty range gives an empty string instead of asking the editor for a negative
    // span.
    return end > start ? Memo()->text(static_cast<int>(start), static_cast<int>(end)) : QString();
}

// The end is the next line's start, so the returned text keeps the line's end characters and the
// last line runs to the text's end.
QString TSynMemoAccessible::LineAt(int offset, int* lineStart) const
{
    TSynMemo* memo = Memo();
    const qint64 position = Position(offset);
    const auto line = static_cast<unsigned long>(
        memo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    const qint64 start = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const qint64 end = line + 1 < static_cast<unsigned long>(memo->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT))
                           ? memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1)
                           : TextLength(memo);
    *lineStart = Offset(start);
    return end > start ? memo->text(static_cast<int>(start), static_cast<int>(end)) : QString();
}

// On failure both out-values stay at −1 and an empty string is returned.
QString TSynMemoAccessible::TextNear(int offset, QAccessible::TextBoundaryType boundaryType, TSide side,
                                     int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    const int count = characterCount();
    // An offset of −2 stands for the caret.
    if (offset == -2)
        offset = cursorPosition();
    // An offset equal to count, the end of the text, is still accepted.
    if (offset < 0 || offset > count)
        return {};
    if (boundaryType == QAccessible::NoBoundary) {
        if (side != TSide::At)
            return {};
        *startOffset = 0;
        *endOffset = count;
        return text(0, count);
    }
    int lineStart = 0;
    QString line = LineAt(offset, &lineStart);
    // A paragraph is taken to be one editor line, so both boundaries get the same answer.
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        if (side == TSide::Before) {
            if (lineStart == 0)
                return {};
            line = LineAt(lineStart - 1, &lineStart);
        } else if (side == TSide::After) {
            // The next line's start. If this reaches count, the current line is the last and
            // nothing follows it.
            const int next = lineStart + static_cast<int>(line.size());
            if (next >= count)
                return {};
            line = LineAt(next, &lineStart);
        }
        *startOffset = lineStart;
        *endOffset = lineStart + static_cast<int>(line.size());
        return line;
    }
    // Characters, words and sentences are found within the line, or the
    // one before when the offset starts its line.
    int local = offset - lineStart;
    // At a line's start, whatever comes before lies at the end of the previous line, so that line
    // is searched from its end.
    if (side == TSide::Before && local == 0 && lineStart > 0) {
        line = LineAt(lineStart - 1, &lineStart);
        local = static_cast<int>(line.size());
    }
    const TStringText piece(line);
    QString found;
    switch (side) {
    case TSide::Before:
        found = piece.textBeforeOffset(local, boundaryType, startOffset, endOffset);
        break;
    case TSide::At:
        found = piece.textAtOffset(local, boundaryType, startOffset, endOffset);
        break;
    case TSide::After:
        found = piece.textAfterOffset(local, boundaryType, startOffset, endOffset);
        // When nothing follows within the line, the answer is the first unit at the start of the
        // next line. Example: after the last word of a line, the next line's first word is
        // returned.
        if (found.isEmpty() && lineStart + line.size() < count)
            return TextNear(lineStart + static_cast<int>(line.size()), boundaryType, TSide::At, startOffset, endOffset);
        break;
    }
    // The offsets are shifted only when a range was found, so a −1 marking none stays −1. Example:
    // a word at 4..9 in a line starting at 100 is reported as 104..109.
    if (*startOffset >= 0) {
        *startOffset += lineStart;
        *endOffset += lineStart;
    }
    return found;
}

// The three boundary queries differ only in the side they pass to TextNear.
QString TSynMemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const
{
    return TextNear(offset, boundaryType, TSide::Before, startOffset, endOffset);
}

QString TSynMemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const
{
    return TextNear(offset, boundaryType, TSide::After, startOffset, endOffset);
}

QString TSynMemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    return TextNear(offset, boundaryType, TSide::At, startOffset, endOffset);
}

// The end position converted to an offset gives the whole text's length in UTF-16 units.
int TSynMemoAccessible::characterCount() const
{
    return Offset(TextLength(Memo()));
}

QRect TSynMemoAccessible::characterRect(int offset) const
{
    TSynMemo* memo = Memo();
    const auto position = static_cast<unsigned long>(Position(offset));
    // Coordinates are relative to the viewport and are mapped to screen coordinates at the end, as
    // Qt expects.
    const auto x = static_cast<int>(memo->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(position)));
    const auto y = static_cast<int>(memo->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(position)));
    const auto line = static_cast<unsigned long>(memo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position));
    const auto height = static_cast<int>(memo->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, line));
    const auto after = static_cast<unsigned long>(memo->SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, position));
    int width = static_cast<int>(memo->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(after))) - x;
    // At the text's end, where there is no next character, or when the next character starts
    // further left (for example on the next wrapped row), the width of a space is used instead.
    if (width <= 0 || after == position)
        width = static_cast<int>(memo->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, 0UL, " "));
    return QRect(memo->viewport()->mapToGlobal(QPoint(x, y)), QSize(width, height));
}

int TSynMemoAccessible::offsetAtPoint(const QPoint& point) const
{
    TSynMemo* memo = Memo();
    const QPoint local = memo->viewport()->mapFromGlobal(point);
    // POSITIONFROMPOINTCLOSE gives −1 when the point is not near any text; that −1 is passed on as
    // "no offset".
    const qint64 position = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                                                static_cast<unsigned long>(local.x()), static_cast<long>(local.y()));
    return position < 0 ? -1 : Offset(position);
}

void TSynMemoAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // SCI_SCROLLRANGE takes the secondary position first, so if both ends cannot fit, the start is
    // the one kept in view.
    Memo()->SendScintilla(QsciScintillaBase::SCI_SCROLLRANGE, static_cast<unsigned long>(Position(endIndex)),
                          static_cast<long>(Position(startIndex)));
}

// No formatting is reported: an empty attribute run sits at the offset.
QString TSynMemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

// Deletion and insertion are replacements with an empty text or an empty range, so all three share
// the read-only check.
void TSynMemoAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void TSynMemoAccessible::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void TSynMemoAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    TSynMemo* memo = Memo();
    if (memo->isReadOnly())
        return;
    // The text is encoded to match how IsUtf8 reads the document: UTF-8, or one byte per character
    // otherwise.
    const QByteArray bytes = IsUtf8(memo) ? text.toUtf8() : text.toLatin1();
    memo->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(Position(startOffset)),
                        static_cast<long>(Position(endOffset)));
    // The byte length is passed explicitly, so the replacement is not cut short at an embedded
    // null.
    memo->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()),
                        bytes.constData());
}
