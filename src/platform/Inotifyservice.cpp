#include "Inotifyservice.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every service alive, so that a client that goes can leave them all.
std::vector<TInotifyService*>& LiveServices()
{
    static std::vector<TInotifyService*> services;
    return services;
}

TInotifyService* SharedService = nullptr;

// Reads of the kernel's queue in one turn of the event loop: a writer that
// never stops cannot keep the loop in here; the notifier calls again.
constexpr int ReadsPerTurn = 16;

// The name by which a descriptor's own inode is reached, for calls that take
// a name: the folder once opened, not what its name means by then.
QByteArray DescriptorName(int descriptor)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(descriptor);
}

TInotifyService::TRefusal RefusalOf(int error)
{
    return error == ENOSPC ? TInotifyService::TRefusal::NoWatchesLeft : TInotifyService::TRefusal::Unwatchable;
}

} // namespace

TInotifyClient::~TInotifyClient()
{
    for (TInotifyService* service : LiveServices())
        service->RemoveClient(this);
}

TInotifyService::TInotifyService(QObject* parent)
    : QObject(parent), FDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    LiveServices().push_back(this);
    if (!FDescriptor.valid())
        return;
    FNotifier = new QSocketNotifier(static_cast<qintptr>(FDescriptor.get()), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
}

TInotifyService::~TInotifyService()
{
    // The notifier must let go of the descriptor before the member closes it.
    delete FNotifier;
    std::erase(LiveServices(), this);
    if (SharedService == this)
        SharedService = nullptr;
}

TInotifyService* TInotifyService::Shared()
{
    if (!SharedService && QCoreApplication::instance()) {
        auto* service = new TInotifyService(QCoreApplication::instance());
        if (!service->Valid()) {
            const int error = errno;
            delete service;
            errno = error;
            return nullptr;
        }
        SharedService = service;
    }
    return SharedService;
}

TInotifyService* TInotifyService::Existing()
{
    return SharedService;
}

int TInotifyService::AddWatch(const QByteArray& folder, std::uint32_t mask, TInotifyClient* client,
                              TRefusal* refusal)
{
    TRefusal ignored;
    TRefusal& reason = refusal ? *refusal : ignored;
    reason = TRefusal::None;
    if (!Valid()) {
        reason = TRefusal::Unwatchable;
        return -1;
    }
    // Events already queued happened before this client began (the
    // program's own save, just before it watches again): they go to the
    // clients that were there.
    ReadEvents();
    // The folder is opened first, so that the watch and the identity kept
    // for it are surely of one folder, whatever its name is made to mean.
    const TFileDescriptor opened(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!opened.valid() || ::fstat(opened.get(), &info) != 0) {
        reason = TRefusal::Unwatchable;
        return -1;
    }
    // IN_MASK_ADD: a folder watched already keeps what its clients want.
    const std::uint32_t events = mask & IN_ALL_EVENTS;
    const std::uint32_t flags = events | IN_MASK_ADD | IN_ONLYDIR;
    int watch = ::inotify_add_watch(FDescriptor.get(), DescriptorName(opened.get()).constData(), flags);
    if (watch < 0 && errno == ENOENT) // no /proc: by its name, then
        watch = ::inotify_add_watch(FDescriptor.get(), folder.constData(), flags);
    if (watch < 0) {
        reason = RefusalOf(errno);
        return -1;
    }
    auto found = FWatches.find(watch);
    if (found == FWatches.end()) {
        if (FWatchLimit >= 0 && WatchCount() >= FWatchLimit) {
            ::inotify_rm_watch(FDescriptor.get(), watch);
            reason = TRefusal::NoWatchesLeft;
            return -1;
        }
        found = FWatches.emplace(watch, TWatch{}).first;
        found->second.Device = info.st_dev;
        found->second.Inode = info.st_ino;
    }
    TWatch& entry = found->second;
    entry.Subscriptions.push_back({client, events});
    entry.KernelMask |= events;
    entry.Folder = folder;
    ++FClients[client];
    return watch;
}

void TInotifyService::RemoveWatch(int watch, TInotifyClient* client)
{
    const auto found = FWatches.find(watch);
    if (found != FWatches.end())
        Unsubscribe(found, client);
}

void TInotifyService::RemoveClient(TInotifyClient* client)
{
    if (!FClients.contains(client))
        return;
    const auto mine = [client](const TSubscription& subscription) { return subscription.Client == client; };
    for (auto found = FWatches.begin(); found != FWatches.end();) {
        std::vector<TSubscription>& subscriptions = found->second.Subscriptions;
        if (std::erase_if(subscriptions, mine) == 0) {
            ++found;
        } else if (subscriptions.empty()) {
            ::inotify_rm_watch(FDescriptor.get(), found->first);
            found = FWatches.erase(found);
        } else {
            Narrow(found->first, found->second);
            ++found;
        }
    }
    FClients.erase(client);
}

void TInotifyService::Unsubscribe(std::map<int, TWatch>::iterator found, TInotifyClient* client)
{
    std::vector<TSubscription>& subscriptions = found->second.Subscriptions;
    const auto mine = std::find_if(subscriptions.begin(), subscriptions.end(),
                                   [client](const TSubscription& subscription) { return subscription.Client == client; });
    if (mine == subscriptions.end())
        return;
    subscriptions.erase(mine);
    const auto held = FClients.find(client);
    if (held != FClients.end() && --held->second <= 0)
        FClients.erase(held);
    if (subscriptions.empty()) {
        ::inotify_rm_watch(FDescriptor.get(), found->first);
        FWatches.erase(found);
        return;
    }
    Narrow(found->first, found->second);
}

void TInotifyService::Narrow(int watch, TWatch& entry)
{
    std::uint32_t wanted = 0;
    for (const TSubscription& subscription : entry.Subscriptions)
        wanted |= subscription.Mask;
    if (wanted == entry.KernelMask)
        return;
    // Only the folder itself may be given the narrower mask: by now its name
    // may name another folder, or nothing. Where it cannot be reached the
    // wider mask stays; clients hear only their own kinds all the same.
    const TFileDescriptor opened(::open(entry.Folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!opened.valid() || ::fstat(opened.get(), &info) != 0 || info.st_dev != entry.Device
        || info.st_ino != entry.Inode)
        return;
    if (::inotify_add_watch(FDescriptor.get(), DescriptorName(opened.get()).constData(), wanted | IN_ONLYDIR) == watch)
        entry.KernelMask = wanted;
}

bool TInotifyService::Subscribed(int watch, const TInotifyClient* client) const
{
    const auto found = FWatches.find(watch);
    return found != FWatches.end()
           && std::any_of(found->second.Subscriptions.cbegin(), found->second.Subscriptions.cend(),
                          [client](const TSubscription& subscription) { return subscription.Client == client; });
}

std::vector<TInotifyClient*> TInotifyService::Clients() const
{
    std::vector<TInotifyClient*> clients;
    clients.reserve(FClients.size());
    for (const auto& held : FClients)
        clients.push_back(held.first);
    return clients;
}

std::uint32_t TInotifyService::KernelMask(int watch) const
{
    // The kernel lists each watch of an instance as a line of its fdinfo:
    // "inotify wd:1 ino:... sdev:... mask:... ignored_mask:...".
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(FDescriptor.get()));
    if (!info.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = "inotify wd:" + QByteArray::number(watch, 16) + ' ';
    for (const QByteArray& line : info.readAll().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        const qsizetype at = line.indexOf(" mask:");
        if (at < 0)
            return 0;
        const qsizetype end = line.indexOf(' ', at + 6);
        return line.mid(at + 6, end < 0 ? -1 : end - at - 6).toUInt(nullptr, 16);
    }
    return 0;
}

int TInotifyService::PendingBytes() const
{
    int bytes = 0;
    if (!Valid() || ::ioctl(FDescriptor.get(), FIONREAD, &bytes) != 0)
        return 0;
    return bytes;
}

void TInotifyService::ReadEvents()
{
    // A read already under way hands out everything in order.
    if (FReading || !Valid())
        return;
    FReading = true;
    alignas(inotify_event) char buffer[64 * 1024];
    bool drained = false;
    for (int reads = 0; reads < ReadsPerTurn;) {
        const ssize_t length = ::read(FDescriptor.get(), buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0) {
            drained = true;
            break;
        }
        ++reads;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            Dispatch(*event);
        }
    }
    FReading = false;
    if (drained)
        for (TInotifyClient* client : Clients())
            if (FClients.contains(client))
                client->InotifyDrained();
}

void TInotifyService::Dispatch(const inotify_event& event)
{
    if (event.mask & IN_Q_OVERFLOW) {
        for (TInotifyClient* client : Clients())
            if (FClients.contains(client))
                client->InotifyOverflow();
        return;
    }
    const auto found = FWatches.find(event.wd);
    if (found == FWatches.end())
        return;
    // A copy: a client may leave the watch while it hears of it.
    const std::vector<TSubscription> subscriptions = found->second.Subscriptions;
    if (event.mask & IN_IGNORED) {
        // The kernel ended the watch itself (its folder went).
        FWatches.erase(found);
        std::vector<TInotifyClient*> told;
        for (const TSubscription& subscription : subscriptions) {
            TInotifyClient* client = subscription.Client;
            const auto held = FClients.find(client);
            if (held != FClients.end() && --held->second <= 0)
                FClients.erase(held);
            if (std::find(told.cbegin(), told.cend(), client) == told.cend()) {
                told.push_back(client);
                client->InotifyWatchGone(event.wd);
            }
        }
        return;
    }
    for (size_t i = 0; i < subscriptions.size(); ++i) {
        TInotifyClient* client = subscriptions[i].Client;
        // Once for each client, of the kinds any of its adds asked for.
        if (std::any_of(subscriptions.cbegin(), subscriptions.cbegin() + static_cast<std::ptrdiff_t>(i),
                        [client](const TSubscription& earlier) { return earlier.Client == client; }))
            continue;
        std::uint32_t wanted = IN_UNMOUNT;
        for (size_t j = i; j < subscriptions.size(); ++j)
            if (subscriptions[j].Client == client)
                wanted |= subscriptions[j].Mask;
        if ((event.mask & wanted) && Subscribed(event.wd, client))
            client->InotifyEvent(event);
    }
}
