#include "search/Filesearchresults.h"

#include "config/Utilwidgets.h"
#include "platform/Finddialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TFileSearchResultsForm* FileSearchResultsForm = nullptr;

namespace {

enum TResultColumn : int { rcPath = 0, rcText = 1, rcCount = 2 };

const QString CancelledCaption = QStringLiteral("** Search Cancelled **");

// Rows put into the list per step, the time the steps of one turn of the
// event loop may take together (rows arriving faster wait for a later turn),
// and the pause between two such turns.
constexpr std::size_t AppendSliceRows = 2048;
constexpr qint64 AppendBudgetNs = 6'000'000;
constexpr int AppendIntervalMs = 16;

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
        if (row.Cancelled())
            return;
        painter->save();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &background, widget);
        painter->setClipRect(rect);
        const ResultInfo::TShownParts parts = row.ShownParts();
        DrawTextPiece(painter, rect, option.font, parts.Before, false);
        DrawTextPiece(painter, rect, option.font, parts.Match, true);
        DrawTextPiece(painter, rect, option.font, parts.After, false);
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
            return row.Cancelled() ? CancelledCaption : QStringLiteral("%1 (%2):").arg(row.FileName()).arg(row.Position);
        return row.LineText();
    }
    if (role == Qt::FontRole && row.Cancelled()) {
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

void TFileSearchResultsModel::Append(const TResultList& rows, std::size_t first, std::size_t count)
{
    count = std::min(count, rows.size() - std::min(first, rows.size()));
    if (count == 0)
        return;
    const int start = static_cast<int>(FResults.size());
    beginInsertRows({}, start, start + static_cast<int>(count) - 1);
    FResults.Append(rows, first, count);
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
    // A table, not a tree: a tree view keeps an item of its own per row and
    // lays them all out again whenever rows are added; a table with rows of
    // one fixed height only formats the rows it draws.
    ListView1 = new QTableView(client);
    NameControl(ListView1, "ListView1", QStringLiteral("Search results"));
    ListView1->setModel(FModel);
    ListView1->setShowGrid(false);
    ListView1->setWordWrap(false);
    ListView1->setTabKeyNavigation(false);
    ListView1->setCornerButtonEnabled(false);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setItemDelegateForColumn(rcText, new TMatchTextDelegate(ListView1));
    ListView1->horizontalHeader()->setSectionsClickable(false);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListView1->horizontalHeader()->setStretchLastSection(true);
    ListView1->setColumnWidth(rcPath, 100);
    ListView1->setColumnWidth(rcText, 350);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView1, &QTableView::activated, this, &TFileSearchResultsForm::ListView1DblClick);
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

    FAppendTimer = new QTimer(this);
    FAppendTimer->setSingleShot(true);
    connect(FAppendTimer, &QTimer::timeout, this, &TFileSearchResultsForm::AppendPending);
    FTakeRetryTimer = new QTimer(this);
    FTakeRetryTimer->setSingleShot(true);
    FTakeRetryTimer->setInterval(1);
    connect(FTakeRetryTimer, &QTimer::timeout, this, &TFileSearchResultsForm::TakeRows);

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
                                  int findOptions, const TSearchScopeOptions& scope)
{
    StopScan();
    ClearResults();
    FCloseRequested = false;
    StatusBar1->setText(QStringLiteral("Scanning..."));
    ListView1->setCursor(Qt::BusyCursor);
    qApp->installEventFilter(this);
    TScanRequest request{folder, searchText, includeSubfolders, (findOptions & frMatchCase) != 0,
                         (findOptions & frWholeWord) != 0};
    request.Scope = scope;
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
    TResultList rows;
    if (!FScan->TryTakeRows(rows, finished)) {
        FTakeRetryTimer->start(); // a scan thread has them: try again soon
        return;
    }
    FPending.Append(rows);
    FScanDone = FScanDone || finished;
    // The first rows show at once; later ones gather for a moment, since
    // every addition redraws the list.
    if (!FAppendTimer->isActive())
        FAppendTimer->start(FModel->rowCount() == 0 ? 0 : AppendIntervalMs);
}

// Puts pending rows into the list for as long as the budget of one turn
// allows, then lets the event loop run before going on. A timer, not a posted
// call, brings it back: posted calls can run one after the other before the
// loop looks at input and timers again.
void TFileSearchResultsForm::AppendPending()
{
    if (!FScan)
        return;
    if (FCloseRequested) {
        FPending.Clear(); // nobody will see them
        FPendingTaken = 0;
    }
    QElapsedTimer clock;
    clock.start();
    const int before = FModel->rowCount();
    while (!FPending.empty() && clock.nsecsElapsed() < AppendBudgetNs) {
        const std::size_t count = std::min(AppendSliceRows, FPending.size() - FPendingTaken);
        FModel->Append(FPending, FPendingTaken, count);
        FMatchCount += static_cast<int>(count);
        FPendingTaken += count;
        if (FPendingTaken == FPending.size()) {
            FPending.Clear();
            FPendingTaken = 0;
        }
    }
    if (FModel->rowCount() > before)
        WidenPathColumn();
    if (!FPending.empty()) {
        FAppendTimer->start(AppendIntervalMs);
        return;
    }
    if (FScanDone)
        FinishScan(FScan->WasCancelled());
}

// The Path column grows to show the rows on screen, and never shrinks while
// the rows come in. Only those rows are measured: asking the view would
// measure every row while the window is hidden.
void TFileSearchResultsForm::WidenPathColumn()
{
    if (!ListView1->isVisible())
        return;
    const int first = ListView1->rowAt(0);
    if (first < 0)
        return;
    int last = ListView1->rowAt(ListView1->viewport()->height() - 1);
    if (last < 0)
        last = FModel->rowCount() - 1;
    int widest = std::max(ListView1->columnWidth(rcPath), 100);
    for (int row = first; row <= last; ++row)
        widest = std::max(widest, ListView1->sizeHintForIndex(FModel->index(row, rcPath)).width());
    if (widest > ListView1->columnWidth(rcPath))
        ListView1->setColumnWidth(rcPath, widest);
}

void TFileSearchResultsForm::FinishScan(bool cancelled)
{
    if (FScan)
        FUnreadable = ScopeSummary(*FScan);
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
    FAppendTimer->stop();
    FTakeRetryTimer->stop();
    FPending = {};
    FPendingTaken = 0;
    FScanDone = false;
}

void TFileSearchResultsForm::AddCancelledRow()
{
    static const ResultInfo Cancelled; // a row without a line
    TResultList row;
    row.Append(std::span(&Cancelled, 1), nullptr);
    FModel->Append(row, 0, 1);
}

void TFileSearchResultsForm::ClearResults()
{
    FModel->Clear();
    FMatchCount = 0;
    FUnreadable.clear();
    if (!Scanning())
        ShowCount();
}

// What the scan could not read or use, and a folder it did not search at
// all, in words; empty when there is nothing to say.
QString TFileSearchResultsForm::ScopeSummary(const TFileScan& scan)
{
    if (scan.FolderExcluded())
        return QStringLiteral("the folder to search is excluded: nothing was searched");
    QStringList parts;
    for (const QString& part : {UnreadableSummary(scan.UnreadableFolders(), scan.UnreadableFiles()),
                                IgnoreFileProblemsSummary(scan.IgnoreFileProblems())})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QLatin1String("; "));
}

void TFileSearchResultsForm::ShowCount()
{
    QString status = QStringLiteral("Results Founds: %1").arg(FMatchCount);
    // An unreadable folder must not pass for an empty one.
    if (!FUnreadable.isEmpty())
        status += QStringLiteral(" (%1)").arg(FUnreadable);
    StatusBar1->setText(status);
}

void TFileSearchResultsForm::ListView1DblClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const ResultInfo& row = FModel->Results()[static_cast<std::size_t>(index.row())];
    if (row.Cancelled() || !OnOpenFile)
        return;
    // Copies: opening the file may let events run that change the rows.
    const QString fileName = row.FileName();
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
