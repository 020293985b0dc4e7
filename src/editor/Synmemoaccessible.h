#pragma once

#include <QAccessibleWidget>

class QsciScintillaBase;
class TSynMemo;

// What a screen reader sees of an editor: its text, caret and selections,
// with offsets in UTF-16 code units from the start of the text.
//
// The editor component's own interface counts the characters from the start
// of the text to the caret on every key and every paint, even with no screen
// reader listening, so that typing in a 100 MB document took seconds. Here an
// offset is found through the component's index of line starts in UTF-16
// units, made the first time an offset is asked for: the cost of a key or of
// a question is that of one line.
class TSynMemoAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    explicit TSynMemoAccessible(TSynMemo* memo);

    // Makes editors get this interface rather than the component's own.
    static void InstallFactory();
    // The offset of a byte position of `editor`'s text, and back.
    static qint64 OffsetOfPosition(QsciScintillaBase* editor, qint64 position);
    static qint64 PositionOfOffset(QsciScintillaBase* editor, qint64 offset);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    TSynMemo* Memo() const;
    qint64 Position(int offset) const;
    int Offset(qint64 position) const;
    // The line holding `offset`: its text with its line end, and the offset
    // where it starts.
    QString LineAt(int offset, int* lineStart) const;
    enum class TSide { Before, At, After };
    QString TextNear(int offset, QAccessible::TextBoundaryType boundaryType, TSide side, int* startOffset,
                     int* endOffset) const;
};
