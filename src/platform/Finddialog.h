#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Options of the Find dialog, combined as flags. Bits the dialog does not know
// are kept as they were set.
// frRegularExpression: the text is a regular expression.
enum TFindOption : int { frDown = 0x1, frWholeWord = 0x2, frMatchCase = 0x4, frRegularExpression = 0x8 };

// The controls the Find and Replace dialogs share: the text to find, the
// three option boxes and the line that says why a text was refused (hidden
// again as soon as the text or the regular-expression box changes).
struct TSearchFields {
    QLineEdit* Text = nullptr;
    QCheckBox* WholeWord = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* RegularExpression = nullptr;
    QLabel* Error = nullptr;

    // Made as children of `dialog`, with their object and accessible names.
    static TSearchFields Create(QDialog* dialog);
    // frWholeWord, frMatchCase and frRegularExpression as the boxes show them.
    int CheckedOptions() const;
    void Check(int options) const;
    void ShowError(const QString& message) const;
    QString ErrorText() const;
    // Shows `dialog`, or brings it forward, with the text selected.
    void Present(QDialog* dialog) const;
};

// The modeless Find dialog: the search text, "whole word", "match case" and
// "regular expression", the direction, and the buttons Find Next and Cancel.
// It does not search by itself: each press of Find Next (or Enter) calls
// OnFind, which reads FindText and Options, and may refuse the text with
// ShowError (a pattern that does not compile), which shows the reason under
// the text until it is edited. Cancel, Escape and the title bar's close button only
// hide it; the text and options stay for the next time.
//
// OnShow runs when the dialog appears and OnClose when it disappears (not when
// it is hidden only because its parent is minimised). Each callback may be
// empty.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    // frDown, frWholeWord, frMatchCase and frRegularExpression as the controls
    // show them, plus any other bits last set. Starts as frDown.
    int Options() const;
    void SetOptions(int options);

    // Shows the dialog, or brings it forward when it is shown already, with
    // the search text selected in the focused edit. Returns at once.
    void Execute();

    // Shows why the search text was refused, and puts the focus back in it.
    void ShowError(const QString& message);
    QString ErrorText() const;

    QLabel* FindWhatLabel = nullptr;
    QLineEdit* FindTextEdit = nullptr;
    QCheckBox* WholeWordCheckBox = nullptr;
    QCheckBox* MatchCaseCheckBox = nullptr;
    QCheckBox* RegularExpressionCheckBox = nullptr;
    QLabel* ErrorLabel = nullptr;
    QGroupBox* DirectionGroupBox = nullptr;
    QRadioButton* UpRadioButton = nullptr;
    QRadioButton* DownRadioButton = nullptr;
    QPushButton* FindNextButton = nullptr;
    QPushButton* CancelButton = nullptr;

    std::function<void()> OnFind;
    std::function<void()> OnShow;
    std::function<void()> OnClose;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateFindNextButton();

    TSearchFields FFields;
    int FOtherOptions = 0;
    bool FOnScreen = false;
};
