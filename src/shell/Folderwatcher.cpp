/*
 * Turns inotify events in watched folders into folder changes for the tree: created, removed,
 * renamed and overflow. The shared TInotifyService feeds InotifyEvent, which maps a watch
 * descriptor back to every path it stands for and queues one change per path. DeliverSlice then
 * hands the queue to OnChange in time-bounded slices, driven by a zero-interval single-shot timer.
 * A move out is held until its matching move in, or flushed as a removal. Start must come before
 * Watch, and Stop clears the queue, the watches and the mount notifier.
 */
#include "Folderwatcher.h"

#include "platform/Filenames.h"
#include "platform/namespace/Mounttable.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/inotify.h>

namespace {

// Each watch reports creations, deletions and both halves of a move inside the folder.
constexpr quint32 FolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// How long one turn of the event loop may spend delivering changes.
constexpr qint64 SliceNanoseconds = 8'000'000;
// Read and undelivered changes beyond which the rest is given up for an
// overflow: the tree reads its folders again instead.
constexpr size_t MaxQueued = 1 << 17;

QString Join(const QString& folder, const QString& name)
{
    // Avoids a double slash at the root: ("/", "a") → "/a", ("/home", "a") → "/home/a".
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

TFolderWatcher::TFolderWatcher() : FSliceTimer(new QTimer(this))
{
    FSliceTimer->setSingleShot(true);
    // A zero interval runs the next slice on the next turn of the event loop, after pending input.
    FSliceTimer->setInterval(0);
    connect(FSliceTimer, &QTimer::timeout, this, [this] { DeliverSlice(); });
}

TFolderWatcher::~TFolderWatcher()
{
    Stop();
}

bool TFolderWatcher::Start()
{
    if (Started())
        return true;
    // Start fails only when the shared inotify service is unavailable.
    if (!TInotifyService::Shared())
        return false;
    FStarted = true;
    // The kernel marks the mount table with an exceptional condition when it
    // changes.
    FMountTable.reset(::open(EncodeFileName(MountTableFile()).constData(), O_RDONLY | O_CLOEXEC));
    // A mount table that cannot be opened is tolerated: the watcher still starts, without mount
    // notifications.
    if (FMountTable.valid()) {
        FMountNotifier = new QSocketNotifier(FMountTable.get(), QSocketNotifier::Exception, this);
        connect(FMountNotifier, &QSocketNotifier::activated, this, [this] {
            if (OnMountsChanged)
                OnMountsChanged();
        });
    }
    return true;
}

void TFolderWatcher::Stop()
{
    delete FMountNotifier;
    FMountNotifier = nullptr;
    FSliceTimer->stop();
    FQueue.clear();
    FQueuedRemovals.clear();
    // Clearing FDropping lets a later Start accept events again.
    FDropping = false;
    if (TInotifyService* service = TInotifyService::Existing())
        service->RemoveClient(this); // drops every watch with it
    FStarted = false;
    FMountTable.reset();
    FPathsByWatch.clear();
    FWatchByPath.clear();
    FPendingMove.Valid = false;
}

bool TFolderWatcher::Watch(const QString& folder)
{
    TInotifyService* service = TInotifyService::Existing();
    if (!Started() || !service || folder.isEmpty())
        return false;
    // One watch per path. A repeated Watch succeeds without adding another.
    if (FWatchByPath.contains(folder))
        return true;
    TInotifyService::TRefusal refusal = TInotifyService::TRefusal::None;
    const int watch = service->AddWatch(EncodeFileName(folder), FolderEvents, this, &refusal);
    if (watch < 0) {
        // Only a refusal for lack of watches is counted. Other failures just return false.
        if (refusal == TInotifyService::TRefusal::NoWatchesLeft)
            ++FRefused;
        return false;
    }
    FWatchByPath.insert(folder, watch);
    // Several paths may share one descriptor, since inotify gives the same descriptor for one
    // directory reached by two names.
    FPathsByWatch[watch].append(folder);
    return true;
}

void TFolderWatcher::Unwatch(const QString& folder)
{
    const auto found = FWatchByPath.find(folder);
    if (found == FWatchByPath.end())
        return;
    const int watch = *found;
    FWatchByPath.erase(found);
    QStringList& paths = FPathsByWatch[watch];
    paths.removeAll(folder);
    if (paths.isEmpty())
        FPathsByWatch.remove(watch);
    // One add for each of its names, so one removal each.
    if (TInotifyService* service = TInotifyService::Existing())
        service->RemoveWatch(watch, this);
}

int TFolderWatcher::SystemBytes() const
{
    const TInotifyService* service = TInotifyService::Existing();
    return Started() && service ? service->PendingBytes() : 0;
}

int TFolderWatcher::Pending() const
{
    return SystemBytes() + int(FQueue.size());
}

void TFolderWatcher::Enqueue(TFolderChange change)
{
    // Counts removals and renames by their old path, so RemovalQueued can tell that a path is
    // about to go.
    if (change.Kind == TFolderChange::Removed || change.Kind == TFolderChange::Renamed)
        ++FQueuedRemovals[change.Path1];
    FQueue.push_back(std::move(change));
    // A running slice restarts the timer itself at its end.
    if (!FDelivering && !FSliceTimer->isActive())
        FSliceTimer->start();
}

void TFolderWatcher::Deliver(const TFolderChange& change)
{
    // The overflow marker ends dropping only when it is delivered, so events arriving in between
    // are ignored.
    if (change.Kind == TFolderChange::Overflow)
        FDropping = false;
    if (change.Kind == TFolderChange::Removed || change.Kind == TFolderChange::Renamed) {
        const auto found = FQueuedRemovals.find(change.Path1);
        // The count is erased at zero, once the last queued removal of that path has been
        // delivered.
        if (found != FQueuedRemovals.end() && --*found <= 0)
            FQueuedRemovals.erase(found);
    }
    if (OnChange)
        OnChange(change);
}

void TFolderWatcher::DeliverSlice()
{
    // A handler that runs an event loop of its own (a message box) leaves
    // the rest to the slice it interrupted.
    if (FDelivering)
        return;
    FDelivering = true;
    // A handler may delete the watcher. The check after each delivery then returns without
    // touching members.
    const QPointer<TFolderWatcher> alive(this);
    QElapsedTimer clock;
    clock.start();
    while (!FQueue.empty()) {
        const TFolderChange change = std::move(FQueue.front());
        FQueue.pop_front();
        Deliver(change);
        if (!alive)
            return;
        // A slice stops after 8 ms. The remaining changes restart the timer, so input is handled
        // between slices.
        if (clock.nsecsElapsed() >= SliceNanoseconds)
            break;
    }
    FDelivering = false;
    if (!FQueue.empty())
        FSliceTimer->start();
}

void TFolderWatcher::FlushPendingMove()
{
    if (!FPendingMove.Valid)
        return;
    FPendingMove.Valid = false;
    // Moved somewhere nobody watches: for the tree it is gone.
    Enqueue({TFolderChange::Removed, FPendingMove.Path, {}, FPendingMove.IsDirectory});
}

void TFolderWatcher::ReadEvents()
{
    if (TInotifyService* service = TInotifyService::Existing(); Started() && service)
        service->ReadEvents();
    // Delivers at once whatever the read queued.
    DeliverSlice();
}

void TFolderWatcher::InotifyDrained()
{
    // The other half of a move is queued at once by the system; when nothing
    // follows, the folder left the watched places.
    if (FPendingMove.Valid && SystemBytes() == 0)
        FlushPendingMove();
}

void TFolderWatcher::InotifyOverflow()
{
    // The held move is flushed first, so its removal comes before the overflow marker.
    FlushPendingMove();
    Enqueue({TFolderChange::Overflow, {}, {}, false});
}

void TFolderWatcher::InotifyWatchGone(int watch)
{
    // The kernel dropped the watch, for instance because its folder was deleted. Every path it
    // stood for is forgotten.
    for (const QString& path : FPathsByWatch.take(watch))
        FWatchByPath.remove(path);
}

void TFolderWatcher::InotifyEvent(const inotify_event& event)
{
    if (FDropping)
        return;
    // At 131072 queued changes, dropping starts and one overflow is queued. Further events are
    // ignored until that overflow is delivered.
    if (FQueue.size() >= MaxQueued) {
        FDropping = true;
        InotifyOverflow();
        return;
    }
    const QStringList folders = FPathsByWatch.value(event.wd);
    // Skips unknown descriptors and nameless events, which concern the watched folder itself.
    if (folders.isEmpty() || event.len == 0)
        return;
    const QString name = DecodeFileName(static_cast<const char*>(event.name));
    const bool isDirectory = event.mask & IN_ISDIR;
    // A move in that carries the held move's cookie completes a rename. The new path is joined
    // under the first name of the destination watch.
    if (event.mask & IN_MOVED_TO && FPendingMove.Valid && FPendingMove.Cookie == event.cookie) {
        FPendingMove.Valid = false;
        Enqueue({TFolderChange::Renamed, FPendingMove.Path, Join(folders.first(), name), isDirectory});
        return;
    }
    if (event.mask & IN_MOVED_FROM) {
        FlushPendingMove();
        // An earlier held move becomes a removal, and this one is held in its place.
        FPendingMove = {true, event.cookie, Join(folders.first(), name), isDirectory};
        return;
    }
    FlushPendingMove();
    // An unmatched move in counts as a creation. The change is queued once for each name of the
    // watched folder.
    const auto kind = event.mask & (IN_CREATE | IN_MOVED_TO) ? TFolderChange::Created : TFolderChange::Removed;
    for (const QString& folder : folders)
        Enqueue({kind, Join(folder, name), {}, isDirectory});
}
