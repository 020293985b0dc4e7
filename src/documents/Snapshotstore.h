#pragma once

#include "platform/Filedescriptor.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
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

// A file whose bytes are a document's text as it was before its first
// unsaved change: the file it was loaded from or saved to.
struct TSnapshotBase {
    // The file's path, as the file system spells it.
    QByteArray File;
    // TContentHash of the text (the file's bytes as saving writes them); a
    // file that no longer hashes to it cannot stand for the text.
    std::uint64_t Hash = 0;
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
// A snapshot is a full copy of the text followed by a journal of the edits
// made since, each record appended as the edit is made (Append), so what a
// key costs grows with the edit and not with the document. The full copy is
// either handed over whole (Write) or copied by the worker from the file the
// unchanged text came from (Begin). When the journal has grown large beside
// the text, the worker writes a new full copy of the text with an empty
// journal (compaction); replaying a journal is linear in the text and the
// edits. Each record carries a checksum: a record torn by a kill or a full
// disk ends the journal there and is ignored, never applied.
//
// The files are written on a worker thread of the store; a full copy goes
// to a temporary file that is synced and then renamed over the old snapshot;
// the queue keeps only the newest full copy per document with the edits made
// after it, and runs requests in order, so a removal is never undone by an
// older write still on its way. How each write ended goes back to the thread
// that made the store, through its event loop, to the listener of that
// document.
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
    // Queues the snapshot of document `id` as a copy of `base`'s file, which
    // the worker makes; when the file no longer holds the text, the
    // listener's `needsText` is called and the edits queued after it are
    // dropped until the next Write.
    void Begin(int id, QByteArray path, TSnapshotBase base);
    // Queues an edit of document `id`'s text, made after its last Write,
    // Begin or Adopt: `removed` bytes at byte `position` replaced by
    // `inserted`.
    void Append(int id, qint64 position, qint64 removed, QByteArrayView inserted);
    // Queues taking over a claimed snapshot as document `id`'s own, its text
    // being `snapshot.Text`: the file is renamed into this session, so the
    // text is neither copied nor written again and stays on disk all along.
    // Written anew when the rename fails.
    void Adopt(int id, const TSnapshot& snapshot);
    // Queues the removal of document `id`'s snapshot; its listener goes too.
    void Remove(int id);
    // `written` hears, on the store's own thread, how each later write of
    // document `id` ended: an empty text when the snapshot is on disk, the
    // system's reason when it is not; `needsText` hears that a Begin's file
    // no longer holds the text, so the snapshot needs a Write.
    void Listen(int id, std::function<void(const QString& error)> written, std::function<void()> needsText = {});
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

    // The bytes of a snapshot file up to its text, and the whole file back
    // with the journal's edits applied to the text; false for anything else.
    // A journal record cut short or damaged ends the journal there. Files
    // of the earlier form, a text without a journal, decode as well.
    static QByteArray Encode(const QByteArray& path, qsizetype textLength);
    static bool Decode(const QByteArray& content, QByteArray& path, QByteArray& text);
    // The journal record of one edit, as Append writes it.
    static QByteArray EncodeEdit(qint64 position, qint64 removed, QByteArrayView inserted);
    // A journal at least this long beside a text of `textLength` bytes is
    // replaced by a full copy.
    static qint64 CompactionThreshold(qint64 textLength);

private:
    struct TRequest {
        bool Remove = false;
        QByteArray Path;
        // A full copy of the text to write; without one (and without Base),
        // only the edits are appended.
        bool HasText = false;
        QByteArray Text;
        std::optional<TSnapshotBase> Base;
        // Journal records to append after the text, in order.
        QByteArray Edits;
        // A claimed snapshot to rename into this session first; empty when
        // there is none.
        QByteArray AdoptFrom;
        // The renamed snapshot already holds Text: nothing more to write.
        bool TextInAdopted = false;
    };

    // A document's snapshot file as the worker holds it open for appending.
    struct TJournal {
        TFileDescriptor File;
        // Bytes of the journal, and the work replaying it takes beyond
        // reading it (the distances the editing point moves).
        qint64 TextLength = 0;
        qint64 Length = 0;
        qint64 ReplayCost = 0;
        qint64 LastPosition = 0;
    };

    // The request for `id` made anew for `path`; FMutex is held.
    TRequest& RestartRequest(int id, QByteArray path);

    // Worker thread.
    void Run();
    bool OpenSession();
    void Store(int id, const TRequest& request);
    // The reason a write failed; empty when it was written.
    QString WriteSnapshot(int id, const QByteArray& target, const QByteArray& path, const QByteArray& text);
    // Copies the base's file as the snapshot's text; `mismatch` when the
    // file does not hold the text any more.
    QString CopyBase(int id, const QByteArray& target, const QByteArray& path, const TSnapshotBase& base, bool& mismatch);
    QString AppendEdits(int id, const QByteArray& target, const QByteArray& edits);
    QString Compact(int id, const QByteArray& target);
    // A new temporary file in the folder for document `id`.
    TFileDescriptor MakeTemporary(int id, QByteArray& name) const;
    // On the store's own thread.
    void Report(int id, const QString& error);
    void ReportNeedsText(int id);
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
    // Worker thread only: the snapshots with a journal open, by document.
    std::map<int, TJournal> FJournals;
    // UI thread only: the locks of claimed sessions, by session name.
    std::map<QByteArray, TFileDescriptor> FClaimed;
    // UI thread only: who hears how each document's writes end.
    std::map<int, std::function<void(const QString&)>> FListeners;
    std::map<int, std::function<void()>> FNeedsText;
    // Lives on the thread that made the store; the worker's reports are
    // queued calls to it.
    QObject FReports;

    std::thread FWorker;
};
