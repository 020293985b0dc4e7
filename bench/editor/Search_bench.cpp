// Times TSynEditSearch against grep -F over one large source-like file, the
// way Find in Files uses it: read the whole file, then report every match with
// its line and column. Our figure includes reading the file as grep's does.
//
// Usage: bench-search [megabytes]   (or LECTORN_BENCH_MB; default 200)
// Prints "FIGURE search_ratio_vs_grep_case <r>" and
// "FIGURE search_ratio_vs_grep_nocase <r>": the worst of the three patterns,
// our time divided by grep's.

#include "Benchsupport.h"
#include "platform/Filedescriptor.h"
#include "editor/Syneditsearch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The process's environment, copied by GrepCommand into grep's own environment with any LC_ALL
// entry replaced.
extern char** environ;

namespace {


// Each pattern and case mode runs ours and grep this many times, alternating, and KeepBest keeps
// the fastest of each.
constexpr int Repeats = 3;
// MakeLine appends this word, or its capitalised form, to about one line in 6000, so a match-case
// search finds only the lower-case half while an any-case search finds both.
constexpr const char* RareWord = "frobnicate";

const char* const Identifiers[] = {
    "value",   "count",   "index",  "buffer",  "result", "length",  "data",    "size",    "node",   "next",
    "list",    "item",    "offset", "width",   "height", "status",  "error",   "handle",  "config", "stream",
    "matrix",  "vector",  "string", "parser",  "token",  "window",  "event",   "column",  "row",    "line",
    "cursor",  "style",   "folder", "path",    "name",   "options", "flags",   "mask",    "target", "source",
    "reader",  "writer",  "lexer",  "range",   "scope",  "frame",   "pixel",   "color",   "font",   "tree",
    "GetText", "SetText", "Update", "Refresh", "Clear",  "AddItem", "FindAll", "OnClick", "m_pos",  "kMax"};
const char* const Types[] = {"int", "char", "bool", "auto", "size_t", "double", "std::string", "const int",
                             "unsigned", "float"};
// Several words hold bytes above 127, so the generated text is not plain ASCII and any-case
// searching meets multibyte sequences.
const char* const CommentWords[] = {"the", "of", "and", "to", "a", "is", "in", "that", "for", "it", "with", "as",
                                    "this", "we", "each", "when", "not", "be", "at", "by", "caf\xC3\xA9",
                                    "gr\xC3\xB6\xC3\x9F" "e", "na\xC3\xAFve", "\xE2\x80\x9Cquoted\xE2\x80\x9D",
                                    "r\xC3\xA9sum\xC3\xA9", "\xC3\xBC" "ber", "se\xC3\xB1or"};
const char* const Operators[] = {" + ", " - ", " * ", " / ", " < ", " > ", " == ", " != ", " && ", " || ",
                                 " & ", " << ", " % "};

// Count is deduced from the array itself, so Below(Count) always yields a valid index.
template <std::size_t Count>
const char* Pick(Random& random, const char* const (&words)[Count])
{
    return words[random.Below(Count)];
}

// Appends one to three terms joined by operators; each term is a number below 1000, a call, an
// index expression, or an identifier with an optional "->" member, the last taking two of the five
// choices (cases 3 and 4 both fall to default).
void AppendExpression(std::string& line, Random& random)
{
    const std::size_t terms = 1 + random.Below(3);
    for (std::size_t term = 0; term < terms; ++term) {
        if (term > 0)
            line += Pick(random, Operators);
        switch (random.Below(5)) {
        case 0:
            line += std::to_string(random.Below(1000));
            break;
        case 1:
            line += Pick(random, Identifiers);
            line += '(';
            line += Pick(random, Identifiers);
            line += ')';
            break;
        case 2:
            line += Pick(random, Identifiers);
            line += '[';
            line += Pick(random, Identifiers);
            line += ']';
            break;
        default:
            line += Pick(random, Identifiers);
            if (random.Below(3) == 0) {
                line += "->";
                line += Pick(random, Identifiers);
            }
        }
    }
}

// One line of C-like code without its line end.
void MakeLine(std::string& line, Random& random, std::size_t& depth)
{
    line.clear();
    // kind in 0..99 picks the line: 0-7 blank, 8-11 a closing brace when a block is open,
    // otherwise through 25 a comment, 26-31 return, 32-43 a declaration, 44-53 a block opener
    // below depth 6, otherwise through 61 printf, and the rest an assignment or call.
    const std::size_t kind = random.Below(100);
    if (kind < 8)
        return; // blank line
    // Depth drops before indenting, so the brace lines up with the line that opened its block; at
    // depth 0 these kinds become comment lines instead.
    if (kind < 12 && depth > 0) {
        --depth;
        line.append(depth * 4, ' ');
        line += '}';
        return;
    }
    line.append(depth * 4, ' ');
    if (kind < 26) {
        line += random.Below(2) == 0 ? "// " : " * ";
        const std::size_t words = 2 + random.Below(12);
        for (std::size_t word = 0; word < words; ++word) {
            if (word > 0)
                line += ' ';
            line += Pick(random, CommentWords);
        }
        line += random.Below(3) == 0 ? "." : "";
    } else if (kind < 32) {
        line += "return ";
        AppendExpression(line, random);
        line += ';';
    } else if (kind < 44) {
        line += Pick(random, Types);
        line += ' ';
        line += Pick(random, Identifiers);
        line += " = ";
        AppendExpression(line, random);
        line += ';';
    } else if (kind < 54 && depth < 6) {
        line += random.Below(3) == 0 ? "while (" : random.Below(2) == 0 ? "if (" : "for (int i = 0; i < ";
        AppendExpression(line, random);
        line += ") {";
        ++depth;
    } else if (kind < 62) {
        line += "printf(\"";
        line += Pick(random, CommentWords);
        line += " %d\\n\", ";
        line += Pick(random, Identifiers);
        line += ");";
    } else {
        line += Pick(random, Identifiers);
        line += random.Below(2) == 0 ? " = " : "(";
        AppendExpression(line, random);
        line += random.Below(2) == 0 ? ";" : ");";
    }
    // The rare word, a few hundred times in 200 MB, in both letter cases.
    if (random.Below(6000) == 0)
        line += random.Below(2) == 0 ? " // frobnicate" : " // Frobnicate later";
}

void GenerateFile(const std::filesystem::path& path, std::size_t bytes)
{
    // The deleter closes the file on every exit, including the throws below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file)
        throw std::runtime_error("cannot create " + path.string());
    Random random;
    std::string chunk;
    std::string line;
    std::size_t depth = 0;
    std::size_t written = 0;
    // Whole chunks of at least 1 MiB are written, so the file reaches at least the requested size
    // and may pass it by up to one chunk.
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (1u << 20)) {
            MakeLine(line, random, depth);
            chunk += line;
            chunk += '\n';
        }
        if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size())
            throw std::runtime_error("cannot write " + path.string());
        written += chunk.size();
    }
}

// Reads whole files into one buffer that it keeps and enlarges as needed, as
// Find in Files does for the files of a folder: memory that has been written
// once costs no page faults when the next file arrives.
class FileReader {
public:
    std::string_view Read(const std::filesystem::path& path)
    {
        TFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat status {};
        if (file.get() < 0 || fstat(file.get(), &status) != 0)
            throw std::runtime_error("cannot open " + path.string());
        const auto size = static_cast<std::size_t>(status.st_size);
        // The buffer only grows; make_unique_for_overwrite leaves it uninitialised, so the first
        // read into new memory pays its page faults, which main times separately.
        if (size > FCapacity) {
            FBuffer = std::make_unique_for_overwrite<char[]>(size);
            FCapacity = size;
        }
        // A read of 0 ends the loop early if the file became shorter than fstat said; the returned
        // view then covers only the bytes read.
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = read(file.get(), FBuffer.get() + done, size - done);
            if (got < 0)
                throw std::runtime_error("cannot read " + path.string());
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        // The view points into FBuffer and stays valid only until a later Read has to enlarge it.
        return std::string_view(FBuffer.get(), done);
    }

private:
    std::unique_ptr<char[]> FBuffer;
    std::size_t FCapacity = 0;
};

// Reads the file into newly allocated memory: warms the page cache, and shows
// what a reader that does not keep its buffer would pay.
double TimeReadIntoFreshBuffer(const std::filesystem::path& path)
{
    // The time covers open, allocation and reading; unlike FileReader, a short file throws here.
    const Clock::time_point start = Clock::now();
    TFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || fstat(file.get(), &status) != 0)
        throw std::runtime_error("cannot open " + path.string());
    const auto size = static_cast<std::size_t>(status.st_size);
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(file.get(), buffer.get() + done, size - done);
        if (got <= 0)
            throw std::runtime_error("cannot read " + path.string());
        done += static_cast<std::size_t>(got);
    }
    return SecondsSince(start);
}

// One timed run: wall clock, and the processor time of the searching process
// (ours, or grep's) which the other programs on the machine do not inflate.
struct Run {
    // Huge starting values let the first KeepBest take any real run.
    double seconds = 1e30;
    double cpuSeconds = 1e30;
    std::size_t matches = 0;
    std::size_t lines = 0; // lines with a match
};

// Keeps the best wall clock and the best processor time over the repeats.
void KeepBest(Run& best, const Run& run)
{
    // Matches and lines come from the fastest wall-clock run, while cpuSeconds is minimised on its
    // own and may come from another repeat.
    if (run.seconds < best.seconds) {
        best.seconds = run.seconds;
        best.matches = run.matches;
        best.lines = run.lines;
    }
    best.cpuSeconds = std::min(best.cpuSeconds, run.cpuSeconds);
}

double ProcessCpuSeconds()
{
    timespec now{};
    // Processor time of every thread of this process, so the system time spent in read counts too.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Reads the file and reports every match with its line and column, as Find in
// Files does; counts the lines with a match to compare with grep -c.
Run RunOurs(FileReader& reader, const std::filesystem::path& path, const std::string& pattern, bool matchCase)
{
    const Clock::time_point start = Clock::now();
    const double cpuStart = ProcessCpuSeconds();
    const std::string_view text = reader.Read(path);
    TSynEditSearch search;
    search.SetPattern(pattern);
    search.SetMatchCase(matchCase);
    Run run;
    // The sentinel makes the first match count a line; a line is counted each time the match's
    // line changes, which equals grep -c when matches on one line arrive together.
    std::size_t lastLine = static_cast<std::size_t>(-1);
    std::size_t columnSum = 0; // keeps the column in use
    run.matches = search.FindAll(text.data(), text.size(), [&](const TSynSearchMatch& match) {
        run.lines += match.line != lastLine ? 1 : 0;
        lastLine = match.line;
        columnSum += match.column;
        return true;
    });
    run.seconds = SecondsSince(start);
    // Both figures include reading the file, as grep's include its own reading.
    run.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    // Reading the sum here makes the columns summed in the callback count as used; it prints only
    // for one exact, practically unreachable sum.
    if (columnSum == static_cast<std::size_t>(-1))
        std::puts("");
    return run;
}

class GrepCommand {
public:
    GrepCommand(const std::filesystem::path& path, const std::string& pattern, bool matchCase)
    {
        // The C locale gives grep its fastest byte-wise search.
        FEnvironment.emplace_back("LC_ALL=C");
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp(*variable, "LC_ALL=", 7) != 0)
                FEnvironment.emplace_back(*variable);
        // With one file, -c makes grep print a single count of matching lines; -e keeps a pattern
        // that starts with '-' from being read as an option.
        FArguments = {"grep", "-F", "-c"};
        if (!matchCase)
            FArguments.emplace_back("-i");
        FArguments.emplace_back("-e");
        FArguments.push_back(pattern);
        FArguments.push_back(path.string());
    }

    // Runs grep with its output in a pipe (grep stops at the first match when
    // its output is /dev/null).
    Run Execute()
    {
        // The pointers point into the member strings, so they are rebuilt on each call and stay
        // valid while this object lives.
        std::vector<char*> environment;
        for (std::string& variable : FEnvironment)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        std::vector<char*> arguments;
        for (std::string& argument : FArguments)
            arguments.push_back(argument.data());
        arguments.push_back(nullptr);

        // Both ends are close-on-exec; the dup2 copy on grep's standard output is not, so grep
        // inherits only that copy of the pipe.
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        TFileDescriptor readEnd(pipeEnds[0]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        // The wall time covers process start, the search and waiting for the child.
        const Clock::time_point start = Clock::now();
        pid_t child = 0;
        const int spawned = posix_spawnp(&child, "grep", &actions, nullptr, arguments.data(), environment.data());
        posix_spawn_file_actions_destroy(&actions);
        // Closing our write end is needed for the read loop to see end of file once grep exits;
        // otherwise read would block forever.
        close(pipeEnds[1]);
        if (spawned != 0)
            throw std::runtime_error("cannot run grep");
        std::string output;
        char block[256];
        ssize_t got = 0;
        while ((got = read(readEnd.get(), block, sizeof block)) > 0)
            output.append(block, static_cast<std::size_t>(got));
        int status = 0;
        rusage usage{};
        // wait4 reaps the child and returns its resource use, from which its user and system time
        // are summed below.
        wait4(child, &status, 0, &usage);
        Run run;
        run.seconds = SecondsSince(start);
        // Exit status 1 only means no line matched, which still gives a valid count of 0; above 1
        // is a grep error.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
            throw std::runtime_error("grep failed");
        run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                         + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        // Empty or unparsable output parses as 0.
        run.lines = static_cast<std::size_t>(std::strtoull(output.c_str(), nullptr, 10));
        return run;
    }

private:
    std::vector<std::string> FEnvironment;
    std::vector<std::string> FArguments;
};

std::size_t RequestedMegabytes(int argc, char** argv)
{
    // The command-line argument wins over LECTORN_BENCH_MB; a missing, non-numeric, zero or
    // negative value gives 200, e.g. "abc" parses to 0 and becomes 200.
    const char* text = argc > 1 ? argv[1] : std::getenv("LECTORN_BENCH_MB");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 200;
    return value > 0 ? static_cast<std::size_t>(value) : 200;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::size_t megabytes = RequestedMegabytes(argc, argv);
        const TemporaryFolder folder("search");
        const std::filesystem::path path = folder.Path() / "source.txt";
        Clock::time_point start = Clock::now();
        // Megabytes become bytes: 200 << 20 is 209715200.
        GenerateFile(path, megabytes << 20);
        std::printf("generated %zu MB in %.2f s\n", megabytes, SecondsSince(start));
        // This read also fills the page cache, so every timed run afterwards reads cached pages.
        std::printf("read of %zu MB into fresh memory, warming the page cache: %.3f s\n", megabytes,
                    TimeReadIntoFreshBuffer(path));

        struct Case {
            const char* label;
            std::string pattern;
        };
        const Case cases[] = {{"rare", RareWord}, {"common", "return"}, {"letter", "e"}};
        FileReader reader;
        start = Clock::now();
        // The first Read sizes the reader's buffer for this file, so the timed runs reuse memory
        // already touched.
        reader.Read(path);
        std::printf("first read into the reader's buffer (page faults of new memory) %.3f s\n", SecondsSince(start));
        double worst[2] = {0, 0};
        double worstCpu[2] = {0, 0};
        bool countsAgree = true;
        // Three patterns, two case modes and three repeats give 18 runs of ours and 18 of grep.
        for (const Case& test : cases) {
            for (int mode = 0; mode < 2; ++mode) {
                const bool matchCase = mode == 0;
                // Alternated, so that both meet the same load on the machine.
                Run ours;
                Run grep;
                // The command is built once per case, so building its arguments and environment
                // stays out of grep's timings.
                GrepCommand grepCommand(path, test.pattern, matchCase);
                for (int repeat = 0; repeat < Repeats; ++repeat) {
                    KeepBest(ours, RunOurs(reader, path, test.pattern, matchCase));
                    KeepBest(grep, grepCommand.Execute());
                }
                // Best time over best time: a ratio above 1 means ours was slower, e.g. 0.30 s
                // against 0.20 s gives 1.50.
                const double ratio = ours.seconds / grep.seconds;
                const double cpuRatio = ours.cpuSeconds / grep.cpuSeconds;
                // worst[0] keeps the match-case ratios and worst[1] the any-case ones, each the
                // largest over the three patterns.
                worst[mode] = std::max(worst[mode], ratio);
                worstCpu[mode] = std::max(worstCpu[mode], cpuRatio);
                // Our count of matched lines must equal grep -c's for every case; one mismatch
                // makes the exit status 1.
                countsAgree = countsAgree && ours.lines == grep.lines;
                const char* modeName = matchCase ? "case" : "nocase";
                std::printf("%-6s \"%s\" %-10s ours %.4f s (cpu %.4f s; %zu matches on %zu lines)  grep -F -c%s %.4f s "
                            "(cpu %.4f s; %zu lines)  ratio %.2f (cpu %.2f)%s\n",
                            test.label, test.pattern.c_str(), matchCase ? "match case" : "any case", ours.seconds,
                            ours.cpuSeconds, ours.matches, ours.lines, matchCase ? "   " : " -i", grep.seconds,
                            grep.cpuSeconds, grep.lines, ratio, cpuRatio,
                            ours.lines == grep.lines ? "" : "  LINE COUNTS DIFFER");
                std::printf("FIGURE search_%s_%s_ours_seconds %.4f\n", test.label, modeName, ours.seconds);
                std::printf("FIGURE search_%s_%s_grep_seconds %.4f\n", test.label, modeName, grep.seconds);
            }
        }
        std::printf("processor time ratios (not inflated by other programs): worst match case %.3f, any case %.3f\n",
                    worstCpu[0], worstCpu[1]);
        std::printf("FIGURE search_ratio_vs_grep_case %.3f\n", worst[0]);
        std::printf("FIGURE search_ratio_vs_grep_nocase %.3f\n", worst[1]);
        // Exit status 0 means all counts agreed, 1 that some differed, and 2 (below) that a step
        // threw.
        return countsAgree ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-search: %s\n", error.what());
        return 2;
    }
}
