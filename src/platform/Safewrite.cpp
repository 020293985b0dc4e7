#include "Safewrite.h"

#include "Filedescriptor.h"

#include "platform/Exception.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel's own limit on links followed while resolving one path.
constexpr int MaxLinkHops = 40;
// Temporary names keep this much of the file's name so they stay within
// the file system's name limit (255 bytes).
constexpr qsizetype MaxNameStem = 200;
constexpr size_t MaxWritePiece = size_t(1) << 30;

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

// A new file beside the target, removed again unless Keep() is called.
class TemporaryFile {
public:
    TemporaryFile(const QByteArray& folder, const QByteArray& name, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            FPath = folder + "/." + name.left(MaxNameStem) + ".save-"
                    + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            const int descriptor = ::open(FPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (descriptor >= 0) {
                FFile = std::make_unique<FileDescriptor>(descriptor);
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

// Overwrites the file's bytes and only then cuts it to the new length, so a
// text no longer than the old one needs no new space on the disk.
void WriteInPlace(const QByteArray& path, QByteArrayView bytes)
{
    FileDescriptor file(::open(path.constData(), O_WRONLY | O_CLOEXEC));
    if (file.get() < 0)
        Fail(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        Fail(errno);
    WriteAll(file.get(), bytes);
    if (S_ISREG(info.st_mode)) {
        if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0)
            Fail(errno);
        if (::fsync(file.get()) != 0)
            Fail(errno);
    }
    file.Close();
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

void WriteFileSafely(const QString& path, QByteArrayView bytes)
{
    const QByteArray target = ResolveLinks(QFile::encodeName(path));
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        Fail(errno);
    if (exists && S_ISDIR(old.st_mode))
        Fail(EISDIR);
    if (exists && !S_ISREG(old.st_mode)) {
        WriteInPlace(target, bytes);
        return;
    }

    const QByteArray folder = FolderOf(target);
    // An existing file's content stays private until its own mode is set.
    TemporaryFile temporary(folder, NameOf(target), exists ? S_IRUSR | S_IWUSR : 0666);
    if (temporary.Error() != 0) {
        if (exists && (temporary.Error() == EACCES || temporary.Error() == EPERM)) {
            WriteInPlace(target, bytes);
            return;
        }
        Fail(temporary.Error());
    }

    const int descriptor = temporary.File().get();
    if (exists) {
        // Owner and group before the mode: changing the owner clears the
        // set-user-ID and set-group-ID bits. Only the group may be ours to
        // give; an owner we cannot give leaves the file ours.
        if (::fchown(descriptor, old.st_uid, old.st_gid) != 0)
            static_cast<void>(::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid));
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
            WriteInPlace(target, bytes);
            return;
        }
        Fail(error);
    }
    temporary.Keep();
    SyncFolder(folder);
}
