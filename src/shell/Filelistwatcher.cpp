/*
 * Debounces the shared inotify service's callbacks for one folder into a single Changed signal.
 * Create registers the watcher as a client of the service. Every event, overflow or end of the
 * watch restarts one single-shot timer, so Changed fires only after the folder has been quiet for
 * QuietMilliseconds.
 */
#include "Filelistwatcher.h"

#include "platform/Filenames.h"

#include <QTimer>

#include <sys/inotify.h>

// Returns null both when there is no service and when the watch cannot be added; in the second
// case the unique_ptr destroys the new watcher on return.
std::unique_ptr<TFileListWatcher> TFileListWatcher::Create(const QString& folder, QObject* parent)
{
    TInotifyService* service = TInotifyService::Shared();
    if (!service)
        return nullptr;
    std::unique_ptr<TFileListWatcher> watcher(new TFileListWatcher(parent));
    // Only entries appearing, vanishing or moving, and the folder itself being deleted or moved,
    // are asked for; writes to files inside it do not wake the watcher.
    constexpr uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    if (service->AddWatch(EncodeFileName(folder), events, watcher.get()) < 0)
        return nullptr;
    return watcher;
}

TFileListWatcher::TFileListWatcher(QObject* parent) : QObject(parent)
{
    // A Qt child of the watcher, so it goes with it. Each restart extends the wait: events at 0,
    // 60 and 120 ms give one Changed at about 220 ms.
    FQuietTimer = new QTimer(this);
    FQuietTimer->setSingleShot(true);
    FQuietTimer->setInterval(QuietMilliseconds);
    connect(FQuietTimer, &QTimer::timeout, this, &TFileListWatcher::Changed);
}

// Its watch ends with it, as a client of the service.
TFileListWatcher::~TFileListWatcher() = default;

void TFileListWatcher::InotifyEvent(const inotify_event&)
{
    FQuietTimer->start();
}

void TFileListWatcher::InotifyOverflow()
{
    FQuietTimer->start();
}

void TFileListWatcher::InotifyWatchGone(int)
{
    FQuietTimer->start();
}
