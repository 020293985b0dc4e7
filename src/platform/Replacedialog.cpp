/*
 * Builds the modeless Replace dialog: the find text, the three option boxes and the error label
 * come from TSearchFields::Create, and the replace-with edit and the four buttons are made here.
 * The getters and setters pass straight through to the edits and to FFields. Find Next, Replace
 * and Replace All are enabled only while the find text is not empty, and a click runs OnFind,
 * OnReplace or OnReplaceAll only when that callback is set and the text is not empty. Options()
 * always adds frDown to the checked options.
 */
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

// Returns the same pointer, so a new widget can be named and stored in one expression.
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
    // Modeless, so the editor stays usable while the dialog is open.
    setModal(false);

    // The & marks the mnemonic letter; setBuddy below sends that shortcut's focus to the edit.
    FindWhatLabel = Named(new QLabel(QStringLiteral("Fi&nd what:"), this), "FindWhatLabel", QStringLiteral("Find what"));
    FFields = TSearchFields::Create(this);
    // These members point at widgets TSearchFields made, so the layout below can place them next
    // to this dialog's own.
    FindTextEdit = FFields.Text;
    FindWhatLabel->setBuddy(FindTextEdit);
    ReplaceWithLabel =
        Named(new QLabel(QStringLiteral("Re&place with:"), this), "ReplaceWithLabel", QStringLiteral("Replace with"));
    ReplaceTextEdit = Named(new QLineEdit(this), "ReplaceTextEdit", QStringLiteral("Replace with"));
    ReplaceWithLabel->setBuddy(ReplaceTextEdit);
    WholeWordCheckBox = FFields.WholeWord;
    MatchCaseCheckBox = FFields.MatchCase;
    RegularExpressionCheckBox = FFields.RegularExpression;
    ErrorLabel = FFields.Error;

    FindNextButton = Named(new QPushButton(QStringLiteral("&Find Next"), this), "FindNextButton", QStringLiteral("Find Next"));
    // Find Next is the default button, so Enter in either edit triggers it; the others have
    // autoDefault off so that focusing them does not take Enter over.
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
    // The dialog takes its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The tab order follows the layout: edits, options, then buttons from top to bottom.
    setTabOrder(FindTextEdit, ReplaceTextEdit);
    setTabOrder(ReplaceTextEdit, WholeWordCheckBox);
    setTabOrder(WholeWordCheckBox, MatchCaseCheckBox);
    setTabOrder(MatchCaseCheckBox, RegularExpressionCheckBox);
    setTabOrder(RegularExpressionCheckBox, FindNextButton);
    setTabOrder(FindNextButton, ReplaceButton);
    setTabOrder(ReplaceButton, ReplaceAllButton);
    setTabOrder(ReplaceAllButton, CancelButton);

    connect(FindTextEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    // Editing the replacement hides any error shown for the last search.
    connect(ReplaceTextEdit, &QLineEdit::textChanged, ErrorLabel, &QLabel::hide);
    // Guards against both an unset callback and an empty find text.
    const auto call = [this](const std::function<void()>& callback) {
        if (callback && !FindText().isEmpty())
            callback();
    };
    // The callback is read when the button is clicked, so OnFind set after construction still
    // takes effect.
    connect(FindNextButton, &QPushButton::clicked, this, [this, call] { call(OnFind); });
    connect(ReplaceButton, &QPushButton::clicked, this, [this, call] { call(OnReplace); });
    connect(ReplaceAllButton, &QPushButton::clicked, this, [this, call] { call(OnReplaceAll); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // With the find text empty at first, the three action buttons start disabled.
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
    return frDown | FFields.CheckedOptions();
}

void TReplaceDialog::SetOptions(int options)
{
    FFields.Check(options);
}

void TReplaceDialog::Execute()
{
    FFields.Present(this);
}

void TReplaceDialog::ShowError(const QString& message)
{
    FFields.ShowError(message);
}

QString TReplaceDialog::ErrorText() const
{
    return FFields.ErrorText();
}

void TReplaceDialog::UpdateButtons()
{
    // An empty find text disables all three action buttons; Cancel stays enabled.
    const bool any = !FindText().isEmpty();
    for (QPushButton* button : {FindNextButton, ReplaceButton, ReplaceAllButton})
        button->setEnabled(any);
}
