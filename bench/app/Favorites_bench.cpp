// Starting the program with 20,000 favourite files and 20,000 bookmarked
// folders: how much longer the frame takes to come up, with the pages
// filled and shown, than with neither; each list alone, then both (the best
// of several runs each).
#include "Benchsupport.h"

#include "app/Bookmarkstreeview.h"
#include "app/Favoritefileslistview.h"
#include "app/Mainform.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTabWidget>

#include <cstdio>
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A smaller count may be given on the command line to look at one phase.
int EntryCount = 20000;

struct Lists {
    QByteArray Bookmarks;
    QByteArray Favorites;
};

// Files and folders with names of mixed case in one folder each, and the
// INI sections that list them, not in the order of their names.
Lists MakeEntries(const std::string& root)
{
    Lists lists{"[BOOKMARKS]\n", "[FAVORITEFILES]\n"};
    Random random;
    for (int i = 0; i < EntryCount; ++i) {
        char name[96];
        std::snprintf(name, sizeof name, "%c%s_%06x_%d", "abcdefghijKLMNOPQRST"[random.Below(20)],
                      random.Below(3) ? "source" : "Module", unsigned(random.Next() & 0xffffff), i);
        const std::string folder = root + "/folders/" + name;
        const std::string file = root + "/files/" + name + ".cpp";
        ::mkdir(folder.c_str(), 0755);
        // Some folders have subfolders (their nodes offer to open), most not.
        if (i % 3 == 0)
            ::mkdir((folder + "/sub").c_str(), 0755);
        const int created = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (created >= 0)
            ::close(created);
        const QByteArray key = QByteArray::number(i + 1) + '=';
        lists.Bookmarks += key + QByteArray::fromStdString(folder) + (i % 4 ? "" : "|Friendly " + QByteArray::number(i)) + '\n';
        lists.Favorites += key + QByteArray::fromStdString(file) + '\n';
    }
    return lists;
}

void WriteIni(const QString& ini, const QByteArray& content)
{
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the INI file");
    file.write(content);
    file.close();
}

// From the frame's construction until both pages have been shown once.
double StartSeconds(const QString& ini, const QByteArray& content, int& bookmarks, int& favorites)
{
    WriteIni(ini, content);
    const auto start = Clock::now();
    TMainForm frame(ini);
    frame.show();
    QApplication::processEvents();
    auto* pages = frame.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    for (const char* page : {"BookmarksTabSheet", "FavoriteFilesTabSheet"}) {
        pages->setCurrentWidget(frame.findChild<QWidget*>(QLatin1String(page)));
        frame.repaint();
        QApplication::processEvents();
    }
    const double seconds = SecondsSince(start);
    bookmarks = frame.findChild<TBookmarksTreeView*>(QStringLiteral("BookmarksTreeView"))->topLevelItemCount();
    favorites = frame.findChild<TFavoriteFilesListView*>(QStringLiteral("FavoriteFilesListView"))->topLevelItemCount();
    return seconds;
}

struct Scrolling {
    double worstMs = 0;
    double meanMs = 0;
};

// Paging through a page's list from top to bottom, each page drawn: the
// rows first shown on each page are completed then (icons, arrows).
Scrolling ScrollThrough(TMainForm& frame, QWidget* page, QAbstractItemView* view)
{
    frame.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentWidget(page);
    QApplication::processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    Scrolling scrolling;
    int pages = 0;
    for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->pageStep()), ++pages) {
        const auto start = Clock::now();
        bar->setValue(value);
        view->viewport()->repaint();
        QApplication::processEvents();
        const double ms = SecondsSince(start) * 1000;
        if (ms > scrolling.worstMs)
            std::fprintf(stderr, "page %d of %s took %.2f ms\n", pages, view->objectName().toUtf8().constData(), ms);
        scrolling.worstMs = std::max(scrolling.worstMs, ms);
        scrolling.meanMs += ms;
    }
    scrolling.meanMs /= std::max(1, pages);
    return scrolling;
}

} // namespace

int main(int argc, char** argv)
{
    TemporaryFolder folder("favorites");
    PrepareFrameBenchmark(folder.Path());
    QApplication application(argc, argv);
    EntryCount = CountArgument(argc, argv, EntryCount);
    // A second argument names the one list to measure ("favourites" or
    // "bookmarks"), to look at it alone in a profiler.
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    const std::string root = folder.Path().string();
    std::filesystem::create_directory(root + "/folders");
    std::filesystem::create_directory(root + "/files");
    const Lists lists = MakeEntries(root);
    const QString ini = QString::fromStdString(root + "/lectorn.ini");

    const int runs = 5;
    int bookmarks = 0, favorites = 0;
    const auto start = [&](const QByteArray& content) {
        return BestOf(runs, [&] { return StartSeconds(ini, content, bookmarks, favorites); });
    };
    const double empty = start(QByteArray());
    std::printf("FIGURE start_without_lists_seconds %.4f\n", empty);
    bool allShown = true;
    const auto measure = [&](const char* list, const QByteArray& content, const char* figure) {
        if (!only.isEmpty() && only != list)
            return;
        const double seconds = start(content) - empty;
        const bool withBookmarks = content.contains("[BOOKMARKS]");
        const bool withFavorites = content.contains("[FAVORITEFILES]");
        if ((withBookmarks && bookmarks != EntryCount) || (withFavorites && favorites != EntryCount)) {
            std::fprintf(stderr, "%s: shown %d bookmarks and %d favourites of %d\n", list, bookmarks, favorites, EntryCount);
            allShown = false;
        }
        std::printf("FIGURE %s %.4f\n", figure, seconds);
    };
    // Each page alone, then both, 20,000 entries each, at start-up.
    measure("favourites", lists.Favorites, "favourites_20k_load_seconds");
    measure("bookmarks", lists.Bookmarks, "bookmarks_20k_load_seconds");
    measure("both", lists.Bookmarks + lists.Favorites, "favourites_and_bookmarks_20k_load_seconds");

    WriteIni(ini, lists.Bookmarks + lists.Favorites);
    TMainForm frame(ini);
    frame.show();
    QApplication::processEvents();
    for (const auto& [name, page, view] : {std::tuple<const char*, const char*, const char*>{
                                               "bookmarks", "BookmarksTabSheet", "BookmarksTreeView"},
                                           {"favourites", "FavoriteFilesTabSheet", "FavoriteFilesListView"}}) {
        if (!only.isEmpty() && only != name)
            continue;
        const Scrolling scrolling = ScrollThrough(frame, frame.findChild<QWidget*>(QLatin1String(page)),
                                                  frame.findChild<QAbstractItemView*>(QLatin1String(view)));
        std::printf("FIGURE %s_20k_scroll_page_worst_ms %.2f\n", name, scrolling.worstMs);
        std::printf("FIGURE %s_20k_scroll_page_mean_ms %.2f\n", name, scrolling.meanMs);
    }
    return allShown ? 0 : 1;
}
