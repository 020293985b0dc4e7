#pragma once

#include "Filenames.h"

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
