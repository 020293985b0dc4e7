// Find in Files against the tools people use instead, over a generated tree
// of source-like files (about 150 MB in 10,000 files) and over /usr/include:
// our scan's wall time against `rg -F -n --no-ignore --hidden -j2`, the number
// of matching lines against `grep -rFn`, and, with the results window, the
// longest stall of the user-interface thread while rows pour in and the delay
// between the first match being found and it being shown.
//
// Usage: bench-findinfiles [megabytes [files [sections]]]   (defaults 150,
// 10000 and compare,regex,window,latency,loaded; sections is a comma-separated choice of compare,
// regex, window, latency, loaded, rows, million, huge, ours; "ours" times only our scan of a common word (or of
// BENCH_PATTERN, a regular expression when BENCH_REGEX=1), for profiling; "loaded" repeats compare and window while two busy processes of
// the same priority keep both cores of a two-core machine busy, as a build
// running beside the search does)
// Prints "FIGURE find_in_files_ratio_vs_ripgrep <r>" (the worst pattern on the
// generated tree; _usr_include for /usr/include), "FIGURE scan_ui_latency_ms",
// "FIGURE first_row_latency_ms", "FIGURE find_in_files_regex_ratio_vs_ripgrep"
// (our regular-expression search over `rg -n -j2`, worst of five patterns,
// with equal counts of matching lines), and under load
// "FIGURE find_in_files_ratio_vs_ripgrep_loaded" and
// "FIGURE scan_ui_latency_ms_loaded".

#include "Benchsupport.h"
#include "platform/Filedescriptor.h"
#include "search/Filescan.h"
#include "search/Filesearchresults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <QTableView>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int Repeats = 3;

const char* const Words[] = {"value", "count", "index", "buffer", "result", "length", "data",   "size",
                             "node",  "next",  "list",  "item",   "offset", "width",  "height", "status",
                             "error", "the",   "of",    "and",    "to",     "when",   "return", "if",
                             "for",   "int",   "auto",  "const",  "while",  "std::string"};

// Lines that look like C++: indentation, words, operators; one line in about
// 2,000 holds the rare word.
std::string MakeFileText(Random& random, std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes) {
        text.append(random.Below(4) * 4, ' ');
        const std::size_t words = 2 + random.Below(9);
        for (std::size_t index = 0; index < words; ++index) {
            text += Words[random.Below(std::size(Words))];
            text += random.Below(5) == 0 ? " = " : " ";
        }
        if (random.Below(2000) == 0)
            text += "frobnicate(); ";
        text += random.Below(3) == 0 ? "{\n" : ";\n";
    }
    return text;
}

void GenerateTree(const std::filesystem::path& root, std::size_t megabytes, std::size_t files)
{
    Random random;
    const std::size_t average = (megabytes << 20) / files;
    for (std::size_t index = 0; index < files; ++index) {
        const std::filesystem::path folder = root / ("d" + std::to_string(index % 10)) / ("e" + std::to_string(index / 10 % 10));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / ("f" + std::to_string(index) + ".cpp"), std::ios::binary)
            << MakeFileText(random, average / 2 + random.Below(average));
    }
}

struct Timing {
    double seconds = 1e30;
    double cpuSeconds = 1e30; // user and system time of every thread
    std::size_t lines = 0;
    double peakMegabytes = 0; // of a command
};

double CpuSeconds(const rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a command with its output in a pipe and counts the lines it prints.
Timing RunCommand(std::vector<std::string> arguments)
{
    std::vector<std::string> environment{"LC_ALL=C"};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "LC_ALL=", 7) != 0)
            environment.emplace_back(*variable);
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments)
        argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const TFileDescriptor readEnd(pipeEnds[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, argumentPointers[0], &actions, nullptr, argumentPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0)
        throw std::runtime_error("cannot run " + arguments[0]);
    Timing timing;
    timing.lines = 0;
    char block[65536];
    ssize_t got = 0;
    while ((got = read(readEnd.get(), block, sizeof block)) > 0)
        timing.lines += static_cast<std::size_t>(std::count(block, block + got, '\n'));
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    timing.seconds = SecondsSince(start);
    timing.cpuSeconds = CpuSeconds(usage);
    timing.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return timing;
}

// Our scan with as many workers as cores; lines with a match are counted
// once, however many matches they hold (rows of one line share its text).
Timing RunOurs(const std::string& folder, const std::string& pattern, bool regularExpression = false,
               bool matchCase = true)
{
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const Clock::time_point start = Clock::now();
    TScanRequest request{QString::fromStdString(folder), QString::fromStdString(pattern), true, matchCase, false};
    request.RegularExpression = regularExpression;
    TFileScan scan(std::move(request), {});
    scan.Start();
    scan.Wait();
    bool finished = false;
    const TResultList rows = scan.TakeRows(finished);
    Timing timing;
    timing.seconds = SecondsSince(start);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    timing.cpuSeconds = CpuSeconds(after) - CpuSeconds(before);
    const TResultLine* previous = nullptr;
    for (const ResultInfo& row : rows) {
        timing.lines += row.Line != previous;
        previous = row.Line;
    }
    return timing;
}

// The worst ratio of our time to ripgrep's over the patterns, with the counts.
double Compare(const char* label, const std::string& folder, const std::vector<std::string>& patterns)
{
    double worst = 0;
    for (const std::string& pattern : patterns) {
        RunOurs(folder, pattern); // warms the page cache for everyone
        Timing ours, ripgrep;
        for (int repeat = 0; repeat < Repeats; ++repeat) {
            const Timing run = RunOurs(folder, pattern);
            ours.cpuSeconds = std::min(ours.cpuSeconds, run.cpuSeconds);
            if (run.seconds < ours.seconds)
                ours = {run.seconds, ours.cpuSeconds, run.lines};
            const Timing tool =
                RunCommand({"rg", "-F", "-n", "--no-ignore", "--hidden", "-j2", "-e", pattern, folder});
            ripgrep.cpuSeconds = std::min(ripgrep.cpuSeconds, tool.cpuSeconds);
            if (tool.seconds < ripgrep.seconds)
                ripgrep = {tool.seconds, ripgrep.cpuSeconds, tool.lines};
        }
        const Timing grep = RunCommand({"grep", "-rFn", "--binary-files=without-match", "-e", pattern, folder});
        const double ratio = ours.seconds / ripgrep.seconds;
        worst = std::max(worst, ratio);
        std::printf("%s \"%s\": ours %.3f s, rg %.3f s (ratio %.2f), grep %.3f s; processor time ours %.3f s, rg "
                    "%.3f s (ratio %.2f), grep %.3f s; matching lines ours %zu, rg %zu, grep %zu%s\n",
                    label, pattern.c_str(), ours.seconds, ripgrep.seconds, ratio, grep.seconds, ours.cpuSeconds,
                    ripgrep.cpuSeconds, ours.cpuSeconds / ripgrep.cpuSeconds, grep.cpuSeconds, ours.lines,
                    ripgrep.lines, grep.lines, ours.lines == grep.lines ? "" : "  (counts differ)");
    }
    return worst;
}

// Our regular-expression search against `rg -n -j2` (which finds the same
// matches: both search line by line, and the tree is ASCII, where RE2's and
// ripgrep's classes agree) over the patterns; "(?i)" at a pattern's start
// stands for the case-insensitive search (our Match Case off, rg -i).
double CompareRegex(const std::string& folder, const std::vector<std::string>& patterns)
{
    double worst = 0;
    for (const std::string& written : patterns) {
        const bool ignoreCase = written.rfind("(?i)", 0) == 0;
        const std::string pattern = ignoreCase ? written.substr(4) : written;
        std::vector<std::string> command{"rg", "-n", "--no-ignore", "--hidden", "-j2"};
        if (ignoreCase)
            command.push_back("-i");
        command.insert(command.end(), {"-e", pattern, folder});
        RunOurs(folder, pattern, true, !ignoreCase); // warms the page cache for everyone
        Timing ours, ripgrep;
        for (int repeat = 0; repeat < Repeats; ++repeat) {
            const Timing run = RunOurs(folder, pattern, true, !ignoreCase);
            if (run.seconds < ours.seconds)
                ours = run;
            const Timing tool = RunCommand(command);
            if (tool.seconds < ripgrep.seconds)
                ripgrep = tool;
        }
        const double ratio = ours.seconds / ripgrep.seconds;
        worst = std::max(worst, ratio);
        std::printf("regex \"%s\"%s: ours %.3f s, rg %.3f s (ratio %.2f); processor time ours %.3f s, rg %.3f s; "
                    "matching lines ours %zu, rg %zu%s\n",
                    pattern.c_str(), ignoreCase ? " ignoring case" : "", ours.seconds, ripgrep.seconds, ratio,
                    ours.cpuSeconds, ripgrep.cpuSeconds, ours.lines, ripgrep.lines,
                    ours.lines == ripgrep.lines ? "" : "  (COUNTS DIFFER)");
        if (ours.lines != ripgrep.lines)
            worst = std::max(worst, 1e9); // a different answer is no figure
    }
    return worst;
}

// Scans with the results window while a 10 ms timer measures the longest gap
// between its ticks on the user-interface thread; also how long after the
// start the first row was shown.
struct WindowRun {
    double longestGapMs = 0;
    // The longest gap less the time the thread was ready to run but waited
    // for a processor (other programs, or the scan's own threads, had it):
    // the gap the window itself causes.
    double longestOwnGapMs = 0;
    double firstRowMs = -1;
};

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

WindowRun RunWindow(const std::string& folder, const std::string& pattern)
{
    TFileSearchResultsForm form(nullptr);
    form.resize(900, 400);
    form.show();
    QApplication::processEvents();
    WindowRun run;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    double waitedAtTick = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
        const double waited = RunQueueWaitMs();
        run.longestGapMs = std::max(run.longestGapMs, gap);
        run.longestOwnGapMs = std::max(run.longestOwnGapMs, gap - (waited - waitedAtTick));
        waitedAtTick = waited;
        sinceTick.restart();
    });
    QObject::connect(form.ListView1->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (run.firstRowMs < 0) {
            form.ListView1->viewport()->repaint();
            run.firstRowMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
    });
    clock.start();
    sinceTick.start();
    waitedAtTick = RunQueueWaitMs();
    const double cpuStart = ThreadCpuMs();
    ticker.start();
    form.Scan(QString::fromStdString(folder), QString::fromStdString(pattern), true, 0);
    while (form.Scanning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    std::printf("window scan of \"%s\": %d rows in %.0f ms (window thread %.0f ms of processor), longest gap %.1f ms "
                "(%.1f ms less waiting for a processor), first row shown at %.1f ms\n",
                pattern.c_str(), form.ListView1->model()->rowCount(), static_cast<double>(clock.nsecsElapsed()) / 1e6,
                ThreadCpuMs() - cpuStart, run.longestGapMs, run.longestOwnGapMs, run.firstRowMs);
    return run;
}

// How long after the start the scan alone first hands rows out: the moment
// the first match is found, as far as the window can know.
double FirstRowsReadyMs(const std::string& folder, const std::string& pattern)
{
    QElapsedTimer clock;
    std::atomic<qint64> first{-1};
    TFileScan scan({QString::fromStdString(folder), QString::fromStdString(pattern), true, false, false}, [&] {
        qint64 none = -1;
        first.compare_exchange_strong(none, clock.nsecsElapsed());
    });
    clock.start();
    scan.Start();
    scan.Wait();
    return static_cast<double>(first.load()) / 1e6;
}

// Processes that do nothing but spin, at the priority they were started
// with, for as long as the object lives: the load of a build beside the
// search. They die with this process too.
class BusyProcesses {
public:
    explicit BusyProcesses(int count)
    {
        for (int index = 0; index < count; ++index) {
            const pid_t child = ::fork();
            if (child < 0)
                throw std::runtime_error("fork failed");
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile std::uint64_t spins = 0;
                for (;;)
                    spins = spins + 1;
            }
            FChildren.push_back(child);
        }
    }
    ~BusyProcesses()
    {
        for (const pid_t child : FChildren)
            ::kill(child, SIGKILL);
        for (const pid_t child : FChildren)
            ::waitpid(child, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    std::vector<pid_t> FChildren;
};

// A memory figure of this process from /proc/self/status ("VmRSS:" now,
// "VmHWM:" its peak), in megabytes.
double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtod(line.c_str() + length, nullptr) / 1024.0;
    return 0;
}

double PeakResidentMegabytes()
{
    return StatusMegabytes("VmHWM:");
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double ResidentMegabytes()
{
    return StatusMegabytes("VmRSS:");
}

// Rows made here rather than found: `count` matches, ten to a line, lines of
// 80 characters from files of 1000 lines.
TResultList MakeRows(std::size_t count)
{
    const auto arena = std::make_shared<TResultArena>();
    const TResultFile* file = nullptr;
    const TResultLine* text = nullptr;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t line = index / 10;
        if (line % 1000 == 0 && index % 10 == 0)
            file = arena->AddFile(
                QStringLiteral("/home/user/src/project/module%1/file%2.cpp").arg(line / 100000).arg(line / 1000), true);
        if (index % 10 == 0) {
            const std::string bytes = std::string(79, 'x') + std::to_string(line % 10);
            text = arena->AddLine(file, bytes.data(), bytes.size());
        }
        ResultInfo& row = arena->AddRow();
        row.Line = text;
        row.Position = static_cast<qint64>(line % 1000) * 82 + static_cast<qint64>(index % 10) * 8;
        row.MatchStart = static_cast<int>(index % 10) * 8 + 1;
        row.MatchEnd = row.MatchStart + 1;
    }
    TResultList rows;
    arena->TakeRows(rows);
    return rows;
}

// Scrolls the list a page at a time from the top, from the middle and from
// near the end, drawing each page; the median and the slowest page.
void ScrollPages(TFileSearchResultsForm& form, const char* label)
{
    QScrollBar* bar = form.ListView1->verticalScrollBar();
    std::vector<double> pages;
    for (const double start : {0.0, 0.5, 0.99}) {
        bar->setValue(static_cast<int>(bar->maximum() * start));
        form.ListView1->viewport()->repaint();
        for (int page = 0; page < 50; ++page) {
            const double before = ThreadCpuMs();
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            form.ListView1->viewport()->repaint();
            pages.push_back(ThreadCpuMs() - before);
        }
    }
    const double slowest = *std::max_element(pages.begin(), pages.end());
    std::printf("%s: %d rows, a page drawn in %.2f ms median, %.2f ms at most (processor time)\n", label,
                form.ListView1->model()->rowCount(), Median(pages), slowest);
}

// A one-character text in a 100 MB file, a match on each of its 1,048,576
// lines: the whole way from the scan to scrolling the window.
void MillionRowsEndToEnd(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    {
        std::ofstream file(folder / "big.txt", std::ios::binary);
        std::string line(99, 'a');
        for (std::size_t index = 0; index < 1048576; ++index) {
            line[index % 90] = 'q';
            file << line << '\n';
            line[index % 90] = 'a';
        }
    }
    ::sync();
    const double memoryBefore = ResidentMegabytes();
    const double peakBefore = PeakResidentMegabytes();
    TFileSearchResultsForm form(nullptr);
    form.resize(900, 400);
    form.show();
    QApplication::processEvents();
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadCpuMs();
    form.Scan(QString::fromStdString(folder.string()), QStringLiteral("q"), false, 0);
    while (form.Scanning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("one-character text in a 100 MB file: %d rows in the window after %.2f s (window thread %.0f ms of "
                "processor); memory %.0f MB more (peak %.0f MB more)\n",
                form.ListView1->model()->rowCount(), SecondsSince(start), ThreadCpuMs() - cpuStart,
                ResidentMegabytes() - memoryBefore, std::max(0.0, PeakResidentMegabytes() - peakBefore));
    ScrollPages(form, "scrolling them");
    const Timing ripgrep = RunCommand({"rg", "-F", "-n", "-i", "--no-ignore", "--hidden", "-j2", "-e", "q", folder.string()});
    const Timing grep = RunCommand({"grep", "-rFni", "-e", "q", folder.string()});
    std::printf("  the same file: rg %.2f s (processor %.2f s, peak memory %.0f MB), %zu lines; grep %.2f s (processor "
                "%.2f s, peak memory %.0f MB), %zu lines\n",
                ripgrep.seconds, ripgrep.cpuSeconds, ripgrep.peakMegabytes, ripgrep.lines, grep.seconds,
                grep.cpuSeconds, grep.peakMegabytes, grep.lines);
}

double DiskMegabytes(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<double>(status.st_blocks) * 512 / (1 << 20) : 0;
}

// A 2 GB file, mostly a hole of zero bytes (one enormous line) between text
// at its start and at its end: the scan's memory must not grow with it.
void TwoGigabyteFile(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "huge.txt";
    {
        std::ofstream file(path, std::ios::binary);
        for (int line = 0; line < 200; ++line)
            file << "line " << line << (line % 10 == 0 ? " needle" : "") << " of the text before the hole\n";
    }
    std::filesystem::resize_file(path, (std::uintmax_t(2) << 30) - 100);
    {
        std::ofstream file(path, std::ios::binary | std::ios::app);
        file << "\nneedle after the hole\n";
    }
    const double peakBefore = PeakResidentMegabytes();
    const double memoryBefore = ResidentMegabytes();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const Clock::time_point start = Clock::now();
    TFileScan scan({QString::fromStdString(folder.string()), QStringLiteral("needle"), false, false, false}, {});
    scan.Start();
    scan.Wait();
    bool finished = false;
    std::size_t rows = 0;
    rows += scan.TakeRows(finished).size();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("2 GB file (%.0f MB on disk): %zu rows in %.2f s (processor %.2f s); peak memory %.0f MB more than "
                "before, %.0f MB more after\n",
                DiskMegabytes(path), rows, SecondsSince(start),
                CpuSeconds(after) - CpuSeconds(before), std::max(0.0, PeakResidentMegabytes() - peakBefore),
                ResidentMegabytes() - memoryBefore);
    const Timing ripgrep = RunCommand({"rg", "-F", "-n", "--no-ignore", "--hidden", "-j2", "-a", "-e", "needle",
                                       folder.string()});
    const Timing grep = RunCommand({"grep", "-rFn", "-a", "-e", "needle", folder.string()});
    std::printf("  the same file: rg -a %.2f s (processor %.2f s, peak memory %.0f MB), %zu lines; grep -a %.2f s "
                "(processor %.2f s, peak memory %.0f MB), %zu lines\n",
                ripgrep.seconds, ripgrep.cpuSeconds, ripgrep.peakMegabytes, ripgrep.lines, grep.seconds,
                grep.cpuSeconds, grep.peakMegabytes, grep.lines);
}

// A million rows put straight into the window's list, as fast as it takes
// them, then scrolled: what the list costs, without the scan.
void FeedMillionRows()
{
    const double memoryBefore = ResidentMegabytes();
    TResultList rows = MakeRows(1000000);
    const double memoryRows = ResidentMegabytes();
    TFileSearchResultsForm form(nullptr);
    form.resize(900, 400);
    form.show();
    QApplication::processEvents();
    auto* model = static_cast<TFileSearchResultsModel*>(form.ListView1->model());
    constexpr std::size_t Slice = 2048;
    std::vector<double> slices;
    const double start = ThreadCpuMs();
    for (std::size_t first = 0; first < rows.size(); first += Slice) {
        const double before = ThreadCpuMs();
        model->Append(rows, first, Slice);
        slices.push_back(ThreadCpuMs() - before);
    }
    QApplication::processEvents();
    const double total = ThreadCpuMs() - start;
    rows = {};
    std::printf("fed 1000000 rows in slices of %zu: %.0f ms in all, a slice %.2f ms first, %.2f ms last, %.2f ms at "
                "most; memory %.0f MB for the rows made, %.0f MB with the list holding them\n",
                Slice, total, slices.front(), slices.back(), *std::max_element(slices.begin(), slices.end()),
                memoryRows - memoryBefore, ResidentMegabytes() - memoryBefore);
    ScrollPages(form, "scrolling the fed rows");
}

} // namespace

int main(int argc, char** argv)
{
    try {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        QApplication application(argc, argv);
        const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 150;
        const std::size_t files = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000;
        const TemporaryFolder root("findinfiles");
        Clock::time_point start = Clock::now();
        GenerateTree(root.Path(), megabytes, files);
        ::sync(); // no writing back of the new files while anything is timed
        std::printf("generated %zu MB in %zu files in %.1f s; %u cores\n", megabytes, files, SecondsSince(start),
                    std::thread::hardware_concurrency());
        const std::string tree = root.Path().string();
        const std::string sections = argc > 3 ? argv[3] : "compare,regex,window,latency,loaded";
        const auto wanted = [&](const char* section) { return sections.find(section) != std::string::npos; };

        if (wanted("compare")) {
        const double generated = Compare("tree", tree, {"frobnicate", "return"});
        std::printf("FIGURE find_in_files_ratio_vs_ripgrep %.3f\n", generated);
        if (std::filesystem::is_directory("/usr/include")) {
            const double system = Compare("/usr/include", "/usr/include", {"EINVAL", "return"});
            std::printf("FIGURE find_in_files_ratio_vs_ripgrep_usr_include %.3f\n", system);
        }
        }
        if (wanted("regex")) {
            const double ratio = CompareRegex(
                tree, {"frobnicate|offset|height", "[A-Z][a-z]+Exception", "\\bstatic_cast<", "(?i)buffer", "\\w+_t\\b"});
            std::printf("FIGURE find_in_files_regex_ratio_vs_ripgrep %.3f\n", ratio);
        }
        if (wanted("ours")) {
            // BENCH_PATTERN and BENCH_REGEX=1 choose what is profiled.
            const std::string pattern = qEnvironmentVariableIsSet("BENCH_PATTERN")
                                            ? qEnvironmentVariable("BENCH_PATTERN").toStdString()
                                            : std::string("return");
            const bool regex = qEnvironmentVariableIntValue("BENCH_REGEX") == 1;
            for (int repeat = 0; repeat < Repeats; ++repeat) {
                const Timing run = RunOurs(tree, pattern, regex);
                std::printf("ours \"%s\": %.3f s (processor %.3f s), %zu matching lines\n", pattern.c_str(),
                            run.seconds, run.cpuSeconds, run.lines);
            }
        }
        if (wanted("rows"))
            FeedMillionRows();
        if (wanted("million"))
            MillionRowsEndToEnd(root.Path() / "million");
        if (wanted("huge"))
            TwoGigabyteFile(root.Path() / "huge");
        if (wanted("window")) {
        double longestGap = 0;
        double longestOwnGap = 0;
        RunWindow(tree, "frobnicate"); // loads the fonts, as a running program has
        for (const char* pattern : {"return", "index"}) {
            const WindowRun run = RunWindow(tree, pattern);
            longestGap = std::max(longestGap, run.longestGapMs);
            longestOwnGap = std::max(longestOwnGap, run.longestOwnGapMs);
        }
        std::printf("FIGURE scan_ui_latency_ms %.1f\n", longestGap);
        std::printf("FIGURE scan_ui_latency_own_ms %.1f\n", longestOwnGap);
        }
        if (wanted("loaded")) {
            const BusyProcesses load(2);
            const double ratio = Compare("tree, loaded", tree, {"frobnicate", "return"});
            double longestGap = 0;
            RunWindow(tree, "frobnicate"); // loads the fonts, as a running program has
            for (const char* pattern : {"return", "index"})
                longestGap = std::max(longestGap, RunWindow(tree, pattern).longestGapMs);
            std::printf("FIGURE find_in_files_ratio_vs_ripgrep_loaded %.3f\n", ratio);
            std::printf("FIGURE scan_ui_latency_ms_loaded %.1f\n", longestGap);
        }
        if (wanted("latency")) {
        std::vector<double> latencies;
        for (int repeat = 0; repeat < Repeats; ++repeat) {
            const double ready = FirstRowsReadyMs(tree, "frobnicate");
            const double shown = RunWindow(tree, "frobnicate").firstRowMs;
            latencies.push_back(std::max(0.0, shown - ready));
        }
        std::printf("FIGURE first_row_latency_ms %.1f\n", Median(latencies));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-findinfiles: %s\n", error.what());
        return 1;
    }
    return 0;
}
