/*
 * One running copy per configuration file takes the files that later starts ask it to open, over a
 * Unix socket in a private folder. ClaimInstance either binds that socket, after which the caller
 * serves it with a TInstanceServer, or connects to the copy already listening, waits for its
 * greeting and sends the encoded requests. A lock file beside the socket orders binding,
 * stale-socket removal and the server's final unlink. The server greets each connection and
 * gathers bytes until DecodeOpenRequests finds the message whole or invalid; it then drops the
 * connection and passes complete requests on.
 */
#include "Instancechannel.h"

#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSocketNotifier>

#include <chrono>
#include <thread>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Version 2: each request carries position, line, column and file name, after a count field that
// says how many follow.
const QByteArray Header = QByteArrayLiteral("lectorn-open 2\n");
// Sent by older starts: no line and column.
const QByteArray HeaderWithoutLines = QByteArrayLiteral("lectorn-open 1\n");
// The server sends this on each accepted connection; a client sends nothing until it has read
// exactly these bytes.
const QByteArray Greeting = QByteArrayLiteral("lectorn-ready\n");
// More files than anyone names on a command line; a larger request is refused
// rather than held in memory.
constexpr qsizetype MaxRequests = 100000;
// The most bytes buffered for one connection; Read drops a connection whose message would pass it.
constexpr qsizetype MaxMessageBytes = 64 * 1024 * 1024;

using Clock = std::chrono::steady_clock;

// Milliseconds left before the deadline, never below 0, which makes poll return at once.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A private folder: ours, not a link, closed to everyone else.
bool PrivateFolder(const QByteArray& path)
{
    // lstat, not stat: a symbolic link is not a directory to lstat, so a link to a folder fails
    // the test.
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
}

QByteArray SocketFolder()
{
    // XDG_RUNTIME_DIR when it is set and private, else a per-user folder under /tmp.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && PrivateFolder(runtime))
        return runtime;
    const QByteArray own = "/tmp/lectorn-" + QByteArray::number(::getuid());
    // EEXIST lets an existing folder through to the check below, which refuses one owned by
    // another user or open to others.
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return PrivateFolder(own) ? own : QByteArray();
}

bool SocketAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray bytes = EncodeFileName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path must also hold a terminating NUL, so a name as long as sun_path is refused.
    if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// Holds the lock file beside the socket while the socket is bound, tested or
// removed; gives up after `waitMs` (a copy stopped while holding it).
class TClaimLock {
public:
    TClaimLock(const QString& socketPath, int waitMs)
        : FFile(::open((EncodeFileName(socketPath) + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (FFile.get() < 0)
            return;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        // Polled every 10 ms with LOCK_NB rather than blocking, so a holder that never lets go
        // costs at most waitMs. Any other error, or a failed open above, leaves Held false.
        while (::flock(FFile.get(), LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || RemainingMs(deadline) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FHeld = true;
    }
    bool Held() const { return FHeld; }

private:
    TFileDescriptor FFile;
    bool FHeld = false;
};

// Binds and listens: -1 with errno set when the name is taken or cannot be.
int Listen(const sockaddr_un& address)
{
    TFileDescriptor socket(NewSocket());
    if (socket.get() < 0)
        return -1;
    // bind fails with EADDRINUSE when the socket file already exists, live or stale; ClaimInstance
    // decides from that.
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    if (::listen(socket.get(), 16) != 0)
        return -1;
    // From here the caller owns the descriptor.
    return socket.release();
}

enum class THandover { Done, NoAnswer, Closed };

// Waits for the greeting, then sends the request.
THandover HandOver(int socket, const QByteArray& request, int waitMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    QByteArray received;
    // Reads no more than the rest of the greeting, so no byte after it is consumed.
    while (received.size() < Greeting.size()) {
        pollfd wanted{socket, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // poll timed out at the deadline. An error other than EINTR falls through to recv.
        if (ready == 0)
            return THandover::NoAnswer;
        char buffer[64];
        const ssize_t got = ::recv(socket, buffer, static_cast<size_t>(Greeting.size() - received.size()), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return THandover::Closed;
        received.append(buffer, got);
    }
    // Bytes of the right length but different content are treated as a closed peer, and
    // ClaimInstance tries another round.
    if (received != Greeting)
        return THandover::Closed;
    qsizetype sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL: a peer that closes during the send gives EPIPE instead of a SIGPIPE that
        // would end this process.
        const ssize_t put = ::send(socket, request.constData() + sent, static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (put > 0) {
            sent += put;
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            return THandover::Closed;
        // The socket is non-blocking, so on EAGAIN this waits for room until the deadline.
        pollfd wanted{socket, POLLOUT, 0};
        if (::poll(&wanted, 1, RemainingMs(deadline)) == 0)
            return THandover::NoAnswer;
    }
    return THandover::Done;
}

TInstanceClaim Alone(const QString& message = QString())
{
    TInstanceClaim claim;
    claim.Message = message;
    return claim;
}

TInstanceClaim ListeningOn(int socket)
{
    TInstanceClaim claim;
    claim.Result = TInstanceClaim::Listening;
    claim.Socket = socket;
    return claim;
}

} // namespace

QByteArray EncodeOpenRequests(const QList<TOpenRequest>& requests)
{
    QByteArray bytes = Header + QByteArray::number(requests.size()) + '\0';
    for (const TOpenRequest& request : requests)
        bytes += QByteArray::number(request.Position) + '\0' + QByteArray::number(request.Line) + '\0'
            + QByteArray::number(request.Column) + '\0' + EncodeFileName(request.FileName) + '\0';
    return bytes;
}

TMessageState DecodeOpenRequests(const QByteArray& bytes, QList<TOpenRequest>& requests)
{
    requests.clear();
    // Version 1 messages have no line and column fields, so those keep TOpenRequest's defaults.
    const bool withLines = bytes.startsWith(Header);
    if (!withLines && !bytes.startsWith(HeaderWithoutLines))
        return Header.startsWith(bytes) || HeaderWithoutLines.startsWith(bytes) ? TMessageState::Incomplete
                                                                                : TMessageState::Invalid;
    // Header.size() serves both versions because the two headers are the same length.
    qsizetype at = Header.size();
    // The next field, ended by a NUL; false while its end has not come.
    const auto field = [&](QByteArray& value) {
        const qsizetype end = bytes.indexOf('\0', at);
        if (end < 0)
            return false;
        value = bytes.mid(at, end - at);
        at = end + 1;
        return true;
    };
    const auto number = [](const QByteArray& text, qint64& value) {
        bool ok = false;
        value = text.toLongLong(&ok);
        // A leading "+" or any space is refused even where toLongLong would accept it, so each
        // number has one spelling.
        return ok && !text.startsWith('+') && !text.contains(' ');
    };
    QByteArray text;
    qint64 count = 0;
    if (!field(text))
        return TMessageState::Incomplete;
    // The count is checked before any request is read, so a huge count is Invalid at once.
    if (!number(text, count) || count < 0 || count > MaxRequests)
        return TMessageState::Invalid;
    for (qint64 i = 0; i < count; ++i) {
        TOpenRequest request;
        if (!field(text))
            return TMessageState::Incomplete;
        // -1 is the smallest position accepted.
        if (!number(text, request.Position) || request.Position < -1)
            return TMessageState::Invalid;
        for (int* value : {&request.Line, &request.Column}) {
            if (!withLines)
                break;
            qint64 read = 0;
            if (!field(text))
                return TMessageState::Incomplete;
            if (!number(text, read) || read < 0 || read > INT_MAX)
                return TMessageState::Invalid;
            *value = int(read);
        }
        if (!field(text))
            return TMessageState::Incomplete;
        // An empty file name makes the whole message Invalid.
        if (text.isEmpty())
            return TMessageState::Invalid;
        request.FileName = DecodeFileName(text);
        requests << request;
    }
    // Bytes after the last counted request make the message Invalid, and no partial list is
    // returned.
    if (at != bytes.size()) {
        requests.clear();
        return TMessageState::Invalid;
    }
    return TMessageState::Complete;
}

QString InstanceSocketPath(const QString& iniPath)
{
    const QFileInfo ini(iniPath);
    QString canonical = ini.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist yet. Then the canonical folder
    // plus the name is used, or the absolute path when the folder is missing too.
    if (canonical.isEmpty()) {
        const QString folder = QFileInfo(ini.absolutePath()).canonicalFilePath();
        canonical = folder.isEmpty() ? ini.absoluteFilePath() : folder + u'/' + ini.fileName();
    }
    const QByteArray folder = SocketFolder();
    if (folder.isEmpty())
        return {};
    // The first 16 hex digits of the path's SHA-256 name the socket, so each configuration file
    // has a socket of its own.
    const QByteArray hash = QCryptographicHash::hash(EncodeFileName(canonical), QCryptographicHash::Sha256).toHex().left(16);
    const QString path = DecodeFileName(folder + "/lectorn-" + hash + ".socket");
    sockaddr_un address{};
    // A path too long for sun_path gives an empty string.
    return SocketAddress(path, address) ? path : QString();
}

TInstanceClaim ClaimInstance(const QString& socketPath, const QList<TOpenRequest>& requests, int answerWaitMs)
{
    sockaddr_un address{};
    if (!SocketAddress(socketPath, address))
        return Alone();
    const QByteArray request = EncodeOpenRequests(requests);
    // A copy that is closing refuses the greeting: one more round then finds
    // its socket gone or stale.
    for (int round = 0; round < 2; ++round) {
        int peerSocket = -1;
        {
            // The lock covers bind, connect and stale removal, and it ends with this block. It is
            // therefore not held during HandOver, which can wait answerWaitMs.
            const TClaimLock lock(socketPath, answerWaitMs);
            if (!lock.Held())
                return Alone(QStringLiteral("another start of the program does not finish; running on its own"));
            if (const int socket = Listen(address); socket >= 0)
                return ListeningOn(socket);
            // EADDRINUSE means the name exists; any other failure runs alone.
            if (errno != EADDRINUSE)
                return Alone();
            TFileDescriptor peer(NewSocket());
            if (peer.get() < 0)
                return Alone();
            if (::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                peerSocket = peer.release();
            } else {
                // ECONNREFUSED means the file exists with no listener; ENOENT means it went away
                // between bind and connect.
                if (errno != ECONNREFUSED && errno != ENOENT)
                    return Alone(QStringLiteral("the running copy does not take requests; running on its own"));
                // Left behind by a copy that ended without removing it.
                ::unlink(address.sun_path);
                if (const int socket = Listen(address); socket >= 0)
                    return ListeningOn(socket);
                return Alone();
            }
        }
        const TFileDescriptor peer(peerSocket);
        switch (HandOver(peer.get(), request, answerWaitMs)) {
        case THandover::Done: {
            TInstanceClaim claim;
            claim.Result = TInstanceClaim::HandedOver;
            return claim;
        }
        case THandover::NoAnswer:
            return Alone(QStringLiteral("the running copy does not answer; running on its own"));
        case THandover::Closed:
            // The pause gives a closing copy time to remove its socket before the second round.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            break;
        }
    }
    return Alone(QStringLiteral("the running copy does not answer; running on its own"));
}

struct TInstanceServer::TConnection {
    explicit TConnection(int socket) : Socket(socket) {}
    TFileDescriptor Socket;
    QByteArray Received;
    QSocketNotifier* Notifier = nullptr;
};

TInstanceServer::TInstanceServer(int listeningSocket, QString socketPath,
                                 std::function<void(const QList<TOpenRequest>&)> onRequests, QObject* parent)
    : QObject(parent), FSocket(listeningSocket), FSocketPath(std::move(socketPath)), FOnRequests(std::move(onRequests))
{
    struct stat info {};
    // The device and inode of the bound file let Close remove this file only, not one bound under
    // the same name later.
    if (::stat(EncodeFileName(FSocketPath).constData(), &info) == 0) {
        FDevice = info.st_dev;
        FInode = info.st_ino;
    }
    ::fcntl(FSocket.get(), F_SETFL, ::fcntl(FSocket.get(), F_GETFL) | O_NONBLOCK);
    FNotifier = new QSocketNotifier(static_cast<qintptr>(FSocket.get()), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { Accept(); });
}

TInstanceServer::~TInstanceServer()
{
    Close();
}

void TInstanceServer::Close()
{
    if (!FSocket.valid())
        return;
    // The notifier goes first, so no activation arrives for a closed descriptor.
    delete std::exchange(FNotifier, nullptr);
    FSocket.reset();
    for (auto& connection : FConnections)
        connection->Notifier->deleteLater();
    FConnections.clear();
    // Only our own socket: a copy started since may have bound a new one.
    const TClaimLock lock(FSocketPath, 1000);
    struct stat info {};
    const QByteArray path = EncodeFileName(FSocketPath);
    if (lock.Held() && ::stat(path.constData(), &info) == 0 && info.st_dev == FDevice && info.st_ino == FInode)
        ::unlink(path.constData());
}

void TInstanceServer::Accept()
{
    // Accepts until the queue is empty or a hard error occurs; EINTR and ECONNABORTED only move on
    // to the next attempt.
    while (FSocket.valid()) {
        const int socket = ::accept4(FSocket.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto connection = std::make_unique<TConnection>(socket);
        // A few bytes into an empty socket buffer: never blocks.
        if (::send(socket, Greeting.constData(), static_cast<size_t>(Greeting.size()), MSG_NOSIGNAL) != Greeting.size())
            continue;
        // The lambda keeps a raw pointer, which stays valid while its unique_ptr is in
        // FConnections; Drop disables the notifier before erasing it.
        TConnection* raw = connection.get();
        raw->Notifier = new QSocketNotifier(static_cast<qintptr>(socket), QSocketNotifier::Read, this);
        connect(raw->Notifier, &QSocketNotifier::activated, this, [this, raw] { Read(raw); });
        FConnections.push_back(std::move(connection));
    }
}

void TInstanceServer::Read(TConnection* connection)
{
    char buffer[16384];
    while (true) {
        const ssize_t got = ::recv(connection->Socket.get(), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return; // more to come
        // Zero bytes means the peer closed before the message was whole.
        if (got <= 0 || connection->Received.size() + got > MaxMessageBytes) {
            Drop(connection); // closed (or failed) before the request was whole
            return;
        }
        connection->Received.append(buffer, got);
        QList<TOpenRequest> requests;
        const TMessageState state = DecodeOpenRequests(connection->Received, requests);
        // Incomplete reads again at once, since more may be queued; EAGAIN then ends the call
        // until the next notification.
        if (state == TMessageState::Incomplete)
            continue;
        // Gone before the requests are handled: opening a file may ask a
        // question, whose event loop must not find this connection again.
        Drop(connection);
        // An Invalid message is dropped without a callback.
        if (state == TMessageState::Complete && FOnRequests)
            FOnRequests(requests);
        return;
    }
}

void TInstanceServer::Drop(TConnection* connection)
{
    for (auto it = FConnections.begin(); it != FConnections.end(); ++it) {
        if (it->get() != connection)
            continue;
        // Disabled now and deleted later, because this may be the notifier whose activation is
        // running.
        connection->Notifier->setEnabled(false);
        connection->Notifier->deleteLater();
        // Erasing destroys the TConnection and its Socket member with it.
        FConnections.erase(it);
        return;
    }
}
