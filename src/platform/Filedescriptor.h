#pragma once

#include "Filenames.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Owns a POSIX file descriptor and closes it when it goes; -1 owns nothing.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int descriptor = -1) : FValue(descriptor) {}
    ~TFileDescriptor()
    {
        if (FValue >= 0)
            ::close(FValue);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int get() const { return FValue; }
    bool valid() const { return FValue >= 0; }
    // Closes what it owns and takes `descriptor` instead.
    void reset(int descriptor = -1)
    {
        if (FValue >= 0 && FValue != descriptor)
            ::close(FValue);
        FValue = descriptor;
    }
    // Gives up ownership without closing.
    int release() { return std::exchange(FValue, -1); }

private:
    int FValue;
};

// The operating system's own words for an errno value ("Permission denied").
inline QString SystemErrorMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens `path` for reading, non-blocking so that a pipe or device put in a
// file's place cannot stall the caller, and keeps it only when it is a regular
// file. Returns the descriptor (the caller owns it) with `info` filled, or -1
// with `error` set to one line in the system's words ("No such file or
// directory", "Is a directory") or "Not a regular file".
inline int OpenRegularFile(const QString& path, struct stat& info, QString& error)
{
    TFileDescriptor file(::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        error = SystemErrorMessage(errno);
        return -1;
    }
    if (::fstat(file.get(), &info) != 0) {
        error = SystemErrorMessage(errno);
        return -1;
    }
    if (S_ISDIR(info.st_mode)) {
        error = SystemErrorMessage(EISDIR);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = QStringLiteral("Not a regular file");
        return -1;
    }
    return file.release();
}

// The whole content of the regular file `path`; false with `error` set (in the
// words of OpenRegularFile) when it cannot be opened or read.
inline bool ReadRegularFile(const QString& path, QByteArray& content, QString& error)
{
    struct stat info {};
    const TFileDescriptor file(OpenRegularFile(path, info, error));
    if (!file.valid())
        return false;
    content.clear();
    content.reserve(qsizetype(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(file.get(), buffer, sizeof buffer);
        if (length == 0)
            return true;
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0) {
            error = SystemErrorMessage(errno);
            return false;
        }
        content.append(buffer, length);
    }
}
