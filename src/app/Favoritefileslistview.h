#pragma once

#include "config/Pathindex.h"

#include <QTreeWidget>

#include <functional>

// The Favorite Files page: one row per file, its caption the file's path,
// the rows in the order of their captions ignoring case (as every list of
// the program). A row is found by its file (TPathIndex) in constant time,
// and thousands of rows are added or removed with one sort or one pass, not
// one per row.
class TFavoriteFilesListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFavoriteFilesListView(QWidget* parent = nullptr);

    // The icon of a row, asked when the row is first drawn.
    std::function<QIcon(const QString& path)> OnGetIcon;

    // The row of the favourite `path`, or null.
    QTreeWidgetItem* FindRow(const QString& path, TPathIndex::TCheck check = TPathIndex::ckRecheck) const;
    // Adds a row for each of `paths` (files not shown yet), each where the
    // order puts it.
    void AddRows(const QStringList& paths);
    void RemoveRow(QTreeWidgetItem* row);
    // Removes the rows of `paths`, in one pass however many they are.
    void RemoveRows(const QStringList& paths);

private:
    QTreeWidgetItem* NewRow(const QString& path);
    // Every row, by the position of its path in FPaths.
    TPathIndex FPaths;
    QList<QTreeWidgetItem*> FRows;
};
