#pragma once

// What the benchmark programs share: a wall clock, a temporary folder for
// the input they make, a random source that makes the same input on every
// run, the best of several runs, and the start of a program that drives the
// frame.

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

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
