/*
 * Builds the go-to-line dialog and keeps its edit holding a valid number. The constructor lays out
 * the label, edit and buttons and filters the edit's events. Each show the program asks for adds a
 * digits-only validator once and selects the text. Leaving the edit with an invalid number queues
 * a return of the focus, and OK accepts only when LineNumberOf finds a number. GetLineNumber reads
 * the edit separately and throws when it does not convert.
 */
#include "Linenumberform.h"
#include "platform/Dialogflags.h"
#include "platform/Exception.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSpacerItem>

#include <algorithm>

int LineNumberOf(const QString& text)
{
    bool converted = false;
    // toInt fails on empty text and past the int range: "99999999999" gives converted false and so
    // -1, while "-3" converts but is negative, also -1.
    const int number = text.toInt(&converted);
    return converted && number >= 0 ? number : -1;
}

TGoToLineForm::TGoToLineForm(QWidget* parent)
    : QDialog(parent, DialogWindowFlags)
{
    setObjectName(QStringLiteral("GoToLineForm"));
    setWindowTitle(QStringLiteral("Go to Line Number"));

    Label1 = new QLabel(QStringLiteral("Line Number:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(QStringLiteral("0"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(Button2);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Edit1, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    // The fixed size follows the contents; this row keeps the whole title.
    const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
    // The row is at least 211 pixels wide, or the title's room if wider, less the 5 + 5 margins:
    // 201 for a short title.
    layout->addItem(new QSpacerItem(std::max(211, TitleRoom(this)) - margins, 0), 2, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Edit1->installEventFilter(this);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TGoToLineForm::SetLineNumber(int number)
{
    Edit1->setText(QString::number(number));
}

int TGoToLineForm::GetLineNumber() const
{
    bool converted = false;
    // Unlike LineNumberOf this accepts negative numbers, so text put in by SetLineNumber(-2)
    // returns -2.
    const int number = Edit1->text().toInt(&converted);
    if (!converted)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(Edit1->text()));
    return number;
}

void TGoToLineForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows sent by the window system, such as restoring a minimized dialog, leave the text and
    // its selection as they were.
    if (!event->spontaneous())
        FormShow();
}

void TGoToLineForm::FormShow()
{
    // Made once and owned by Edit1; it limits typing but not what setText puts in.
    if (!Edit1->validator())
        Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit1));
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->selectAll();
}

bool TGoToLineForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this dialog leaves the edit; the
        // dialog losing the active window or closing does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            Edit1Exit();
    }
    return QDialog::eventFilter(watched, event);
}

void TGoToLineForm::Edit1Exit()
{
    if (LineNumberOf(Edit1->text()) >= 0)
        return;
    // Taking the focus back while it is still being handed over would be
    // undone by that hand-over: do it once the event has been handled.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The dialog may have closed before this queued call runs.
            if (!isVisible())
                return;
            Edit1->setFocus(Qt::OtherFocusReason);
            Edit1->selectAll();
        },
        Qt::QueuedConnection);
}

void TGoToLineForm::OKButtonClick()
{
    // With an invalid number OK, or Enter through the default button, leaves the dialog open.
    if (LineNumberOf(Edit1->text()) >= 0)
        accept();
}
