/*
 * Shows a dialog that lists the given highlighters by display name, in the order of the candidates
 * vector, so each list row is that candidate's index. OK accepts only while a row is selected, and
 * None rejects. SelectedIndex maps the selection back to a vector index, or gives -1 when nothing
 * is selected.
 */
#include "Syntaxchoiceform.h"
#include "platform/Dialogflags.h"

#include "config/Syntaxsettings.h"
#include "editor/highlighters/Synhighlighter.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TSyntaxChoicerForm::TSyntaxChoicerForm(const std::vector<TSynCustomHighlighter*>& candidates, QWidget* parent)
    : QDialog(parent, DialogWindowFlags), ListBox1(new QListWidget(this)), OkButton(new QPushButton(QStringLiteral("OK"), this)),
      BitBtn1(new QPushButton(QStringLiteral("None"), this))
{
    setObjectName(QStringLiteral("SyntaxChoicerForm"));
    setWindowTitle(QStringLiteral("Select a Syntax Highlighter"));
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("Syntax highlighters"));
    OkButton->setObjectName(QStringLiteral("OkButton"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    OkButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // With auto-default off and no default button set, pressing Enter clicks neither button, so
    // the dialog cannot close from that key alone.
    OkButton->setAutoDefault(false);
    BitBtn1->setAutoDefault(false);
    for (const TSynCustomHighlighter* candidate : candidates)
        ListBox1->addItem(HighlighterDisplayName(*candidate));
    ListBox1->setMinimumSize(313, 90);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(ListBox1);
    layout->addLayout(buttons);
    // Fixes the dialog at its layout's size hint, so the user cannot resize it and the list stays
    // at least 313 by 90 pixels.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OkButton, &QPushButton::clicked, this, &TSyntaxChoicerForm::OkButtonClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

int TSyntaxChoicerForm::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    // The list keeps its default single selection mode, so at most one item is selected and its
    // row is the chosen candidate.
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

void TSyntaxChoicerForm::OkButtonClick()
{
    // With nothing selected, OK leaves the dialog open instead of accepting with an index of -1.
    if (SelectedIndex() >= 0)
        accept();
}
