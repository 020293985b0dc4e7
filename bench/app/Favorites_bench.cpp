// Starting the program with 20,000 favourite files and 20,000 bookmarked
// folders: how much longer the frame takes to come up, with both pages
// filled and shown, than with neither (each list alone, too).
#include "Benchsupport.h"

#include "app/Bookmarkstreeview.h"
#include "app/Favoritefileslistview.h"
#include "app/Mainform.h"
#include "platform/Filenames.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>

#include <cstdio>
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
        const int created = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (created >= 0)
            ::close(created);
        const QByteArray key = QByteArray::number(i + 1) + '=';
        lists.Bookmarks += key + QByteArray::fromStdString(folder) + (i % 4 ? "" : "|Friendly " + QByteArray::number(i)) + '\n';
        lists.Favorites += key + QByteArray::fromStdString(file) + '\n';
    }
    return lists;
}

// From the frame's construction until both pages have been shown once.
double StartSeconds(const QString& ini, const QByteArray& content, int& bookmarks, int& favorites)
{
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the INI file");
    file.write(content);
    file.close();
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

double Best(int runs, const QString& ini, const QByteArray& content, int& bookmarks, int& favorites)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, StartSeconds(ini, content, bookmarks, favorites));
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc > 1)
        EntryCount = std::max(1, std::atoi(argv[1]));
    TemporaryFolder folder("favorites");
    const std::string root = folder.Path().string();
    std::filesystem::create_directory(root + "/folders");
    std::filesystem::create_directory(root + "/files");
    // Unsaved text of an earlier session of the user would ask to be
    // restored and stop the run: this run keeps its own.
    qputenv("XDG_STATE_HOME", EncodeFileName(QString::fromStdString(root + "/state")));
    const Lists lists = MakeEntries(root);
    const QString ini = QString::fromStdString(root + "/lectorn.ini");

    int bookmarks = 0, favorites = 0;
    const double empty = Best(3, ini, QByteArray(), bookmarks, favorites);
    const double favoritesOnly = Best(3, ini, lists.Favorites, bookmarks, favorites) - empty;
    const int favoritesShown = favorites;
    const double bookmarksOnly = Best(3, ini, lists.Bookmarks, bookmarks, favorites) - empty;
    const int bookmarksShown = bookmarks;
    const double both = Best(3, ini, lists.Bookmarks + lists.Favorites, bookmarks, favorites) - empty;
    if (bookmarksShown != EntryCount || favoritesShown != EntryCount || bookmarks != EntryCount || favorites != EntryCount) {
        std::fprintf(stderr, "shown %d bookmarks and %d favourites of %d\n", bookmarks, favorites, EntryCount);
        return 1;
    }
    std::printf("FIGURE start_without_lists_seconds %.4f\n", empty);
    std::printf("FIGURE favourites_only_20k_load_seconds %.4f\n", favoritesOnly);
    std::printf("FIGURE bookmarks_only_20k_load_seconds %.4f\n", bookmarksOnly);
    // Both pages, 20,000 entries each, at start-up.
    std::printf("FIGURE favourites_20k_load_seconds %.4f\n", both);
    return 0;
}
