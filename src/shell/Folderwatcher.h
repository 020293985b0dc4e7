#pragma once

// Watches folders for subfolders created, removed and renamed (through the
// program's inotify service), and the mount table for volumes coming and
// going. Everything is delivered on the thread that owns the watcher, from
// its event loop: both sources are file descriptors read by socket
// notifiers, so no extra thread runs.
//
// What the system reports is read at once into a queue (so that its own,
// limited, queue does not overflow during a burst) and delivered in order,
// in slices of a few milliseconds between which the event loop runs: a
// burst of thousands of changes never holds up the window for long. A queue
// that still grows past its bound is given up for one Overflow, as the
// system's own would be.

#include "platform/Filedescriptor.h"
#include "platform/Inotifyservice.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class QSocketNotifier;
class QTimer;

struct TFolderChange {
    enum TKind { Created, Removed, Renamed, Overflow };
    TKind Kind = Created;
    QString Path1;            // the entry (Renamed: its old path)
    QString Path2;            // Renamed: the new path
    bool IsDirectory = false; // the system said so (a link to a folder is not)
};

class TFolderWatcher : public QObject, private TInotifyClient {
    Q_OBJECT
public:
    TFolderWatcher();
    ~TFolderWatcher() override;

    // Joins the inotify service and opens the mount table; false when
    // inotify cannot be had (nothing is watched then).
    bool Start();
    void Stop();
    bool Started() const { return FStarted; }

    // Starts watching the entries of `folder`. False when the watch cannot
    // be added (the folder is gone, or the system's limit of watches is
    // reached): the folder is simply not followed.
    bool Watch(const QString& folder);
    void Unwatch(const QString& folder);
    bool Watching(const QString& folder) const { return FWatchByPath.contains(folder); }
    int WatchCount() const { return int(FWatchByPath.size()); }
    // Watches refused so far because the system's limit was reached.
    int RefusedWatches() const { return FRefused; }

    std::function<void(const TFolderChange& change)> OnChange;
    std::function<void()> OnMountsChanged;

    // Reads what the system has queued and delivers one slice of the queue;
    // tests may call it to not wait.
    void ReadEvents();
    // Nonzero while changes wait: in the system's queue or in ours.
    int Pending() const;
    // Whether a removal (or a move away) of `path` waits in the queue: a
    // folder created meanwhile is gone again.
    bool RemovalQueued(const QString& path) const { return FQueuedRemovals.contains(path); }

private:
    void InotifyEvent(const inotify_event& event) override;
    void InotifyOverflow() override;
    void InotifyWatchGone(int watch) override;
    void InotifyDrained() override;
    void DeliverSlice();
    int SystemBytes() const;
    void Enqueue(TFolderChange change);
    void Deliver(const TFolderChange& change);
    void FlushPendingMove();

    bool FStarted = false;
    TFileDescriptor FMountTable;
    QSocketNotifier* FMountNotifier = nullptr;
    QHash<int, QStringList> FPathsByWatch; // a folder reached through a link shares its target's watch
    QHash<QString, int> FWatchByPath;
    int FRefused = 0;
    std::deque<TFolderChange> FQueue;     // read, not yet delivered
    QHash<QString, int> FQueuedRemovals; // the Removed and Renamed paths (old) in it
    QTimer* FSliceTimer;                 // the next slice, after a turn of the event loop
    bool FDelivering = false;
    // The queue ran full: what comes until its Overflow is delivered is
    // left to the reading again that the Overflow brings.
    bool FDropping = false;
    // A move out of a watched folder waits for its other half.
    struct {
        bool Valid = false;
        quint32 Cookie = 0;
        QString Path;
        bool IsDirectory = false;
    } FPendingMove;
};
