// A 100 MB C++ document in the ordinary editor: Ctrl+End from the top to the
// painted last screen, one typed character until the window is idle again
// (its snapshot included), and the time the user-interface thread gives to
// keeping the unsaved text. The colouring of the lines above, done in slices
// after Ctrl+End has painted, is timed until it ends.
#include "Benchsupport.h"
#include "documents/Childform.h"
#include "documents/Snapshotstore.h"
#include "editor/Synmemo.h"
#include "editor/highlighters/Syncppsyn.h"
#include "editor/highlighters/Synlexeradapter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cstdio>

namespace {

// Source lines with block comments and strings, as a generated file has.
void WriteSource(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray chunk;
    for (int block = 0; chunk.size() < 4 * 1024 * 1024; ++block) {
        chunk += "static const int table" + QByteArray::number(block) + "[] = {1, 2, 3}; // generated\n";
        if (block % 9 == 4) {
            chunk += "/* a block comment\n   over several lines\n   int not_code = 0;\n*/\n";
        }
        for (int i = 0; i < 12; ++i)
            chunk += "    total += compute(\"name\", " + QByteArray::number(i) + ", 0x1f) * factor;\n";
    }
    for (qint64 written = 0; written < bytes; written += chunk.size())
        file.write(chunk);
}

// Handles what the key queued and draws the window, as it would be seen.
void Settle(QWidget& window, TSynMemo* memo)
{
    QApplication::processEvents();
    memo->viewport()->repaint();
    QApplication::processEvents();
    (void)window;
}

bool ColouringPending(TSynMemo* memo)
{
    const auto* adapter = qobject_cast<const TSynLexerAdapter*>(memo->lexer());
    return adapter && adapter->ColouringPending();
}

} // namespace

int main(int argc, char** argv)
{
    TemporaryFolder folder("bigdocument");
    PrepareFrameBenchmark(folder.Path());
    QApplication application(argc, argv);
    const qint64 megabytes = qEnvironmentVariableIsSet("LECTORN_BENCH_MB") ? qEnvironmentVariableIntValue("LECTORN_BENCH_MB") : 100;
    const QString path = QString::fromStdString((folder.Path() / "big.cpp").string());
    WriteSource(path, megabytes * 1024 * 1024);

    TSynCppSyn cpp;
    TChildForm document(path);
    document.resize(1000, 700);
    document.show();
    if (!document.LoadFile(&cpp, -1))
        return 1;
    TSynMemo* memo = document.SynMemo1;
    memo->setFocus();
    Settle(document, memo);
    std::printf("document: %.1f MB, %d lines\n", QFile(path).size() / 1048576.0, memo->lines());

    // Ctrl+End from the top, each run on freshly attached colouring.
    const double ctrlEnd = BestOf(3, [&] {
        memo->SetHighlighter(nullptr);
        memo->SetHighlighter(&cpp);
        QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
        Settle(document, memo);
        const Clock::time_point start = Clock::now();
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        memo->viewport()->repaint();
        return SecondsSince(start) * 1000;
    });
    // The lines above are coloured in slices meanwhile; how long until all is.
    const Clock::time_point slicesStart = Clock::now();
    while (ColouringPending(memo))
        QApplication::processEvents();
    const double slices = SecondsSince(slicesStart);

    // Typing at the end: the first key starts the snapshot (a copy of the
    // file made by the store's thread), the next ones add to its journal.
    TSnapshotStore& store = TSnapshotStore::Instance();
    const auto typeOne = [&] {
        const Clock::time_point start = Clock::now();
        QTest::keyClick(memo, Qt::Key_X);
        Settle(document, memo);
        return SecondsSince(start) * 1000;
    };
    const double firstKey = typeOne();
    const Clock::time_point diskStart = Clock::now();
    store.Flush();
    const double firstOnDisk = SecondsSince(diskStart) * 1000;
    const double keystroke = BestOf(5, typeOne);
    double worstKeystroke = 0;
    for (int i = 0; i < 5; ++i)
        worstKeystroke = std::max(worstKeystroke, typeOne());
    // What keeping the text asks of this thread when its wait runs out, or
    // when the program must end at once.
    const double snapshotUi = BestOf(3, [&] {
        const Clock::time_point start = Clock::now();
        document.WriteSnapshot();
        return SecondsSince(start) * 1000;
    });
    const Clock::time_point appendStart = Clock::now();
    store.Flush();
    const double appendOnDisk = SecondsSince(appendStart) * 1000;
    if (!store.LastError().isEmpty())
        return 1;

    std::printf("FIGURE big_ctrl_end_ms %.1f\n", ctrlEnd);
    std::printf("FIGURE big_colouring_slices_seconds %.2f\n", slices);
    std::printf("FIGURE big_first_keystroke_busy_ms %.1f\n", firstKey);
    std::printf("FIGURE big_first_snapshot_on_disk_ms %.1f\n", firstOnDisk);
    std::printf("FIGURE big_keystroke_busy_ms %.1f\n", keystroke);
    std::printf("FIGURE big_keystroke_busy_worst_ms %.1f\n", worstKeystroke);
    std::printf("FIGURE snapshot_ui_thread_ms %.2f\n", snapshotUi);
    std::printf("FIGURE snapshot_journal_on_disk_ms %.1f\n", appendOnDisk);
    memo->SetModified(false);
    return 0;
}
