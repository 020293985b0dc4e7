#pragma once

// What the benchmark programs share: a wall clock, a temporary folder for
// the input they make, a random source that makes the same input on every
// run, the best of several runs, the start of a program that drives the
// frame, and what the system says of the process (its memory, a thread's
// wait for a processor) and of a file's pages in the cache.

#include "platform/Filedescriptor.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A new folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& topic)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / ("lectorn-bench-" + topic + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        FPath = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// xorshift: fast, and the same sequence on every run.
class Random {
public:
    std::uint64_t Next()
    {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return FState;
    }
    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }

private:
    std::uint64_t FState = 0x9E3779B97F4A7C15ull;
};

// The shortest of `runs` measurements (each returns seconds or any other
// cost): the longer ones were slowed by other work on the machine.
inline double BestOf(int runs, const std::function<double()>& measure)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < runs; ++i)
        best = std::min(best, measure());
    return best;
}

// The count given as the first argument (a smaller one shows a phase on its
// own), or `fallback`.
inline int CountArgument(int argc, char** argv, int fallback)
{
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

// What a benchmark that drives the frame does before it makes its
// QApplication: windows are drawn off screen unless the caller names a
// platform, and the program keeps its state (the unsaved text it offers to
// restore) under `folder`, since an earlier session of the user would ask to
// be restored and stop the run.
inline void PrepareFrameBenchmark(const std::filesystem::path& folder)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_STATE_HOME", QFile::encodeName(QString::fromStdString((folder / "state").string())));
}

// Resident memory of this process, in megabytes.
inline double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024;
        }
    return 0;
}

// How long the calling thread has been ready to run but waiting for a
// processor, from the kernel's scheduler statistics.
inline double RunQueueWaitMs()
{
    std::ifstream statistics("/proc/thread-self/schedstat");
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    statistics >> running >> waiting;
    return static_cast<double>(waiting) / 1e6;
}

// Empties the page cache of `path`, for a cold read (written pages go to
// the disk first: dirty pages cannot be dropped).
inline void DropFromCache(const std::filesystem::path& path)
{
    const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ::fdatasync(file.get());
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
}
