// Keeping the unsaved text of a modified 100 MB document on disk: the time the
// user-interface thread gives to it when its wait runs out (nothing more than
// the edits it already handed to the journal, since the store copies the file
// itself), the time until the snapshot is safely on disk (the store's copy of
// the file), and the memory it costs at its peak, against one plain copy of
// the text in memory, and against copying the same file with cp and syncing
// it.
#include "Benchsupport.h"
#include "documents/Childform.h"
#include "documents/Snapshotstore.h"
#include "editor/Synmemo.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// A figure of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long StatusKilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void WriteText(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray line("    for (auto& item : items) total += item.value(); // a line of source code\n");
    QByteArray chunk;
    while (chunk.size() < 1024 * 1024)
        chunk += line;
    for (qint64 written = 0; written < bytes; written += chunk.size())
        file.write(chunk);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folder;
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder.filePath("state")));
    QApplication application(argc, argv);

    const qint64 megabytes = qEnvironmentVariableIsSet("LECTORN_BENCH_MB") ? qEnvironmentVariableIntValue("LECTORN_BENCH_MB") : 100;
    const QString path = folder.filePath("large.cpp");
    WriteText(path, megabytes * 1024 * 1024);
    const double fileMegabytes = static_cast<double>(QFile(path).size()) / 1048576.0;

    TChildForm document(path);
    if (!document.LoadFile(nullptr, -1))
        return 1;
    document.SynMemo1->SetCaretXY({1, 1});
    document.SynMemo1->insert(QStringLiteral("x"));
    TSnapshotStore& store = TSnapshotStore::Instance();

    double bestUi = 1e18;
    double bestTotal = 1e18;
    double bestExtra = 1e18;
    for (int run = 0; run < 3; ++run) {
        const long before = StatusKilobytes("VmRSS");
        ResetPeakMemory();
        const Clock::time_point start = Clock::now();
        document.WriteSnapshot();
        const double ui = SecondsSince(start) * 1000;
        store.Flush();
        const double total = SecondsSince(start) * 1000;
        const double extra = (StatusKilobytes("VmHWM") - before) / 1024.0;
        bestUi = std::min(bestUi, ui);
        bestTotal = std::min(bestTotal, total);
        bestExtra = std::min(bestExtra, extra);
    }
    if (!store.LastError().isEmpty())
        return 1;

    // The least the user-interface thread could do: one plain copy of the
    // text into new memory.
    double bestMemoryCopy = 1e18;
    for (int run = 0; run < 3; ++run) {
        const QByteArray source = document.SynMemo1->GetBytes();
        const Clock::time_point start = Clock::now();
        QByteArray copy(source.constData(), source.size());
        bestMemoryCopy = std::min(bestMemoryCopy, SecondsSince(start) * 1000);
    }

    double bestCopy = 1e18;
    for (int run = 0; run < 3; ++run) {
        const Clock::time_point start = Clock::now();
        QProcess::execute(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("cp \"$1\" \"$1.copy\" && sync \"$1.copy\""),
                           QStringLiteral("sh"), path});
        bestCopy = std::min(bestCopy, SecondsSince(start) * 1000);
    }

    std::printf("document: %.1f MB, best of 3\n", fileMegabytes);
    std::printf("FIGURE snapshot_ui_thread_ms %.1f\n", bestUi);
    std::printf("FIGURE snapshot_on_disk_ms %.1f\n", bestTotal);
    std::printf("FIGURE snapshot_peak_extra_mb %.1f\n", bestExtra);
    std::printf("FIGURE snapshot_peak_extra_per_document_mb %.2f\n", bestExtra / fileMegabytes);
    std::printf("FIGURE plain_copy_in_memory_ms %.1f\n", bestMemoryCopy);
    std::printf("FIGURE snapshot_ui_thread_vs_plain_copy %.2f\n", bestUi / bestMemoryCopy);
    std::printf("FIGURE cp_and_sync_ms %.1f\n", bestCopy);
    std::printf("FIGURE snapshot_vs_cp_and_sync %.2f\n", bestTotal / bestCopy);
    document.SynMemo1->SetModified(false);
    return 0;
}
