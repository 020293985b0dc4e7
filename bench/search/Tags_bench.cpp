// The symbols:
//  - FIGURE goto_definition_ms: the slowest of 1,000 lookups of a name in a
//    tags index of 2,000,000 tags over 10,000 files (generated; more than
//    ctags makes of /usr/include's 10,000 headers), beside the time to read
//    that tags file (FIGURE tags_read_2m_seconds, on a thread, never the
//    window's);
//  - FIGURE tags_ui_stall_ms: the longest pause of the event loop (a 1 ms
//    timer) while ctags tags a generated tree of 2,000 C files and its output
//    is read and swapped in, then one file is tagged again.

#include "Benchsupport.h"

#include "search/Tagsbuilder.h"
#include "search/Tagsindex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace {

const char* const Words[] = {"Read", "Write", "Open", "Close", "Index", "Scope", "Tree", "View", "Edit", "Memo",
                             "Path", "Line", "Text", "Find", "Next", "Last", "Item", "Node", "List", "Map"};

std::string SymbolName(Random& random)
{
    std::string name;
    for (int part = 0; part < 3; ++part)
        name += Words[random.Below(std::size(Words))];
    return name + std::to_string(random.Below(1000));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    TemporaryFolder folder("tags");
    const std::string tagsPath = (folder.Path() / "tags").string();
    Random random;
    std::vector<std::string> names;
    {
        std::ofstream tags(tagsPath);
        for (int i = 0; i < 2000000; ++i) {
            const std::string name = SymbolName(random);
            if (i % 2000 == 0)
                names.push_back(name);
            tags << name << "\tsrc/folder" << (i % 100) << "/file" << (i % 10000) << ".h\t" << (1 + i % 5000)
                 << ";\"\tfunction\tline:" << (1 + i % 5000) << "\n";
        }
    }
    TTagsIndex index;
    const auto readStart = Clock::now();
    index.ReadFile(QString::fromStdString(tagsPath));
    index.Finish();
    std::printf("FIGURE tags_read_2m_seconds %.3f\n", SecondsSince(readStart));
    double slowest = 0;
    std::size_t found = 0;
    for (int i = 0; i < 1000; ++i) {
        const QString name = QString::fromStdString(names[std::size_t(i) % names.size()]);
        const auto start = Clock::now();
        found += index.Definitions(name).size();
        slowest = std::max(slowest, SecondsSince(start) * 1000);
    }
    std::printf("lookups found %zu definitions\n", found);
    std::printf("FIGURE goto_definition_ms %.3f\n", slowest);

    if (TTagsBuilder::CtagsProgram().isEmpty()) {
        std::printf("ctags is not installed: no tags_ui_stall_ms\n");
        return 0;
    }
    const std::string tree = (folder.Path() / "tree").string();
    ::mkdir(tree.c_str(), 0700);
    QStringList files;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "f" + std::to_string(i) + ".c";
        std::ofstream source(tree + "/" + name);
        for (int f = 0; f < 50; ++f)
            source << "int " << SymbolName(random) << "_" << f << "(int value)\n{\n    return value + " << f << ";\n}\n\n";
        files << QString::fromStdString(name);
    }
    TTagsBuilder builder(QString::fromStdString(tree));
    QElapsedTimer clock;
    qint64 last = 0, stall = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        stall = std::max(stall, now - last);
        last = now;
    });
    int phase = 0;
    QObject::connect(&builder, &TTagsBuilder::Changed, [&] {
        if (phase == 0) {
            std::printf("tagged %zu symbols in %.2f s\n", builder.Index()->Count(), double(clock.elapsed()) / 1000);
            phase = 1;
            builder.UpdateFile(files.first());
        } else {
            QCoreApplication::quit();
        }
    });
    clock.start();
    tick.start();
    builder.Build(files);
    QCoreApplication::exec();
    if (!builder.Problem().isEmpty())
        std::printf("ctags: %s\n", qPrintable(builder.Problem()));
    std::printf("FIGURE tags_ui_stall_ms %lld\n", static_cast<long long>(stall));
    return 0;
}
