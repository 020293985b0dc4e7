// Maps a generated log of several gigabytes and indexes its lines as the
// paged view does: the index is built slice by slice, each slice's pages
// given back after it is scanned, so resident memory stays small.
//
// Usage: bench-hugefile [megabytes]   (default 4096: about 40 million lines)
// Prints FIGURE huge_index_seconds (warm page cache) and
// huge_index_seconds_cold (the file's pages dropped from the cache first),
// huge_resident_mb after indexing, huge_goto_line_ms for a line near the
// end, and huge_index_ratio_vs_wc: the warm index's time over `wc -l`'s.

#include "Benchsupport.h"
#include "editor/Lineindex.h"
#include "platform/Filedescriptor.h"
#include "platform/Mappedfile.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>

namespace {

// Lines of about a hundred bytes, as a server's log has them.
void WriteLog(const std::filesystem::path& path, std::uint64_t bytes)
{
    static const char* const Levels[] = {"INFO", "DEBUG", "WARN", "ERROR"};
    static const char* const Paths[] = {"/api/items", "/api/users", "/static/app.js", "/health", "/api/orders/search"};
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    Random random;
    std::uint64_t written = 0;
    std::uint64_t line = 0;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (8u << 20)) {
            char text[160];
            const int length = std::snprintf(text, sizeof text,
                                             "2026-12-16 %02d:%02d:%02d.%03d %-5s [worker-%zu] request %llu handled in %zu ms "
                                             "path=%s/%zu\n",
                                             int(line / 3600000 % 24), int(line / 60000 % 60), int(line / 1000 % 60),
                                             int(line % 1000), Levels[random.Below(4)], random.Below(16),
                                             static_cast<unsigned long long>(line), random.Below(900),
                                             Paths[random.Below(5)], random.Below(100000));
            chunk.append(text, std::size_t(length));
            ++line;
        }
        out.write(chunk.data(), std::streamsize(chunk.size()));
        written += chunk.size();
    }
}

struct TIndexRun {
    double Seconds = 0;
    double ResidentMb = 0;
    double GotoMs = 0;
    std::uint64_t Lines = 0;
};

TIndexRun IndexOnce(const std::filesystem::path& path)
{
    TIndexRun run;
    const Clock::time_point start = Clock::now();
    QString error;
    const auto file = TMappedFile::Open(QString::fromStdString(path.string()), error);
    if (!file)
        throw std::runtime_error(error.toStdString());
    const auto region = file->Region();
    TLineIndex index;
    std::uint64_t released = 0;
    index.Scan(region->Data(), region->Size(), nullptr, [&](std::uint64_t indexed) {
        region->Release(released, indexed);
        released = indexed;
    });
    run.Seconds = SecondsSince(start);
    run.Lines = index.LineCount();
    run.ResidentMb = ResidentMegabytes();
    const Clock::time_point jump = Clock::now();
    const auto line = index.Line(run.Lines - 12345, region->Data());
    const std::uint64_t back = index.LineOf(line->Start + 3, region->Data());
    run.GotoMs = SecondsSince(jump) * 1000;
    if (back != run.Lines - 12345)
        throw std::runtime_error("the index does not find its own line");
    return run;
}

// `wc -l` over the same file: the plainest count of lines a user has.
double WcSeconds(const std::filesystem::path& path)
{
    const Clock::time_point start = Clock::now();
    const std::string command = "wc -l < '" + path.string() + "' > /dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("wc failed");
    return SecondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t megabytes = std::uint64_t(CountArgument(argc, argv, 4096));
    TemporaryFolder folder("hugefile");
    const std::filesystem::path path = folder.Path() / "huge.log";
    WriteLog(path, megabytes << 20);

    DropFromCache(path);
    const TIndexRun cold = IndexOnce(path);
    IndexOnce(path); // reads the file into the cache
    TIndexRun warm;
    warm.Seconds = BestOf(3, [&] {
        warm = IndexOnce(path);
        return warm.Seconds;
    });
    const double wc = BestOf(3, [&] { return WcSeconds(path); });
    std::printf("lines %llu, file %llu MB\n", static_cast<unsigned long long>(warm.Lines),
                static_cast<unsigned long long>(megabytes));
    std::printf("FIGURE huge_index_seconds %.3f\n", warm.Seconds);
    std::printf("FIGURE huge_index_ratio_vs_wc %.2f\n", warm.Seconds / wc);
    std::printf("FIGURE huge_index_seconds_cold %.3f\n", cold.Seconds);
    std::printf("FIGURE huge_resident_mb %.1f\n", warm.ResidentMb);
    std::printf("FIGURE huge_goto_line_ms %.3f\n", warm.GotoMs);
    return 0;
}
