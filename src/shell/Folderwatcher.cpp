#include "Folderwatcher.h"

#include "platform/Filenames.h"
#include "platform/namespace/Mounttable.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr quint32 FolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
constexpr size_t ReadSize = 64 * 1024;
// How long one turn of the event loop may spend delivering changes.
constexpr qint64 SliceNanoseconds = 8'000'000;
// Read and undelivered changes beyond which reading waits: the system's own
// queue keeps the rest, and reports an overflow when it runs full.
constexpr size_t MaxQueued = 1 << 17;

QString Join(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

TFolderWatcher::TFolderWatcher() : FSliceTimer(new QTimer(this))
{
    FSliceTimer->setSingleShot(true);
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
    FInotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!FInotify.valid())
        return false;
    FNotifier = new QSocketNotifier(FInotify.get(), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    // The kernel marks the mount table with an exceptional condition when it
    // changes.
    FMountTable.reset(::open(EncodeFileName(MountTableFile()).constData(), O_RDONLY | O_CLOEXEC));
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
    delete FNotifier;
    FNotifier = nullptr;
    delete FMountNotifier;
    FMountNotifier = nullptr;
    FSliceTimer->stop();
    FQueue.clear();
    FQueuedRemovals.clear();
    FInotify.reset(); // drops every watch with it
    FMountTable.reset();
    FPathsByWatch.clear();
    FWatchByPath.clear();
    FPendingMove.Valid = false;
}

bool TFolderWatcher::Watch(const QString& folder)
{
    if (!Started() || folder.isEmpty())
        return false;
    if (FWatchByPath.contains(folder))
        return true;
    const int watch = ::inotify_add_watch(FInotify.get(), EncodeFileName(folder).constData(), FolderEvents);
    if (watch < 0) {
        if (errno == ENOSPC)
            ++FRefused;
        return false;
    }
    FWatchByPath.insert(folder, watch);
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
    if (paths.isEmpty()) {
        FPathsByWatch.remove(watch);
        ::inotify_rm_watch(FInotify.get(), watch);
    }
}

int TFolderWatcher::SystemBytes() const
{
    int bytes = 0;
    if (!FInotify.valid() || ::ioctl(FInotify.get(), FIONREAD, &bytes) != 0)
        return 0;
    return bytes;
}

int TFolderWatcher::Pending() const
{
    return SystemBytes() + int(FQueue.size());
}

void TFolderWatcher::Enqueue(TFolderChange change)
{
    if (change.Kind == TFolderChange::Removed || change.Kind == TFolderChange::Renamed)
        ++FQueuedRemovals[change.Path1];
    FQueue.push_back(std::move(change));
}

void TFolderWatcher::Deliver(const TFolderChange& change)
{
    if (change.Kind == TFolderChange::Removed || change.Kind == TFolderChange::Renamed) {
        const auto found = FQueuedRemovals.find(change.Path1);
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
    const QPointer<TFolderWatcher> alive(this);
    QElapsedTimer clock;
    clock.start();
    while (!FQueue.empty()) {
        const TFolderChange change = std::move(FQueue.front());
        FQueue.pop_front();
        Deliver(change);
        if (!alive)
            return;
        if (clock.nsecsElapsed() >= SliceNanoseconds)
            break;
    }
    FDelivering = false;
    if (!FQueue.empty())
        FSliceTimer->start();
    if (FNotifier && !FNotifier->isEnabled() && FQueue.size() < MaxQueued / 2)
        FNotifier->setEnabled(true);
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
    ReadSystemQueue();
    DeliverSlice();
}

void TFolderWatcher::ReadSystemQueue()
{
    if (!FInotify.valid())
        return;
    alignas(inotify_event) char buffer[ReadSize + sizeof(inotify_event) + NAME_MAX + 1];
    while (FQueue.size() < MaxQueued) {
        const ssize_t length = ::read(FInotify.get(), buffer, sizeof buffer);
        if (length <= 0)
            break;
        ParseEvents(buffer, length);
    }
    // The other half of a move is queued at once by the system; when nothing
    // follows, the folder left the watched places.
    if (FPendingMove.Valid && SystemBytes() == 0)
        FlushPendingMove();
    if (FNotifier)
        FNotifier->setEnabled(FQueue.size() < MaxQueued);
}

void TFolderWatcher::ParseEvents(const char* buffer, qsizetype length)
{
    for (qsizetype offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        offset += qsizetype(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
            FlushPendingMove();
            Enqueue({TFolderChange::Overflow, {}, {}, false});
            continue;
        }
        if (event->mask & IN_IGNORED) {
            for (const QString& path : FPathsByWatch.take(event->wd))
                FWatchByPath.remove(path);
            continue;
        }
        const QStringList folders = FPathsByWatch.value(event->wd);
        if (folders.isEmpty() || event->len == 0)
            continue;
        const QString name = DecodeFileName(static_cast<const char*>(event->name));
        const bool isDirectory = event->mask & IN_ISDIR;
        if (event->mask & IN_MOVED_TO && FPendingMove.Valid && FPendingMove.Cookie == event->cookie) {
            FPendingMove.Valid = false;
            Enqueue({TFolderChange::Renamed, FPendingMove.Path, Join(folders.first(), name), isDirectory});
            continue;
        }
        if (event->mask & IN_MOVED_FROM) {
            FlushPendingMove();
            FPendingMove = {true, event->cookie, Join(folders.first(), name), isDirectory};
            continue;
        }
        FlushPendingMove();
        const auto kind = event->mask & (IN_CREATE | IN_MOVED_TO) ? TFolderChange::Created : TFolderChange::Removed;
        for (const QString& folder : folders)
            Enqueue({kind, Join(folder, name), {}, isDirectory});
    }
}
