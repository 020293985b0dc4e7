#include "Safewrite.h"

#include "Filedescriptor.h"

#include "platform/Exception.h"
#include "Filenames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel's own limit on links followed while resolving one path.
constexpr int MaxLinkHops = 40;
// Temporary names keep this much of the file's name so they stay within
// the file system's name limit (255 bytes).
constexpr qsizetype MaxNameStem = 200;
constexpr size_t MaxWritePiece = size_t(1) << 30;

const QString NotRegularFile = QStringLiteral("Not a regular file");
const QByteArray TemporaryInfix = QByteArrayLiteral(".save-");
// The random part of a temporary name: a 32-bit number in base 36.
constexpr qsizetype MaxRandomDigits = 7;

[[noreturn]] void Fail(int error)
{
    throw Exception(SystemErrorMessage(error));
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Follows symbolic links to the path that finally names a file (which may
// not exist yet: writing through a dangling link creates its target).
QByteArray ResolveLinks(QByteArray path)
{
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        QByteArray target(qMax<qsizetype>(info.st_size, 255) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), static_cast<size_t>(target.size()));
        if (length < 0)
            Fail(errno);
        if (length >= target.size())
            Fail(ENAMETOOLONG);
        target.truncate(length);
        path = target.startsWith('/') ? target : FolderOf(path) + '/' + target;
    }
    Fail(ELOOP);
}

// Closes on request too, reporting the error that some file systems (NFS)
// only give at the close.
class FileDescriptor : public TFileDescriptor {
public:
    using TFileDescriptor::TFileDescriptor;
    void Close()
    {
        if (::close(release()) != 0 && errno != EINTR)
            Fail(errno);
    }
};

QByteArray TemporaryPrefix(const QByteArray& name)
{
    return '.' + name.left(MaxNameStem) + TemporaryInfix;
}

// A new file beside the target, removed again unless Keep() is called. It is
// locked while it exists, which tells a stale one (left by a save that was
// killed) from one that another save is writing.
class TemporaryFile {
public:
    // Named `start` and a random part.
    TemporaryFile(const QByteArray& start, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            FPath = start + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            const int descriptor = ::open(FPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (descriptor >= 0) {
                FFile = std::make_unique<FileDescriptor>(descriptor);
                ::flock(descriptor, LOCK_EX | LOCK_NB);
                return;
            }
            if (errno != EEXIST) {
                FError = errno;
                return;
            }
        }
        FError = EEXIST;
    }
    ~TemporaryFile()
    {
        FFile.reset();
        if (!FKept && FError == 0)
            ::unlink(FPath.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // 0 when the file was created, else why not.
    int Error() const { return FError; }
    const QByteArray& Path() const { return FPath; }
    FileDescriptor& File() { return *FFile; }
    void Keep() { FKept = true; }
    // Closes and removes the file now.
    void Discard()
    {
        FFile.reset();
        if (!FKept && FError == 0)
            ::unlink(FPath.constData());
        FKept = true;
    }

private:
    QByteArray FPath;
    std::unique_ptr<FileDescriptor> FFile;
    int FError = 0;
    bool FKept = false;
};

void WriteAll(int descriptor, QByteArrayView bytes)
{
    const char* data = bytes.data();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, qMin(left, MaxWritePiece));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

bool IsRandomPart(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > MaxRandomDigits)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// Removes the temporary files that saves of this file left behind when they
// were killed: our exact naming, a regular file of this user, and no save
// holding its lock.
void RemoveStaleTemporaries(const QByteArray& folder, const QByteArray& name)
{
    const QByteArray prefix = TemporaryPrefix(name);
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.constData()), ::closedir);
    if (!directory)
        return;
    const int folderDescriptor = ::dirfd(directory.get());
    while (const dirent* entry = ::readdir(directory.get())) {
        const QByteArrayView entryName(entry->d_name);
        if (!entryName.startsWith(prefix) || !IsRandomPart(entryName.sliced(prefix.size())))
            continue;
        struct stat info {};
        if (::fstatat(folderDescriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
        const TFileDescriptor stale(
            ::openat(folderDescriptor, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (stale.get() >= 0 && ::flock(stale.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderDescriptor, entry->d_name, 0);
    }
}

// Where a copy of a file's old content waits while the file is overwritten
// in place: the user's state folder, which survives a reboot.
QString CopiesFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + u'/' + QCoreApplication::applicationName().toLower() + QStringLiteral("/saving");
}

void CopyAll(int from, int to)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (true) {
        const ssize_t got = ::read(from, buffer.data(), static_cast<size_t>(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(errno);
        if (got == 0)
            return;
        WriteAll(to, QByteArrayView(buffer.constData(), got));
    }
}

// A copy of the file's current content in CopiesFolder(), made durable
// before the file is touched; the copy's path, or throws why it failed.
QByteArray CopyOldContent(const QByteArray& path)
{
    const QString folder = CopiesFolder();
    if (!QDir().mkpath(folder))
        Fail(EACCES);
    const FileDescriptor source(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (source.get() < 0)
        Fail(errno);
    TemporaryFile copy(EncodeFileName(folder) + '/' + NameOf(path).left(MaxNameStem) + ".old-", S_IRUSR | S_IWUSR);
    if (copy.Error() != 0)
        Fail(copy.Error());
    CopyAll(source.get(), copy.File().get());
    if (::fsync(copy.File().get()) != 0)
        Fail(errno);
    copy.Keep();
    return copy.Path();
}

void CheckFileSizeLimit(qsizetype size)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && static_cast<rlim_t>(size) > limit.rlim_cur)
        Fail(EFBIG);
}

// Overwrites the file's bytes, so it stays the same file (owner, links,
// inode). Everything that could refuse the new text midway is settled before
// the first old byte goes: the file-size limit is checked, the disk space the
// new text needs is reserved, and a copy of the old content is kept until the
// new one is on the disk. Only a file system that can reserve no space and
// holds no room for the copy is written without that net; a write that still
// fails names the copy.
void WriteInPlace(const QByteArray& path, QByteArrayView bytes)
{
    FileDescriptor file(::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        Fail(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        Fail(errno);
    if (!S_ISREG(info.st_mode))
        throw Exception(NotRegularFile);
    CheckFileSizeLimit(bytes.size());
    const bool grows = bytes.size() > info.st_size;
    bool reserved = !grows;
    if (grows) {
        if (::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) == 0)
            reserved = true;
        else if (errno != EOPNOTSUPP && errno != ENOSYS)
            Fail(errno);
    }
    QByteArray copy;
    try {
        copy = CopyOldContent(path);
    } catch (const Exception&) {
        if (!reserved)
            throw;
    }
    try {
        WriteAll(file.get(), bytes);
        if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0)
            Fail(errno);
        if (::fsync(file.get()) != 0)
            Fail(errno);
        file.Close();
    } catch (const Exception& error) {
        if (copy.isEmpty())
            throw;
        throw Exception(QStringLiteral("%1. The old content of the file is kept in %2")
                            .arg(error.Message(), DecodeFileName(copy)));
    }
    if (!copy.isEmpty())
        ::unlink(copy.constData());
}

void SyncFolder(const QByteArray& folder)
{
    // Makes the rename itself durable; a folder that cannot be opened or
    // synced does not undo a write that has already succeeded.
    FileDescriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
}

} // namespace

QString ResolveSymbolicLinks(const QString& path)
{
    return DecodeFileName(ResolveLinks(EncodeFileName(path)));
}

void WriteFileSafely(const QString& path, QByteArrayView bytes)
{
    const QByteArray target = ResolveLinks(EncodeFileName(path));
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        Fail(errno);
    if (exists && S_ISDIR(old.st_mode))
        Fail(EISDIR);
    // A pipe or a device may block the program for good, and what goes into
    // it is not a saved file.
    if (exists && !S_ISREG(old.st_mode))
        throw Exception(NotRegularFile);

    const QByteArray folder = FolderOf(target);
    const QByteArray name = NameOf(target);
    RemoveStaleTemporaries(folder, name);
    // Every other name of the file must see the new text too.
    if (exists && old.st_nlink > 1) {
        WriteInPlace(target, bytes);
        return;
    }
    // An existing file's content stays private until its own mode is set.
    TemporaryFile temporary(folder + '/' + TemporaryPrefix(name), exists ? S_IRUSR | S_IWUSR : 0666);
    if (temporary.Error() != 0) {
        if (exists && (temporary.Error() == EACCES || temporary.Error() == EPERM)) {
            WriteInPlace(target, bytes);
            return;
        }
        Fail(temporary.Error());
    }

    const int descriptor = temporary.File().get();
    if (exists) {
        // A replacement that cannot keep the file's owner and group would give
        // it away: the file is overwritten instead. Owner and group before
        // the mode, as changing the owner clears the set-ID bits.
        if (::fchown(descriptor, old.st_uid, old.st_gid) != 0) {
            temporary.Discard();
            WriteInPlace(target, bytes);
            return;
        }
        // File systems without permissions (FAT) refuse this; the temporary
        // file's private mode then stands.
        static_cast<void>(::fchmod(descriptor, old.st_mode & 07777));
    }
    WriteAll(descriptor, bytes);
    if (::fsync(descriptor) != 0)
        Fail(errno);
    temporary.File().Close();

    if (::rename(temporary.Path().constData(), target.constData()) != 0) {
        const int error = errno;
        // A sticky folder lets us create files but not replace another
        // user's file, which we may still be allowed to write.
        if (exists && (error == EACCES || error == EPERM)) {
            temporary.Discard();
            WriteInPlace(target, bytes);
            return;
        }
        Fail(error);
    }
    temporary.Keep();
    SyncFolder(folder);
}
