// The large-file view as a reader meets it, on a generated log of several
// gigabytes (about 100-byte lines): from the open command to a painted first
// screen (the page cache emptied first, and warm), how fast Find goes through
// the mapped bytes for a word that is only near the end, the window's longest
// stall while the file is indexed and searched, and how long after a writer
// appends a line it is painted while the view follows the end. lnav, a log
// viewer, loads the same file beside it (`lnav -n`: load, index, quit) for
// its time and resident memory.
//
// Usage: bench-pagedview [megabytes [nolnav]]   (default 4096; lnav takes
// minutes over gigabytes, "nolnav" leaves it out)
// Prints FIGURE huge_first_screen_seconds (warm), huge_first_screen_seconds_cold,
// huge_find_mb_per_second, huge_ui_stall_ms (and huge_ui_stall_own_ms, less
// the time the window's thread waited for a processor), follow_append_latency_ms,
// huge_view_resident_mb and,
// when lnav is installed, huge_first_screen_ratio_vs_lnav and
// huge_resident_ratio_vs_lnav.

#include "Benchsupport.h"
#include "editor/Pagedview.h"
#include "platform/Filedescriptor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* RareWord = "frobnicated";

// Log lines, and one line with the rare word at 97 % of the file.
void WriteLog(const std::filesystem::path& path, std::uint64_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    Random random;
    std::uint64_t written = 0;
    std::uint64_t line = 0;
    bool marked = false;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (8u << 20)) {
            char text[160];
            const int length = std::snprintf(text, sizeof text,
                                             "2026-12-16 %02d:%02d:%02d.%03d INFO [worker-%zu] request %llu handled in "
                                             "%zu ms path=/api/items/%zu\n",
                                             int(line / 3600000 % 24), int(line / 60000 % 60), int(line / 1000 % 60),
                                             int(line % 1000), random.Below(16), static_cast<unsigned long long>(line),
                                             random.Below(900), random.Below(100000));
            chunk.append(text, std::size_t(length));
            ++line;
        }
        if (!marked && written + chunk.size() > bytes / 100 * 97) {
            chunk += std::string("2026-12-16 ERROR the request was ") + RareWord + " here\n";
            marked = true;
        }
        out.write(chunk.data(), std::streamsize(chunk.size()));
        written += chunk.size();
    }
}

void ReadIntoCache(const std::filesystem::path& path)
{
    const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<char> block(8u << 20);
    while (::read(file.get(), block.data(), block.size()) > 0) {
    }
}

// The longest gap between the ticks of a 1 ms timer on the window's thread,
// and the same less the time the thread waited for a processor (other
// programs had it): the stall the view itself causes.
class StallMeter {
public:
    StallMeter()
    {
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const double gap = double(FSinceTick.nsecsElapsed()) / 1e6;
            const double waited = RunQueueWaitMs();
            FLongest = std::max(FLongest, gap);
            FLongestOwn = std::max(FLongestOwn, gap - (waited - FWaitedAtTick));
            FWaitedAtTick = waited;
            FSinceTick.restart();
        });
        FWaitedAtTick = RunQueueWaitMs();
        FSinceTick.start();
        FTimer.start();
    }
    double LongestMs() const { return FLongest; }
    double LongestOwnMs() const { return FLongestOwn; }

private:
    QTimer FTimer;
    QElapsedTimer FSinceTick;
    double FWaitedAtTick = 0;
    double FLongest = 0;
    double FLongestOwn = 0;
};

void WaitUntil(const std::function<bool()>& condition)
{
    while (!condition())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// From the open command to the first screen painted.
double FirstScreenSeconds(const std::filesystem::path& path)
{
    TPagedView view;
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    const Clock::time_point start = Clock::now();
    QString error;
    if (!view.Open(QString::fromStdString(path.string()), error))
        throw std::runtime_error(error.toStdString());
    // A whole screen of lines, not the first line alone.
    WaitUntil([&] { return view.LineCount() > std::uint64_t(view.VisibleLines()) + 1 || view.IndexComplete(); });
    view.viewport()->repaint();
    return SecondsSince(start);
}

struct TReadingRun {
    double FindMbPerSecond = 0;
    double IndexStallMs = 0;
    double IndexOwnStallMs = 0;
    double FindStallMs = 0;
    double FindOwnStallMs = 0;
    double ResidentMb = 0;
};

// Indexes the whole file, then finds the rare word from the top, with the
// window's stall measured throughout.
TReadingRun ReadThrough(const std::filesystem::path& path)
{
    TReadingRun run;
    TPagedView view;
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    QString error;
    {
        const StallMeter stall;
        if (!view.Open(QString::fromStdString(path.string()), error))
            throw std::runtime_error(error.toStdString());
        WaitUntil([&] { return view.IndexComplete(); });
        run.IndexStallMs = stall.LongestMs();
        run.IndexOwnStallMs = stall.LongestOwnMs();
    }
    run.ResidentMb = ResidentMegabytes();
    const StallMeter stall;
    bool finished = false;
    bool found = false;
    QObject::connect(&view, &TPagedView::FindFinished, [&](bool wasFound, bool) {
        finished = true;
        found = wasFound;
    });
    const Clock::time_point start = Clock::now();
    view.Find(RareWord, {});
    WaitUntil([&] { return finished; });
    const double seconds = SecondsSince(start);
    if (!found)
        throw std::runtime_error("the rare word was not found");
    run.FindMbPerSecond = double(std::filesystem::file_size(path)) / (1 << 20) / seconds;
    run.FindStallMs = stall.LongestMs();
    run.FindOwnStallMs = stall.LongestOwnMs();
    return run;
}

// A writer appends a line now and then; the time from each write to the
// paint that shows it, the worst of them.
double FollowLatencyMs(const std::filesystem::path& folder)
{
    const std::filesystem::path path = folder / "growing.log";
    {
        std::ofstream out(path);
        for (int line = 0; line < 1000; ++line)
            out << "line " << line << "\n";
    }
    TPagedView view;
    view.resize(1000, 700);
    view.show();
    QString error;
    if (!view.Open(QString::fromStdString(path.string()), error))
        throw std::runtime_error(error.toStdString());
    WaitUntil([&] { return view.IndexComplete(); });
    // Ctrl+End: at the end, following.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&view, &end);
    if (!view.Following())
        throw std::runtime_error("Ctrl+End does not follow");
    double worst = 0;
    const TFileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    for (int round = 0; round < 20; ++round) {
        const std::uint64_t before = view.LineCount();
        const std::string line = "appended " + std::to_string(round) + "\n";
        const Clock::time_point written = Clock::now();
        if (::write(file.get(), line.data(), line.size()) != ssize_t(line.size()))
            throw std::runtime_error("cannot append");
        WaitUntil([&] { return view.LineCount() > before && view.TopLine() + std::uint64_t(view.VisibleLines()) >= before; });
        view.viewport()->repaint();
        worst = std::max(worst, SecondsSince(written) * 1000);
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 50)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return worst;
}

struct TToolRun {
    double Seconds = -1;
    double ResidentMb = 0;
};

// `lnav -n FILE`: loads and indexes the file without a screen, then quits.
TToolRun LnavRun(const std::filesystem::path& path)
{
    std::string program = "lnav";
    std::string headless = "-n";
    std::string file = path.string();
    char* arguments[] = {program.data(), headless.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "lnav", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    TToolRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.Seconds = SecondsSince(start);
    run.ResidentMb = double(usage.ru_maxrss) / 1024;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const std::uint64_t megabytes = std::uint64_t(CountArgument(argc, argv, 4096));
    TemporaryFolder folder("pagedview");
    const std::filesystem::path path = folder.Path() / "huge.log";
    WriteLog(path, megabytes << 20);

    DropFromCache(path);
    const double cold = FirstScreenSeconds(path);
    ReadIntoCache(path);
    const double warm = BestOf(3, [&] { return FirstScreenSeconds(path); });
    const TReadingRun reading = ReadThrough(path);
    const double follow = FollowLatencyMs(folder.Path());
    std::printf("file %llu MB\n", static_cast<unsigned long long>(megabytes));
    std::printf("FIGURE huge_first_screen_seconds %.4f\n", warm);
    std::printf("FIGURE huge_first_screen_seconds_cold %.4f\n", cold);
    std::printf("FIGURE huge_find_mb_per_second %.0f\n", reading.FindMbPerSecond);
    std::printf("window's longest stall: indexing %.1f ms (%.1f ms less waiting for a processor), finding %.1f ms "
                "(%.1f ms)\n",
                reading.IndexStallMs, reading.IndexOwnStallMs, reading.FindStallMs, reading.FindOwnStallMs);
    std::printf("FIGURE huge_ui_stall_ms %.1f\n", std::max(reading.IndexStallMs, reading.FindStallMs));
    std::printf("FIGURE huge_ui_stall_own_ms %.1f\n", std::max(reading.IndexOwnStallMs, reading.FindOwnStallMs));
    std::printf("FIGURE huge_view_resident_mb %.1f\n", reading.ResidentMb);
    std::printf("FIGURE follow_append_latency_ms %.1f\n", follow);
    if (argc > 2 && std::string(argv[2]) == "nolnav")
        return 0;
    const TToolRun lnav = LnavRun(path);
    if (lnav.Seconds < 0) {
        std::printf("lnav is not installed or failed: no comparison\n");
        return 0;
    }
    std::printf("lnav -n: %.3f s to load, %.1f MB resident\n", lnav.Seconds, lnav.ResidentMb);
    std::printf("FIGURE huge_first_screen_ratio_vs_lnav %.4f\n", warm / lnav.Seconds);
    std::printf("FIGURE huge_resident_ratio_vs_lnav %.3f\n", reading.ResidentMb / lnav.ResidentMb);
    return 0;
}
