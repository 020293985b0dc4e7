/*
 * Lists tags under a filter edit and emits the one chosen. Its source is either a fixed list given
 * by SetTags, which Fill narrows here by fuzzy score, or a search function given by SetSearch,
 * which is called with the filter text; setting one clears the other. Fill builds FShown from
 * whichever source is set, cuts it to ShownSymbols and rebuilds the rows from it, so after each
 * Fill row n is FShown[n]. Choose relies on that to map the current row back to a tag. The event
 * filter sends Enter and the paging keys typed in the edit on to the list.
 */
#include "search/Symbolsform.h"

#include "platform/Dialogflags.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

TSymbolsForm::TSymbolsForm(QWidget* parent)
    : QDialog(parent, DialogWindowFlags)
{
    setObjectName(QStringLiteral("SymbolsForm"));
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setAccessibleName(QStringLiteral("Symbol name"));
    FilterEdit->setPlaceholderText(QStringLiteral("Letters of the name, in order"));
    SymbolList = new QListWidget(this);
    SymbolList->setObjectName(QStringLiteral("SymbolList"));
    SymbolList->setAccessibleName(QStringLiteral("Symbols"));
    SymbolList->setUniformItemSizes(true);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAccessibleName(QStringLiteral("Status"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FilterEdit);
    layout->addWidget(SymbolList);
    layout->addWidget(StatusLabel);
    resize(640, 420);
    // Each change of the filter text refills the list, so a search function is called once per
    // keystroke.
    connect(FilterEdit, &QLineEdit::textChanged, this, [this] { Fill(); });
    // Activating a row chooses the current one; Return and Enter are caught earlier by
    // eventFilter.
    connect(SymbolList, &QListWidget::itemActivated, this, [this] { Choose(); });
    // The edit and the list are both watched, so Return and Enter choose from either, and arrow
    // keys typed in the edit move the list.
    FilterEdit->installEventFilter(this);
    SymbolList->installEventFilter(this);
}

void TSymbolsForm::SetTags(std::vector<TTag> tags)
{
    // Dropping the search makes Fill use FTags, so only one source applies at a time.
    FSearch = nullptr;
    FTags = std::move(tags);
    Fill();
}

void TSymbolsForm::SetSearch(std::function<std::vector<TTag>(const QString&)> search)
{
    // Clearing the fixed list frees its tags while the search is in use.
    FTags.clear();
    FSearch = std::move(search);
    Fill();
}

void TSymbolsForm::SetStatus(const QString& text)
{
    StatusLabel->setText(text);
}

void TSymbolsForm::Refresh()
{
    Fill();
}

void TSymbolsForm::Popup(const QString& title)
{
    setWindowTitle(title);
    setAccessibleName(title);
    // Clearing emits textChanged only when the text was not already empty, so the Fill below also
    // covers an empty filter and a source that was changed while the dialog was hidden.
    FilterEdit->clear();
    Fill();
    show();
    raise();
    activateWindow();
    FilterEdit->setFocus();
}

QStringList TSymbolsForm::Rows() const
{
    QStringList rows;
    for (const TTag& tag : FShown)
        rows << QStringLiteral("%1:%2").arg(tag.Name).arg(tag.Line);
    return rows;
}

void TSymbolsForm::Fill()
{
    const QString filter = FilterEdit->text();
    if (FSearch) {
        // The search sees the raw filter, empty included, and its order is kept; the result is
        // only cut to ShownSymbols below.
        FShown = FSearch(filter);
    } else if (filter.isEmpty()) {
        FShown = FTags;
    } else {
        // The given order (lines, or files) among equal scores.
        const TFuzzyQuery query(filter);
        // Pairs of negated score and index, so an ascending sort puts the highest score first:
        // scores 5, 9, 5 at indexes 0, 1, 2 become (-5,0), (-9,1), (-5,2) and sort to indexes 1,
        // 0, 2.
        std::vector<std::pair<int, std::size_t>> scored;
        for (std::size_t i = 0; i < FTags.size(); ++i)
            if (const int score = query.Score(FTags[i].Name.toStdString(), 0); score != TFuzzyQuery::NoMatch)
                scored.emplace_back(-score, i);
        std::stable_sort(scored.begin(), scored.end());
        FShown.clear();
        for (const auto& [score, i] : scored)
            FShown.push_back(FTags[i]);
    }
    // Only the first 500 are kept (the best ones when the list was scored), so the widget never
    // holds more rows than that.
    if (FShown.size() > ShownSymbols)
        FShown.resize(ShownSymbols);
    SymbolList->clear();
    for (const TTag& tag : FShown) {
        // A scope of "class:Shape" shows as " (class:Shape)" after the name; an empty scope adds
        // nothing.
        const QString scope = tag.Scope.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(tag.Scope);
        SymbolList->addItem(QStringLiteral("%1%2    %3    %4:%5").arg(tag.Name, scope, tag.Kind, tag.File).arg(tag.Line));
    }
    // The first row becomes current, so Enter right after typing chooses the top entry.
    if (SymbolList->count() > 0)
        SymbolList->setCurrentRow(0);
}

void TSymbolsForm::Choose()
{
    const int row = SymbolList->currentRow();
    // No current row (-1, as in an empty list) chooses nothing.
    if (row < 0 || std::size_t(row) >= FShown.size())
        return;
    // A copy, so the reference that is emitted stays valid even if a receiver refills FShown.
    const TTag tag = FShown[std::size_t(row)];
    // The dialog is hidden before the signal, so it is gone by the time the receiver acts on the
    // tag.
    hide();
    emit TagChosen(tag);
}

bool TSymbolsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Choose();
        // The key is consumed, so Choose runs once and the list does not also act on it.
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (watched == FilterEdit) {
            // A fresh copy goes to the list so its current row moves while focus stays in the
            // edit; the original is consumed so the edit ignores it.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(SymbolList, &copy);
            return true;
        }
        // In the list itself these keys go on to it as usual.
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
