/*
 * An editor for an ordered list of file patterns or extensions: a list with up and down arrows, an
 * edit for a new entry, and Add, Replace and Remove buttons. Typed text is normalized by EntryOf
 * according to the kind before it is compared or stored, and CanAddEntry and CanReplaceEntry
 * decide whether Add and Replace are on. Selection changes go through UpdateButtons and text
 * changes through EditChange, so the buttons follow the list and the edit. An event filter clears
 * the selection on a click on empty list space and greys the rule text along with the edit.
 */
#include "Entrylisteditor.h"

#include "Extensionrules.h"
#include "config/Utilwidgets.h"
#include "platform/Stringlists.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Names a widget and returns it, so creating and naming fit in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* objectName, const QString& accessibleName)
{
    NameControl(widget, objectName, accessibleName);
    return widget;
}

QPushButton* ArrowButton(const char* objectName, const QString& arrow, const QString& accessibleName, QWidget* parent)
{
    auto* button = Named(new QPushButton(arrow, parent), objectName, accessibleName);
    // Without auto-default, a focused button does not become the dialog's default.
    button->setAutoDefault(false);
    // The width is the arrow glyph plus 12 pixels.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(arrow) + 12);
    return button;
}

QPushButton* CommandButton(const char* objectName, const QString& caption, const QString& accessibleName,
                           QWidget* parent)
{
    auto* button = Named(new QPushButton(caption, parent), objectName, accessibleName);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TEntryListEditor::TEntryListEditor(const Names& names, Kind kind, QWidget* parent) : QWidget(parent), FKind(kind)
{
    // names.what goes into each accessible name: with "extension", the up arrow is "Move extension
    // up".
    const QString what = QString::fromLatin1(names.what);
    List = Named(new QListWidget(this), names.list, QStringLiteral("%1 list").arg(what));
    UpButton = ArrowButton("UpButton", QStringLiteral("▲"), QStringLiteral("Move %1 up").arg(what), this);
    DownButton = ArrowButton("DownButton", QStringLiteral("▼"), QStringLiteral("Move %1 down").arg(what), this);
    Edit = Named(new QLineEdit(this), names.edit, QStringLiteral("New %1").arg(what));
    AddButton = CommandButton("AddButton", QStringLiteral("Add"), QStringLiteral("Add %1").arg(what), this);
    ReplaceButton =
        CommandButton("ReplaceButton", QStringLiteral("Replace"), QStringLiteral("Replace %1").arg(what), this);
    RemoveButton = CommandButton("RemoveButton", QStringLiteral("Remove"), QStringLiteral("Remove %1").arg(what), this);
    // How typed text becomes an entry, said where it is typed.
    RuleLabel = new QLabel(EntryRuleText(EntryOf(QStringLiteral("cpp"))), this);
    NameControl(RuleLabel, "RuleLabel", RuleLabel->text());
    RuleLabel->setWordWrap(true);
    // The buddy ties the rule label to the edit it explains.
    RuleLabel->setBuddy(Edit);
    Edit->setAccessibleDescription(RuleLabel->text());
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for a handful of entries; the list scrolls beyond that, and the
    // dialogs stay small enough for a scaled desktop.
    const int listHeight = List->fontMetrics().lineSpacing() * 6 + 2 * List->frameWidth();
    List->setMinimumHeight(listHeight);
    List->setMaximumHeight(listHeight);

    auto* arrows = new QVBoxLayout;
    arrows->addWidget(UpButton);
    arrows->addWidget(DownButton);
    arrows->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddButton);
    buttons->addWidget(ReplaceButton);
    buttons->addWidget(RemoveButton);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(List, 0, 0);
    layout->addLayout(arrows, 0, 1);
    layout->addWidget(RuleLabel, 1, 0);
    layout->addWidget(Edit, 2, 0);
    layout->addLayout(buttons, 3, 0);
    setTabOrder(List, UpButton);
    setTabOrder(UpButton, DownButton);
    setTabOrder(DownButton, Edit);
    setTabOrder(Edit, AddButton);
    setTabOrder(AddButton, ReplaceButton);
    setTabOrder(ReplaceButton, RemoveButton);

    // The viewport, not the list, receives the mouse presses.
    List->viewport()->installEventFilter(this);
    Edit->installEventFilter(this);
    // Both signals are used because the current row and the selection can change apart; Selected
    // reads the selection.
    connect(List, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(Selected()); });
    connect(List, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(Selected()); });
    connect(Edit, &QLineEdit::textChanged, this, &TEntryListEditor::EditChange);
    connect(AddButton, &QPushButton::clicked, this, &TEntryListEditor::AddButtonClick);
    connect(ReplaceButton, &QPushButton::clicked, this, &TEntryListEditor::ReplaceButtonClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TEntryListEditor::RemoveButtonClick);
    connect(UpButton, &QPushButton::clicked, this, &TEntryListEditor::UpButtonClick);
    connect(DownButton, &QPushButton::clicked, this, &TEntryListEditor::DownButtonClick);
    // Nothing is selected and the edit is empty, so only a valid entry typed later turns Add on.
    UpdateButtons(-1);
    AddButton->setEnabled(false);
}

QStringList TEntryListEditor::Items() const
{
    QStringList items;
    for (int row = 0; row < List->count(); ++row)
        items << List->item(row)->text();
    return items;
}

void TEntryListEditor::SetItems(const QStringList& items)
{
    List->clear();
    List->addItems(items);
    // The selection went with clear, so the buttons are set as for no selection.
    UpdateButtons(-1);
}

int TEntryListEditor::Selected() const
{
    const QList<QListWidgetItem*> selected = List->selectedItems();
    // In single selection mode the first selected item is the only one.
    return selected.isEmpty() ? -1 : List->row(selected.first());
}

void TEntryListEditor::Select(int position)
{
    // A position out of range, -1 included, clears both the selection and the current row.
    if (position >= 0 && position < List->count()) {
        List->setCurrentRow(position, QItemSelectionModel::ClearAndSelect);
    } else {
        List->clearSelection();
        List->setCurrentRow(-1);
    }
    UpdateButtons(Selected());
}

void TEntryListEditor::UpdateButtons(int position)
{
    RemoveButton->setEnabled(position >= 0);
    ReplaceButton->setEnabled(CanReplace(position));
    UpButton->setEnabled(position > 0);
    // With 3 rows, Down is off for row 2 and on for rows 0 and 1.
    DownButton->setEnabled(position >= 0 && position < List->count() - 1);
}

QString TEntryListEditor::EntryOf(const QString& text) const
{
    // Patterns are normalized as patterns, and any other kind as extensions.
    return FKind == Kind::Patterns ? NormalizePattern(text) : ExtensionOfEntry(text);
}

QString TEntryListEditor::EntryOfEdit() const
{
    return EntryOf(Edit->text());
}

bool TEntryListEditor::CanAdd() const
{
    // Add of a listed entry typed another way selects it.
    return !EntryOfEdit().isEmpty() && CanAddEntry(Items(), Edit->text().trimmed());
}

bool TEntryListEditor::CanReplace(int position) const
{
    const QString entry = EntryOfEdit();
    // An empty normalized entry never replaces anything.
    return !entry.isEmpty() && CanReplaceEntry(Items(), position, entry);
}

void TEntryListEditor::EditChange()
{
    // Recomputed on every keystroke.
    AddButton->setEnabled(CanAdd());
    ReplaceButton->setEnabled(CanReplace(Selected()));
}

void TEntryListEditor::AddButtonClick()
{
    if (!CanAdd())
        return;
    const QString entry = EntryOfEdit();
    // An entry that is already listed is only selected, not added twice: with "cpp" listed, typing
    // text that normalizes to "cpp" selects its row.
    int position = static_cast<int>(IndexOfText(Items(), entry));
    if (position < 0) {
        List->addItem(entry);
        position = List->count() - 1;
    }
    Select(position);
    Edit->clear();
    // Add stays off until something new is typed.
    AddButton->setEnabled(false);
}

void TEntryListEditor::ReplaceButtonClick()
{
    const int position = Selected();
    if (!CanReplace(position))
        return;
    // The text changes in place, keeping the row's position and selection.
    List->item(position)->setText(EntryOfEdit());
    // Recomputed because the row now holds the edit's entry.
    UpdateButtons(position);
}

void TEntryListEditor::RemoveButtonClick()
{
    const int position = Selected();
    if (position < 0)
        return;
    // takeItem hands the item back, so it is deleted here. Removing row 1 of 3 selects the old row
    // 2, now at 1; removing row 2 of 3 selects nothing.
    delete List->takeItem(position);
    // The entry that moved up into the removed one's place takes the
    // selection; after the last entry nothing does.
    Select(position < List->count() ? position : -1);
}

void TEntryListEditor::Exchange(int position, int other)
{
    // Take and insert swap neighbours: row 2 moved up is taken, the rows after it shift, and it
    // goes in at 1, pushing the old row 1 down to 2.
    QListWidgetItem* item = List->takeItem(position);
    List->insertItem(other, item);
    Select(other);
}

void TEntryListEditor::UpButtonClick()
{
    const int position = Selected();
    if (position > 0)
        Exchange(position, position - 1);
}

void TEntryListEditor::DownButtonClick()
{
    const int position = Selected();
    if (position >= 0 && position < List->count() - 1)
        Exchange(position, position + 1);
}

bool TEntryListEditor::eventFilter(QObject* watched, QEvent* event)
{
    // A press below the last entry drops the selection instead of keeping it.
    if (watched == List->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A null item means the press landed on blank space below the entries.
        if (!List->itemAt(press->position().toPoint())) {
            Select(-1);
            // Consumed, so the list does not run its own press handling.
            return true;
        }
    }
    // The rule is greyed with the edit it explains.
    if (watched == Edit && event->type() == QEvent::EnabledChange)
        RuleLabel->setEnabled(Edit->isEnabled());
    // All other events pass on unchanged.
    return QWidget::eventFilter(watched, event);
}
