// Patterns that make a backtracking engine take exponential time, over a
// 100 MB file of lines of "a": "(a|aa)*b" and "(.*)*x" never match, and each
// must take at most a couple of seconds. Both roads of a search are timed:
// Find in Files over the folder that holds the file (worker threads), and
// Find in the document, which searches the editor's own bytes in slices on
// the user-interface thread while a 1 ms timer there measures the longest
// gap between its ticks (the window's longest stall). ripgrep's time over
// the same file is printed beside ours.
//
// Usage: bench-regex [megabytes]   (default 100)
// Prints "FIGURE pathological_regex_seconds <s>" (the slower of the two roads,
// worst pattern) and "FIGURE pathological_regex_ui_stall_ms <ms>".

#include "Benchsupport.h"
#include "editor/Synmemo.h"
#include "search/Filescan.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

void GenerateFile(const std::filesystem::path& path, std::size_t megabytes)
{
    std::string line(999, 'a');
    line += '\n';
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < (megabytes << 20); written += line.size())
        out << line;
}

double ScanSeconds(const std::string& folder, const QString& pattern)
{
    const Clock::time_point start = Clock::now();
    TScanRequest request{QString::fromStdString(folder), pattern, true, true, false};
    request.RegularExpression = true;
    TFileScan scan(std::move(request), {});
    scan.Start();
    scan.Wait();
    bool finished = false;
    if (!scan.TakeRows(finished).empty())
        throw std::runtime_error("the pattern was not to match");
    return SecondsSince(start);
}

struct DocumentRun {
    double seconds = 0;
    double longestGapMs = 0;
};

// Find from the top of the document, the event loop running until the
// search ends; a 1 ms timer measures the gaps between turns of the loop.
DocumentRun FindInDocument(TSynMemo& memo, const QString& pattern)
{
    memo.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0ul);
    DocumentRun run;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestGapMs = std::max(run.longestGapMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    bool done = false;
    TSearchOutcome outcome = TSearchOutcome::Cancelled;
    ticker.start();
    sinceTick.start();
    const Clock::time_point start = Clock::now();
    memo.SearchRegex(pattern, ssoMatchCase, [&](TSearchOutcome result) {
        outcome = result;
        done = true;
    });
    // The first slice runs inside SearchRegex: a stall like any other.
    run.longestGapMs = std::max(run.longestGapMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    run.seconds = SecondsSince(start);
    if (outcome != TSearchOutcome::NotFound)
        throw std::runtime_error("the pattern was not to match");
    return run;
}

double RipgrepSeconds(const std::string& file, const std::string& pattern)
{
    const Clock::time_point start = Clock::now();
    const std::string command = "rg -c -e '" + pattern + "' '" + file + "' > /dev/null";
    const int status = std::system(command.c_str());
    (void)status;
    return SecondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const TemporaryFolder root("regex");
        PrepareFrameBenchmark(root.Path());
        QApplication application(argc, argv);
        const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
        const std::filesystem::path file = root.Path() / "tree" / "aaa.txt";
        std::filesystem::create_directories(file.parent_path());
        GenerateFile(file, megabytes);

        TSynMemo memo;
        {
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            memo.LoadFromBytes(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        }
        memo.show();
        QCoreApplication::processEvents();

        double worstSeconds = 0;
        double worstGapMs = 0;
        for (const char* pattern : {"(a|aa)*b", "(.*)*x"}) {
            const QString text = QString::fromLatin1(pattern);
            const double scan = BestOf(3, [&] { return ScanSeconds(file.parent_path().string(), text); });
            double documentSeconds = 1e30;
            for (int repeat = 0; repeat < 3; ++repeat) {
                const DocumentRun run = FindInDocument(memo, text);
                documentSeconds = std::min(documentSeconds, run.seconds);
                worstGapMs = std::max(worstGapMs, run.longestGapMs);
            }
            const double ripgrep = BestOf(3, [&] { return RipgrepSeconds(file.string(), pattern); });
            std::printf("\"%s\" over %zu MB: find in files %.3f s, find in the document %.3f s, rg %.3f s\n", pattern,
                        megabytes, scan, documentSeconds, ripgrep);
            worstSeconds = std::max({worstSeconds, scan, documentSeconds});
        }
        std::printf("FIGURE pathological_regex_seconds %.3f\n", worstSeconds);
        std::printf("FIGURE pathological_regex_ui_stall_ms %.1f\n", worstGapMs);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-regex: %s\n", error.what());
        return 1;
    }
}
