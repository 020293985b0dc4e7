/*
 * Builds and keeps up to date an in-memory list of the files below one root, and answers fuzzy
 * searches over it. A worker thread runs queued jobs: full walk, folder walk, add, remove and
 * relist. It packs relative paths into fixed-size byte blocks, with an open-addressed table for
 * lookup by path. Listed folders are handed to the object's own thread to be watched through the
 * inotify service, and its events queue more jobs. FLock guards the entries (shared to read,
 * exclusive to write) and FQueueLock guards the jobs. TFileIndexCache keeps recently used indexes,
 * and TFileQueryWorker runs one search at a time on its own thread.
 */
#include "search/Fileindex.h"

#include "platform/Filenames.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Paths go into blocks of this size: no copy when the index grows, and at
// most one block partly empty.
constexpr std::uint32_t BlockSize = 1 << 20;
// Paths handed to the searchers at a time while listing.
constexpr std::size_t BatchSize = 4096;
constexpr std::size_t WatchBatch = 512;
// The deepest nesting Walk descends into, counted from the folder a walk starts at; deeper folders
// are skipped without notice.
constexpr int MaxDepth = 256;
// IN_ONLYDIR makes a watch fail unless the path is a directory.
constexpr std::uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR;

std::size_t HashOf(std::string_view bytes)
{
    return std::hash<std::string_view>()(bytes);
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The offset of the file name within a relative path. For "a/b/c.txt" the last slash is at 3, so
// the name starts at 4; a path with no slash starts at 0.
int NameStartOf(std::string_view relative)
{
    const std::size_t slash = relative.rfind('/');
    return slash == std::string_view::npos ? 0 : int(slash) + 1;
}

} // namespace

// FRootBytes always ends with a slash, so relative paths are simply appended: root "/home/u"
// becomes "/home/u/". An invalid service counts as none, and then no folder is watched.
TFileIndex::TFileIndex(QString root, const TSearchScopeOptions& scope, TInotifyService* service)
    : FRoot(std::move(root)),
      FRootBytes(EncodeFileName(FRoot).toStdString() + (FRoot.endsWith(u'/') ? "" : "/")),
      FScopeOptions(scope),
      FEventScope(TSearchScopeOptions{QString(), scope.Exclude, false}, FRootBytes),
      FService(service && service->Valid() ? service : nullptr)
{
    // The worker waits on FQueueSignal until this first full walk is queued.
    FWorker = std::thread([this] { Work(); });
    Queue({TJob::WalkRoot, {}});
}

TFileIndex::~TFileIndex()
{
    {
        std::lock_guard lock(FQueueLock);
        FStopping = true;
        FCancelWalk = true;
    }
    FQueueSignal.notify_all();
    // Waits for the current job to return; a walk in progress stops early because FCancelWalk is
    // set.
    FWorker.join();
    if (FService)
        FService->RemoveClient(this);
}

TFileIndex::TProgress TFileIndex::Progress() const
{
    std::shared_lock lock(FLock);
    return FProgress;
}

std::string_view TFileIndex::BytesOf(const TEntry& entry) const
{
    // Offsets count across blocks. Offset 1,048,580 is block 1, byte 4. A path never spans two
    // blocks, because Flush starts a new block when a path would not fit.
    return {FBlocks[entry.Offset / BlockSize].get() + entry.Offset % BlockSize, entry.Length};
}

QStringList TFileIndex::Paths() const
{
    std::shared_lock lock(FLock);
    std::vector<std::string_view> paths;
    for (const TEntry& entry : FEntries)
        if (entry.Alive)
            paths.push_back(BytesOf(entry));
    // Sorted on the raw bytes before decoding, so the order is byte order.
    std::sort(paths.begin(), paths.end());
    QStringList list;
    for (const std::string_view path : paths)
        list << DecodeFileName(QByteArrayView(path.data(), qsizetype(path.size())));
    return list;
}

QByteArray TFileIndex::PathList() const
{
    std::shared_lock lock(FLock);
    QByteArray list;
    for (const TEntry& entry : FEntries) {
        if (entry.Alive) {
            const std::string_view path = BytesOf(entry);
            list.append(path.data(), qsizetype(path.size()));
            list.append('\n');
        }
    }
    return list;
}

QString TFileIndex::PathOf(std::uint32_t entry) const
{
    std::shared_lock lock(FLock);
    if (entry >= FEntries.size() || !FEntries[entry].Alive)
        return {};
    const std::string_view bytes = BytesOf(FEntries[entry]);
    return DecodeFileName(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

std::uint64_t TFileIndex::MemoryBytes() const
{
    std::shared_lock lock(FLock);
    // Counts whole blocks, including the unused tail of the last one, then the entries by count
    // and the table by capacity.
    return std::uint64_t(FBlocks.size()) * BlockSize + FEntries.size() * sizeof(TEntry)
        + FTable.capacity() * sizeof(std::uint32_t);
}

// --- The table of entries by path: open addressing, linear probing ---

std::uint32_t TFileIndex::Find(std::string_view relative) const
{
    // The table is empty before the first insert. UINT32_MAX is the not-found value throughout.
    if (FTable.empty())
        return UINT32_MAX;
    const std::size_t mask = FTable.size() - 1;
    // The table size is a power of two (1024, then doubled), so the mask wraps probes around. A
    // slot holds entry + 1, and 0 marks an empty slot that ends the probe.
    for (std::size_t slot = HashOf(relative) & mask; FTable[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t entry = FTable[slot] - 1;
        if (BytesOf(FEntries[entry]) == relative)
            return entry;
    }
    return UINT32_MAX;
}

void TFileIndex::TableInsert(std::uint32_t entry)
{
    // Keeps the table at most half full. When one more entry would exceed that, the table doubles
    // (to at least 1024 slots) and every old entry is inserted again. Those inserts never trigger
    // another growth.
    if ((FTableUsed + 1) * 2 > FTable.size()) {
        const std::size_t size = std::max<std::size_t>(1024, FTable.size() * 2);
        const std::vector<std::uint32_t> old = std::exchange(FTable, std::vector<std::uint32_t>(size));
        FTableUsed = 0;
        for (const std::uint32_t value : old)
            if (value != 0)
                TableInsert(value - 1);
    }
    const std::size_t mask = FTable.size() - 1;
    std::size_t slot = HashOf(BytesOf(FEntries[entry])) & mask;
    while (FTable[slot] != 0)
        slot = (slot + 1) & mask;
    FTable[slot] = entry + 1;
    ++FTableUsed;
}

void TFileIndex::TableRemove(std::uint32_t entry)
{
    const std::size_t mask = FTable.size() - 1;
    std::size_t slot = HashOf(BytesOf(FEntries[entry])) & mask;
    // The entry must be in the table: this probe has no stop at an empty slot.
    while (FTable[slot] != entry + 1)
        slot = (slot + 1) & mask;
    // Moves back the entries after it that would no longer be found.
    for (std::size_t next = (slot + 1) & mask; FTable[next] != 0; next = (next + 1) & mask) {
        const std::size_t home = HashOf(BytesOf(FEntries[FTable[next] - 1])) & mask;
        // An entry at `next` may move into the hole only if its home slot is not cyclically
        // between the hole and `next`. With mask 7, hole 2 and next 4: home 3 gives 1 < 2, so it
        // stays; home 1 gives 3 ≥ 2, so it moves.
        if (((next - home) & mask) >= ((next - slot) & mask)) {
            FTable[slot] = FTable[next];
            slot = next;
        }
    }
    FTable[slot] = 0;
    --FTableUsed;
}

// --- The worker ---

void TFileIndex::Queue(TJob job)
{
    {
        std::lock_guard lock(FQueueLock);
        // A new full walk stops any walk in progress, since its result would be replaced.
        if (job.What == TJob::WalkRoot)
            FCancelWalk = true;
        FJobs.push_back(std::move(job));
    }
    FQueueSignal.notify_all();
}

void TFileIndex::WaitIdle() const
{
    std::unique_lock lock(FQueueLock);
    // Also returns once the index is stopping, so a waiter is not left blocked at destruction.
    FQueueSignal.wait(lock, [this] { return (FJobs.empty() && !FWorking) || FStopping; });
}

void TFileIndex::Work()
{
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(FQueueLock);
            // Stopping wins over pending jobs: queued work is dropped at shutdown.
            FQueueSignal.wait(lock, [this] { return FStopping || !FJobs.empty(); });
            if (FStopping)
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            if (job.What == TJob::WalkRoot)
                FCancelWalk = std::any_of(FJobs.begin(), FJobs.end(), [](const TJob& j) { return j.What == TJob::WalkRoot; });
            FWorking = true;
        }
        switch (job.What) {
        case TJob::WalkRoot:
            // A full walk starts from nothing. Reset bumps FEpoch, which tells the query worker
            // that its saved candidates no longer apply.
            Reset();
            WalkFrom({});
            {
                std::unique_lock lock(FLock);
                // A cancelled walk leaves the state at Indexing; the queued walk that cancelled it
                // sets Ready.
                FProgress.State = FCancelWalk ? TState::Indexing : TState::Ready;
                ++FProgress.Version;
            }
            break;
        case TJob::WalkFolder:
            WalkFrom(job.Relative);
            break;
        case TJob::AddFile:
            AddFile(job.Relative);
            break;
        case TJob::RemovePath:
            RemovePath(job.Relative);
            break;
        case TJob::Relist:
            Relist(job.Relative);
            break;
        }
        // Every job ends with a flush, so files gathered by AddFile or a walk reach the entries
        // before the job counts as done.
        Flush();
        {
            std::lock_guard lock(FQueueLock);
            FWorking = false;
        }
        // Wakes WaitIdle callers as well as the worker.
        FQueueSignal.notify_all();
    }
}

void TFileIndex::Reset()
{
    std::unique_lock lock(FLock);
    FBlocks.clear();
    // Setting FUsed to BlockSize makes Flush allocate a fresh block for the first path.
    FUsed = BlockSize;
    FEntries.clear();
    FTable.clear();
    FTableUsed = 0;
    FAlive = 0;
    // Only Unwatched is carried over; the other counts start again from zero, while Version keeps
    // growing.
    const std::uint64_t unwatched = FProgress.Unwatched;
    FProgress = TProgress{TState::Indexing, 0, 0, 0, unwatched, FProgress.Version + 1};
    ++FEpoch;
    // Visited folders are forgotten, so that the new walk can enter them again.
    FEntered.clear();
    FPendingFiles.clear();
}

// Lists `relative` (a folder below the root with a trailing "/", or the root
// itself) and everything below it, as the scope allows.
void TFileIndex::WalkFrom(const std::string& relative)
{
    TSearchScope scope(FScopeOptions, FRootBytes);
    if (scope.ExcludesRoot())
        return;
    // The ignore files of the folders on the way apply below them.
    scope.Enter(FRootBytes, TIgnoreFolderListing());
    int entered = 1;
    // Enters each ancestor of `relative` so that its rules apply. For "a/b/" it enters "a/" only,
    // because the next slash ends the string; Walk enters "a/b/" itself.
    for (std::size_t slash = relative.find('/'); slash != std::string::npos && slash + 1 < relative.size();
         slash = relative.find('/', slash + 1)) {
        scope.Enter(FRootBytes + relative.substr(0, slash + 1), TIgnoreFolderListing());
        ++entered;
    }
    Walk(relative, scope, 0);
    // Leaves as many levels as were entered above, which unwinds the scope.
    while (entered-- > 0)
        scope.Leave();
}

void TFileIndex::Walk(const std::string& relative, TSearchScope& scope, int depth)
{
    if (FCancelWalk || depth > MaxDepth)
        return;
    const std::string folder = FRootBytes + relative;
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0) {
        if (descriptor >= 0)
            ::close(descriptor);
        // A folder that vanished (ENOENT) is not counted as unreadable.
        if (errno != ENOENT) {
            std::unique_lock lock(FLock);
            ++FProgress.Unreadable;
        }
        return;
    }
    // Keyed by device and inode, so a folder reached twice, for example through a symlink loop, is
    // listed only once.
    if (!FEntered.emplace(std::pair(info.st_dev, info.st_ino), relative).second) {
        ::close(descriptor);
        return;
    }
    // On success the DIR takes over the descriptor, and closedir then closes it.
    DIR* directory = ::fdopendir(descriptor);
    if (!directory) {
        ::close(descriptor);
        return;
    }
    // The modification time is kept so that WatchFolders can tell whether the folder changed
    // before its watch existed.
    FSeenFolders.push_back({relative, info.st_dev, info.st_ino, info.st_mtim});
    // Names are gathered first, so the folder's ignore files are known before scope.Enter, and the
    // stream is closed before recursing.
    std::vector<std::pair<std::string, unsigned char>> entries;
    TIgnoreFolderListing listing{false, false, false};
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        listing.HasGitignore |= name == ".gitignore";
        listing.HasIgnore |= name == ".ignore";
        listing.HasGit |= name == ".git";
        entries.emplace_back(name, entry->d_type);
    }
    ::closedir(directory);
    {
        std::unique_lock lock(FLock);
        ++FProgress.Folders;
    }
    scope.Enter(folder, listing);
    for (auto& [name, type] : entries) {
        const std::string path = folder + name;
        bool isFolder = type == DT_DIR;
        // Symlinks and unknown types are resolved with stat, which follows links. Broken links,
        // and anything but a folder or a regular file, are skipped.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target {};
            if (::stat(path.c_str(), &target) != 0)
                continue;
            isFolder = S_ISDIR(target.st_mode);
            if (!isFolder && !S_ISREG(target.st_mode))
                continue;
        } else if (!isFolder && type != DT_REG) {
            continue;
        }
        if (scope.Skips(path, name, isFolder))
            continue;
        if (isFolder)
            Walk(relative + name + '/', scope, depth + 1);
        else
            FPendingFiles.push_back(relative + name);
        // Large folders flush as they go, so searchers see partial results during a long walk.
        if (FPendingFiles.size() >= BatchSize)
            Flush();
        if (FCancelWalk)
            break;
    }
    scope.Leave();
}

// Hands the listed paths to the searchers and the listed folders to the
// index's thread to be watched.
void TFileIndex::Flush()
{
    if (!FPendingFiles.empty()) {
        std::unique_lock lock(FLock);
        for (const std::string& path : FPendingFiles) {
            // Paths over 65535 bytes do not fit the 16-bit length and are skipped. A path already
            // in the table is skipped too, so adding a path twice leaves one entry.
            if (path.size() > UINT16_MAX || Find(path) != UINT32_MAX)
                continue;
            if (FUsed + path.size() > BlockSize) {
                FBlocks.push_back(std::make_unique<char[]>(BlockSize));
                FUsed = 0;
            }
            // The offset is the block number times BlockSize plus the position in the block; being
            // 32-bit, it spans 4096 blocks.
            const std::uint32_t offset = std::uint32_t(FBlocks.size() - 1) * BlockSize + FUsed;
            std::copy(path.begin(), path.end(), FBlocks.back().get() + FUsed);
            FUsed += std::uint32_t(path.size());
            // The mask stored here is checked against the query's mask in Search before any
            // scoring.
            FEntries.push_back({LetterMask(path), offset, std::uint16_t(path.size()), std::uint16_t(NameStartOf(path)), true});
            TableInsert(std::uint32_t(FEntries.size() - 1));
            ++FAlive;
        }
        FProgress.Files = FAlive;
        ++FProgress.Version;
        FPendingFiles.clear();
    }
    // Folders are moved into a call queued to the index's own thread, where the watch maps live;
    // the worker never touches those maps.
    if (!FSeenFolders.empty() && FService)
        QMetaObject::invokeMethod(
            this, [this, folders = std::exchange(FSeenFolders, {})]() mutable { WatchFolders(std::move(folders)); },
            Qt::QueuedConnection);
    // Cleared even without a service, so the list does not grow.
    FSeenFolders.clear();
    NotifyChanged();
}

void TFileIndex::NotifyChanged()
{
    // Only the first call posts. Later calls return until the timer clears the flag, so a burst of
    // changes becomes one Changed about 100 ms later.
    if (FChangedPosted.exchange(true))
        return;
    // A few times a second at most: each one makes an open popup search again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QTimer::singleShot(100, this, [this] {
                FChangedPosted = false;
                emit Changed();
            });
        },
        Qt::QueuedConnection);
}

bool TFileIndex::Skipped(const std::string& relative, bool isFolder) const
{
    const std::string path = FRootBytes + relative;
    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
    const std::string_view name = std::string_view(relative).substr(relative.rfind('/') + 1);
    if (FEventScope.Skips(path, name, isFolder))
        return true;
    // An event path must pass the exclude-only scope and then, with SkipIgnored, the ignore-file
    // check against the root.
    return FScopeOptions.SkipIgnored
        && IsIgnoredBelow(FRoot, DecodeFileName(QByteArrayView(path.data(), qsizetype(path.size()))), isFolder);
}

void TFileIndex::AddFile(const std::string& relative)
{
    struct stat info {};
    if (::stat((FRootBytes + relative).c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        // A folder created or moved in is walked in full, since its contents came with it.
        if (!Skipped(relative, true))
            WalkFrom(relative + '/');
    } else if (S_ISREG(info.st_mode) && !Skipped(relative, false)) {
        FPendingFiles.push_back(relative);
    }
}

void TFileIndex::RemovePath(const std::string& relative)
{
    std::unique_lock lock(FLock);
    const auto forget = [this](std::uint32_t entry) {
        TableRemove(entry);
        // A dead entry keeps its bytes and its place in FEntries, so entry ids stay stable; only a
        // reset reclaims the space.
        FEntries[entry].Alive = false;
        --FAlive;
    };
    // A path without a trailing slash is one file. With a slash it is a folder: every alive entry
    // under it is forgotten by a linear scan, and so are its visited-folder records.
    if (relative.empty() || relative.back() != '/') {
        if (const std::uint32_t entry = Find(relative); entry != UINT32_MAX)
            forget(entry);
    } else {
        for (std::uint32_t entry = 0; entry < FEntries.size(); ++entry)
            if (FEntries[entry].Alive && StartsWith(BytesOf(FEntries[entry]), relative))
                forget(entry);
        std::erase_if(FEntered, [&](const auto& folder) { return StartsWith(folder.second, relative); });
    }
    FProgress.Files = FAlive;
    ++FProgress.Version;
}

// A folder that may have changed between its listing and its watch: what it
// holds now is taken in, what it no longer holds is forgotten.
void TFileIndex::Relist(const std::string& relative)
{
    std::vector<std::string> gone;
    {
        std::shared_lock lock(FLock);
        for (const TEntry& entry : FEntries) {
            const std::string_view path = BytesOf(entry);
            // Only direct children: no further slash may follow the folder's prefix.
            if (entry.Alive && StartsWith(path, relative) && path.find('/', relative.size()) == std::string_view::npos)
                gone.emplace_back(path);
        }
    }
    for (const std::string& path : gone) {
        struct stat info {};
        // Only paths whose stat fails are dropped. RemovePath takes FLock itself, which is why the
        // shared lock above was released first.
        if (::stat((FRootBytes + path).c_str(), &info) != 0)
            RemovePath(path);
    }
    DIR* directory = ::opendir((FRootBytes + relative).c_str());
    if (!directory)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory))
        if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
            names.emplace_back(entry->d_name);
    ::closedir(directory);
    // The lock is dropped before AddFile, which may walk and flush, and so take FLock exclusively.
    for (const std::string& name : names) {
        std::shared_lock lock(FLock);
        const bool known = Find(relative + name) != UINT32_MAX;
        lock.unlock();
        if (!known)
            AddFile(relative + name);
    }
}

// --- Following changes, on the index's thread ---

void TFileIndex::WatchFolders(std::vector<TFolderSeen> folders)
{
    std::uint64_t refused = 0;
    for (const TFolderSeen& folder : folders) {
        const std::string path = FRootBytes + folder.Relative;
        TInotifyService::TRefusal refusal = TInotifyService::TRefusal::None;
        // A refusal for lack of watches is counted and reported through Progress.Unwatched; other
        // refusals only skip the folder.
        const int watch = FService->AddWatch(QByteArray::fromStdString(path), WatchedEvents, this, &refusal);
        if (watch < 0) {
            refused += refusal == TInotifyService::TRefusal::NoWatchesLeft;
            continue;
        }
        // Two maps: watch to folder, for events; folder to watch, for removal by prefix.
        FWatchFolder[watch] = folder.Relative;
        FFolderWatch[folder.Relative] = watch;
        // Changed since it was listed, before the watch was there: listed again.
        struct stat info {};
        // A folder modified after its listing may hold changes that no event will report, so it is
        // listed again.
        if (::stat(path.c_str(), &info) == 0
            && (info.st_mtim.tv_sec != folder.Modified.tv_sec || info.st_mtim.tv_nsec != folder.Modified.tv_nsec))
            Queue({TJob::Relist, folder.Relative});
    }
    if (refused != 0) {
        std::unique_lock lock(FLock);
        FProgress.Unwatched += refused;
    }
}

void TFileIndex::Unwatch(const std::string& relative)
{
    // FFolderWatch is ordered, so every folder under `relative` follows lower_bound in one run; an
    // empty prefix removes them all.
    for (auto folder = FFolderWatch.lower_bound(relative);
         folder != FFolderWatch.end() && StartsWith(folder->first, relative);) {
        FService->RemoveWatch(folder->second, this);
        FWatchFolder.erase(folder->second);
        folder = FFolderWatch.erase(folder);
    }
}

void TFileIndex::InotifyEvent(const inotify_event& event)
{
    const auto folder = FWatchFolder.find(event.wd);
    // Ignores events for unknown watches and events without a name, which concern the watched
    // folder itself.
    if (folder == FWatchFolder.end() || event.len == 0)
        return;
    // Folder paths end with "/", so appending the name gives the child's relative path.
    const std::string path = folder->second + event.name;
    const bool isFolder = (event.mask & IN_ISDIR) != 0;
    // File changes are also announced by relative path, on the object's thread.
    if (!isFolder && (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)))
        QMetaObject::invokeMethod(
            this, [this, relative = DecodeFileName(QByteArray::fromStdString(path))] { emit FileChanged(relative); },
            Qt::QueuedConnection);
    if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
        // Watches below a deleted or moved-away folder go first. Its removal is queued with a
        // trailing slash, so RemovePath treats it as a folder.
        if (isFolder)
            Unwatch(path + '/');
        Queue({TJob::RemovePath, isFolder ? path + '/' : path});
    }
    if (event.mask & (IN_CREATE | IN_MOVED_TO))
        Queue({TJob::AddFile, path});
}

void TFileIndex::InotifyOverflow()
{
    // What was missed cannot be known: everything is listed again.
    Unwatch({});
    // Queued after every watch is gone; the walk's flushes then hand each folder back to be
    // watched.
    Queue({TJob::WalkRoot, {}});
}

void TFileIndex::InotifyWatchGone(int watch)
{
    // The service dropped this watch itself, so only the local records are forgotten.
    if (const auto folder = FWatchFolder.find(watch); folder != FWatchFolder.end()) {
        FFolderWatch.erase(folder->second);
        FWatchFolder.erase(folder);
    }
}

// --- Searching ---

bool TFileIndex::Search(const TFuzzyQuery& query, std::size_t limit, std::vector<THit>& best, TSearchPass& pass) const
{
    std::shared_lock lock(FLock);
    best.clear();
    if (pass.Matched)
        pass.Matched->clear();
    const std::uint64_t mask = query.Mask();
    // Better first: higher score, then the shorter path, then byte order.
    const auto better = [this](const THit& a, const THit& b) {
        if (a.Score != b.Score)
            return a.Score > b.Score;
        const TEntry& x = FEntries[a.Entry];
        const TEntry& y = FEntries[b.Entry];
        if (x.Length != y.Length)
            return x.Length < y.Length;
        return BytesOf(x) < BytesOf(y);
    };
    std::size_t looked = 0;
    const auto consider = [&](std::uint32_t id) {
        const TEntry& entry = FEntries[id];
        // An entry whose mask lacks any bit of the query's mask cannot match and is skipped before
        // scoring.
        if (!entry.Alive || (entry.Mask & mask) != mask)
            return;
        const int score = query.Score(BytesOf(entry), entry.NameStart);
        if (score == TFuzzyQuery::NoMatch)
            return;
        // Every match is recorded, not only the best, so a later extended query can narrow to
        // them.
        if (pass.Matched)
            pass.Matched->push_back(id);
        const THit hit{id, score};
        // `best` must stay a heap ordered by `better`, because sort_heap below requires one.
        KeepBest(best, hit, limit, better);
    };
    // The flag is read only once per 4096 entries looked at, so a cancel is noticed within that
    // many.
    const auto cancelled = [&] { return pass.Cancelled && (++looked & 4095) == 0 && pass.Cancelled->load(); };
    const std::uint32_t count = std::uint32_t(FEntries.size());
    std::uint32_t from = 0;
    // A narrowed pass looks at the previous matches first, then only at ids from NarrowEnd up,
    // that is, entries added since the previous pass.
    if (pass.NarrowTo) {
        for (const std::uint32_t id : *pass.NarrowTo) {
            if (id < count)
                consider(id);
            if (cancelled())
                return false;
        }
        from = std::min(pass.NarrowEnd, count);
    }
    for (std::uint32_t id = from; id < count; ++id) {
        consider(id);
        if (cancelled())
            return false;
    }
    // LookedEnd tells the next narrowed pass where to resume; a cancelled pass returns before
    // setting it.
    pass.LookedEnd = count;
    std::sort_heap(best.begin(), best.end(), better);
    return true;
}

// --- The indexes in use ---

TFileIndexCache::~TFileIndexCache()
{
    // Each index is offered to every BeforeDrop listener before the vector destroys it.
    for (const auto& index : FIndexes)
        for (const auto& [listener, hear] : BeforeDrop)
            hear(index.get());
}

TFileIndex* TFileIndexCache::IndexFor(const QString& root, const TSearchScopeOptions& scope)
{
    const auto found = std::find_if(FIndexes.begin(), FIndexes.end(), [&](const auto& index) {
        return index->Root() == root && index->Scope().Exclude == scope.Exclude
            && index->Scope().SkipIgnored == scope.SkipIgnored;
    });
    if (found != FIndexes.end()) {
        // Moves the found index to the front and keeps the others in order, most recently used
        // first.
        std::rotate(FIndexes.begin(), found, found + 1);
        return FIndexes.front().get();
    }
    FIndexes.insert(FIndexes.begin(), std::make_unique<TFileIndex>(root, scope, TInotifyService::Shared()));
    // Past FKept indexes, the least recently used one, at the back, is announced to the listeners
    // and destroyed.
    if (FIndexes.size() > FKept) {
        for (const auto& [listener, hear] : BeforeDrop)
            hear(FIndexes.back().get());
        FIndexes.pop_back();
    }
    return FIndexes.front().get();
}

// --- The popup's searcher ---

TFileQueryWorker::TFileQueryWorker(QObject* parent)
    : QObject(parent)
{
    FThread = std::thread([this] { Run(); });
}

TFileQueryWorker::~TFileQueryWorker()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FCancel = true;
    }
    FSignal.notify_all();
    FThread.join();
}

std::uint64_t TFileQueryWorker::Ask(const TFileIndex* index, const QString& query, std::size_t limit)
{
    std::lock_guard lock(FLock);
    // Only the newest request is kept: an unanswered one is replaced, and a running search is told
    // to stop.
    FNext = TRequest{index, query, limit, ++FSerial};
    FCancel = true;
    FSignal.notify_all();
    return FSerial;
}

void TFileQueryWorker::Drain()
{
    std::unique_lock lock(FLock);
    FNext.reset();
    FCancel = true;
    // Waits out a search in progress. Clearing FLastIndex then keeps the next query from narrowing
    // to candidates of an index that may be gone.
    FSignal.wait(lock, [this] { return !FBusy; });
    FLastIndex = nullptr;
}

void TFileQueryWorker::Run()
{
    for (;;) {
        TRequest request;
        {
            std::unique_lock lock(FLock);
            FSignal.wait(lock, [this] { return FStopping || FNext.has_value(); });
            if (FStopping)
                return;
            request = std::move(*FNext);
            FNext.reset();
            // Cleared under the same lock as taking the request, so a cancel from a later Ask is
            // not lost.
            FCancel = false;
            FBusy = true;
        }
        Answer(request);
        {
            std::lock_guard lock(FLock);
            FBusy = false;
        }
        FSignal.notify_all();
    }
}

void TFileQueryWorker::Answer(const TRequest& request)
{
    // A request with a null index gets no answer at all.
    if (request.Index) {
        const TFuzzyQuery query(request.Query);
        TFileIndex::TSearchPass pass;
        std::vector<std::uint32_t> matched;
        pass.Matched = &matched;
        pass.Cancelled = &FCancel;
        // A query that extends the last one finds nothing that one did not
        // (or that came since).
        if (FLastIndex == request.Index && FLastEpoch == request.Index->Epoch() && !FLastQuery.empty()
            && StartsWith(query.Folded(), FLastQuery)) {
            // Taken for, say, "ab" after "a" on the same index and epoch: only the previous
            // matches, and entries added since, are searched.
            pass.NarrowTo = &FCandidates;
            pass.NarrowEnd = FCandidatesEnd;
        }
        std::vector<TFileIndex::THit> best;
        const std::uint64_t epoch = request.Index->Epoch();
        // The epoch is read before the search, so a reset during the search leaves a stale epoch
        // and the next query will not narrow.
        if (!request.Index->Search(query, request.Limit, best, pass)) {
            // A cancelled search leaves no usable candidates, so the next query searches in full;
            // nothing is emitted.
            FLastQuery.clear();
            return;
        }
        FLastIndex = request.Index;
        FLastEpoch = epoch;
        FLastQuery = query.Folded();
        FCandidates = std::move(matched);
        FCandidatesEnd = pass.LookedEnd;
        TResults results;
        results.Serial = request.Serial;
        results.Query = request.Query;
        // Counts all matches, not only the paths returned.
        results.Matched = FCandidates.size();
        for (const TFileIndex::THit& hit : best) {
            results.Paths << request.Index->PathOf(hit.Entry);
            results.Scores.push_back(hit.Score);
        }
        // Emitted on the worker object's thread. Serial equals the value Ask returned for this
        // request.
        QMetaObject::invokeMethod(this, [this, results = std::move(results)] { emit Answered(results); }, Qt::QueuedConnection);
    }
}
