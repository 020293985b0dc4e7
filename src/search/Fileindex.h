#pragma once

#include "platform/Inotifyservice.h"
#include "search/Fuzzymatch.h"
#include "search/Searchscope.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <ctime>
#include <sys/types.h>

// The files below one folder (the root) by their paths, for Quick Open: built
// on a thread of its own when first asked for, and kept current afterwards
// from the folders' change notices (the program's inotify service), a
// created, deleted or renamed file changing only its own entry and a folder
// moved in being listed alone, never the whole tree again (except after the
// kernel's queue overflowed, when what was missed cannot be known). What the
// scope leaves out (excludes, ignore files) is not indexed. A folder reached
// twice, through a symbolic link or a loop of them, is listed once.
//
// The paths are kept relative to the root, as the file system's bytes, one
// after another in large blocks, with a small fixed entry per path (where its
// bytes are, the letters it holds for a quick refusal, where its name
// starts); a table of entry numbers finds a path's entry. Any thread may
// search while the index grows; the index itself lives on the thread that
// made it (which must run an event loop: the notices come there).
class TFileIndex : public QObject, private TInotifyClient {
    Q_OBJECT
public:
    // `root` without a trailing "/". `service` null: no notices are followed.
    TFileIndex(QString root, const TSearchScopeOptions& scope, TInotifyService* service);
    ~TFileIndex() override;

    const QString& Root() const { return FRoot; }
    const TSearchScopeOptions& Scope() const { return FScopeOptions; }

    // Where the index is: Indexing while the first listing runs (or again
    // after an overflow), then Ready.
    enum class TState { Indexing, Ready };
    struct TProgress {
        TState State = TState::Indexing;
        std::uint64_t Files = 0;
        std::uint64_t Folders = 0;
        std::uint64_t Unreadable = 0;
        // Folders whose changes are not followed: the user's watches ran out.
        std::uint64_t Unwatched = 0;
        // Bumped by every change of the paths: a search result older than it
        // may lack a path or hold one that went.
        std::uint64_t Version = 0;
    };
    TProgress Progress() const;

    // The paths in the index now, sorted (for tests and the benchmark).
    QStringList Paths() const;
    // The paths as the file system's bytes, each ended by a line end, in no
    // order: a list for another program, made without decoding a name.
    QByteArray PathList() const;
    // Bytes held for the paths: blocks, entries and the table.
    std::uint64_t MemoryBytes() const;

    struct THit {
        std::uint32_t Entry;
        int Score;
    };
    // Matching the query over the entries, the best `limit` of them, best
    // first (then shorter, then in byte order). A pass may narrow the search
    // to what a shorter query found (the query extends it), and gets
    // every matching entry for the next narrowing, with `candidatesEnd` set
    // to the number of entries looked at. False when `cancelled` became true.
    struct TSearchPass {
        // Entries to look at instead of all (null: all), with those added
        // from `NarrowEnd` on.
        const std::vector<std::uint32_t>* NarrowTo = nullptr;
        std::uint32_t NarrowEnd = 0;
        // Receives every matching entry, and the number of entries looked at.
        std::vector<std::uint32_t>* Matched = nullptr;
        std::uint32_t LookedEnd = 0;
        const std::atomic<bool>* Cancelled = nullptr;
    };
    bool Search(const TFuzzyQuery& query, std::size_t limit, std::vector<THit>& best, TSearchPass& pass) const;
    // The relative path of an entry (an entry that went gives an empty text).
    QString PathOf(std::uint32_t entry) const;
    // Identifies one generation of the entries: candidates from another are no use.
    std::uint64_t Epoch() const { return FEpoch.load(); }

    // Waits until the work queued so far is done (tests, the benchmark).
    void WaitIdle() const;

signals:
    // The paths or the progress changed; sent at most a few times a second.
    void Changed();
    // A file below the root was written, came, or went (relative path).
    void FileChanged(const QString& relative);

private:
    struct TEntry {
        std::uint64_t Mask;
        std::uint32_t Offset; // into the blocks, 4 GiB of paths at most
        std::uint16_t Length;
        std::uint16_t NameStart;
        bool Alive;
    };
    struct TFolderSeen {
        std::string Relative;
        dev_t Device;
        ino_t Inode;
        struct timespec Modified;
    };
    struct TJob {
        enum Kind { WalkRoot, WalkFolder, AddFile, RemovePath, Relist } What;
        std::string Relative;
    };

    // TInotifyClient, on the thread of the index.
    void InotifyEvent(const inotify_event& event) override;
    void InotifyOverflow() override;
    void InotifyWatchGone(int watch) override;

    void Queue(TJob job);
    void Work();
    void Walk(const std::string& relative, TSearchScope& scope, int depth);
    void WalkFrom(const std::string& relative);
    void AddFile(const std::string& relative);
    void RemovePath(const std::string& relative);
    void Relist(const std::string& relative);
    bool Skipped(const std::string& relative, bool isFolder) const;
    void Reset();
    void Flush();
    // On the index's thread: watches for the folders listed.
    void WatchFolders(std::vector<TFolderSeen> folders);
    void Unwatch(const std::string& relative);
    void NotifyChanged();

    std::uint32_t Find(std::string_view relative) const;
    void TableInsert(std::uint32_t entry);
    void TableRemove(std::uint32_t entry);
    std::string_view BytesOf(const TEntry& entry) const;

    const QString FRoot;
    const std::string FRootBytes; // with a trailing "/"
    const TSearchScopeOptions FScopeOptions;
    TSearchScope FEventScope; // the excludes alone, for one path at a time
    TInotifyService* FService;

    // The paths, under FLock.
    mutable std::shared_mutex FLock;
    std::vector<std::unique_ptr<char[]>> FBlocks;
    std::uint32_t FUsed = 0; // bytes used in the last block
    std::deque<TEntry> FEntries;
    std::vector<std::uint32_t> FTable; // entry + 1, 0 for an empty slot
    std::uint32_t FTableUsed = 0;
    std::uint64_t FAlive = 0;
    TProgress FProgress;
    std::atomic<std::uint64_t> FEpoch{0};

    // The worker's queue.
    mutable std::mutex FQueueLock;
    mutable std::condition_variable FQueueSignal;
    std::deque<TJob> FJobs;
    bool FWorking = false;
    bool FStopping = false;
    std::atomic<bool> FCancelWalk{false};
    // The folders listed (device, inode), so a link loop ends and a folder
    // reached twice is listed once; with their paths, to forget them.
    std::map<std::pair<dev_t, ino_t>, std::string> FEntered;
    std::vector<TFolderSeen> FSeenFolders;
    std::vector<std::string> FPendingFiles;

    // On the index's thread: watch number -> folder, and folder -> watch.
    std::map<int, std::string> FWatchFolder;
    std::map<std::string, int> FFolderWatch;
    std::atomic<bool> FChangedPosted{false};

    std::thread FWorker;
};

// The indexes of the roots in use, shared by Quick Open and the symbols: the
// most recently used first, a few at most. Whoever keeps an index's pointer
// hears before it goes.
class TFileIndexCache {
public:
    explicit TFileIndexCache(std::size_t kept = 5) : FKept(kept) {}
    ~TFileIndexCache();
    // The index of `root` with `scope`, made (and started) when there is none.
    TFileIndex* IndexFor(const QString& root, const TSearchScopeOptions& scope);
    // Called with an index about to go, by the one who listens (who removes
    // its entry before it goes itself).
    std::map<const void*, std::function<void(TFileIndex*)>> BeforeDrop;

private:
    std::size_t FKept;
    std::vector<std::unique_ptr<TFileIndex>> FIndexes;
};

// The search of one Quick Open popup, on a thread of its own so that typing
// never waits for it: the newest query replaces one not yet run and cancels
// one running, and a query that extends the previous one looks only at what
// that one found (and what was added since).
class TFileQueryWorker : public QObject {
    Q_OBJECT
public:
    explicit TFileQueryWorker(QObject* parent = nullptr);
    ~TFileQueryWorker() override;

    struct TResults {
        std::uint64_t Serial = 0;
        QString Query;
        QStringList Paths; // relative to the index's root, best first
        std::vector<int> Scores;
        std::uint64_t Matched = 0;
    };
    // Searches `index` for `query`; the answer comes through Answered.
    // Returns the request's serial. The index must stay until the answer
    // came or Drain returned.
    std::uint64_t Ask(const TFileIndex* index, const QString& query, std::size_t limit);
    // Cancels what is asked and waits until no search runs: an index may go.
    void Drain();

signals:
    void Answered(const TFileQueryWorker::TResults& results);

private:
    struct TRequest {
        const TFileIndex* Index = nullptr;
        QString Query;
        std::size_t Limit = 0;
        std::uint64_t Serial = 0;
    };
    void Run();
    void Answer(const TRequest& request);

    std::mutex FLock;
    std::condition_variable FSignal;
    std::optional<TRequest> FNext;
    std::atomic<bool> FCancel{false};
    bool FStopping = false;
    bool FBusy = false;
    std::uint64_t FSerial = 0;
    // What the last query found, for the next one that extends it.
    const TFileIndex* FLastIndex = nullptr;
    std::uint64_t FLastEpoch = 0;
    std::string FLastQuery;
    std::vector<std::uint32_t> FCandidates;
    std::uint32_t FCandidatesEnd = 0;
    std::thread FThread;
};
