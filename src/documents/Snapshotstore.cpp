#include "Snapshotstore.h"

#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plain literals: other files may encode snapshots while their own statics
// are being made.
constexpr QByteArrayView Magic("Lectorn unsaved text 1\n");
constexpr QLatin1StringView SnapshotSuffix(".snapshot");
constexpr QLatin1StringView LockSuffix(".lock");

QByteArray Native(const QString& path)
{
    return EncodeFileName(path);
}

bool WriteAll(int descriptor, const char* data, qsizetype length)
{
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(std::min<qsizetype>(length, 1 << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

// The whole file; false when it cannot be read.
bool ReadAll(const QString& path, QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// "<session>-<id>.snapshot" and ".<session>-<id>.XXXXXX" belong to <session>.
QString SessionOf(QString name)
{
    if (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.endsWith(LockSuffix))
        return name.chopped(LockSuffix.size());
    const qsizetype dash = name.lastIndexOf(u'-', name.indexOf(u'.') < 0 ? -1 : name.indexOf(u'.'));
    return dash <= 0 ? QString() : name.left(dash);
}

// The folder for unsaved texts, and any missing folder above it, private to
// the user. On failure errno tells why (ENOTDIR: something else is there).
bool MakeFolder(const QByteArray& folder)
{
    if (::mkdir(folder.constData(), 0700) == 0)
        return true;
    if (errno == ENOENT) {
        const qsizetype slash = folder.lastIndexOf('/');
        if (slash <= 0 || !MakeFolder(folder.left(slash)))
            return false;
        if (::mkdir(folder.constData(), 0700) == 0)
            return true;
    }
    if (errno != EEXIST)
        return false;
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    errno = ENOTDIR;
    return false;
}

} // namespace

TSnapshotStore& TSnapshotStore::Instance()
{
    static TSnapshotStore store(DefaultFolder());
    return store;
}

QString TSnapshotStore::DefaultFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && QDir::isAbsolutePath(state))
        return QDir::cleanPath(state + QStringLiteral("/lectorn"));
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/state/lectorn"));
}

TSnapshotStore::TSnapshotStore(QString folder) : FFolder(std::move(folder))
{
    FSession = QByteArray::number(::getpid()) + '-'
               + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    FWorker = std::thread([this] { Run(); });
}

TSnapshotStore::~TSnapshotStore()
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    FWorker.join();
    ReleaseClaimed();
    if (!FSessionLock.valid())
        return;
    // A session that leaves no snapshot leaves no lock file either.
    const QString prefix = QString::fromLatin1(FSession) + u'-';
    if (QDir(FFolder).entryList({prefix + u'*' + SnapshotSuffix}, QDir::Files | QDir::Hidden).isEmpty())
        ::unlink(Native(FFolder + u'/' + QString::fromLatin1(FSession) + LockSuffix).constData());
    // Unlocked only after its file is gone: while the lock is held no other
    // copy can take this session for an orphan.
    FSessionLock.reset();
}

int TSnapshotStore::NewId()
{
    return ++FLastId;
}

void TSnapshotStore::Write(int id, QByteArray path, QByteArray text)
{
    {
        std::lock_guard lock(FMutex);
        // A claimed snapshot still waiting to be taken over is renamed
        // first and then overwritten, so it is not left behind.
        TRequest& request = FQueue[id];
        request.Remove = false;
        request.Path = std::move(path);
        request.Text = std::move(text);
        request.TextInAdopted = false;
    }
    FWake.notify_all();
}

void TSnapshotStore::Adopt(int id, const TSnapshot& snapshot)
{
    {
        std::lock_guard lock(FMutex);
        FQueue[id] = TRequest{false, snapshot.Path, snapshot.Text, Native(snapshot.File), true};
    }
    FWake.notify_all();
}

void TSnapshotStore::Remove(int id)
{
    FListeners.erase(id);
    {
        std::lock_guard lock(FMutex);
        // A claimed snapshot still waiting to be taken over goes as well.
        TRequest& request = FQueue[id];
        request.Remove = true;
        request.Path.clear();
        request.Text.clear();
    }
    FWake.notify_all();
}

void TSnapshotStore::Listen(int id, std::function<void(const QString& error)> written)
{
    FListeners[id] = std::move(written);
}

void TSnapshotStore::StopListening(int id)
{
    FListeners.erase(id);
}

void TSnapshotStore::Report(int id, const QString& error)
{
    const auto listener = FListeners.find(id);
    if (listener == FListeners.end())
        return;
    // The listener may stop listening while it hears.
    const std::function<void(const QString&)> written = listener->second;
    written(error);
}

void TSnapshotStore::Flush()
{
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return FQueue.empty() && !FWorking; });
}

QString TSnapshotStore::LastError() const
{
    std::lock_guard lock(FMutex);
    return FLastError;
}

// Runs on the store's worker thread.
void TSnapshotStore::Run()
{
    std::unique_lock lock(FMutex);
    while (true) {
        FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
        if (FQueue.empty())
            return;
        auto first = FQueue.begin();
        const int id = first->first;
        const TRequest request = std::move(first->second);
        FQueue.erase(first);
        FWorking = true;
        lock.unlock();
        Store(id, request);
        lock.lock();
        FWorking = false;
        if (FQueue.empty())
            FIdle.notify_all();
    }
}

QByteArray TSnapshotStore::SnapshotName(int id) const
{
    return FSession + '-' + QByteArray::number(id) + Native(SnapshotSuffix);
}

// Worker thread: the lock that marks this session as alive, taken before
// its first snapshot exists. Taken again when its file is no longer the one
// held (the folder removed, moved or replaced while the program ran): a lock
// on a file nobody can open would leave this session's snapshots looking
// like orphans.
bool TSnapshotStore::OpenSession()
{
    const QByteArray path = Native(FFolder) + '/' + FSession + Native(LockSuffix);
    if (FSessionLock.valid()) {
        struct stat held {};
        struct stat named {};
        if (::fstat(FSessionLock.get(), &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino)
            return true;
        FSessionLock.reset();
    }
    if (!MakeFolder(Native(FFolder)))
        return false;
    TFileDescriptor lock(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX) != 0)
        return false;
    FSessionLock.reset(lock.release());
    return true;
}

// Worker thread.
void TSnapshotStore::Store(int id, const TRequest& request)
{
    const QByteArray target = Native(FFolder) + '/' + SnapshotName(id);
    if (request.Remove) {
        ::unlink(target.constData());
        if (!request.AdoptFrom.isEmpty())
            ::unlink(request.AdoptFrom.constData());
        return;
    }
    QString error;
    if (!OpenSession()) {
        error = SystemErrorMessage(errno == 0 ? EIO : errno);
    } else {
        const bool adopted = !request.AdoptFrom.isEmpty()
                             && ::rename(request.AdoptFrom.constData(), target.constData()) == 0;
        if (!adopted || !request.TextInAdopted) {
            error = WriteSnapshot(id, target, request);
            // One copy of the text is enough once the new one is on disk.
            if (error.isEmpty() && !adopted && !request.AdoptFrom.isEmpty())
                ::unlink(request.AdoptFrom.constData());
        }
    }
    {
        std::lock_guard lock(FMutex);
        FLastError = error;
    }
    QMetaObject::invokeMethod(&FReports, [this, id, error] { Report(id, error); }, Qt::QueuedConnection);
}

// Worker thread.
QString TSnapshotStore::WriteSnapshot(int id, const QByteArray& target, const TRequest& request)
{
    const QByteArray folder = Native(FFolder);
    QByteArray temporary = folder + "/." + FSession + '-' + QByteArray::number(id) + ".XXXXXX";
    TFileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        return SystemErrorMessage(errno);
    const QByteArray header = Encode(request.Path, request.Text.size());
    errno = 0;
    if (!WriteAll(file.get(), header.constData(), header.size())
        || !WriteAll(file.get(), request.Text.constData(), request.Text.size()) || ::fsync(file.get()) != 0
        || ::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno == 0 ? EIO : errno;
        ::unlink(temporary.constData());
        return SystemErrorMessage(error);
    }
    TFileDescriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
    return QString();
}

QByteArray TSnapshotStore::Encode(const QByteArray& path, qsizetype textLength)
{
    return Magic.toByteArray() + QByteArray::number(path.size()) + '\n' + path + '\n' + QByteArray::number(textLength) + '\n';
}

bool TSnapshotStore::Decode(const QByteArray& content, QByteArray& path, QByteArray& text)
{
    if (!content.startsWith(Magic))
        return false;
    qsizetype at = Magic.size();
    // A decimal length on its own line, then that many bytes.
    auto field = [&content, &at](QByteArray& value, bool lineAfter) {
        const qsizetype end = content.indexOf('\n', at);
        if (end < 0)
            return false;
        bool number = false;
        const qlonglong length = content.mid(at, end - at).toLongLong(&number);
        if (!number || length < 0 || length > content.size() - end - 1)
            return false;
        value = content.mid(end + 1, length);
        at = end + 1 + length;
        if (lineAfter) {
            if (at >= content.size() || content[at] != '\n')
                return false;
            ++at;
        }
        return true;
    };
    return field(path, true) && field(text, false) && at == content.size() && !path.isEmpty();
}

std::vector<TSnapshot> TSnapshotStore::ClaimOrphans()
{
    const QDir folder(FFolder);
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const QString own = QString::fromLatin1(FSession);
    for (const QString& name : names) {
        if (!name.endsWith(SnapshotSuffix) && !name.endsWith(LockSuffix))
            continue;
        const QString session = SessionOf(name);
        const QByteArray key = session.toLatin1();
        if (session.isEmpty() || session == own || FClaimed.contains(key))
            continue;
        const QByteArray lockPath = Native(folder.filePath(session + LockSuffix));
        TFileDescriptor lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // alive, or not ours to judge
        FClaimed.try_emplace(key, lock.release());
    }
    std::vector<TSnapshot> snapshots;
    for (const QString& name : names) {
        if (!name.endsWith(SnapshotSuffix) || name.startsWith(u'.')
            || !FClaimed.contains(SessionOf(name).toLatin1()))
            continue;
        TSnapshot snapshot;
        snapshot.File = folder.filePath(name);
        QByteArray content;
        if (ReadAll(snapshot.File, content) && Decode(content, snapshot.Path, snapshot.Text))
            snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

void TSnapshotStore::DiscardClaimed()
{
    const QDir folder(FFolder);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        if (FClaimed.contains(SessionOf(name).toLatin1()) && !name.endsWith(LockSuffix))
            ::unlink(Native(folder.filePath(name)).constData());
    ReleaseClaimed();
}

void TSnapshotStore::ReleaseClaimed()
{
    const QDir folder(FFolder);
    for (const auto& claimed : FClaimed) {
        const QString name = QString::fromLatin1(claimed.first);
        // A session with nothing left to offer leaves nothing behind: its
        // lock goes, and the temporary files of a write it did not finish.
        if (folder.entryList({name + QStringLiteral("-*") + SnapshotSuffix}, QDir::Files).isEmpty()) {
            for (const QString& leftover : folder.entryList({QStringLiteral(".") + name + QStringLiteral("-*")}, QDir::Files | QDir::Hidden))
                ::unlink(Native(folder.filePath(leftover)).constData());
            ::unlink(Native(folder.filePath(name + LockSuffix)).constData());
        }
    }
    // Closing the descriptors lets go of the claims.
    FClaimed.clear();
}
