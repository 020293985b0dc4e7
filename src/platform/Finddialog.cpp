/*
 * Builds the modeless Find dialog and the search controls it shares with the Replace dialog.
 * TSearchFields creates the text edit, the three option boxes and the error label as children of a
 * dialog, and converts between the boxes and option flags. TFindDialog lays these out next to a
 * direction group and two buttons. Its Options merges the direction and any unknown flags into one
 * value. It turns show and hide events into paired OnShow and OnClose calls, and Find Next only
 * calls OnFind, which may answer with ShowError.
 */
#include "Finddialog.h"
#include "Dialogflags.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// These are the bits the controls stand for. SetOptions puts every other bit into FOtherOptions,
// so Options can return it unchanged.
constexpr int KnownOptions = frDown | frWholeWord | frMatchCase | frRegularExpression;

// Returns the pointer it was given, so creating and naming a widget fit in one expression.
template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

TSearchFields TSearchFields::Create(QDialog* dialog)
{
    TSearchFields fields;
    fields.Text = Named(new QLineEdit(dialog), "FindTextEdit");
    fields.Text->setMinimumWidth(220);
    fields.WholeWord = Named(new QCheckBox(QStringLiteral("Match &whole word only"), dialog), "WholeWordCheckBox");
    fields.MatchCase = Named(new QCheckBox(QStringLiteral("Match &case"), dialog), "MatchCaseCheckBox");
    fields.RegularExpression =
        Named(new QCheckBox(QStringLiteral("Regular e&xpression"), dialog), "RegularExpressionCheckBox");
    fields.Error = Named(new QLabel(dialog), "ErrorLabel");
    fields.Error->setWordWrap(true);
    fields.Error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fields.Error->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The label starts hidden and is shown only by ShowError.
    fields.Error->hide();
    fields.Text->setAccessibleName(QStringLiteral("Find what"));
    fields.WholeWord->setAccessibleName(QStringLiteral("Match whole word only"));
    fields.MatchCase->setAccessibleName(QStringLiteral("Match case"));
    fields.RegularExpression->setAccessibleName(QStringLiteral("Regular expression"));
    fields.Error->setAccessibleName(QStringLiteral("Error in the search text"));
    // Toggling whole word or match case does not hide a shown error; only these two signals do.
    QObject::connect(fields.Text, &QLineEdit::textChanged, fields.Error, &QLabel::hide);
    QObject::connect(fields.RegularExpression, &QCheckBox::toggled, fields.Error, &QLabel::hide);
    return fields;
}

// frDown is never set here; TFindDialog::Options adds the direction.
int TSearchFields::CheckedOptions() const
{
    int options = 0;
    if (WholeWord->isChecked())
        options |= frWholeWord;
    if (MatchCase->isChecked())
        options |= frMatchCase;
    if (RegularExpression->isChecked())
        options |= frRegularExpression;
    return options;
}

// Reads only the three box bits; frDown and any other bits are ignored.
void TSearchFields::Check(int options) const
{
    WholeWord->setChecked((options & frWholeWord) != 0);
    MatchCase->setChecked((options & frMatchCase) != 0);
    RegularExpression->setChecked((options & frRegularExpression) != 0);
}

void TSearchFields::ShowError(const QString& message) const
{
    Error->setText(message);
    Error->show();
    // Focus goes back to the text so the refused pattern can be corrected at once.
    Text->setFocus(Qt::OtherFocusReason);
}

QString TSearchFields::ErrorText() const
{
    // Hiding the label does not clear its text, so the hidden state is what decides whether an
    // error is reported.
    return Error->isHidden() ? QString() : Error->text();
}

void TSearchFields::Present(QDialog* dialog) const
{
    // raise and activateWindow bring an already visible dialog to the front. Selecting the text
    // lets new typing replace the previous search.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    Text->setFocus(Qt::OtherFocusReason);
    Text->selectAll();
}

TFindDialog::TFindDialog(QWidget* parent)
    : QDialog(parent, DialogWindowFlags)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);

    FindWhatLabel = Named(new QLabel(QStringLiteral("Fi&nd what:"), this), "FindWhatLabel");
    // The public widget pointers below point to the same objects FFields holds; the dialog owns
    // them as their Qt parent.
    FFields = TSearchFields::Create(this);
    FindTextEdit = FFields.Text;
    FindWhatLabel->setBuddy(FindTextEdit);
    WholeWordCheckBox = FFields.WholeWord;
    MatchCaseCheckBox = FFields.MatchCase;
    RegularExpressionCheckBox = FFields.RegularExpression;
    ErrorLabel = FFields.Error;

    DirectionGroupBox = Named(new QGroupBox(QStringLiteral("Direction"), this), "DirectionGroupBox");
    UpRadioButton = Named(new QRadioButton(QStringLiteral("&Up"), DirectionGroupBox), "UpRadioButton");
    DownRadioButton = Named(new QRadioButton(QStringLiteral("&Down"), DirectionGroupBox), "DownRadioButton");
    // Down is checked at start, which is why Options starts as frDown.
    DownRadioButton->setChecked(true);
    auto* directionLayout = new QHBoxLayout(DirectionGroupBox);
    directionLayout->addWidget(UpRadioButton);
    directionLayout->addWidget(DownRadioButton);

    FindNextButton = Named(new QPushButton(QStringLiteral("&Find Next"), this), "FindNextButton");
    // As the default button, Find Next is pressed by Enter in the edit.
    FindNextButton->setDefault(true);
    CancelButton = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");

    // The classic layout: text and options on the left, the buttons in a
    // column on the right.
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(FindWhatLabel);
    textRow->addWidget(FindTextEdit, 1);
    auto* checkBoxes = new QVBoxLayout;
    checkBoxes->addStretch(1);
    checkBoxes->addWidget(WholeWordCheckBox);
    checkBoxes->addWidget(MatchCaseCheckBox);
    checkBoxes->addWidget(RegularExpressionCheckBox);
    auto* optionsRow = new QHBoxLayout;
    optionsRow->addLayout(checkBoxes);
    optionsRow->addStretch(1);
    optionsRow->addWidget(DirectionGroupBox);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindNextButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->addLayout(textRow, 0, 0);
    layout->addLayout(optionsRow, 1, 0);
    layout->addWidget(ErrorLabel, 2, 0);
    // The buttons span rows 0 and 1 of the second column; the error label in row 2 uses only the
    // first column.
    layout->addLayout(buttons, 0, 1, 2, 1);
    // The dialog takes its layout's size hint, so showing or hiding the error label grows or
    // shrinks the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The tab chain follows the layout: text, option boxes, direction, then the buttons.
    setTabOrder(FindTextEdit, WholeWordCheckBox);
    setTabOrder(WholeWordCheckBox, MatchCaseCheckBox);
    setTabOrder(MatchCaseCheckBox, RegularExpressionCheckBox);
    setTabOrder(RegularExpressionCheckBox, UpRadioButton);
    setTabOrder(UpRadioButton, DownRadioButton);
    setTabOrder(DownRadioButton, FindNextButton);
    setTabOrder(FindNextButton, CancelButton);

    connect(FindTextEdit, &QLineEdit::textChanged, this, [this] { UpdateFindNextButton(); });
    connect(FindNextButton, &QPushButton::clicked, this, [this] {
        // An unset OnFind or an empty text makes the press do nothing.
        if (OnFind && !FindText().isEmpty())
            OnFind();
    });
    // reject hides the dialog; hideEvent then runs OnClose.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the starting enabled state, since textChanged has not fired for the empty edit.
    UpdateFindNextButton();
}

QString TFindDialog::FindText() const
{
    return FindTextEdit->text();
}

void TFindDialog::SetFindText(const QString& text)
{
    FindTextEdit->setText(text);
}

int TFindDialog::Options() const
{
    // Starts from the bits the controls do not stand for. Example: after SetOptions(0x10 |
    // frMatchCase), FOtherOptions is 0x10 and Up is checked, so this returns 0x10 | frMatchCase.
    int options = FOtherOptions;
    if (DownRadioButton->isChecked())
        options |= frDown;
    return options | FFields.CheckedOptions();
}

void TFindDialog::SetOptions(int options)
{
    // Known bits are removed so that a later Options call takes them from the controls alone.
    // Checking one radio button unchecks the other, because they share a group box.
    FOtherOptions = options & ~KnownOptions;
    (options & frDown ? DownRadioButton : UpRadioButton)->setChecked(true);
    FFields.Check(options);
}

void TFindDialog::ShowError(const QString& message)
{
    FFields.ShowError(message);
}

QString TFindDialog::ErrorText() const
{
    return FFields.ErrorText();
}

void TFindDialog::Execute()
{
    FFields.Present(this);
}

void TFindDialog::UpdateFindNextButton()
{
    FindNextButton->setEnabled(!FindText().isEmpty());
}

void TFindDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FOnScreen is set here and cleared in hideEvent, so OnShow and OnClose strictly alternate
    // even if several non-spontaneous show events arrive.
    if (event->spontaneous() || FOnScreen)
        return;
    FOnScreen = true;
    if (OnShow)
        OnShow();
}

void TFindDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Runs OnClose only after a matching OnShow, mirroring showEvent.
    if (event->spontaneous() || !FOnScreen)
        return;
    FOnScreen = false;
    if (OnClose)
        OnClose();
}
