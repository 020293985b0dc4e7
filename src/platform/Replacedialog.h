#pragma once

#include "Finddialog.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The modeless Replace dialog: the text to find and its replacement, "whole
// word", "match case" and "regular expression" (TFindOption flags), and the
// buttons Find Next, Replace, Replace All and Cancel. Like TFindDialog it
// does nothing by itself: each button calls its callback, which reads
// FindText, ReplaceText and Options and may refuse the texts with ShowError.
// Searching goes down the text. Cancel, Escape and the close button only
// hide it; the texts and options stay for the next time.
class TReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    QString ReplaceText() const;
    void SetReplaceText(const QString& text);
    // frWholeWord, frMatchCase and frRegularExpression as the boxes show
    // them, and frDown.
    int Options() const;
    void SetOptions(int options);

    // Shows the dialog, or brings it forward, with the text to find selected.
    void Execute();
    // Shows why a text was refused under the fields, until one is edited.
    void ShowError(const QString& message);
    QString ErrorText() const;

    QLabel* FindWhatLabel = nullptr;
    QLineEdit* FindTextEdit = nullptr;
    QLabel* ReplaceWithLabel = nullptr;
    QLineEdit* ReplaceTextEdit = nullptr;
    QCheckBox* WholeWordCheckBox = nullptr;
    QCheckBox* MatchCaseCheckBox = nullptr;
    QCheckBox* RegularExpressionCheckBox = nullptr;
    QLabel* ErrorLabel = nullptr;
    QPushButton* FindNextButton = nullptr;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* ReplaceAllButton = nullptr;
    QPushButton* CancelButton = nullptr;

    std::function<void()> OnFind;
    std::function<void()> OnReplace;
    std::function<void()> OnReplaceAll;

private:
    void UpdateButtons();

    TSearchFields FFields;
};
