#pragma once

#include "search/Filescan.h"

#include <QAbstractTableModel>
#include <QDockWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTableView;
class QTimer;

// The rows of the results list, formatted only when the view asks for one.
class TFileSearchResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Adds `count` rows of `rows`, from its row `first` on, at the end.
    void Append(const TResultList& rows, std::size_t first, std::size_t count);
    void Clear();
    const TResultList& Results() const { return FResults; }

private:
    TResultList FResults;
};

// What a closed results window leaves behind, for a new one to show again.
struct TKeptResults {
    TResultList Rows;
    int MatchCount = 0;
    QString Unreadable;
    int CurrentRow = -1;
};

// The "Search Results" window: one row per match of a find in files, the
// match in bold inside its line, with the line's number and the match's
// column; a double-click (or Enter) opens the file at the match, and
// OpenNextResult / OpenPreviousResult walk the rows. It docks at the bottom
// of the document area and can float.
//
// Scan runs the search on worker threads and returns at once; rows arrive in
// batches while the window stays responsive. Escape pressed in any window of
// the program, or closing this window, cancels the scan and keeps the rows
// found so far, followed by a bold "** Search Cancelled **" row. When the
// scan ends, the status gives the number of rows and of the folders and files
// that could not be read, the ignore files that could not be used, and
// whether the folder was not searched at all because an exclude named it.
// Where a row's match lies: the character index of its start (as a loaded
// document counts it), its length in bytes, and its line and the byte in
// that line where it starts (from 1), for a document that is not loaded
// whole.
struct TResultPlace {
    qint64 Position = 0;
    int Length = 0;
    int Line = 0;
    int Column = 0;
};

class TFileSearchResultsForm : public QDockWidget {
    Q_OBJECT
public:
    explicit TFileSearchResultsForm(QWidget* owner);
    ~TFileSearchResultsForm() override;

    // Starts one search, replacing the rows of the previous one (a search
    // still running is cancelled first). `findOptions` holds frMatchCase and
    // frWholeWord of the find dialog's options; `scope` says which files.
    void Scan(const QString& folder, const QString& searchText, bool includeSubfolders, int findOptions,
              const TSearchScopeOptions& scope = {});
    bool Scanning() const { return FScan != nullptr; }
    void CancelScan();
    void ClearResults();
    const TResultList& Results() const { return FModel->Results(); }
    // The number of match rows (the cancellation row not counted).
    int MatchCount() const { return FMatchCount; }

    QTableView* ListView1 = nullptr;
    QLabel* StatusBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* CopyPath1 = nullptr;
    QAction* CopyLine1 = nullptr;
    QAction* ShowInFolders1 = nullptr;
    QAction* ClearResults1 = nullptr;

    // Makes the match row after (before) the current one current, shows it
    // and opens its match; past the last (first) row it goes round to the
    // first (last) and says so in the status. While the scan still runs,
    // the walk waits at the last row for more. False when there is no match
    // row at all.
    bool OpenNextResult();
    bool OpenPreviousResult();
    TKeptResults KeptResults() const;
    // Shows the rows a closed window left; the window must have none.
    void RestoreResults(const TKeptResults& kept);

    // Opens a file at the match of a row; set by the frame.
    std::function<void(const QString& fileName, const TResultPlace& place)> OnOpenFile;
    // Shows the folder of a file in the Folders page; set by the frame.
    std::function<void(const QString& fileName)> OnShowInFolders;
    // Runs when the user's close has freed the window (once its scan has
    // stopped), with what it showed.
    std::function<void(const TKeptResults& kept)> OnClosed;
    // Runs when a scan has ended, with whether it left any row (a match or
    // the cancellation row); not when the scan is replaced by the next one.
    std::function<void(bool anyRow)> OnScanFinished;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeRows();
    void AppendPending();
    void WidenPathColumn();
    void FinishScan(bool cancelled);
    void StopScan();
    void AddCancelledRow();
    void ShowCount(const QString& note = {});
    static QString ScopeSummary(const TFileScan& scan);
    void ListView1DblClick(const QModelIndex& index);
    void ListView1ContextPopup(const QPoint& mousePos);
    bool StepToResult(int direction);
    void OpenRow(int row);
    // The match row that the context menu acts on; null for none.
    const ResultInfo* CurrentMatch() const;
    void CopyPath1Click();
    void CopyLine1Click();
    void ShowInFolders1Click();
    // Frees the window after the user's close, telling the frame.
    void GoAfterClose();

    TFileSearchResultsModel* FModel = nullptr;
    std::unique_ptr<TFileScan> FScan;
    // Rows taken from the scan, not yet in the list: they go in a few
    // milliseconds' worth at a time, so that a burst never stalls the window.
    TResultList FPending;
    std::size_t FPendingTaken = 0; // rows of FPending already in
    QTimer* FAppendTimer = nullptr;
    QTimer* FTakeRetryTimer = nullptr;
    bool FScanDone = false;
    int FMatchCount = 0;
    QString FUnreadable; // what the last scan could not read, in words

    bool FCloseRequested = false;
    bool FGone = false; // freed after the user's close
};

// The one results window, null when there is none.
extern TFileSearchResultsForm* FileSearchResultsForm;
