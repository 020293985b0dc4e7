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

constexpr int KnownOptions = frDown | frWholeWord | frMatchCase | frRegularExpression;

template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

TFindDialog::TFindDialog(QWidget* parent)
    : QDialog(parent, DialogWindowFlags)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);

    FindWhatLabel = Named(new QLabel(QStringLiteral("Fi&nd what:"), this), "FindWhatLabel");
    FindTextEdit = Named(new QLineEdit(this), "FindTextEdit");
    FindTextEdit->setMinimumWidth(220);
    FindWhatLabel->setBuddy(FindTextEdit);
    WholeWordCheckBox = Named(new QCheckBox(QStringLiteral("Match &whole word only"), this), "WholeWordCheckBox");
    MatchCaseCheckBox = Named(new QCheckBox(QStringLiteral("Match &case"), this), "MatchCaseCheckBox");
    RegularExpressionCheckBox =
        Named(new QCheckBox(QStringLiteral("Regular e&xpression"), this), "RegularExpressionCheckBox");
    ErrorLabel = Named(new QLabel(this), "ErrorLabel");
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ErrorLabel->setStyleSheet(QStringLiteral("color: #b00000;"));
    ErrorLabel->hide();
    FindTextEdit->setAccessibleName(QStringLiteral("Find what"));
    WholeWordCheckBox->setAccessibleName(QStringLiteral("Match whole word only"));
    MatchCaseCheckBox->setAccessibleName(QStringLiteral("Match case"));
    RegularExpressionCheckBox->setAccessibleName(QStringLiteral("Regular expression"));
    ErrorLabel->setAccessibleName(QStringLiteral("Error in the search text"));

    DirectionGroupBox = Named(new QGroupBox(QStringLiteral("Direction"), this), "DirectionGroupBox");
    UpRadioButton = Named(new QRadioButton(QStringLiteral("&Up"), DirectionGroupBox), "UpRadioButton");
    DownRadioButton = Named(new QRadioButton(QStringLiteral("&Down"), DirectionGroupBox), "DownRadioButton");
    DownRadioButton->setChecked(true);
    auto* directionLayout = new QHBoxLayout(DirectionGroupBox);
    directionLayout->addWidget(UpRadioButton);
    directionLayout->addWidget(DownRadioButton);

    FindNextButton = Named(new QPushButton(QStringLiteral("&Find Next"), this), "FindNextButton");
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
    layout->addLayout(buttons, 0, 1, 2, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(FindTextEdit, WholeWordCheckBox);
    setTabOrder(WholeWordCheckBox, MatchCaseCheckBox);
    setTabOrder(MatchCaseCheckBox, RegularExpressionCheckBox);
    setTabOrder(RegularExpressionCheckBox, UpRadioButton);
    setTabOrder(UpRadioButton, DownRadioButton);
    setTabOrder(DownRadioButton, FindNextButton);
    setTabOrder(FindNextButton, CancelButton);

    connect(FindTextEdit, &QLineEdit::textChanged, this, [this] {
        UpdateFindNextButton();
        ErrorLabel->hide();
    });
    connect(RegularExpressionCheckBox, &QCheckBox::toggled, ErrorLabel, &QLabel::hide);
    connect(FindNextButton, &QPushButton::clicked, this, [this] {
        if (OnFind && !FindText().isEmpty())
            OnFind();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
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
    int options = FOtherOptions;
    if (DownRadioButton->isChecked())
        options |= frDown;
    if (WholeWordCheckBox->isChecked())
        options |= frWholeWord;
    if (MatchCaseCheckBox->isChecked())
        options |= frMatchCase;
    if (RegularExpressionCheckBox->isChecked())
        options |= frRegularExpression;
    return options;
}

void TFindDialog::SetOptions(int options)
{
    FOtherOptions = options & ~KnownOptions;
    (options & frDown ? DownRadioButton : UpRadioButton)->setChecked(true);
    WholeWordCheckBox->setChecked((options & frWholeWord) != 0);
    MatchCaseCheckBox->setChecked((options & frMatchCase) != 0);
    RegularExpressionCheckBox->setChecked((options & frRegularExpression) != 0);
}

void TFindDialog::ShowError(const QString& message)
{
    ErrorLabel->setText(message);
    ErrorLabel->show();
    FindTextEdit->setFocus(Qt::OtherFocusReason);
}

QString TFindDialog::ErrorText() const
{
    return ErrorLabel->isHidden() ? QString() : ErrorLabel->text();
}

void TFindDialog::Execute()
{
    show();
    raise();
    activateWindow();
    FindTextEdit->setFocus(Qt::OtherFocusReason);
    FindTextEdit->selectAll();
}

void TFindDialog::UpdateFindNextButton()
{
    FindNextButton->setEnabled(!FindText().isEmpty());
}

void TFindDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || FOnScreen)
        return;
    FOnScreen = true;
    if (OnShow)
        OnShow();
}

void TFindDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous() || !FOnScreen)
        return;
    FOnScreen = false;
    if (OnClose)
        OnClose();
}
