#pragma once

#include "editor/Syneditsearch.h"
#include "search/Resultstore.h"
#include "search/Searchscope.h"

#include <QByteArray>
#include <QString>

class TNameOrder;

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What to look for and where.
struct TScanRequest {
    QString Folder;
    QString SearchText;
    bool IncludeSubfolders = false;
    bool MatchCase = false;
    bool WholeWord = false;
    // Which files below the folder (TSearchScope).
    TSearchScopeOptions Scope = {};
    // SearchText is a regular expression (TRegexSearch); the caller has made
    // sure that it compiles (one that does not finds nothing).
    bool RegularExpression = false;
};

// Searches the files of one folder for one text, as the editor's Find would
// find it in each file, and collects one row per match.
//
// Which files: every regular file of the folder (hidden ones too), and with
// IncludeSubfolders every regular file below it, within the request's scope
// (masks, excludes, ignore files; a folder left out is never entered), depth
// first with each folder's entries in the order of their names ignoring case
// (TNameOrder, as the file list shows them), so that two scans of the same
// tree give the same rows; a subfolder is searched completely at the point
// where its name comes. A symbolic link to a file is searched, one to a
// folder is not followed. Files and folders that cannot be read are skipped
// and counted (not those that vanished while the scan ran: a build or a
// checkout removes files all the time); a file of 64 bytes or more whose
// first 1024 bytes hold a NUL byte or start with "MZ" is not text and is
// skipped. Pipes, sockets and devices are never opened for reading.
//
// How: one thread walks the folders and numbers the files; worker threads
// search them (each with its own buffer and search engine); the rows are put
// back into the walk's order before they are handed out, so the rows read the
// same whatever the number of workers. A large file is read in pieces cut at
// line ends, and its rows are handed out piece by piece when it is the next
// file in order.
class TFileScan {
public:
    // `onRowsReady` runs on a worker thread each time rows become ready to be
    // taken (or the scan ends) after the previous TakeRows; it must only post
    // work to the thread that takes them. `workers` 0 means one per core.
    TFileScan(TScanRequest request, std::function<void()> onRowsReady, int workers = 0);
    // Cancels and waits for the threads.
    ~TFileScan();
    TFileScan(const TFileScan&) = delete;
    TFileScan& operator=(const TFileScan&) = delete;

    void Start();
    // Stops the threads soon (within one piece of a file). The rows handed
    // out so far stay; rows of files after them are dropped.
    void Cancel();
    // The rows ready so far, in order, removed from the scan; `finished` is
    // set when no more will come.
    TResultList TakeRows(bool& finished);
    // The same without waiting: false, and nothing taken, while a scan
    // thread holds the rows. The window's thread must not wait for a scan
    // thread that other work has kept off the processor while it held them.
    bool TryTakeRows(TResultList& rows, bool& finished);
    // True when Cancel came before the scan had found everything.
    bool WasCancelled() const;
    // Folders (the searched one included) and files met so far that could not
    // be read, for lack of permission or by an error of the system.
    std::uint64_t UnreadableFolders() const { return FUnreadableFolders.load(); }
    std::uint64_t UnreadableFiles() const { return FUnreadableFiles.load(); }
    // Once the scan has finished: whether an exclude pattern named the
    // searched folder itself, so that nothing was searched, and the ignore
    // files that could not be used.
    bool FolderExcluded() const;
    TIgnoreFileProblems IgnoreFileProblems() const;
    // Waits for the end of the scan (tests and benchmarks).
    void Wait();

private:
    struct Job {
        std::uint64_t Sequence;
        std::string Path;
    };

    void Walk();
    void WalkFolder(const std::string& folder, TSearchScope& scope, const TNameOrder& order);
    bool Enqueue(std::string path);
    void Work();
    // Hands `rows` of file `sequence` out when that file is next in order (or
    // keeps them until it is); `last` marks the file's last rows.
    void Deliver(std::uint64_t sequence, TResultList& rows, bool last);
    void NotifyLocked();
    bool Cancelled() const { return FCancel.load(std::memory_order_relaxed); }

    TScanRequest FRequest;
    std::function<void()> FOnRowsReady;
    int FWorkerCount;
    std::vector<std::thread> FThreads;
    std::atomic<bool> FCancel{false};
    std::atomic<std::uint64_t> FUnreadableFolders{0};
    std::atomic<std::uint64_t> FUnreadableFiles{0};

    mutable std::mutex FLock;                // guards everything below
    std::condition_variable FJobsChanged;    // a job was queued or taken, or the walk ended
    std::condition_variable FOrderAdvanced;  // FNextSequence moved
    std::deque<Job> FJobs;
    std::uint64_t FFilesFound = 0;
    bool FWalkDone = false;
    std::uint64_t FNextSequence = 0;         // the next file whose rows go out
    std::map<std::uint64_t, TResultList> FWaiting; // finished files behind FNextSequence
    TResultList FReady;
    bool FNotified = false;
    bool FFinished = false;
    bool FWasCancelled = false;
    bool FFolderExcluded = false;
    TIgnoreFileProblems FIgnoreFileProblems;
    int FWorkersRunning = 0;
};

// Searches one file at a time with one reused buffer; used by the scan's
// workers, and on its own by the tests.
class TFileSearcher {
public:
    TFileSearcher(const QString& searchText, bool matchCase, bool wholeWord, bool regularExpression = false);

    enum class TOutcome {
        Searched,
        Skipped,    // gone, not a regular file, empty, or not text
        Unreadable, // refused or failed by the system; the rows read before a failure stay
    };

    // Adds the rows of the file at `path` (bytes as the file system names it)
    // to `arena`. `onPiece` runs after each piece of a large file but the
    // last (it may take the rows so far); the search stops early when
    // `cancel` becomes true.
    TOutcome Search(const std::string& path, const std::atomic<bool>& cancel, TResultArena& arena,
                    const std::function<void()>& onPiece = {});

    // Bytes read per piece; lines longer than this make the buffer grow, up
    // to MaxBufferSize. A line longer than that is searched in windows of
    // that size, and its rows show the part of the line in their window.
    static constexpr std::size_t PieceSize = 4 << 20;
    static constexpr std::size_t MaxBufferSize = 4 * PieceSize;

private:
    struct Counts;
    // Takes a byte-order mark off the file's first piece; returns its size.
    static std::size_t DropByteOrderMark(char* data, std::size_t size, bool atEnd, Counts& counts);
    // Searches a whole file's bytes that are not UTF-8, decoded.
    void SearchDecoded(const QByteArray& content, Counts& counts, const std::atomic<bool>& cancel, TResultArena& arena);
    // Searches [data, data + size) for matches that start before `before`.
    void SearchPiece(const char* data, std::size_t size, std::size_t before, Counts& counts, bool asciiPattern,
                     const std::atomic<bool>& cancel, TResultArena& arena);

    std::unique_ptr<TSearchEngine> FUtf8Engine;
    std::unique_ptr<TSearchEngine> FLatin1Engine; // none when the text has characters beyond Latin-1
    // Whether the encoding of a file makes no difference to the matches (a
    // plain ASCII text); a regular expression's "." or classes always
    // depend on it.
    bool FAsciiPattern = true;
    std::size_t FPatternBytes = 0; // the longer of the two encodings
    std::vector<char> FBuffer;
};

// Whether the first bytes of a file (up to 1024 of them) say it is not text;
// fewer than 64 bytes are always text.
bool LooksBinary(const char* data, std::size_t size);

// What a scan could not read, in words ("2 folders and 1 file could not be
// read"); empty when it read everything.
QString UnreadableSummary(std::uint64_t folders, std::uint64_t files);
