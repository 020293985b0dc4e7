#include "Favoritefileslistview.h"

#include "platform/Stringlists.h"

#include <algorithm>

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
    auto* row = new QTreeWidgetItem(QStringList{path});
    if (OnGetIcon)
        row->setIcon(0, OnGetIcon(path));
    // What the file is, is taken by the first lookup that needs it.
    FPaths.Append(path, std::nullopt);
    FRows << row;
    return row;
}

void TFavoriteFilesListView::AddRows(const QStringList& paths)
{
    if (topLevelItemCount() == 0) {
        QStringList sorted = paths;
        SortIgnoringCase(sorted);
        QList<QTreeWidgetItem*> rows;
        rows.reserve(sorted.size());
        for (const QString& path : sorted)
            rows << NewRow(path);
        addTopLevelItems(rows);
        return;
    }
    // One by one into a list that is in order already.
    for (const QString& path : paths) {
        int low = 0;
        int high = topLevelItemCount();
        while (low < high) {
            const int middle = (low + high) / 2;
            if (CompareTextLocale(topLevelItem(middle)->text(0), path) <= 0)
                low = middle + 1;
            else
                high = middle;
        }
        insertTopLevelItem(low, NewRow(path));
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
