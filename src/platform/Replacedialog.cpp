#include "Replacedialog.h"
#include "Dialogflags.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

template <typename T>
T* Named(T* object, const char* name, const QString& accessibleName)
{
    object->setObjectName(QLatin1String(name));
    object->setAccessibleName(accessibleName);
    return object;
}

} // namespace

TReplaceDialog::TReplaceDialog(QWidget* parent) : QDialog(parent, DialogWindowFlags)
{
    setObjectName(QStringLiteral("ReplaceDialog"));
    setWindowTitle(QStringLiteral("Replace"));
    setAccessibleName(QStringLiteral("Replace"));
    setModal(false);

    FindWhatLabel = Named(new QLabel(QStringLiteral("Fi&nd what:"), this), "FindWhatLabel", QStringLiteral("Find what"));
    FindTextEdit = Named(new QLineEdit(this), "FindTextEdit", QStringLiteral("Find what"));
    FindTextEdit->setMinimumWidth(220);
    FindWhatLabel->setBuddy(FindTextEdit);
    ReplaceWithLabel =
        Named(new QLabel(QStringLiteral("Re&place with:"), this), "ReplaceWithLabel", QStringLiteral("Replace with"));
    ReplaceTextEdit = Named(new QLineEdit(this), "ReplaceTextEdit", QStringLiteral("Replace with"));
    ReplaceWithLabel->setBuddy(ReplaceTextEdit);
    WholeWordCheckBox = Named(new QCheckBox(QStringLiteral("Match &whole word only"), this), "WholeWordCheckBox",
                              QStringLiteral("Match whole word only"));
    MatchCaseCheckBox =
        Named(new QCheckBox(QStringLiteral("Match &case"), this), "MatchCaseCheckBox", QStringLiteral("Match case"));
    RegularExpressionCheckBox = Named(new QCheckBox(QStringLiteral("Regular e&xpression"), this),
                                      "RegularExpressionCheckBox", QStringLiteral("Regular expression"));
    ErrorLabel = Named(new QLabel(this), "ErrorLabel", QStringLiteral("Error in the search text"));
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setStyleSheet(QStringLiteral("color: #b00000;"));
    ErrorLabel->hide();

    FindNextButton = Named(new QPushButton(QStringLiteral("&Find Next"), this), "FindNextButton", QStringLiteral("Find Next"));
    FindNextButton->setDefault(true);
    ReplaceButton = Named(new QPushButton(QStringLiteral("&Replace"), this), "ReplaceButton", QStringLiteral("Replace"));
    ReplaceAllButton =
        Named(new QPushButton(QStringLiteral("Replace &All"), this), "ReplaceAllButton", QStringLiteral("Replace All"));
    CancelButton = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton", QStringLiteral("Cancel"));
    for (QPushButton* button : {ReplaceButton, ReplaceAllButton, CancelButton})
        button->setAutoDefault(false);

    // Texts and options on the left, the buttons in a column on the right.
    auto* fields = new QGridLayout;
    fields->addWidget(FindWhatLabel, 0, 0);
    fields->addWidget(FindTextEdit, 0, 1);
    fields->addWidget(ReplaceWithLabel, 1, 0);
    fields->addWidget(ReplaceTextEdit, 1, 1);
    auto* checkBoxes = new QVBoxLayout;
    checkBoxes->addWidget(WholeWordCheckBox);
    checkBoxes->addWidget(MatchCaseCheckBox);
    checkBoxes->addWidget(RegularExpressionCheckBox);
    checkBoxes->addWidget(ErrorLabel);
    checkBoxes->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(checkBoxes);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindNextButton);
    buttons->addWidget(ReplaceButton);
    buttons->addWidget(ReplaceAllButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(FindTextEdit, ReplaceTextEdit);
    setTabOrder(ReplaceTextEdit, WholeWordCheckBox);
    setTabOrder(WholeWordCheckBox, MatchCaseCheckBox);
    setTabOrder(MatchCaseCheckBox, RegularExpressionCheckBox);
    setTabOrder(RegularExpressionCheckBox, FindNextButton);
    setTabOrder(FindNextButton, ReplaceButton);
    setTabOrder(ReplaceButton, ReplaceAllButton);
    setTabOrder(ReplaceAllButton, CancelButton);

    const auto textEdited = [this] {
        UpdateButtons();
        ErrorLabel->hide();
    };
    connect(FindTextEdit, &QLineEdit::textChanged, this, textEdited);
    connect(ReplaceTextEdit, &QLineEdit::textChanged, ErrorLabel, &QLabel::hide);
    connect(RegularExpressionCheckBox, &QCheckBox::toggled, ErrorLabel, &QLabel::hide);
    const auto call = [this](const std::function<void()>& callback) {
        if (callback && !FindText().isEmpty())
            callback();
    };
    connect(FindNextButton, &QPushButton::clicked, this, [this, call] { call(OnFind); });
    connect(ReplaceButton, &QPushButton::clicked, this, [this, call] { call(OnReplace); });
    connect(ReplaceAllButton, &QPushButton::clicked, this, [this, call] { call(OnReplaceAll); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
}

QString TReplaceDialog::FindText() const
{
    return FindTextEdit->text();
}

void TReplaceDialog::SetFindText(const QString& text)
{
    FindTextEdit->setText(text);
}

QString TReplaceDialog::ReplaceText() const
{
    return ReplaceTextEdit->text();
}

void TReplaceDialog::SetReplaceText(const QString& text)
{
    ReplaceTextEdit->setText(text);
}

int TReplaceDialog::Options() const
{
    int options = frDown;
    if (WholeWordCheckBox->isChecked())
        options |= frWholeWord;
    if (MatchCaseCheckBox->isChecked())
        options |= frMatchCase;
    if (RegularExpressionCheckBox->isChecked())
        options |= frRegularExpression;
    return options;
}

void TReplaceDialog::SetOptions(int options)
{
    WholeWordCheckBox->setChecked((options & frWholeWord) != 0);
    MatchCaseCheckBox->setChecked((options & frMatchCase) != 0);
    RegularExpressionCheckBox->setChecked((options & frRegularExpression) != 0);
}

void TReplaceDialog::Execute()
{
    show();
    raise();
    activateWindow();
    FindTextEdit->setFocus(Qt::OtherFocusReason);
    FindTextEdit->selectAll();
}

void TReplaceDialog::ShowError(const QString& message)
{
    ErrorLabel->setText(message);
    ErrorLabel->show();
    FindTextEdit->setFocus(Qt::OtherFocusReason);
}

QString TReplaceDialog::ErrorText() const
{
    return ErrorLabel->isHidden() ? QString() : ErrorLabel->text();
}

void TReplaceDialog::UpdateButtons()
{
    const bool any = !FindText().isEmpty();
    for (QPushButton* button : {FindNextButton, ReplaceButton, ReplaceAllButton})
        button->setEnabled(any);
}
