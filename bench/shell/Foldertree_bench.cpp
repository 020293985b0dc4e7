// The folder tree on big folders: expanding a folder of 20,000 subfolders
// against `find | sort -f` on the same folder, the memory of a listed node,
// and how the window keeps answering while another program creates and
// removes 10,000 folders in a listed folder.
#include "Benchsupport.h"

#include "shell/Foldertree.h"
#include "shell/Folderwatcher.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int BigFolderCount = 20000;
constexpr int BurstCount = 10000;

void MakeSubfolders(const std::string& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/Folder%05d", (i * 7919) % count); // not in name order
        ::mkdir((folder + name).c_str(), 0755);
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double FindSortSeconds(const QString& folder)
{
    const Clock::time_point start = Clock::now();
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find \"$1\" -mindepth 1 -maxdepth 1 -type d | sort -f"),
                                       QStringLiteral("sh"), folder});
    shell.waitForFinished(-1);
    shell.readAllStandardOutput();
    return SecondsSince(start);
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Processor time of this process (every thread, not the writer child).
double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Expands the node of `folder` (its children not listed) until it is painted.
double ExpandSeconds(TFolderTree& tree, TFolderTreeNode* node)
{
    const Clock::time_point start = Clock::now();
    node->setExpanded(true);
    tree.scrollToItem(node, QAbstractItemView::PositionAtTop);
    tree.viewport()->repaint();
    QCoreApplication::processEvents();
    return SecondsSince(start);
}

// Runs the burst in a child process: creates `BurstCount` folders, then
// removes every second one.
pid_t StartBurst(const std::string& folder)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    char name[64];
    for (int i = 0; i < BurstCount; ++i) {
        std::snprintf(name, sizeof name, "/burst%05d", i);
        ::mkdir((folder + name).c_str(), 0755);
    }
    for (int i = 1; i < BurstCount; i += 2) {
        std::snprintf(name, sizeof name, "/burst%05d", i);
        ::rmdir((folder + name).c_str());
    }
    ::_exit(0);
}

QStringList ChildNames(const QTreeWidgetItem* node)
{
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names << node->child(i)->text(0);
    names.sort();
    return names;
}

// Expands the folder of 20,000 subfolders three times; prints the median
// against find and sort, and the heap growth per listed node.
void BenchExpand(TFolderTree& tree, const QString& bigPath)
{
    std::vector<double> ours, peer;
    size_t bytesPerNode = 0;
    FindSortSeconds(bigPath); // the first run warms the directory cache for both
    for (int run = 0; run < 3; ++run) {
        TFolderTreeNode* node = tree.FindPath(bigPath, true);
        if (node == nullptr)
            node = tree.FindPath(bigPath, false);
        tree.FreeChildren(node);
        node->setExpanded(false);
        QCoreApplication::processEvents();
        const size_t before = HeapInUse();
        ours.push_back(ExpandSeconds(tree, node));
        if (node->childCount() != BigFolderCount) {
            std::fprintf(stderr, "listed %d of %d folders\n", node->childCount(), BigFolderCount);
            std::exit(1);
        }
        bytesPerNode = (HeapInUse() - before) / BigFolderCount;
        peer.push_back(FindSortSeconds(bigPath));
    }
    std::printf("FIGURE expand_20k_subfolders_seconds %.3f\n", Median(ours));
    std::printf("FIGURE find_sort_20k_subfolders_seconds %.3f\n", Median(peer));
    std::printf("FIGURE expand_20k_ratio_vs_find_sort %.2f\n", Median(ours) / Median(peer));
    std::printf("FIGURE bytes_per_listed_node %zu\n", bytesPerNode);
    TFolderTreeNode* node = tree.FindPath(bigPath, true);
    tree.FreeChildren(node);
    node->setExpanded(false);
}

// The burst, in the listed and expanded (shown) folder `burstPath`: a 5 ms
// timer on the UI thread notes how late each tick comes (the time the window
// would have kept a key press or a paint waiting).
void BenchBurst(TFolderTree& tree, const QString& burstPath)
{
    TFolderTreeNode* burstNode = tree.FindPath(burstPath, false);
    tree.AttachFolders(burstNode); // listed (and so watched), though empty
    burstNode->setExpanded(true);
    tree.scrollToItem(burstNode, QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    if (!tree.Watcher()->Watching(burstPath)) {
        std::fprintf(stderr, "the burst folder is not watched\n");
        std::exit(1);
    }
    std::vector<double> latencies;
    QTimer probe;
    probe.setInterval(5);
    Clock::time_point lastTick = Clock::now();
    QObject::connect(&probe, &QTimer::timeout, [&] {
        latencies.push_back(std::max(0.0, SecondsSince(lastTick) * 1000 - probe.interval()));
        lastTick = Clock::now();
    });
    probe.start();
    lastTick = Clock::now();

    const double cpuBefore = CpuSeconds();
    const Clock::time_point start = Clock::now();
    const pid_t child = StartBurst(burstPath.toStdString());
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR))
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double childSeconds = SecondsSince(start);
    const QStringList onDisk = [&] {
        QStringList names = QDir(burstPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        names.sort();
        return names;
    }();
    // Settled: the tree shows what the disk holds (or a minute went by).
    QStringList inTree;
    while (SecondsSince(start) < 60) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (tree.Watcher()->Pending() > 0)
            continue;
        burstNode = tree.FindPath(burstPath, true);
        inTree = burstNode ? ChildNames(burstNode) : QStringList();
        if (inTree == onDisk && tree.Watcher()->Pending() == 0)
            break;
    }
    const double settled = SecondsSince(start);
    const double cpu = CpuSeconds() - cpuBefore;
    probe.stop();
    std::sort(latencies.begin(), latencies.end());
    std::printf("FIGURE burst_10k_seconds_until_settled %.3f\n", settled);
    std::printf("FIGURE burst_ui_cpu_seconds %.3f\n", cpu);
    std::printf("FIGURE burst_ui_latency_p50_ms %.1f\n", latencies[latencies.size() / 2]);
    std::printf("FIGURE burst_ui_latency_p95_ms %.1f\n", latencies[latencies.size() * 95 / 100]);
    std::printf("FIGURE burst_ui_latency_max_ms %.1f\n", latencies.back());
    std::printf("FIGURE burst_10k_writer_seconds %.3f\n", childSeconds);
    if (inTree != onDisk)
        std::fprintf(stderr, "tree %lld folders, disk %lld, first in tree %s\n", static_cast<long long>(inTree.size()),
                     static_cast<long long>(onDisk.size()), qPrintable(inTree.value(0)));
    std::printf("FIGURE burst_tree_equals_disk %d\n", inTree == onDisk ? 1 : 0);
    std::printf("FIGURE burst_folders_left %lld\n", static_cast<long long>(onDisk.size()));
    std::printf("FIGURE watches_refused %d\n", tree.Watcher()->RefusedWatches());
}

} // namespace

// With an argument "expand" or "burst", runs only that part.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string only = argc > 1 ? argv[1] : "";
    TemporaryFolder temporary("shell");
    const std::string big = (temporary.Path() / "big").string();
    const std::string burst = (temporary.Path() / "burst").string();
    ::mkdir(big.c_str(), 0755);
    ::mkdir(burst.c_str(), 0755);

    TFolderTree tree;
    tree.resize(300, 800);
    tree.show();
    tree.SetActive(true);
    if (only.empty() || only == "expand") {
        MakeSubfolders(big, BigFolderCount);
        BenchExpand(tree, QString::fromStdString(big));
    }
    if (only.empty() || only == "burst")
        BenchBurst(tree, QString::fromStdString(burst));
    return 0;
}
