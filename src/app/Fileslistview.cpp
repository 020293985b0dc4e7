#include "Fileslistview.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

TFileNamesModel::TFileNamesModel(const QStringList& names, QObject* parent) : QAbstractListModel(parent), FNames(names)
{
}

void TFileNamesModel::SetItemCount(int count)
{
    beginResetModel();
    FCount = count;
    endResetModel();
}

int TFileNamesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FCount;
}

QVariant TFileNamesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FCount || index.row() >= FNames.size())
        return {};
    const QString& caption = FNames.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return caption;
    if (role == Qt::DecorationRole && OnGetImage)
        return OnGetImage(caption);
    return {};
}

TFilesListView::TFilesListView(QWidget* parent) : QListView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Equal rows let the view place any row without asking the ones above
    // it: scrolling a long list touches only the rows shown.
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
}

int TFilesListView::SelectedRow() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TFilesListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (Tag != 1)
        return;
    QPainter painter(viewport());
    painter.drawText(viewport()->rect().adjusted(0, 10, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     QStringLiteral("Loading..."));
}

void TFilesListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Keeps "Loading..." centred.
    if (Tag == 1)
        viewport()->update();
}

void TFilesListView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (OnContextPopup)
        OnContextPopup(event->globalPos());
}

void TFilesListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (OnDblClick)
        OnDblClick(index.isValid() ? index.row() : -1);
}
