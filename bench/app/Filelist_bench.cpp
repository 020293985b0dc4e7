// The panel's file list over a folder of 100,000 files: listing it (read,
// filter, sort, show) against `ls -f DIR | sort -f`, the memory each listed
// name costs, scrolling it end to end, and how soon the file-name edit offers
// its suggestions after a key.
#include "Benchsupport.h"

#include "app/Fileslistview.h"
#include "app/Mainform.h"
#include "app/Panelwidget.h"
#include "shell/Acedit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QScrollBar>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <random>
#include <unistd.h>

namespace {

// A smaller count may be given on the command line to look at one phase.
int FileCount = 100000;

void MakeFiles(const std::string& folder)
{
    static const char* const extensions[] = {".cpp", ".h", ".txt", ".py", "", ".Makefile", ".json", ".c"};
    std::mt19937 random(7);
    for (int i = 0; i < FileCount; ++i) {
        char name[96];
        std::snprintf(name, sizeof name, "%s/%c%s_%06x_%d%s", folder.c_str(), "abcdefghijklmnopqrstuvwxyzABCDEF"[random() % 32],
                      random() % 3 ? "source" : "Module", unsigned(random() & 0xffffff), i, extensions[random() % 8]);
        const int file = ::open(name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (file >= 0)
            ::close(file);
    }
}

// Bytes the program holds on its heap: unlike the resident size, it does
// not count memory freed but kept by the allocator for later use.
double HeapBytesInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

} // namespace

int main(int argc, char** argv)
{
    TemporaryFolder folder("filelist");
    PrepareFrameBenchmark(folder.Path());
    QApplication application(argc, argv);
    FileCount = CountArgument(argc, argv, FileCount);
    const auto phaseStart = Clock::now();
    const auto phase = [&](const char* name) { std::fprintf(stderr, "phase %s at %.2f s\n", name, SecondsSince(phaseStart)); };
    const std::string files = (folder.Path() / "files").string();
    std::filesystem::create_directory(files);
    MakeFiles(files);
    phase("files made");

    TMainForm frame(QString::fromStdString((folder.Path() / "lectorn.ini").string()));
    frame.show();
    QApplication::processEvents();
    auto& panel = *frame.findChild<TPanelWidget*>();
    auto* view = frame.findChild<TFilesListView*>(QStringLiteral("FilesListView"));
    const QString listed = QString::fromStdString(files);

    panel.FillFileList(listed); // warm the folder's entries in the kernel's cache
    panel.FillFileList(QString());
    phase("first listing");
    const double before = HeapBytesInUse();
    const double ours = BestOf(5, [&] {
        panel.FillFileList(QString());
        const auto start = Clock::now();
        panel.FillFileList(listed);
        view->viewport()->repaint();
        return SecondsSince(start);
    });
    const double after = HeapBytesInUse();
    phase("listings");
    const std::string command = "ls -f '" + files + "' | sort -f > /dev/null";
    const double peer = BestOf(5, [&] {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0)
            return 1e9;
        return SecondsSince(start);
    });
    std::printf("FIGURE list_100k_files_count %lld\n", static_cast<long long>(panel.FileNames().size()));
    std::printf("FIGURE list_100k_files_seconds %.4f\n", ours);
    std::printf("FIGURE list_100k_ls_sort_seconds %.4f\n", peer);
    std::printf("FIGURE list_100k_ratio_vs_ls_sort %.2f\n", ours / peer);
    std::printf("FIGURE list_bytes_per_name %.0f\n", (after - before) / FileCount);

    // Scrolling end to end, a page at a time: every row painted asks for its
    // icon; a cache by type keeps this from touching the icon theme.
    QScrollBar* bar = view->verticalScrollBar();
    const auto scrollStart = Clock::now();
    int pages = 0;
    for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->pageStep()), ++pages) {
        bar->setValue(value);
        view->viewport()->repaint();
    }
    const double scroll = SecondsSince(scrollStart);
    phase("scroll");
    std::printf("FIGURE list_scroll_page_ms %.3f\n", scroll * 1000 / std::max(1, pages));

    auto* edit = frame.findChild<TACEdit*>(QStringLiteral("FileNameEdit"));
    edit->setFocus();
    double worst = 0, total = 0;
    int keys = 0;
    for (const char* typed : {"a", "so", "Mod", "b", "sourc", "z"}) {
        edit->clear();
        for (const char* key = typed; *key; ++key) {
            const auto start = Clock::now();
            QTest::keyClick(edit, *key);
            const double ms = SecondsSince(start) * 1000;
            worst = std::max(worst, ms);
            total += ms;
            ++keys;
        }
        edit->AutoComplete().AutoCompleteObject()->Completer()->popup()->hide();
    }
    std::printf("FIGURE autocomplete_keystroke_ms %.2f\n", worst);
    std::printf("FIGURE autocomplete_keystroke_mean_ms %.2f\n", total / keys);
    return 0;
}
