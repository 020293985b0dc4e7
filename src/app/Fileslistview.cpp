/*
 * Two pieces make the panel's file list: a model that reads captions from a name list held by
 * reference, limited to its first FCount entries, and a list view that draws its own messages over
 * the rows. The model asks OnGetImage for an icon only when a row's decoration is read, so the
 * icons of rows never drawn are never looked up. The view paints "Loading..." while Tag is 1, and
 * it keeps a wrapping label over the viewport for a folder that could not be read.
 */
#include "Fileslistview.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

TFileNamesModel::TFileNamesModel(const QStringList& names, QObject* parent) : QAbstractListModel(parent), FNames(names)
{
}

void TFileNamesModel::SetItemCount(int count)
{
    // A reset, not inserted rows: the view drops every index it holds and asks for the count and
    // the rows again. The names may therefore change wholesale, as long as the count is set after
    // they do.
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
    // Both bounds are checked because FCount can lag behind a names list that shrank; a row past
    // either end gives an empty value instead of reading out of range.
    if (!index.isValid() || index.row() >= FCount || index.row() >= FNames.size())
        return {};
    const QString& caption = FNames.at(index.row());
    // The tooltip and the accessible text are the caption itself.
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
    // All rows are laid out in one go, not in batches; with uniform sizes that needs no per-row
    // size query.
    setLayoutMode(QListView::SinglePass);
    FNotice = new QLabel(viewport());
    FNotice->setObjectName(QStringLiteral("FilesListNotice"));
    FNotice->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FNotice->setWordWrap(true);
    FNotice->setForegroundRole(QPalette::PlaceholderText);
    FNotice->hide();
}

void TFilesListView::SetNotice(const QString& text)
{
    FNotice->setText(text);
    // A screen reader hears it on the label and as the list's description.
    FNotice->setAccessibleName(text.isEmpty() ? QString() : QStringLiteral("Folder not listed: ") + text);
    setAccessibleDescription(text);
    FNotice->setVisible(!text.isEmpty());
    PlaceNotice();
}

QString TFilesListView::Notice() const
{
    return FNotice->text();
}

void TFilesListView::PlaceNotice()
{
    // Inset 4 pixels at each side and 10 from the top, the same 10 as "Loading...". The height
    // follows the wrapped text, so a viewport 300 wide gives a label 292 wide and as tall as its
    // lines.
    const QRect area = viewport()->rect().adjusted(4, 10, -4, 0);
    FNotice->setGeometry(area.left(), area.top(), area.width(), FNotice->heightForWidth(area.width()));
}

int TFilesListView::SelectedRow() const
{
    // With no selection model this returns -1, as with no selection; single selection makes the
    // first selected row the only one.
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TFilesListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // Drawn after the rows, so the text lies over them.
    if (Tag != 1)
        return;
    QPainter painter(viewport());
    painter.drawText(viewport()->rect().adjusted(0, 10, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     QStringLiteral("Loading..."));
}

void TFilesListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    PlaceNotice();
    // Keeps "Loading..." centred.
    if (Tag == 1)
        viewport()->update();
}

void TFilesListView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted so the event goes no further up; the menu itself is the callback's to show.
    event->accept();
    if (OnContextPopup)
        OnContextPopup(event->globalPos());
}

void TFilesListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class handles selection and activation first; the callback then gets the row under
    // the pointer.
    QListView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (OnDblClick)
        OnDblClick(index.isValid() ? index.row() : -1);
}
