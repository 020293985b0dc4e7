#include "Filewatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#include <cerrno>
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

std::unique_ptr<TFileWatcher> TFileWatcher::Create(const QString& path, QObject* parent)
{
    const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    std::unique_ptr<TFileWatcher> watcher(new TFileWatcher(descriptor, path, parent));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!watcher->AddName(QFile::encodeName(absolute)))
        return nullptr;
    // Through a link (of the file or of a folder on its path) the writes of
    // other programs land in the target's folder.
    const QString target = QFileInfo(absolute).canonicalFilePath();
    if (!target.isEmpty() && target != absolute)
        watcher->AddName(QFile::encodeName(target));
    watcher->RememberFile();
    return watcher;
}

TFileWatcher::TFileWatcher(int descriptor, const QString& path, QObject* parent)
    : QObject(parent), FDescriptor(descriptor), FPath(QFile::encodeName(path))
{
    FNotifier = new QSocketNotifier(static_cast<qintptr>(descriptor), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    FQuietTimer = new QTimer(this);
    FQuietTimer->setSingleShot(true);
    connect(FQuietTimer, &QTimer::timeout, this, [this] { Report(); });
}

TFileWatcher::~TFileWatcher()
{
    // The notifier must let go of the descriptor before it is closed.
    delete FNotifier;
    ::close(FDescriptor);
}

bool TFileWatcher::AddName(const QByteArray& path)
{
    const int watch = ::inotify_add_watch(FDescriptor, FolderOf(path).constData(), FolderEvents | IN_ONLYDIR);
    if (watch < 0)
        return false;
    FNames.push_back({watch, path.mid(path.lastIndexOf('/') + 1)});
    return true;
}

void TFileWatcher::ReadEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    while (true) {
        const ssize_t length = ::read(FDescriptor, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);

            if (event->mask & IN_Q_OVERFLOW) {
                if (const int change = ChangeSinceRemembered())
                    Note(change);
                continue;
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                // The folder went: the file is no longer at its path, and the
                // watch (which follows a moved folder) is of no further use.
                std::erase_if(FNames, [event](const TWatchedName& name) { return name.Watch == event->wd; });
                ::inotify_rm_watch(FDescriptor, event->wd);
                Note(event->mask & IN_DELETE_SELF ? SHCNE_DELETE : SHCNE_RENAMEITEM);
                continue;
            }
            if (event->len == 0)
                continue;
            const QByteArray name(event->name);
            const bool ours = std::any_of(FNames.cbegin(), FNames.cend(), [event, &name](const TWatchedName& watched) {
                return watched.Watch == event->wd && watched.Name == name;
            });
            if (!ours)
                continue;
            if (event->mask & IN_MODIFY) {
                FWriterOpen = true;
                Note(SHCNE_UPDATEITEM);
            } else if (event->mask & (IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO)) {
                FWriterOpen = false;
                Note(SHCNE_UPDATEITEM);
            } else if (event->mask & IN_DELETE) {
                FWriterOpen = false;
                Note(SHCNE_DELETE);
            } else if (event->mask & IN_MOVED_FROM) {
                FWriterOpen = false;
                Note(SHCNE_RENAMEITEM);
            }
        }
    }
}

void TFileWatcher::Note(int change)
{
    // The newest event decides: a name removed and created again in one
    // burst (an editor's save by rename) is an update.
    FPendingChange = change;
    FQuietTimer->start(FWriterOpen ? OpenWriterQuietMilliseconds : QuietMilliseconds);
}

void TFileWatcher::Report()
{
    const int change = FPendingChange;
    FPendingChange = 0;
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
