#include "Filewatcher.h"
#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <map>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Events of the folder that concern the file by name, and of the folder
// itself going away. Attribute changes are left out: the program's own
// read-only toggling must not ask to reload.
constexpr uint32_t FolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM
                                  | IN_DELETE_SELF | IN_MOVE_SELF;

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

int WatchLimit = -1;

} // namespace

// The program's one inotify instance: one watch per folder, shared by every
// watcher of a file in it, and the events of each watch handed to those
// watchers. Lives on the user-interface thread, as the watchers do.
class TInotifyHub : public QObject {
public:
    // Null when inotify cannot be had (the user's instances ran out).
    static TInotifyHub* Instance()
    {
        if (!Current && QCoreApplication::instance()) {
            const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (descriptor < 0)
                return nullptr;
            Current = new TInotifyHub(descriptor);
        }
        return Current;
    }
    static TInotifyHub* Existing() { return Current; }

    // The watch of `folder` shared with `watcher`, or -1 with the reason.
    int Subscribe(const QByteArray& folder, TFileWatcher* watcher, TFileWatcher::TRefusal& refusal)
    {
        // Events already queued happened before this watcher began (the
        // program's own save, just before it watches again): they go to the
        // watchers that were there.
        ReadEvents();
        const int watch = ::inotify_add_watch(FDescriptor.get(), folder.constData(), FolderEvents | IN_ONLYDIR);
        if (watch < 0) {
            refusal = errno == ENOSPC ? TFileWatcher::TRefusal::NoWatchesLeft : TFileWatcher::TRefusal::Unwatchable;
            return -1;
        }
        std::vector<TFileWatcher*>& watchers = FWatchers[watch];
        if (watchers.empty() && WatchLimit >= 0 && static_cast<int>(FWatchers.size()) > WatchLimit) {
            Drop(watch);
            refusal = TFileWatcher::TRefusal::NoWatchesLeft;
            return -1;
        }
        if (std::find(watchers.cbegin(), watchers.cend(), watcher) == watchers.cend())
            watchers.push_back(watcher);
        return watch;
    }

    void Unsubscribe(int watch, TFileWatcher* watcher)
    {
        const auto found = FWatchers.find(watch);
        if (found == FWatchers.end())
            return;
        std::erase(found->second, watcher);
        if (found->second.empty())
            Drop(watch);
    }

private:
    explicit TInotifyHub(int descriptor) : QObject(QCoreApplication::instance()), FDescriptor(descriptor)
    {
        FNotifier = new QSocketNotifier(static_cast<qintptr>(descriptor), QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    }
    ~TInotifyHub() override
    {
        // The notifier must let go of the descriptor before the member closes it.
        delete FNotifier;
        Current = nullptr;
    }

    void Drop(int watch)
    {
        FWatchers.erase(watch);
        ::inotify_rm_watch(FDescriptor.get(), watch);
    }

    void ReadEvents()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        while (true) {
            const ssize_t length = ::read(FDescriptor.get(), buffer, sizeof buffer);
            if (length < 0 && errno == EINTR)
                continue;
            if (length <= 0)
                return;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                Dispatch(*event);
            }
        }
    }

    void Dispatch(const inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            for (const auto& [watch, watchers] : FWatchers)
                for (TFileWatcher* watcher : watchers)
                    watcher->Overflowed();
            return;
        }
        const auto found = FWatchers.find(event.wd);
        if (found == FWatchers.end())
            return;
        if (event.mask & IN_IGNORED) {
            // The kernel removed the watch (its folder went).
            FWatchers.erase(found);
            return;
        }
        const std::vector<TFileWatcher*> watchers = found->second;
        for (TFileWatcher* watcher : watchers)
            watcher->Receive(event);
        // A folder gone or moved away is of no further use (a watch follows
        // a moved folder to its new name).
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF))
            Drop(event.wd);
    }

    static inline TInotifyHub* Current = nullptr;
    TFileDescriptor FDescriptor;
    QSocketNotifier* FNotifier = nullptr;
    std::map<int, std::vector<TFileWatcher*>> FWatchers;
};

void TFileWatcher::SetWatchLimit(int folders)
{
    WatchLimit = folders;
}

std::unique_ptr<TFileWatcher> TFileWatcher::Create(const QString& path, TRefusal* refusal, QObject* parent)
{
    TRefusal reason = TRefusal::Unwatchable;
    if (refusal)
        *refusal = TRefusal::None;
    TInotifyHub* hub = TInotifyHub::Instance();
    if (hub) {
        std::unique_ptr<TFileWatcher> watcher(new TFileWatcher(path, parent));
        const QString absolute = QFileInfo(path).absoluteFilePath();
        reason = watcher->AddName(*hub, EncodeFileName(absolute));
        if (reason == TRefusal::None) {
            // Through a link (of the file or of a folder on its path) the
            // writes of other programs land in the target's folder.
            const QByteArray name = EncodeFileName(absolute);
            char target[PATH_MAX];
            if (::realpath(name.constData(), target) && name != target)
                watcher->AddName(*hub, QByteArray(target));
            watcher->RememberFile();
            return watcher;
        }
    } else if (errno == EMFILE) {
        reason = TRefusal::NoWatchesLeft;
    }
    if (refusal)
        *refusal = reason;
    return nullptr;
}

TFileWatcher::TFileWatcher(const QString& path, QObject* parent) : QObject(parent), FPath(EncodeFileName(path))
{
    FQuietTimer = new QTimer(this);
    FQuietTimer->setSingleShot(true);
    connect(FQuietTimer, &QTimer::timeout, this, [this] { Report(); });
}

TFileWatcher::~TFileWatcher()
{
    if (TInotifyHub* hub = TInotifyHub::Existing())
        for (const TWatchedName& name : FNames)
            hub->Unsubscribe(name.Watch, this);
}

TFileWatcher::TRefusal TFileWatcher::AddName(TInotifyHub& hub, const QByteArray& path)
{
    TRefusal refusal = TRefusal::None;
    const int watch = hub.Subscribe(FolderOf(path), this, refusal);
    if (watch < 0)
        return refusal;
    FNames.push_back({watch, path.mid(path.lastIndexOf('/') + 1)});
    return TRefusal::None;
}

void TFileWatcher::Overflowed()
{
    if (const int change = ChangeSinceRemembered())
        Note(change);
}

void TFileWatcher::Receive(const inotify_event& event)
{
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        // The folder went: the file is no longer at its path.
        std::erase_if(FNames, [&event](const TWatchedName& name) { return name.Watch == event.wd; });
        Note(event.mask & IN_DELETE_SELF ? SHCNE_DELETE : SHCNE_RENAMEITEM);
        return;
    }
    if (event.len == 0)
        return;
    const QByteArray name(event.name);
    const bool ours = std::any_of(FNames.cbegin(), FNames.cend(), [&event, &name](const TWatchedName& watched) {
        return watched.Watch == event.wd && watched.Name == name;
    });
    if (!ours)
        return;
    if (event.mask & IN_MODIFY) {
        FWriterOpen = true;
        Note(SHCNE_UPDATEITEM);
    } else if (event.mask & (IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO)) {
        FWriterOpen = false;
        Note(SHCNE_UPDATEITEM);
    } else if (event.mask & IN_DELETE) {
        FWriterOpen = false;
        Note(SHCNE_DELETE);
    } else if (event.mask & IN_MOVED_FROM) {
        FWriterOpen = false;
        Note(SHCNE_RENAMEITEM);
    }
}

void TFileWatcher::Note(int change)
{
    // The newest event decides: a name removed and created again in one
    // burst (an editor's save by rename) is an update.
    FPendingChange = change;
    if (!FBurst.isValid())
        FBurst.start();
    // A writer that never pauses still gets its question.
    const qint64 left = std::max<qint64>(0, Timing.MaxBurstMilliseconds - FBurst.elapsed());
    const int quiet = FWriterOpen ? Timing.OpenWriterQuietMilliseconds : Timing.QuietMilliseconds;
    FQuietTimer->start(static_cast<int>(std::min<qint64>(quiet, left)));
}

void TFileWatcher::Report()
{
    const int change = FPendingChange;
    FPendingChange = 0;
    FBurst.invalidate();
    RememberFile();
    if (change != 0)
        emit Changed(change);
}

void TFileWatcher::RememberFile()
{
    struct stat info {};
    if (::stat(FPath.constData(), &info) != 0) {
        FSize = -1;
        return;
    }
    FDevice = info.st_dev;
    FInode = info.st_ino;
    FSize = info.st_size;
    FModifiedNanoseconds = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

int TFileWatcher::ChangeSinceRemembered() const
{
    struct stat info {};
    if (::stat(FPath.constData(), &info) != 0)
        return FSize < 0 ? 0 : SHCNE_DELETE;
    const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    const bool same = FSize >= 0 && info.st_dev == FDevice && info.st_ino == FInode && info.st_size == FSize
                      && modified == FModifiedNanoseconds;
    return same ? 0 : SHCNE_UPDATEITEM;
}
