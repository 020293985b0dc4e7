// Times TSynEditSearch against grep -F over one large source-like file, the
// way Find in Files uses it: read the whole file, then report every match with
// its line and column. The file is mapped, so the figure includes loading it
// as grep's includes reading it.
//
// Usage: bench-search [megabytes]   (or LECTORN_BENCH_MB; default 200)
// Prints "FIGURE search_ratio_vs_grep_case <r>" and
// "FIGURE search_ratio_vs_grep_nocase <r>": the worst of the three patterns,
// our time divided by grep's.

#include "platform/Syneditsearch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Declared so that RunGrep can copy this process's environment into the one it gives to grep.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Each side runs this many times, and only its fastest run is kept.
constexpr int Repeats = 3;
// MakeLine adds this word to about one line in 6000, either as is or as "Frobnicate later". A
// case-sensitive search therefore finds fewer lines than one that ignores case.
constexpr const char* RareWord = "frobnicate";

// Uses the steady clock, so a change to the system time during a run cannot make a figure jump or
// turn negative.
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// mkdtemp replaces the trailing XXXXXX in place, so after it succeeds the pattern string is the
// new folder's path. The destructor removes the folder and the generated file with it, ignoring
// errors so that it never throws.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lectorn-bench-search-XXXXXX").string();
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

// Owns one descriptor and closes it when the object goes. A negative value, such as a failed open,
// is held without being closed, so callers wrap the open first and check Get afterwards.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : FDescriptor(descriptor) {}
    ~FileDescriptor()
    {
        if (FDescriptor >= 0)
            close(FDescriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return FDescriptor; }

private:
    int FDescriptor;
};

// xorshift: fast and the same text on every run.
class Random {
public:
    // One xorshift step. The state starts at a fixed nonzero value, so every run makes the same
    // text byte for byte, and grep and TSynEditSearch see identical input.
    std::uint64_t Next()
    {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return FState;
    }
    // Reduces Next modulo the bound, so Below(3) gives 0, 1 or 2; the bound must not be zero.
    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }

private:
    std::uint64_t FState = 0x9E3779B97F4A7C15ull;
};

const char* const Identifiers[] = {
    "value",   "count",   "index",  "buffer",  "result", "length",  "data",    "size",    "node",   "next",
    "list",    "item",    "offset", "width",   "height", "status",  "error",   "handle",  "config", "stream",
    "matrix",  "vector",  "string", "parser",  "token",  "window",  "event",   "column",  "row",    "line",
    "cursor",  "style",   "folder", "path",    "name",   "options", "flags",   "mask",    "target", "source",
    "reader",  "writer",  "lexer",  "range",   "scope",  "frame",   "pixel",   "color",   "font",   "tree",
    "GetText", "SetText", "Update", "Refresh", "Clear",  "AddItem", "FindAll", "OnClick", "m_pos",  "kMax"};
const char* const Types[] = {"int", "char", "bool", "auto", "size_t", "double", "std::string", "const int",
                             "unsigned", "float"};
// Some entries hold multi-byte UTF-8 sequences, so the searched text is not pure ASCII.
const char* const CommentWords[] = {"the", "of", "and", "to", "a", "is", "in", "that", "for", "it", "with", "as",
                                    "this", "we", "each", "when", "not", "be", "at", "by", "caf\xC3\xA9",
                                    "gr\xC3\xB6\xC3\x9F" "e", "na\xC3\xAFve", "\xE2\x80\x9Cquoted\xE2\x80\x9D",
                                    "r\xC3\xA9sum\xC3\xA9", "\xC3\xBC" "ber", "se\xC3\xB1or"};
const char* const Operators[] = {" + ", " - ", " * ", " / ", " < ", " > ", " == ", " != ", " && ", " || ",
                                 " & ", " << ", " % "};

// The array's length is deduced as Count, so the index from Below(Count) is always within the
// array.
template <std::size_t Count>
const char* Pick(Random& random, const char* const (&words)[Count])
{
    return words[random.Below(Count)];
}

// Appends one to three terms joined by operators. Each term is a number (1 in 5), a call (1 in 5),
// a subscript (1 in 5), or otherwise an identifier, which gets "->member" one time in three.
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
    // Chooses the line's kind from 0–99: below 8 is blank, 8–11 closes a block, 12–25 is a
    // comment, 26–31 a return, 32–43 a declaration, 44–53 opens a block, 54–61 a printf, and the
    // rest an assignment or call. A case whose condition fails falls to the next range: kind 10 at
    // depth 0 becomes a comment.
    const std::size_t kind = random.Below(100);
    if (kind < 8)
        return; // blank line
    // Depth is lowered before indenting, so the brace lines up with the line that opened its
    // block.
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

// Writes chunks of slightly more than 1 MiB, each made of whole lines, until at least `bytes` are
// written. The file can therefore run past the request by part of a chunk and always ends with a
// line end. A fresh Random each call repeats the same content.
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

// A read-only mapping of a whole file: the page cache's own pages, no copy.
class MappedFile {
public:
    // MAP_POPULATE faults the pages in during the mapping, so loading the file is counted in the
    // constructor, inside RunOurs's timing but before searchStart. An empty file returns with null
    // data, because mmap rejects a length of zero. The descriptor closes when the constructor
    // ends, but the mapping stays valid.
    explicit MappedFile(const std::filesystem::path& path)
    {
        FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat status {};
        if (file.Get() < 0 || fstat(file.Get(), &status) != 0)
            throw std::runtime_error("cannot open " + path.string());
        FSize = static_cast<std::size_t>(status.st_size);
        if (FSize == 0)
            return;
        void* address = mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.Get(), 0);
        if (address == MAP_FAILED)
            throw std::runtime_error("cannot map " + path.string());
        FData = static_cast<const char*>(address);
    }
    ~MappedFile()
    {
        if (FData != nullptr)
            munmap(const_cast<char*>(FData), FSize);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const char* Data() const { return FData; }
    std::size_t Size() const { return FSize; }

private:
    const char* FData = nullptr;
    std::size_t FSize = 0;
};

// The whole file copied into fresh memory with read(), for comparison.
double TimeReadIntoFreshBuffer(const std::filesystem::path& path)
{
    const Clock::time_point start = Clock::now();
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0)
        throw std::runtime_error("cannot open " + path.string());
    const auto size = static_cast<std::size_t>(status.st_size);
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(file.Get(), buffer.get() + done, size - done);
        if (got <= 0)
            throw std::runtime_error("cannot read " + path.string());
        done += static_cast<std::size_t>(got);
    }
    return SecondsSince(start);
}

struct OurResult {
    double seconds;       // mapping and searching
    double searchSeconds; // searching alone
    std::size_t matches;
    std::size_t lines;
};

struct GrepResult {
    double seconds;
    std::size_t lines;
};

OurResult RunOurs(const std::filesystem::path& path, const std::string& pattern, bool matchCase)
{
    // The huge starting time makes the first repeat always replace it.
    OurResult best{1e30, 0, 0, 0};
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        const Clock::time_point start = Clock::now();
        const MappedFile text(path);
        const Clock::time_point searchStart = Clock::now();
        TSynEditSearch search;
        search.SetPattern(pattern);
        search.SetMatchCase(matchCase);
        std::size_t lines = 0;
        // Starting from a value no line has makes the first match count as a new line. Lines
        // counts the changes of line number between consecutive matches, which is the figure
        // compared with grep -c's count of matching lines.
        std::size_t lastLine = static_cast<std::size_t>(-1);
        std::size_t columnSum = 0; // keeps the column in use
        const std::size_t matches = search.FindAll(text.Data(), text.Size(), [&](const TSynSearchMatch& match) {
            lines += match.line != lastLine ? 1 : 0;
            lastLine = match.line;
            columnSum += match.column;
            return true;
        });
        const double seconds = SecondsSince(start);
        // Reading the sum in a branch with visible output keeps the column work part of the
        // measured run; the branch itself practically never prints.
        if (columnSum == static_cast<std::size_t>(-1))
            std::puts("");
        if (seconds < best.seconds)
            best = OurResult{seconds, SecondsSince(searchStart), matches, lines};
    }
    return best;
}

// Builds the environment and arguments once, outside the timed loop, so only spawning, searching
// and reading the count are measured.
GrepResult RunGrep(const std::filesystem::path& path, const std::string& pattern, bool matchCase)
{
    // The C locale gives grep its fastest byte-wise search.
    std::vector<std::string> environment{"LC_ALL=C"};
    // Any LC_ALL already set is dropped, so the child sees exactly one, the C locale put first.
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "LC_ALL=", 7) != 0)
            environment.emplace_back(*variable);
    // The pointers are taken only after the vector of strings has stopped growing, because growth
    // could move the strings and leave earlier data() pointers dangling.
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);

    // -c makes grep print only the number of matching lines, -F treats the pattern as a fixed
    // string, and -e keeps a pattern that starts with '-' from being read as an option.
    std::vector<std::string> arguments{"grep", "-F", "-c"};
    if (!matchCase)
        arguments.emplace_back("-i");
    arguments.emplace_back("-e");
    arguments.push_back(pattern);
    arguments.push_back(path.string());
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments)
        argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);

    GrepResult best{1e30, 0};
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        int pipeEnds[2];
        // O_CLOEXEC keeps both ends out of grep except as its standard output, which the dup2
        // action installs; the duplicate does not carry the flag.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        FileDescriptor readEnd(pipeEnds[0]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        const Clock::time_point start = Clock::now();
        pid_t child = 0;
        const int spawned = posix_spawnp(&child, "grep", &actions, nullptr, argumentPointers.data(),
                                         environmentPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent must close its write end. Otherwise read below would never see end of file
        // after grep exits and would block forever.
        close(pipeEnds[1]);
        if (spawned != 0)
            throw std::runtime_error("cannot run grep");
        std::string output;
        char block[256];
        ssize_t got = 0;
        while ((got = read(readEnd.Get(), block, sizeof block)) > 0)
            output.append(block, static_cast<std::size_t>(got));
        int status = 0;
        waitpid(child, &status, 0);
        const double seconds = SecondsSince(start);
        // grep exits with 1 when no line matches, so only a status above 1, or an abnormal end,
        // counts as failure.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
            throw std::runtime_error("grep failed");
        // grep's output is a single decimal count followed by a line end; strtoull stops at the
        // line end.
        const GrepResult result{seconds, static_cast<std::size_t>(std::strtoull(output.c_str(), nullptr, 10))};
        best = seconds < best.seconds ? result : best;
    }
    return best;
}

// Takes the first argument, otherwise the environment variable, otherwise 200. Text that parses to
// zero or less also gives 200: "abc" parses to 0 and "-5" to −5, so both give 200.
std::size_t RequestedMegabytes(int argc, char** argv)
{
    const char* text = argc > 1 ? argv[1] : std::getenv("LECTORN_BENCH_MB");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 200;
    return value > 0 ? static_cast<std::size_t>(value) : 200;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::size_t megabytes = RequestedMegabytes(argc, argv);
        const TemporaryFolder folder;
        const std::filesystem::path path = folder.Path() / "source.txt";
        Clock::time_point start = Clock::now();
        // Shifting by 20 turns megabytes into bytes, so 200 gives 209,715,200.
        GenerateFile(path, megabytes << 20);
        std::printf("generated %zu MB in %.2f s\n", megabytes, SecondsSince(start));
        start = Clock::now();
        // The first read loads the file into the page cache, so both searchers then read cached
        // pages; the second read shows what a cached read alone costs.
        const double warming = TimeReadIntoFreshBuffer(path);
        std::printf("first read of %zu MB into a fresh buffer (warms the page cache) %.3f s, again %.3f s\n",
                    megabytes, warming, TimeReadIntoFreshBuffer(path));

        struct Case {
            const char* label;
            std::string pattern;
        };
        // A rare word, a common keyword and a single letter span few to very many matches per
        // megabyte.
        const Case cases[] = {{"rare", RareWord}, {"common", "return"}, {"letter", "e"}};
        // Index 0 holds the worst case-sensitive ratio and index 1 the worst case-insensitive one,
        // matching mode below.
        double worst[2] = {0, 0};
        bool countsAgree = true;
        for (const Case& test : cases) {
            for (int mode = 0; mode < 2; ++mode) {
                const bool matchCase = mode == 0;
                const OurResult ours = RunOurs(path, test.pattern, matchCase);
                const GrepResult grep = RunGrep(path, test.pattern, matchCase);
                // Above 1 means TSynEditSearch is slower; 0.30 s against grep's 0.20 s gives 1.5.
                const double ratio = ours.seconds / grep.seconds;
                worst[mode] = std::max(worst[mode], ratio);
                // Compared by matching lines, since grep -c reports lines rather than matches.
                countsAgree = countsAgree && ours.lines == grep.lines;
                std::printf("%-6s \"%s\" %-10s ours %8.4f s (search %.4f s; %zu matches on %zu lines)  grep -F -c%s %8.4f s "
                            "(%zu lines)  ratio %.2f%s\n",
                            test.label, test.pattern.c_str(), matchCase ? "match case" : "any case", ours.seconds,
                            ours.searchSeconds, ours.matches, ours.lines, matchCase ? "   " : " -i", grep.seconds, grep.lines, ratio,
                            ours.lines == grep.lines ? "" : "  LINE COUNTS DIFFER");
                std::printf("FIGURE search_%s_%s_ours_seconds %.4f\n", test.label, matchCase ? "case" : "nocase",
                            ours.seconds);
                std::printf("FIGURE search_%s_%s_grep_seconds %.4f\n", test.label, matchCase ? "case" : "nocase",
                            grep.seconds);
            }
        }
        std::printf("FIGURE search_ratio_vs_grep_case %.3f\n", worst[0]);
        std::printf("FIGURE search_ratio_vs_grep_nocase %.3f\n", worst[1]);
        // The exit status is 1 when any line count differed from grep's and 2 when an exception
        // ended the run.
        return countsAgree ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-search: %s\n", error.what());
        return 2;
    }
}
