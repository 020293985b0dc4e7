#include "Filewatcher.h"
#include "platform/Filenames.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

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

} // namespace

void TFileWatcher::SetWatchLimit(int folders)
{
    if (TInotifyService* service = TInotifyService::Shared())
        service->SetWatchLimit(folders);
}

std::unique_ptr<TFileWatcher> TFileWatcher::Create(const QString& path, TRefusal* refusal, QObject* parent)
{
    TRefusal reason = TRefusal::Unwatchable;
    if (refusal)
        *refusal = TRefusal::None;
    TInotifyService* service = TInotifyService::Shared();
    if (service) {
        std::unique_ptr<TFileWatcher> watcher(new TFileWatcher(path, parent));
        const QString absolute = QFileInfo(path).absoluteFilePath();
        reason = watcher->AddName(*service, EncodeFileName(absolute));
        if (reason == TRefusal::None) {
            // Through a link (of the file or of a folder on its path) the
            // writes of other programs land in the target's folder.
            const QByteArray name = EncodeFileName(absolute);
            char target[PATH_MAX];
            if (::realpath(name.constData(), target) && name != target)
                watcher->AddName(*service, QByteArray(target));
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

// Its watches end with it, as a client of the service.
TFileWatcher::~TFileWatcher() = default;

TFileWatcher::TRefusal TFileWatcher::AddName(TInotifyService& service, const QByteArray& path)
{
    TRefusal refusal = TRefusal::None;
    const int watch = service.AddWatch(FolderOf(path), FolderEvents, this, &refusal);
    if (watch < 0)
        return refusal;
    FNames.push_back({watch, path.mid(path.lastIndexOf('/') + 1)});
    return TRefusal::None;
}

void TFileWatcher::InotifyOverflow()
{
    if (const int change = ChangeSinceRemembered())
        Note(change);
}

void TFileWatcher::InotifyWatchGone(int watch)
{
    std::erase_if(FNames, [watch](const TWatchedName& name) { return name.Watch == watch; });
}

void TFileWatcher::InotifyEvent(const inotify_event& event)
{
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        // The folder went: the file is no longer at its path, and the folder
        // is of no further use (a watch follows a moved folder to its new
        // name).
        if (TInotifyService* service = TInotifyService::Existing())
            for (const TWatchedName& name : FNames)
                if (name.Watch == event.wd)
                    service->RemoveWatch(name.Watch, this);
        InotifyWatchGone(event.wd);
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
