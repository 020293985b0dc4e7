#pragma once

// Watches folders for subfolders created, removed and renamed (inotify), and
// the mount table for volumes coming and going. Everything is delivered on
// the thread that owns the watcher, from its event loop: both sources are
// file descriptors read by socket notifiers, so no extra thread runs.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QSocketNotifier;

struct TFolderChange {
    enum TKind { Created, Removed, Renamed, Overflow };
    TKind Kind = Created;
    QString Path1;            // the entry (Renamed: its old path)
    QString Path2;            // Renamed: the new path
    bool IsDirectory = false; // the system said so (a link to a folder is not)
};

class TFolderWatcher : public QObject {
    Q_OBJECT
public:
    TFolderWatcher();
    ~TFolderWatcher() override;

    // Opens the inotify instance and the mount table; false when inotify
    // cannot be had (nothing is watched then).
    bool Start();
    void Stop();
    bool Started() const { return FInotify >= 0; }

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

    // Reads and delivers what the system has queued (one buffer full); the
    // socket notifier calls it, tests may call it to not wait.
    void ReadEvents();
    // Bytes the system has queued and not yet delivered.
    int Pending() const;

private:
    void Deliver(const TFolderChange& change);
    void FlushPendingMove();

    int FInotify = -1;
    int FMountTable = -1;
    QSocketNotifier* FNotifier = nullptr;
    QSocketNotifier* FMountNotifier = nullptr;
    QHash<int, QStringList> FPathsByWatch; // a folder reached through a link shares its target's watch
    QHash<QString, int> FWatchByPath;
    int FRefused = 0;
    // A move out of a watched folder waits for its other half.
    struct {
        bool Valid = false;
        quint32 Cookie = 0;
        QString Path;
        bool IsDirectory = false;
    } FPendingMove;
};
