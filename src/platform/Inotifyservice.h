#pragma once

#include "Filedescriptor.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <map>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;
struct inotify_event;

// One party that watches folders through a TInotifyService. Its calls come on
// the service's thread, from the service's read of the kernel's queue; they
// should note what happened and return (a client that needs to run code of
// its own, show a message or change its watches, does so from its own timer).
//
// A client that goes leaves every service it watches through.
class TInotifyClient {
public:
    virtual ~TInotifyClient();
    // An event of a watch this client holds, of a kind it asked for.
    virtual void InotifyEvent(const inotify_event& event) = 0;
    // The kernel's queue ran full and events were lost, of every watch: what
    // the client knows must be read again from the file system.
    virtual void InotifyOverflow() = 0;
    // The kernel ended the watch (its folder was deleted, or unmounted). The
    // number may be given to a new watch later.
    virtual void InotifyWatchGone(int /*watch*/) {}
    // Everything the kernel had queued has been read and handed out.
    virtual void InotifyDrained() {}
};

// The program's inotify instance and its one read loop. Many clients watch
// folders through it: the kernel gives each folder (each inode) one watch per
// instance, so clients of one folder share its watch, whose events are those
// any of them asked for; each client hears only the kinds it asked for. A
// client's leaving narrows the watch to what the others ask for, or ends it.
//
// One instance for the whole program, instead of one per watcher, because the
// user's limit of instances is small (128 by default, for all their programs).
// Lives on the thread that made it, as its clients do.
class TInotifyService : public QObject {
public:
    enum class TRefusal {
        None,
        // The user's inotify watches (or the limit set here) ran out.
        NoWatchesLeft,
        // Anything else: a folder missing or unreadable, not a folder, ...
        Unwatchable
    };

    // Opens its own inotify instance; Valid() says whether that worked.
    explicit TInotifyService(QObject* parent = nullptr);
    ~TInotifyService() override;

    // The program's one service, made on first use and kept until the
    // application object goes. Null when no instance can be had (the user's
    // instances ran out), with errno telling why, or before the application
    // object exists.
    static TInotifyService* Shared();
    // The shared service if it was made, else null; never makes it.
    static TInotifyService* Existing();

    bool Valid() const { return FDescriptor.valid(); }

    // Watches `folder` (the file system's bytes; a link is followed) for the
    // events of `mask` (IN_CREATE, IN_MODIFY, ...) on behalf of `client`.
    // Returns the watch's number, which the client's events carry and which
    // RemoveWatch takes, or -1 with the reason in `refusal`. Adding a folder
    // the client watches already, under this or another name, gives the same
    // number; each add wants its own RemoveWatch.
    int AddWatch(const QByteArray& folder, std::uint32_t mask, TInotifyClient* client,
                 TRefusal* refusal = nullptr);
    // Undoes one AddWatch of `client`; unknown numbers are ignored.
    void RemoveWatch(int watch, TInotifyClient* client);
    // Undoes every AddWatch of `client`.
    void RemoveClient(TInotifyClient* client);

    // The most folders watched at once; -1 (the default) leaves the limit to
    // the kernel. Lets tests meet the limit without using up the user's
    // watches for every other program.
    void SetWatchLimit(int folders) { FWatchLimit = folders; }
    int WatchCount() const { return static_cast<int>(FWatches.size()); }
    // The events the kernel watches for on `watch`, as it reports them
    // itself; 0 when it has no such watch.
    std::uint32_t KernelMask(int watch) const;

    // Reads what the kernel has queued and hands it out. The socket notifier
    // calls it; tests may call it to not wait for the event loop.
    void ReadEvents();
    // Bytes of events the kernel holds, not read yet.
    int PendingBytes() const;

private:
    struct TSubscription {
        TInotifyClient* Client;
        std::uint32_t Mask;
    };
    struct TWatch {
        std::vector<TSubscription> Subscriptions;
        // The mask the kernel has, and the folder's identity and a name of
        // it, to narrow that mask when a client leaves.
        std::uint32_t KernelMask = 0;
        dev_t Device = 0;
        ino_t Inode = 0;
        QByteArray Folder;
    };

    friend class TInotifyClient;

    void Dispatch(const inotify_event& event);
    // The clients at this moment, for calls that may change them.
    std::vector<TInotifyClient*> Clients() const;
    bool Subscribed(int watch, const TInotifyClient* client) const;
    void Unsubscribe(std::map<int, TWatch>::iterator found, TInotifyClient* client);
    // Asks the kernel for no more than the remaining clients want.
    void Narrow(int watch, TWatch& entry);

    TFileDescriptor FDescriptor;
    QSocketNotifier* FNotifier = nullptr;
    std::map<int, TWatch> FWatches;
    // How many subscriptions each client holds.
    std::map<TInotifyClient*, int> FClients;
    int FWatchLimit = -1;
    bool FReading = false;
};
