#include "Folderwatcher.h"

#include "platform/namespace/Mounttable.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr quint32 FolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
// Small reads keep each turn of the event loop short during a burst.
constexpr size_t ReadSize = 4096;

QString Join(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

TFolderWatcher::TFolderWatcher() = default;

TFolderWatcher::~TFolderWatcher()
{
    Stop();
}

bool TFolderWatcher::Start()
{
    if (Started())
        return true;
    FInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FInotify < 0)
        return false;
    FNotifier = new QSocketNotifier(FInotify, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    // The kernel marks the mount table with an exceptional condition when it
    // changes.
    FMountTable = ::open(QFile::encodeName(MountTableFile()).constData(), O_RDONLY | O_CLOEXEC);
    if (FMountTable >= 0) {
        FMountNotifier = new QSocketNotifier(FMountTable, QSocketNotifier::Exception, this);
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
    if (FInotify >= 0)
        ::close(FInotify); // drops every watch with it
    if (FMountTable >= 0)
        ::close(FMountTable);
    FInotify = FMountTable = -1;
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
    const int watch = ::inotify_add_watch(FInotify, QFile::encodeName(folder).constData(), FolderEvents);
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
        ::inotify_rm_watch(FInotify, watch);
    }
}

int TFolderWatcher::Pending() const
{
    int bytes = 0;
    if (FInotify < 0 || ::ioctl(FInotify, FIONREAD, &bytes) != 0)
        return 0;
    return bytes;
}

void TFolderWatcher::Deliver(const TFolderChange& change)
{
    if (OnChange)
        OnChange(change);
}

void TFolderWatcher::FlushPendingMove()
{
    if (!FPendingMove.Valid)
        return;
    FPendingMove.Valid = false;
    // Moved somewhere nobody watches: for the tree it is gone.
    Deliver({TFolderChange::Removed, FPendingMove.Path, {}, FPendingMove.IsDirectory});
}

void TFolderWatcher::ReadEvents()
{
    if (FInotify < 0)
        return;
    alignas(inotify_event) char buffer[ReadSize + sizeof(inotify_event) + NAME_MAX + 1];
    const ssize_t length = ::read(FInotify, buffer, sizeof buffer);
    if (length <= 0)
        return;
    for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        offset += ssize_t(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
            FlushPendingMove();
            Deliver({TFolderChange::Overflow, {}, {}, false});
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
        const QString name = QFile::decodeName(event->name);
        const bool isDirectory = event->mask & IN_ISDIR;
        if (event->mask & IN_MOVED_TO && FPendingMove.Valid && FPendingMove.Cookie == event->cookie) {
            FPendingMove.Valid = false;
            Deliver({TFolderChange::Renamed, FPendingMove.Path, Join(folders.first(), name), isDirectory});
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
            Deliver({kind, Join(folder, name), {}, isDirectory});
    }
    // The other half of a move is queued at once by the system; when nothing
    // follows, the folder left the watched places.
    if (FPendingMove.Valid && Pending() == 0)
        FlushPendingMove();
}
