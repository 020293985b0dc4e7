/*
 * Makes a file unwritable and undoes it. A non-root process clears the write bits with chmod,
 * while root sets the file system's immutable flag instead. Each path then confirms with access
 * that writing is refused.
 */
#include "Unwritable.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SetImmutable(const QString& path, bool immutable)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return done;
}

} // namespace

bool MakeUnwritable(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::geteuid() != 0)
        return ::chmod(name.constData(), 0444) == 0 && ::access(name.constData(), W_OK) != 0;
    return SetImmutable(path, true) && ::access(name.constData(), W_OK) != 0;
}

void MakeWritableAgain(const QString& path)
{
    if (::geteuid() == 0)
        SetImmutable(path, false);
    ::chmod(QFile::encodeName(path).constData(), 0644);
}
