/*
 * A modal dialog lists the known encodings so the user can pick one to reopen or save the document
 * in, and its Save form adds a byte-order-mark check box. Each list item carries the encoding name
 * in its user-role data. Encoding reads that name back from the current item, and Mark combines
 * the check box with the mark that encoding has. SelectionChanged keeps the OK button and the
 * check box in step with the current item, and OK accepts only while an encoding is current.
 */
#include "Encodingchoiceform.h"
#include "platform/Dialogflags.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// current preselects the matching list entry, and mark only sets the check box's first state.
TEncodingChoiceForm::TEncodingChoiceForm(TPurpose purpose, const QByteArray& current, TByteOrderMark mark,
                                         QWidget* parent)
    : QDialog(parent, DialogWindowFlags), EncodingList(new QListWidget(this)),
      OkButton(new QPushButton(purpose == TPurpose::Save ? QStringLiteral("&Save") : QStringLiteral("&Reopen"), this)),
      CancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("EncodingChoiceForm"));
    setWindowTitle(purpose == TPurpose::Save ? QStringLiteral("Save with Encoding")
                                             : QStringLiteral("Reopen with Encoding"));
    auto* label = new QLabel(purpose == TPurpose::Save ? QStringLiteral("&Write the file in:")
                                                       : QStringLiteral("&Read the file as:"),
                             this);
    label->setBuddy(EncodingList);
    EncodingList->setObjectName(QStringLiteral("EncodingList"));
    EncodingList->setAccessibleName(QStringLiteral("Encodings"));
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OkButton->setDefault(true);
    for (const TEncodingInfo& info : KnownEncodings()) {
        auto* item = new QListWidgetItem(QString::fromLatin1(info.Caption), EncodingList);
        // The caption is only shown; the name stored here is what Encoding returns.
        item->setData(Qt::UserRole, QByteArray(info.Name));
        // If current matches no entry, no item is current and OK starts disabled.
        if (current == info.Name)
            EncodingList->setCurrentItem(item);
    }
    EncodingList->setMinimumSize(320, 300);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(EncodingList);
    // Only the Save purpose makes the check box. The code below tests MarkBox before each use.
    if (purpose == TPurpose::Save) {
        MarkBox = new QCheckBox(QStringLiteral("With a &byte-order mark"), this);
        MarkBox->setObjectName(QStringLiteral("MarkBox"));
        MarkBox->setChecked(mark != TByteOrderMark::None);
        layout->addWidget(MarkBox);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    // Tab goes down the dialog as it is laid out.
    QWidget::setTabOrder(EncodingList, MarkBox ? static_cast<QWidget*>(MarkBox) : OkButton);
    if (MarkBox)
        QWidget::setTabOrder(MarkBox, OkButton);
    QWidget::setTabOrder(OkButton, CancelButton);

    connect(EncodingList, &QListWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    connect(EncodingList, &QListWidget::itemActivated, this, [this] { accept(); });
    connect(OkButton, &QPushButton::clicked, this, [this] {
        // Enter reaches the default OK button even while it shows nothing selected, so the guard
        // is checked again here.
        if (!Encoding().isEmpty())
            accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the button and check box for the preselected item before the dialog shows.
    SelectionChanged();
    EncodingList->setFocus();
}

QByteArray TEncodingChoiceForm::Encoding() const
{
    const QListWidgetItem* item = EncodingList->currentItem();
    return item ? item->data(Qt::UserRole).toByteArray() : QByteArray();
}

TByteOrderMark TEncodingChoiceForm::Mark() const
{
    if (!MarkBox || !MarkBox->isChecked())
        return TByteOrderMark::None;
    // A checked box still yields None for an encoding that has no mark.
    return MarkOfEncoding(Encoding());
}

void TEncodingChoiceForm::SelectionChanged()
{
    OkButton->setEnabled(!Encoding().isEmpty());
    // Disabling leaves the box's checked state as it was; Mark then reads None through
    // MarkOfEncoding.
    if (MarkBox)
        MarkBox->setEnabled(MarkOfEncoding(Encoding()) != TByteOrderMark::None);
}
