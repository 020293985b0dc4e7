#pragma once

#include "platform/Textencoding.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;

// "Reopen with Encoding" and "Save with Encoding": the encodings a file can
// be in, one per line, the document's own selected; typing a caption's first
// letters moves to it. Saving also asks whether a Unicode encoding writes
// its byte-order mark.
class TEncodingChoiceForm : public QDialog {
    Q_OBJECT
public:
    enum class TPurpose { Reopen, Save };
    TEncodingChoiceForm(TPurpose purpose, const QByteArray& current, TByteOrderMark mark, QWidget* parent = nullptr);

    QListWidget* EncodingList;
    // Only when saving; enabled for the encodings that have a mark.
    QCheckBox* MarkBox = nullptr;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // The selected encoding; empty without a selection.
    QByteArray Encoding() const;
    // The mark saving writes: None unless the box is ticked and the
    // encoding has one.
    TByteOrderMark Mark() const;

private:
    void SelectionChanged();
};
