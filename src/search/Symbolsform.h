#pragma once

#include "search/Tagsindex.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

// The list of symbols the symbol commands show: a filter edit over a list of
// "name  kind  file:line" rows, and a line that says what the list is (or
// that the tags are still being made). The filter narrows a given list by
// fuzzy name, or asks a search for every change of its text. Enter goes to
// the chosen symbol.
class TSymbolsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSymbolsForm(QWidget* parent = nullptr);

    // A fixed list, narrowed by the filter.
    void SetTags(std::vector<TTag> tags);
    // The list is asked of `search` for each text of the filter.
    void SetSearch(std::function<std::vector<TTag>(const QString& filter)> search);
    void SetStatus(const QString& text);
    // Lists again (the tags behind it changed).
    void Refresh();
    // Shows the dialog with `title` and an empty filter, the edit focused.
    void Popup(const QString& title);
    // The rows shown, as "name:line" (tests).
    QStringList Rows() const;

    QLineEdit* FilterEdit = nullptr;
    QListWidget* SymbolList = nullptr;
    QLabel* StatusLabel = nullptr;

    static constexpr std::size_t ShownSymbols = 500;

signals:
    void TagChosen(const TTag& tag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void Choose();

    std::vector<TTag> FTags;
    std::function<std::vector<TTag>(const QString&)> FSearch;
    std::vector<TTag> FShown;
};
