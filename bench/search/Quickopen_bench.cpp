// Quick Open over a generated tree of 250,000 files (the count is the first
// argument):
//  - FIGURE quickopen_index_250k_seconds: listing the tree into the index,
//    best of three, beside `find DIR -type f | sort` in the same run
//    (FIGURE quickopen_index_ratio_vs_find_sort);
//  - FIGURE quickopen_keystroke_p99_ms: the search after each key of a few
//    queries typed letter by letter (a query extending the last looks only at
//    what that one found, as the popup does), 99th percentile;
//  - FIGURE quickopen_bytes_per_path: the index's memory per path.

#include "Benchsupport.h"

#include "search/Fileindex.h"

#include <QCoreApplication>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const Words[] = {"main", "form", "file", "search", "index", "scope", "result", "panel", "tree", "view",
                             "editor", "memo", "config", "path", "util", "shell", "watch", "list", "query", "text"};
const char* const Extensions[] = {".cpp", ".h", ".c", ".py", ".txt", ".md", ".js", ".rs"};

std::string Name(Random& random)
{
    std::string name = Words[random.Below(std::size(Words))];
    // Every entry in Words starts with a lowercase letter, so subtracting 'a' and adding 'A'
    // capitalizes it; "main" then "form" gives "Mainform", and one name in three gets a third
    // word, as in "Mainform_tree".
    name[0] = char(name[0] - 'a' + 'A');
    name += Words[random.Below(std::size(Words))];
    if (random.Below(3) == 0)
        name += "_" + std::string(Words[random.Below(std::size(Words))]);
    return name;
}

// Each top folder holds up to 25 subfolders of up to 100 files, so 2,500 files per top folder;
// 250,000 files fill 100 top folders. The loop counter in each name keeps sibling names distinct
// even when the random word repeats.
void MakeTree(const std::string& root, int files)
{
    Random random;
    int made = 0;
    for (int top = 0; made < files; ++top) {
        const std::string first = root + "/" + Words[top % std::size(Words)] + std::to_string(top);
        ::mkdir(first.c_str(), 0700);
        for (int sub = 0; sub < 25 && made < files; ++sub) {
            const std::string second = first + "/" + Words[random.Below(std::size(Words))] + std::to_string(sub);
            ::mkdir(second.c_str(), 0700);
            for (int i = 0; i < 100 && made < files; ++i, ++made) {
                const std::string path =
                    second + "/" + Name(random) + std::to_string(i) + Extensions[random.Below(std::size(Extensions))];
                // The files stay empty: only their paths matter to the index, so the descriptor is
                // closed straight away.
                const int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
                if (descriptor >= 0)
                    ::close(descriptor);
            }
        }
    }
}

// The time includes starting the shell, and a nonzero exit status aborts the run with an
// exception.
double TimeCommand(const std::string& command)
{
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
    return SecondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const int files = CountArgument(argc, argv, 250000);
    QCoreApplication application(argc, argv);
    TemporaryFolder folder("quickopen");
    const std::string root = folder.Path().string() + "/tree";
    ::mkdir(root.c_str(), 0700);
    MakeTree(root, files);
    std::printf("tree of %d files made\n", files);

    // The find and sort baseline is timed in the same run as the index, so both see the tree in
    // the same cache state.
    const double find = BestOf(3, [&] { return TimeCommand("find '" + root + "' -type f | sort > /dev/null"); });
    std::unique_ptr<TFileIndex> index;
    const double ours = BestOf(3, [&] {
        // The previous index is destroyed before the clock starts, so its teardown is not timed
        // and two indexes never coexist.
        index.reset();
        const auto start = Clock::now();
        index = std::make_unique<TFileIndex>(QString::fromStdString(root), TSearchScopeOptions{}, nullptr);
        index->WaitIdle();
        return SecondsSince(start);
    });
    // Counts and memory come from the index left by the last of the three passes.
    const auto progress = index->Progress();
    std::printf("indexed %llu files in %llu folders\n", (unsigned long long)progress.Files,
                (unsigned long long)progress.Folders);
    std::printf("FIGURE quickopen_index_250k_seconds %.3f\n", ours);
    std::printf("FIGURE find_sort_seconds %.3f\n", find);
    std::printf("FIGURE quickopen_index_ratio_vs_find_sort %.2f\n", ours / find);
    // For example, 25,000,000 bytes over 250,000 files prints 100.0.
    std::printf("FIGURE quickopen_bytes_per_path %.1f\n", double(index->MemoryBytes()) / double(progress.Files));

    // Typed letter by letter; every key a search, narrowed as the popup does.
    std::vector<double> keys;
    for (const char* typed : {"mainform", "srchidx", "tree12/view", "editormemo.cpp", "xq", "pathutil", "cfgsh", "e"}) {
        std::vector<std::uint32_t> previous, matched;
        std::uint32_t lookedEnd = 0;
        std::string query;
        for (const char* letter = typed; *letter; ++letter) {
            query += *letter;
            TFileIndex::TSearchPass pass;
            pass.Matched = &matched;
            // The first letter searches the whole index; each later letter searches only the
            // previous key's matches, up to where that search stopped looking.
            if (query.size() > 1) {
                pass.NarrowTo = &previous;
                pass.NarrowEnd = lookedEnd;
            }
            std::vector<TFileIndex::THit> best;
            const auto start = Clock::now();
            index->Search(TFuzzyQuery(std::string_view(query)), 200, best, pass);
            // Resolving each of up to 200 hits to its path is timed too, because a result list has
            // to show paths.
            for (const TFileIndex::THit& hit : best)
                (void)index->PathOf(hit.Entry);
            keys.push_back(SecondsSince(start) * 1000);
            std::printf("key %-16s %7.2f ms, %zu matching\n", query.c_str(), keys.back(), matched.size());
            // After the swap, previous holds this key's matches for the next letter.
            previous.swap(matched);
            lookedEnd = pass.LookedEnd;
        }
    }
    std::sort(keys.begin(), keys.end());
    // The eight queries type 56 keys in total; 56 × 0.99 = 55.44 truncates to 55, the last index,
    // so here p99 is the worst key. The min keeps the index below the size.
    const double p99 = keys[std::min(keys.size() - 1, std::size_t(double(keys.size()) * 0.99))];
    std::printf("keystrokes measured %zu, median %.2f ms, worst %.2f ms\n", keys.size(), keys[keys.size() / 2], keys.back());
    std::printf("FIGURE quickopen_keystroke_p99_ms %.2f\n", p99);
    return 0;
}
