#include "Favoritefileslistview.h"

#include "platform/Stringlists.h"

#include <algorithm>
#include <optional>

namespace {

// A row that looks its icon up when it is first drawn (or asked for): the
// file's type is read from its name, and a start with thousands of
// favourites reads none of those never shown.
class TFavoriteRow : public QTreeWidgetItem {
public:
    TFavoriteRow(const QString& path, const std::function<QIcon(const QString& path)>& getIcon)
        : QTreeWidgetItem(QStringList{path}), FGetIcon(getIcon)
    {
    }
    QVariant data(int column, int role) const override
    {
        if (column != 0 || role != Qt::DecorationRole || !FGetIcon)
            return QTreeWidgetItem::data(column, role);
        if (!FIcon)
            FIcon = FGetIcon(text(0));
        return *FIcon;
    }

private:
    // The view's, which outlives its rows.
    const std::function<QIcon(const QString& path)>& FGetIcon;
    mutable std::optional<QIcon> FIcon;
};

} // namespace

TFavoriteFilesListView::TFavoriteFilesListView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // The order is kept here: a sorting tree widget sorts again whenever it
    // is read after a change, and it would set "B" before "a".
    setSortingEnabled(false);
}

QTreeWidgetItem* TFavoriteFilesListView::FindRow(const QString& path, TPathIndex::TCheck check) const
{
    const qsizetype position = FPaths.IndexOf(path, check);
    return position < 0 ? nullptr : FRows.at(position);
}

QTreeWidgetItem* TFavoriteFilesListView::NewRow(const QString& path)
{
    auto* row = new TFavoriteRow(path, OnGetIcon);
    // What the file is, is taken by the first lookup that needs it.
    FPaths.Append(path, std::nullopt);
    FRows << row;
    return row;
}

void TFavoriteFilesListView::AddRows(const QStringList& paths)
{
    QStringList sorted = paths;
    SortIgnoringCase(sorted);
    // Into a list that is in order already: the new rows that fall between
    // the same two rows go in together.
    int low = 0;
    for (qsizetype i = 0; i < sorted.size();) {
        int high = topLevelItemCount();
        while (low < high) {
            const int middle = (low + high) / 2;
            if (CompareTextLocale(topLevelItem(middle)->text(0), sorted[i]) <= 0)
                low = middle + 1;
            else
                high = middle;
        }
        const QTreeWidgetItem* next = low < topLevelItemCount() ? topLevelItem(low) : nullptr;
        QList<QTreeWidgetItem*> rows;
        do
            rows << NewRow(sorted[i++]);
        while (i < sorted.size() && (!next || CompareTextLocale(next->text(0), sorted[i]) > 0));
        insertTopLevelItems(low, rows);
        low += int(rows.size());
    }
}

void TFavoriteFilesListView::RemoveRow(QTreeWidgetItem* row)
{
    const qsizetype position = FRows.indexOf(row);
    if (position < 0)
        return;
    FRows.removeAt(position);
    FPaths.RemoveAt(position);
    delete row;
}

void TFavoriteFilesListView::RemoveRows(const QStringList& paths)
{
    std::vector<bool> kept(size_t(FRows.size()), true);
    QList<QTreeWidgetItem*> removed;
    for (const QString& path : paths) {
        const qsizetype position = FPaths.IndexOf(path);
        if (position >= 0 && kept[size_t(position)]) {
            kept[size_t(position)] = false;
            removed << FRows.at(position);
        }
    }
    if (removed.isEmpty())
        return;
    QList<QTreeWidgetItem*> rows;
    rows.reserve(FRows.size() - removed.size());
    for (qsizetype i = 0; i < FRows.size(); ++i)
        if (kept[size_t(i)])
            rows << FRows.at(i);
    FRows = rows;
    FPaths.Retain(kept);
    qDeleteAll(removed);
}
