/*
 * Builds the modal "Choose a File..." dialog in code: a list box sits above a Cancel button on the
 * left and an Ok button on the right, at a fixed size. SetFiles fills the list, and
 * GetSelectedFile reads the choice after exec returns.
 */
#include "Recentfilesform.h"
#include "platform/Dialogflags.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TRecentFilesForm::TRecentFilesForm(QWidget* parent)
    : QDialog(parent, DialogWindowFlags), ListBox1(new QListWidget(this)), Button1(new QPushButton(tr("&Ok"), this)),
      Button2(new QPushButton(tr("&Cancel"), this))
{
    setObjectName(QStringLiteral("RecentFilesForm"));
    setWindowTitle(QStringLiteral("Choose a File..."));
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("Recent files"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    ListBox1->setMinimumSize(489, 121);
    // Long paths scroll sideways instead of being cut off.
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Neither button becomes the default, so Enter presses neither.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(ListBox1);
    layout->addLayout(buttons);
    // The window takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, &TRecentFilesForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TRecentFilesForm::ListBox1DblClick);
}

void TRecentFilesForm::SetFiles(const QStringList& files)
{
    ListBox1->clear();
    // Lines appear in the order given; any earlier lines are removed first.
    ListBox1->addItems(files);
}

QString TRecentFilesForm::GetSelectedFile() const
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void TRecentFilesForm::Button1Click()
{
    // Without a selection the click does nothing, and the dialog stays open.
    if (!ListBox1->selectedItems().isEmpty())
        accept();
}

void TRecentFilesForm::ListBox1DblClick()
{
    // A double-click selects its line first, so the same check accepts it.
    Button1Click();
}
