#include "Filelistwatcher.h"

#include "platform/Filenames.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

std::unique_ptr<TFileListWatcher> TFileListWatcher::Create(const QString& folder, QObject* parent)
{
    const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    std::unique_ptr<TFileListWatcher> watcher(new TFileListWatcher(descriptor, parent));
    constexpr uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                                | IN_ONLYDIR;
    if (::inotify_add_watch(descriptor, EncodeFileName(folder).constData(), events) < 0)
        return nullptr;
    return watcher;
}

TFileListWatcher::TFileListWatcher(int descriptor, QObject* parent) : QObject(parent), FDescriptor(descriptor)
{
    FNotifier = new QSocketNotifier(static_cast<qintptr>(descriptor), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    FQuietTimer = new QTimer(this);
    FQuietTimer->setSingleShot(true);
    FQuietTimer->setInterval(QuietMilliseconds);
    connect(FQuietTimer, &QTimer::timeout, this, &TFileListWatcher::Changed);
}

TFileListWatcher::~TFileListWatcher()
{
    // The notifier must let go of the descriptor before the member closes it.
    delete FNotifier;
}

void TFileListWatcher::ReadEvents()
{
    // What changed is read again from the folder itself, so the events are
    // only drained here (an overflowed queue means the same).
    alignas(inotify_event) char buffer[16 * 1024];
    bool any = false;
    for (;;) {
        const ssize_t length = ::read(FDescriptor.get(), buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        any = true;
    }
    if (any)
        FQuietTimer->start();
}
