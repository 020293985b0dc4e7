#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// A folder of the fuzzing process's own, made once, in memory where there is
// such a file system (every input is written to a file there), and removed
// at exit.
inline const QString& ScratchFolder()
{
    static const QString folder = [] {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        QByteArray name = QByteArray(base) + "/lectorn-fuzz-XXXXXX";
        if (!::mkdtemp(name.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] { QDir(ScratchFolder()).removeRecursively(); });
        return QString::fromLocal8Bit(name);
    }();
    return folder;
}

// Replaces the file's content (plain writes: the program's own safe writing
// is what the targets test, not what they use to set up).
inline void WriteScratchFile(const QString& path, const QByteArray& content)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0 || ::write(file, content.constData(), static_cast<size_t>(content.size())) != content.size()) {
        std::perror("scratch file");
        std::abort();
    }
    ::close(file);
}

inline QByteArray ReadScratchFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
