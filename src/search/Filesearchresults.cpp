#include "search/Filesearchresults.h"

#include "config/Utilwidgets.h"
#include "platform/Finddialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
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

// The model's columns; the view shows Line and Col between Path and Text.
enum TResultColumn : int { rcPath = 0, rcText = 1, rcLine = 2, rcColumn = 3, rcCount = 4 };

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
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &background, widget);
        painter->setClipRect(textRect);
        QRectF rect = textRect;
        const ResultInfo::TShownParts parts = row.ShownParts();
        DrawTextPiece(painter, rect, option.font, parts.Before, false);
        DrawTextPiece(painter, rect, option.font, parts.Match, true);
        DrawTextPiece(painter, rect, option.font, parts.After, false);
        painter->restore();
    }

private:
    // Draws `text` at the rectangle's left edge and moves that edge past it.
    // The piece is measured as the painter draws it, on its own device, in
    // fractions of a pixel: metrics of the screen, or rounded per piece, put
    // a gap before or after a bold piece inside a word.
    static void DrawTextPiece(QPainter* painter, QRectF& rect, QFont font, const QString& text, bool bold)
    {
        if (rect.width() <= 0 || text.isEmpty())
            return;
        font.setBold(bold);
        painter->setFont(font);
        const qreal width = QFontMetricsF(painter->font(), painter->device()).horizontalAdvance(text);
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
        switch (index.column()) {
        case rcPath:
            return row.Cancelled() ? CancelledCaption : QStringLiteral("%1 (%2):").arg(row.FileName()).arg(row.Position);
        case rcLine:
            return row.Cancelled() || row.LineNumber() == 0 ? QVariant() : QVariant(row.LineNumber());
        case rcColumn:
            return row.Cancelled() ? QVariant() : QVariant(row.Column());
        default:
            return row.LineText();
        }
    }
    if (role == Qt::TextAlignmentRole && (index.column() == rcLine || index.column() == rcColumn))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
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
    switch (section) {
    case rcPath:
        return QStringLiteral("Path");
    case rcLine:
        return QStringLiteral("Line");
    case rcColumn:
        return QStringLiteral("Col");
    default:
        return QStringLiteral("Text");
    }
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
    ListView1->horizontalHeader()->moveSection(ListView1->horizontalHeader()->visualIndex(rcText), rcCount - 1);
    ListView1->setColumnWidth(rcPath, 100);
    ListView1->setColumnWidth(rcText, 350);
    // Room for seven digits and the cell's margins.
    const int numberWidth = ListView1->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12;
    ListView1->setColumnWidth(rcLine, numberWidth);
    ListView1->setColumnWidth(rcColumn, numberWidth);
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
    CopyPath1 = PopupMenu1->addAction(QStringLiteral("Copy &Path"));
    CopyPath1->setObjectName(QStringLiteral("CopyPath1"));
    CopyLine1 = PopupMenu1->addAction(QStringLiteral("Copy &Line"));
    CopyLine1->setObjectName(QStringLiteral("CopyLine1"));
    ShowInFolders1 = PopupMenu1->addAction(QStringLiteral("Show in &Folders"));
    ShowInFolders1->setObjectName(QStringLiteral("ShowInFolders1"));
    PopupMenu1->addSeparator();
    ClearResults1 = PopupMenu1->addAction(QStringLiteral("&Clear Results"));
    ClearResults1->setObjectName(QStringLiteral("ClearResults1"));
    connect(CopyPath1, &QAction::triggered, this, &TFileSearchResultsForm::CopyPath1Click);
    connect(CopyLine1, &QAction::triggered, this, &TFileSearchResultsForm::CopyLine1Click);
    connect(ShowInFolders1, &QAction::triggered, this, &TFileSearchResultsForm::ShowInFolders1Click);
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
    request.RegularExpression = (findOptions & frRegularExpression) != 0;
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
        GoAfterClose();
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

// `note` follows the count: what the last step through the rows did.
void TFileSearchResultsForm::ShowCount(const QString& note)
{
    QString status = QStringLiteral("Results Founds: %1").arg(FMatchCount);
    // An unreadable folder must not pass for an empty one.
    if (!FUnreadable.isEmpty())
        status += QStringLiteral(" (%1)").arg(FUnreadable);
    if (!note.isEmpty())
        status += QStringLiteral(" - %1").arg(note);
    StatusBar1->setText(status);
}

void TFileSearchResultsForm::ListView1DblClick(const QModelIndex& index)
{
    if (index.isValid())
        OpenRow(index.row());
}

void TFileSearchResultsForm::OpenRow(int index)
{
    const ResultInfo& row = FModel->Results()[static_cast<std::size_t>(index)];
    if (row.Cancelled() || !OnOpenFile)
        return;
    // Copies: opening the file may let events run that change the rows.
    const QString fileName = row.FileName();
    OnOpenFile(fileName, {row.Position, row.MatchBytes(), row.LineNumber(), row.Column()});
}

bool TFileSearchResultsForm::OpenNextResult()
{
    return StepToResult(1);
}

bool TFileSearchResultsForm::OpenPreviousResult()
{
    return StepToResult(-1);
}

// Only the cancellation row is not a match, and it is the last row.
bool TFileSearchResultsForm::StepToResult(int direction)
{
    const TResultList& rows = FModel->Results();
    const int count = static_cast<int>(rows.size()) - (!rows.empty() && rows.back().Cancelled() ? 1 : 0);
    if (count == 0)
        return false;
    const QModelIndex current = ListView1->currentIndex();
    // The list makes its first row current, unselected, when it gets the
    // focus: that is no row the user chose or walked to, and the walk still
    // starts at the first result.
    const bool chosen = current.isValid() && ListView1->selectionModel()->isSelected(current);
    int row = chosen ? current.row() + direction : (direction > 0 ? 0 : count - 1);
    QString note;
    if (row >= count || row < 0) {
        if (Scanning() && direction > 0)
            return true; // the status says the scan goes on
        row = direction > 0 ? 0 : count - 1;
        note = direction > 0 ? QStringLiteral("back at the first result") : QStringLiteral("back at the last result");
    }
    const QModelIndex index = FModel->index(row, rcPath);
    ListView1->setCurrentIndex(index);
    ListView1->scrollTo(index);
    if (!Scanning())
        ShowCount(note);
    OpenRow(row);
    return true;
}

const ResultInfo* TFileSearchResultsForm::CurrentMatch() const
{
    const QModelIndex current = ListView1->currentIndex();
    if (!current.isValid())
        return nullptr;
    const ResultInfo& row = FModel->Results()[static_cast<std::size_t>(current.row())];
    return row.Cancelled() ? nullptr : &row;
}

void TFileSearchResultsForm::ListView1ContextPopup(const QPoint& mousePos)
{
    if (FModel->Results().empty())
        return;
    const bool onMatch = CurrentMatch() != nullptr;
    for (QAction* item : {CopyPath1, CopyLine1, ShowInFolders1})
        item->setEnabled(onMatch);
    PopupMenu1->popup(ListView1->viewport()->mapToGlobal(mousePos));
}

void TFileSearchResultsForm::CopyPath1Click()
{
    if (const ResultInfo* row = CurrentMatch())
        QGuiApplication::clipboard()->setText(row->FileName());
}

void TFileSearchResultsForm::CopyLine1Click()
{
    if (const ResultInfo* row = CurrentMatch())
        QGuiApplication::clipboard()->setText(row->LineText());
}

void TFileSearchResultsForm::ShowInFolders1Click()
{
    if (const ResultInfo* row = CurrentMatch(); row && OnShowInFolders)
        OnShowInFolders(row->FileName());
}

TKeptResults TFileSearchResultsForm::KeptResults() const
{
    const QModelIndex current = ListView1->currentIndex();
    return {FModel->Results(), FMatchCount, FUnreadable, current.isValid() ? current.row() : -1};
}

void TFileSearchResultsForm::RestoreResults(const TKeptResults& kept)
{
    FModel->Append(kept.Rows, 0, kept.Rows.size());
    FMatchCount = kept.MatchCount;
    FUnreadable = kept.Unreadable;
    ShowCount();
    if (kept.CurrentRow >= 0 && kept.CurrentRow < FModel->rowCount()) {
        const QModelIndex index = FModel->index(kept.CurrentRow, rcPath);
        ListView1->setCurrentIndex(index);
        ListView1->scrollTo(index);
    }
    // The window is not shown yet: the rows on screen are known after that.
    QTimer::singleShot(0, this, [this] { WidenPathColumn(); });
}

void TFileSearchResultsForm::GoAfterClose()
{
    if (FGone)
        return;
    FGone = true;
    // From here on it is no longer the results window: a search started
    // meanwhile makes a new one.
    if (FileSearchResultsForm == this)
        FileSearchResultsForm = nullptr;
    if (OnClosed)
        OnClosed(KeptResults());
    deleteLater();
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
    GoAfterClose();
}

// Escape in any window of the program cancels the scan; the key still does
// what it does there.
bool TFileSearchResultsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        CancelScan();
    return QDockWidget::eventFilter(watched, event);
}
