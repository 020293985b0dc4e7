#include "search/Filesearchresults.h"

#include "config/Utilwidgets.h"
#include "platform/Finddialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

TFileSearchResultsForm* FileSearchResultsForm = nullptr;

namespace {

enum TResultColumn : int { rcPath = 0, rcText = 1, rcCount = 2 };

const QString CancelledCaption = QStringLiteral("** Search Cancelled **");

// Draws the Text column: the line with the matched part in bold.
class TMatchTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        const auto* model = static_cast<const TFileSearchResultsModel*>(index.model());
        const ResultInfo& row = model->Results()[static_cast<std::size_t>(index.row())];
        if (row.Cancelled)
            return;
        painter->save();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &background, widget);
        painter->setClipRect(rect);
        const int before = row.MatchStart - 1;
        const int matched = row.MatchEnd - row.MatchStart;
        DrawTextPiece(painter, rect, option.font, row.LineText.left(before), false);
        DrawTextPiece(painter, rect, option.font, row.LineText.mid(before, matched), true);
        DrawTextPiece(painter, rect, option.font, row.LineText.mid(before + matched), false);
        painter->restore();
    }

private:
    // Draws `text` at the rectangle's left edge and moves that edge past it.
    static void DrawTextPiece(QPainter* painter, QRect& rect, QFont font, const QString& text, bool bold)
    {
        if (rect.width() <= 0 || text.isEmpty())
            return;
        font.setBold(bold);
        painter->setFont(font);
        const int width = QFontMetrics(font).horizontalAdvance(text);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        rect.setLeft(rect.left() + width);
    }
};

} // namespace

// --- TFileSearchResultsModel -----------------------------------------------

int TFileSearchResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FResults.size());
}

int TFileSearchResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rcCount;
}

QVariant TFileSearchResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const ResultInfo& row = FResults[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (index.column() == rcPath)
            return row.Cancelled ? CancelledCaption : QStringLiteral("%1 (%2):").arg(row.FileName).arg(row.Position);
        return row.LineText;
    }
    if (role == Qt::FontRole && row.Cancelled) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

QVariant TFileSearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == rcPath ? QStringLiteral("Path") : QStringLiteral("Text");
}

void TFileSearchResultsModel::Append(std::vector<ResultInfo>&& rows)
{
    if (rows.empty())
        return;
    const int first = static_cast<int>(FResults.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    if (FResults.empty())
        FResults = std::move(rows);
    else
        std::move(rows.begin(), rows.end(), std::back_inserter(FResults));
    endInsertRows();
}

void TFileSearchResultsModel::Clear()
{
    beginResetModel();
    FResults = {};
    endResetModel();
}

// --- TFileSearchResultsForm ------------------------------------------------

TFileSearchResultsForm::TFileSearchResultsForm(QWidget* owner) : QDockWidget(owner)
{
    NameControl(this, "FileSearchResultsForm", QStringLiteral("Search Results"));
    setWindowTitle(QStringLiteral("Search Results"));
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
    setAllowedAreas(Qt::BottomDockWidgetArea);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FModel = new TFileSearchResultsModel(this);
    ListView1 = new QTreeView(client);
    NameControl(ListView1, "ListView1", QStringLiteral("Search results"));
    ListView1->setModel(FModel);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true); // rows are measured once, not one by one
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setItemDelegateForColumn(rcText, new TMatchTextDelegate(ListView1));
    ListView1->header()->setSectionsClickable(false);
    ListView1->header()->setStretchLastSection(true);
    ListView1->setColumnWidth(rcPath, 100);
    ListView1->setColumnWidth(rcText, 350);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView1, &QTreeView::activated, this, &TFileSearchResultsForm::ListView1DblClick);
    connect(ListView1, &QWidget::customContextMenuRequested, this, &TFileSearchResultsForm::ListView1ContextPopup);
    layout->addWidget(ListView1, 1);

    StatusBar1 = new QLabel(client);
    NameControl(StatusBar1, "StatusBar1", QStringLiteral("Search status"));
    StatusBar1->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(StatusBar1);
    setWidget(client);

    PopupMenu1 = new QMenu(this);
    NameControl(PopupMenu1, "PopupMenu1", QStringLiteral("Search results menu"));
    ClearResults1 = PopupMenu1->addAction(QStringLiteral("&Clear Results"));
    ClearResults1->setObjectName(QStringLiteral("ClearResults1"));
    connect(ClearResults1, &QAction::triggered, this, &TFileSearchResultsForm::ClearResults);

    resize(612, 184);
    FileSearchResultsForm = this;
}

TFileSearchResultsForm::~TFileSearchResultsForm()
{
    StopScan();
    if (FileSearchResultsForm == this)
        FileSearchResultsForm = nullptr;
}

void TFileSearchResultsForm::Scan(const QString& folder, const QString& searchText, bool includeSubfolders,
                                  int findOptions)
{
    StopScan();
    ClearResults();
    FCloseRequested = false;
    StatusBar1->setText(QStringLiteral("Scanning..."));
    ListView1->setCursor(Qt::BusyCursor);
    qApp->installEventFilter(this);
    TScanRequest request{folder, searchText, includeSubfolders, (findOptions & frMatchCase) != 0,
                         (findOptions & frWholeWord) != 0};
    // Runs on a worker thread: only posts the taking of the rows to this
    // window's thread (dropped if the window has gone).
    FScan = std::make_unique<TFileScan>(std::move(request), [this] {
        QMetaObject::invokeMethod(this, &TFileSearchResultsForm::TakeRows, Qt::QueuedConnection);
    });
    FScan->Start();
}

void TFileSearchResultsForm::CancelScan()
{
    if (FScan)
        FScan->Cancel();
}

void TFileSearchResultsForm::TakeRows()
{
    if (!FScan)
        return;
    bool finished = false;
    std::vector<ResultInfo> rows = FScan->TakeRows(finished);
    FMatchCount += static_cast<int>(rows.size());
    if (!rows.empty()) {
        FModel->Append(std::move(rows));
        WidenPathColumn();
    }
    if (finished)
        FinishScan(FScan->WasCancelled());
}

// The Path column grows to show the rows on screen (the view measures only
// those), and never shrinks while the rows come in.
void TFileSearchResultsForm::WidenPathColumn()
{
    const int before = std::max(ListView1->columnWidth(rcPath), 100);
    ListView1->resizeColumnToContents(rcPath);
    if (ListView1->columnWidth(rcPath) < before)
        ListView1->setColumnWidth(rcPath, before);
}

void TFileSearchResultsForm::FinishScan(bool cancelled)
{
    StopScan();
    if (cancelled)
        AddCancelledRow();
    ShowCount();
    if (FCloseRequested) {
        deleteLater();
        return;
    }
    if (OnScanFinished)
        OnScanFinished(!FModel->Results().empty());
}

// Ends the scan without a word: its threads are stopped and joined.
void TFileSearchResultsForm::StopScan()
{
    if (!FScan)
        return;
    qApp->removeEventFilter(this);
    ListView1->unsetCursor();
    FScan.reset();
}

void TFileSearchResultsForm::AddCancelledRow()
{
    std::vector<ResultInfo> row(1);
    row[0].Cancelled = true;
    FModel->Append(std::move(row));
}

void TFileSearchResultsForm::ClearResults()
{
    FModel->Clear();
    FMatchCount = 0;
    if (!Scanning())
        ShowCount();
}

void TFileSearchResultsForm::ShowCount()
{
    StatusBar1->setText(QStringLiteral("Results Founds: %1").arg(FMatchCount));
}

void TFileSearchResultsForm::ListView1DblClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const ResultInfo& row = FModel->Results()[static_cast<std::size_t>(index.row())];
    if (row.Cancelled || !OnOpenFile)
        return;
    // Copies: opening the file may let events run that change the rows.
    const QString fileName = row.FileName;
    const qint64 position = row.Position;
    OnOpenFile(fileName, position);
}

void TFileSearchResultsForm::ListView1ContextPopup(const QPoint& mousePos)
{
    if (FModel->Results().empty())
        return;
    PopupMenu1->popup(ListView1->viewport()->mapToGlobal(mousePos));
}

// Closing while a scan runs hides the window at once; it goes when the
// scan's threads have stopped. Closing it otherwise frees it.
void TFileSearchResultsForm::closeEvent(QCloseEvent* event)
{
    FCloseRequested = true;
    event->accept();
    if (Scanning()) {
        setFloating(true);
        hide();
        FScan->Cancel();
        return;
    }
    deleteLater();
}

// Escape in any window of the program cancels the scan; the key still does
// what it does there.
bool TFileSearchResultsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        CancelScan();
    return QDockWidget::eventFilter(watched, event);
}
