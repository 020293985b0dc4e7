#pragma once

#include <QString>

#include <cstring>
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
