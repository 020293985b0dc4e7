#pragma once

#include "platform/Filedescriptor.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// One unsaved text kept on disk, as read back at a later start.
struct TSnapshot {
    // The snapshot's own file in the store's folder.
    QString File;
    // The document's path, as the file system spells it (any bytes but NUL).
    QByteArray Path;
    // The document's text, in the document's own bytes.
    QByteArray Text;
};

// Keeps the unsaved text of modified documents in the user's state folder
// (`$XDG_STATE_HOME/lectorn`, by default `~/.local/state/lectorn`), so a
// crash, a kill or a power cut loses nothing that was typed.
//
// Each running program is a session with a random name and holds a lock on
// "<session>.lock" while it lives; its snapshots are "<session>-<id>.snapshot".
// A snapshot whose session's lock nobody holds was left by a program that
// ended without removing it: an orphan, offered again at the next start.
//
// The files are written on a worker thread of the store, each one to a
// temporary file that is synced and then renamed over the old snapshot; the
// queue keeps only the newest request per document and runs requests in
// order, so a removal is never undone by an older write still on its way.
// How each write ended goes back to the thread that made the store, through
// its event loop, to the listener of that document.
class TSnapshotStore {
public:
    // The process's store, on the folder its environment names.
    static TSnapshotStore& Instance();

    explicit TSnapshotStore(QString folder);
    ~TSnapshotStore();
    TSnapshotStore(const TSnapshotStore&) = delete;
    TSnapshotStore& operator=(const TSnapshotStore&) = delete;

    // `$XDG_STATE_HOME/lectorn` when that is an absolute path, otherwise
    // `$HOME/.local/state/lectorn`.
    static QString DefaultFolder();
    const QString& Folder() const { return FFolder; }

    // A number for a document's snapshots, unique in this session.
    int NewId();
    // Queues the snapshot of document `id`; `text` is taken over, not copied.
    void Write(int id, QByteArray path, QByteArray text);
    // Queues taking over a claimed snapshot as document `id`'s own, its text
    // being `snapshot.Text`: the file is renamed into this session, so the
    // text is neither copied nor written again and stays on disk all along.
    // Written anew when the rename fails.
    void Adopt(int id, const TSnapshot& snapshot);
    // Queues the removal of document `id`'s snapshot; its listener goes too.
    void Remove(int id);
    // `written` hears, on the store's own thread, how each later write of
    // document `id` ended: an empty text when the snapshot is on disk, the
    // system's reason when it is not.
    void Listen(int id, std::function<void(const QString& error)> written);
    // No more reports for document `id`.
    void StopListening(int id);
    // Waits until every queued request is done.
    void Flush();
    // The last failure to write a snapshot, as the system says it; empty
    // when the last write succeeded.
    QString LastError() const;

    // Takes the orphans of ended sessions for this program: they stay on
    // disk, locked against other starting programs, until DiscardClaimed or
    // ReleaseClaimed; Adopt moves one into this session meanwhile. Files that do not read as snapshots are left out.
    std::vector<TSnapshot> ClaimOrphans();
    // Removes the claimed sessions' files (snapshots, leftovers, locks).
    void DiscardClaimed();
    // Lets the claimed sessions go, their files kept for a later start.
    void ReleaseClaimed();

    // The bytes of a snapshot file, and back; false for anything else.
    static QByteArray Encode(const QByteArray& path, qsizetype textLength);
    static bool Decode(const QByteArray& content, QByteArray& path, QByteArray& text);

private:
    struct TRequest {
        bool Remove = false;
        QByteArray Path;
        QByteArray Text;
        // A claimed snapshot to rename into this session first; empty when
        // there is none.
        QByteArray AdoptFrom;
        // The renamed snapshot already holds Text: nothing more to write.
        bool TextInAdopted = false;
    };

    // Worker thread.
    void Run();
    bool OpenSession();
    void Store(int id, const TRequest& request);
    // The reason a write failed; empty when it was written.
    QString WriteSnapshot(int id, const QByteArray& target, const TRequest& request);
    // On the store's own thread.
    void Report(int id, const QString& error);
    QByteArray SnapshotName(int id) const;

    const QString FFolder;
    QByteArray FSession;
    int FLastId = 0;

    // Guarded by FMutex.
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::map<int, TRequest> FQueue;
    bool FWorking = false;
    bool FStopping = false;
    QString FLastError;

    // Worker thread only, once started.
    TFileDescriptor FSessionLock;
    // UI thread only: the locks of claimed sessions, by session name.
    std::map<QByteArray, TFileDescriptor> FClaimed;
    // UI thread only: who hears how each document's writes end.
    std::map<int, std::function<void(const QString&)>> FListeners;
    // Lives on the thread that made the store; the worker's reports are
    // queued calls to it.
    QObject FReports;

    std::thread FWorker;
};
