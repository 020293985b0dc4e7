#pragma once

#include "Filechange.h"
#include "platform/Inotifyservice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <vector>

#include <sys/types.h>

class QTimer;
struct inotify_event;

// Quiet time after the last event before a report; longer while a writer
// still holds the file open after writing to it. The longest time from the
// first change of a burst to its report.
struct TFileWatchTiming {
    int QuietMilliseconds = 150;
    int OpenWriterQuietMilliseconds = 1000;
    int MaxBurstMilliseconds = 1000;
};

// Watches one file for changes made by other programs and reports each burst
// of changes once, on the thread that created the watcher (the user-interface
// thread), through Changed.
//
// It watches the file's folder, filtered to the file's name, so it also sees
// the file being replaced, deleted and created again. When the path is a
// symbolic link, the link's final target is watched as well. The folders are
// watched through the program's one inotify service, so the watchers of files
// in one folder share that folder's watch (with the folder tree and the file
// list too): the user's limit of instances (128 by default) would otherwise
// be reached at about that many documents.
//
// Events are gathered until the file has been quiet for a short while: a
// writer that writes in many pieces, or an editor that saves by writing a new
// file and renaming it onto the name, gives one report. A writer that never
// pauses is reported at the latest the burst limit of `Timing` after its first
// change. The report names the newest state: deleted, renamed away, or
// updated (present again).
class TFileWatcher : public QObject, private TInotifyClient {
    Q_OBJECT
public:
    // NoWatchesLeft: the user's inotify watches (or the program's own limit)
    // ran out; Unwatchable: anything else, a folder that cannot be read, no
    // inotify at all, ...
    using TRefusal = TInotifyService::TRefusal;

    // Null when the file cannot be watched, with the reason in `refusal`; the
    // caller then does not watch.
    static std::unique_ptr<TFileWatcher> Create(const QString& path, TRefusal* refusal = nullptr,
                                                QObject* parent = nullptr);
    ~TFileWatcher() override;

    // Settable so that tests need not sit through the user's waits.
    static inline TFileWatchTiming Timing;

    // The most folders the program watches at once; -1 (the default) leaves
    // the limit to the kernel. Lets tests meet the limit without exhausting
    // the user's watches for every other program.
    static void SetWatchLimit(int folders);

signals:
    void Changed(int change);

private:
    struct TWatchedName {
        int Watch;
        QByteArray Name;
    };

    TFileWatcher(const QString& path, QObject* parent);
    TRefusal AddName(TInotifyService& service, const QByteArray& path);
    // An event of a folder this watcher shares.
    void InotifyEvent(const inotify_event& event) override;
    // The kernel's queue overflowed and events were lost.
    void InotifyOverflow() override;
    void InotifyWatchGone(int watch) override;
    void Note(int change);
    void Report();
    void RememberFile();
    // The change seen by comparing the file with what RememberFile saw; 0
    // when it looks the same.
    int ChangeSinceRemembered() const;

    std::vector<TWatchedName> FNames;
    QTimer* FQuietTimer = nullptr;
    int FPendingChange = 0;
    // Running from the first event of the burst not yet reported.
    QElapsedTimer FBurst;
    // A write was seen without the writer's close yet.
    bool FWriterOpen = false;
    // The file as last known, to judge a change when the kernel's event
    // queue overflowed and events were lost.
    dev_t FDevice = 0;
    ino_t FInode = 0;
    qint64 FSize = -1;
    qint64 FModifiedNanoseconds = 0;
    QByteArray FPath;
};
