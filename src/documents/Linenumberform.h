#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The modal "Go to Line Number" dialog. Its edit takes digits only; a text is
// a valid line number when it converts to an integer of 0 or more (empty text
// and numbers beyond the int range are not). OK closes the dialog only with a
// valid number, and leaving the edit with an invalid one brings the focus
// back with the text selected. Lines count from 1; what 0 or a number past the
// last line means is the caller's choice.
class TGoToLineForm : public QDialog {
    Q_OBJECT
public:
    explicit TGoToLineForm(QWidget* parent = nullptr);

    void SetLineNumber(int number);
    // The edit's text as an integer; throws Exception when it is not one.
    int GetLineNumber() const;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* Button2 = nullptr;

    // Handlers.
    void FormShow();
    void Edit1Exit();
    void OKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The line number `text` stands for, or -1 when it is not a valid one.
int LineNumberOf(const QString& text);
