// Find in Files with a scope, against ripgrep in the same run.
//
// 1. A tree where 85 % of the bytes lie in folders a developer does not
//    search: a `build` folder that the .gitignore names and a
//    `node_modules` folder the Exclude field names. Our scan without a scope
//    over our scan with "Skip ignored files" and that exclude, best of three
//    each: FIGURE scoped_search_speedup (the same ratio for rg, and our scoped
//    time over rg's, are printed beside it).
// 2. Generated trees full of tricky ignore rules (negations, nested
//    .gitignore and .ignore files, anchored and folder-only patterns, "**",
//    the repository's exclude file): the files our scan searches with "Skip
//    ignored files" against `rg --files --hidden --no-require-git` with
//    `-g '!.git'` (we never search a repository's own store): FIGURE
//    ignore_file_set_differences_vs_rg, the files in one list and not the
//    other, summed over the trees.
//
// Usage: bench-searchscope [megabytes]   (default 100)

#include "Benchsupport.h"
#include "search/Filescan.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int Repeats = 3;

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command and returns its output lines.
std::vector<std::string> RunLines(const std::string& command)
{
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string line;
    for (int c = 0; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    ::pclose(pipe);
    return lines;
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string SourceText(Random& random, std::size_t bytes)
{
    static const char* const Words[] = {"value", "count", "index", "buffer", "result", "length", "node",
                                        "next",  "list",  "item",  "offset", "status", "return", "const"};
    std::string text;
    while (text.size() < bytes) {
        for (std::size_t word = 0; word < 6; ++word)
            (text += Words[random.Below(std::size(Words))]) += ' ';
        if (random.Below(500) == 0)
            text += "frobnicate ";
        text += ";\n";
    }
    return text;
}

// --- the scoped tree ---------------------------------------------------------

void GenerateScopedTree(const std::filesystem::path& root, std::size_t megabytes)
{
    Random random;
    const std::size_t fileBytes = 16 << 10;
    const std::size_t files = (megabytes << 20) / fileBytes;
    // 15 % sources, 45 % build output, 40 % dependencies.
    for (std::size_t index = 0; index < files; ++index) {
        const std::size_t share = index * 100 / files;
        const char* top = share < 15 ? "src" : share < 60 ? "build" : "node_modules";
        WriteFile(root / top / ("d" + std::to_string(index % 20)) / ("f" + std::to_string(index) + ".js"),
                  SourceText(random, fileBytes));
    }
    WriteFile(root / ".gitignore", "build/\n*.tmp\n");
    std::filesystem::create_directories(root / ".git");
}

struct TScanRun {
    double Seconds = 0;
    std::size_t Files = 0; // files with a match
};

TScanRun RunOurs(const std::string& folder, const std::string& text, const TSearchScopeOptions& scope)
{
    const Clock::time_point start = Clock::now();
    TScanRequest request{QString::fromStdString(folder), QString::fromStdString(text), true, true, false};
    request.Scope = scope;
    TFileScan scan(std::move(request), {});
    scan.Start();
    scan.Wait();
    bool finished = false;
    const TResultList rows = scan.TakeRows(finished);
    TScanRun run;
    run.Seconds = SecondsSince(start);
    QString last;
    for (const ResultInfo& row : rows)
        if (row.FileName() != last) {
            last = row.FileName();
            ++run.Files;
        }
    return run;
}

double TimeCommand(const std::string& command)
{
    const Clock::time_point start = Clock::now();
    RunLines(command);
    return SecondsSince(start);
}

void MeasureScopedSpeedup(std::size_t megabytes)
{
    TemporaryFolder folder("searchscope");
    const std::string root = folder.Path().string();
    GenerateScopedTree(folder.Path(), megabytes);
    const std::string text = "frobnicate";
    const TSearchScopeOptions none;
    const TSearchScopeOptions scoped{QString(), QStringLiteral("node_modules"), true};
    RunOurs(root, text, none); // warms the page cache for everyone
    TScanRun unscopedRun, scopedRun;
    const double unscoped = BestOf(Repeats, [&] { return (unscopedRun = RunOurs(root, text, none)).Seconds; });
    const double scopedTime = BestOf(Repeats, [&] { return (scopedRun = RunOurs(root, text, scoped)).Seconds; });
    const std::string rg = "rg -F -n -j2 --hidden ";
    const double rgUnscoped = BestOf(Repeats, [&] { return TimeCommand(rg + "--no-ignore -e " + text + " " + Quoted(root)); });
    const double rgScoped =
        BestOf(Repeats, [&] { return TimeCommand(rg + "-g '!node_modules' -e " + text + " " + Quoted(root)); });
    std::printf("scoped tree of %zu MB: ours unscoped %.3f s (%zu files), scoped %.3f s (%zu files); rg unscoped "
                "%.3f s, scoped %.3f s (speedup %.2f); ours scoped over rg scoped %.2f\n",
                megabytes, unscoped, unscopedRun.Files, scopedTime, scopedRun.Files, rgUnscoped, rgScoped,
                rgUnscoped / rgScoped, scopedTime / rgScoped);
    std::printf("FIGURE scoped_search_speedup %.2f\n", unscoped / scopedTime);
    std::printf("FIGURE scoped_search_ratio_vs_ripgrep %.2f\n", scopedTime / rgScoped);
}

// --- trees of tricky rules ---------------------------------------------------

const char* const FolderNames[] = {"a", "b", "build", "gen", "doc", "cache", "deep", "nested", "keep",
                                   "out", "lib", "data", "sub", "important", "z", "Build"};
const char* const FileNames[] = {"top.txt", "x1.txt", "x10.txt", "a.log", "keep.log", "f.o", "f.hx", "f.c",
                                 "n.md", "z.txt", "s.tmp", "keep.tmp", "c.cfg", "d.cfg", "trailing ",
                                 "#hash.txt", "q.bak", "cache", "data", "READ ME", ".hidden", "build"};
const char* const Rules[] = {
    "*.log", "!keep.log", "/top.txt", "build/", "**/gen/", "doc/**/*.md", "a/**/z.txt", "*.[ch]x",
    "!important/", "out/**", "x?.txt", "/sub/*.tmp", "!/sub/keep.tmp", "deep/", "!deep/", "**/cache",
    "nested/*", "!nested/keep/", "trailing\\ ", "\\#hash.txt", "*.o", "!*.o", "data/", "/data", "**/*.bak",
    "[a-c]*.cfg", "[!a-c]*.cfg", "lib/**", "!lib/keep/**", "*.tmp", "keep/", "Build", "READ\\ ME", ".hidden",
    "!.hidden", "sub/", "z", "/z/", "b/*/", "**/deep/**", "*",  "!*.c", "!*/",
};

std::string RandomRules(Random& random, std::size_t count)
{
    std::string text = "# xmark\n";
    for (std::size_t index = 0; index < count; ++index)
        (text += Rules[random.Below(std::size(Rules))]) += '\n';
    return text;
}

void GenerateRuleFolder(Random& random, const std::filesystem::path& folder, int depth)
{
    std::filesystem::create_directories(folder);
    if (depth < 4)
        for (std::size_t count = (depth < 2 ? 2 : 0) + random.Below(4); count > 0; --count) {
            const std::filesystem::path sub = folder / FolderNames[random.Below(std::size(FolderNames))];
            if (!std::filesystem::exists(sub))
                GenerateRuleFolder(random, sub, depth + 1);
        }
    for (std::size_t count = 3 + random.Below(5); count > 0; --count) {
        const std::filesystem::path file = folder / FileNames[random.Below(std::size(FileNames))];
        if (!std::filesystem::exists(file))
            WriteFile(file, "xmark\n");
    }
    if (random.Below(10) < 5)
        WriteFile(folder / ".gitignore", RandomRules(random, 2 + random.Below(6)));
    if (random.Below(10) < 2)
        WriteFile(folder / ".ignore", RandomRules(random, 1 + random.Below(3)));
}

std::size_t CountDifferences(const std::filesystem::path& root, int tree)
{
    const std::string base = root.string() + "/";
    TScanRequest request{QString::fromStdString(base), QStringLiteral("xmark"), true, true, false};
    request.Scope.SkipIgnored = true;
    TFileScan scan(std::move(request), {});
    scan.Start();
    scan.Wait();
    bool finished = false;
    std::set<std::string> ours;
    for (const ResultInfo& row : scan.TakeRows(finished))
        ours.insert(row.FileName().mid(static_cast<qsizetype>(base.size())).toStdString());
    const std::vector<std::string> listed =
        RunLines("cd " + Quoted(root.string()) + " && rg --files --hidden --no-require-git -g '!.git'");
    const std::set<std::string> theirs(listed.begin(), listed.end());
    std::size_t differences = 0;
    for (const std::string& path : ours)
        if (!theirs.count(path) && ++differences <= 5)
            std::fprintf(stderr, "tree %d: only we search \"%s\"\n", tree, path.c_str());
    for (const std::string& path : theirs)
        if (!ours.count(path) && ++differences <= 5)
            std::fprintf(stderr, "tree %d: only rg lists \"%s\"\n", tree, path.c_str());
    std::printf("tricky tree %d: %zu files searched, %zu listed by rg, %zu differences\n", tree, ours.size(),
                theirs.size(), differences);
    return differences;
}

void MeasureIgnoreFileSets()
{
    Random random;
    std::size_t differences = 0;
    for (int tree = 0; tree < 12; ++tree) {
        TemporaryFolder folder("ignorerules");
        GenerateRuleFolder(random, folder.Path(), 0);
        WriteFile(folder.Path() / ".git/info/exclude", RandomRules(random, 2));
        differences += CountDifferences(folder.Path(), tree);
    }
    std::printf("FIGURE ignore_file_set_differences_vs_rg %zu\n", differences);
}

} // namespace

int main(int argc, char** argv)
{
    // The user's own git excludes would count for us and for rg alike, but
    // they are not part of what is measured.
    TemporaryFolder home("searchscope-home");
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
    MeasureIgnoreFileSets();
    MeasureScopedSpeedup(static_cast<std::size_t>(CountArgument(argc, argv, 100)));
    return 0;
}
