// Opening a large source file: our document window's LoadFile against handing
// the same bytes straight to a bare QScintilla widget. Each measurement runs
// in a fresh process so that its peak memory is its own.
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "editor/highlighters/Syncppsyn.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>

namespace {

void WriteSourceFile(const QString& path, qint64 bytes)
{
    // The fixed seed makes every run write the same text, so the separate child processes and
    // repeated benchmark runs load identical bytes.
    static const char* const words[] = {"int", "return", "value", "const", "std::vector<int>", "if", "else",
                                        "for", "while", "auto", "count", "index", "buffer", "nullptr", "static"};
    std::mt19937 random(42);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray chunk;
    qint64 written = 0;
    // Whole 1000-line blocks are written until at least `bytes` are on disk, so the file usually
    // ends a little past the requested size.
    while (written < bytes) {
        chunk.clear();
        for (int line = 0; line < 1000; ++line) {
            // Indent is 0, 4, 8 or 12 spaces; each line then has 3 to 8 words separated by spaces,
            // the last one followed by a semicolon.
            const int indent = static_cast<int>(random() % 4) * 4;
            chunk.append(indent, ' ');
            const int count = 3 + static_cast<int>(random() % 6);
            for (int w = 0; w < count; ++w) {
                chunk.append(words[random() % std::size(words)]);
                chunk.append(w + 1 < count ? " " : ";");
            }
            // About one line in seven gets a trailing line comment.
            if (random() % 7 == 0)
                chunk.append(" // a comment about this line");
            chunk.append('\n');
        }
        file.write(chunk);
        written += chunk.size();
    }
}

// The same text as UTF-16 LE with its mark, as Windows tools write it.
void WriteUtf16Copy(const QString& from, const QString& to)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return;
    // FF FE is the little-endian byte order mark.
    target.write("\xFF\xFE", 2);
    while (!source.atEnd()) {
        // Reading in 16 MB pieces keeps this copy's memory bounded whatever the file size.
        const QByteArray piece = source.read(16 << 20);
        QByteArray wide(piece.size() * 2, '\0');
        // Each byte becomes one code unit whose high byte stays zero, which is the UTF-16 form of
        // the ASCII text WriteSourceFile produces; the copy is twice as long plus the two-byte
        // mark.
        for (qsizetype i = 0; i < piece.size(); ++i)
            wide[2 * i] = piece[i];
        target.write(wide);
    }
}

// One line of minified-looking code, no line end.
void WriteSingleLineFile(const QString& path, qint64 bytes)
{
    static const char* const tokens[] = {"var ", "function(", "return ", "if(", "else{", "}", ")", ";", "=", "+",
                                         ".", "\"text\"", "0x1f", "a", "b", "this.", "null", ","};
    std::mt19937 random(7);
    QByteArray text;
    text.reserve(static_cast<qsizetype>(bytes) + 16);
    // Tokens are appended until the text reaches `bytes`, then cut back to exactly that size,
    // possibly through the last token; the extra 16 reserved bytes cover that overshoot, as no
    // token is that long.
    while (text.size() < bytes)
        text.append(tokens[random() % std::size(tokens)]);
    text.truncate(static_cast<qsizetype>(bytes));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

// Peak resident memory of this process; on Linux ru_maxrss is in kilobytes, matching the "peak KB"
// field the parent divides by 1024.
long PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Loads the file one way and prints "<milliseconds> <peak KB>".
int RunChild(const QString& mode, const QString& path)
{
    QElapsedTimer timer;
    if (mode == QLatin1String("ours")) {
        TChildForm document(path);
        // For our window the timer starts after the form is built, so only LoadFile, including its
        // file reading, is timed.
        timer.start();
        if (!document.LoadFile(nullptr, -1))
            return 1;
    } else {
        QsciScintilla editor;
        // "bare-quiet": the bare editor without its modification reports, the
        // fastest load a plain QScintilla widget can do (no accessibility copy).
        if (mode == QLatin1String("bare-quiet"))
            editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
        // For the bare editor the timer includes opening and reading the whole file, then
        // appending it in one call.
        timer.start();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    }
    // Measure expects exactly these two space-separated fields; any other output makes it skip the
    // run.
    std::printf("%lld %ld\n", static_cast<long long>(timer.elapsed()), PeakKilobytes());
    return 0;
}

// Draws the editor now, as the window would on its next paint.
void Paint(QWidget& widget)
{
    QApplication::processEvents();
    // grab renders the widget into a pixmap, forcing a full paint even on the offscreen platform.
    widget.grab();
}

// Opens a one-line file in a shown document (with the C++ highlighter when
// `highlight`), then presses End and types one character, and prints
// "<open ms> <End ms> <typing ms> <peak KB>": the time to a drawn window and
// of each key until the window is drawn again.
int RunSingleLineChild(const QString& path, bool highlight)
{
    TSynCppSyn highlighter;
    TChildForm document(path);
    document.resize(1000, 700);
    QElapsedTimer timer;
    timer.start();
    document.show();
    if (!document.LoadFile(highlight ? &highlighter : nullptr, -1))
        return 1;
    Paint(document);
    // restart returns the elapsed time and starts again, so open, End and typing are each timed on
    // their own; open covers show, LoadFile and the first paint.
    const qint64 open = timer.restart();
    auto key = [&](int code, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(document.SynMemo1, &press);
        Paint(document);
        return timer.restart();
    };
    // End with no text moves the caret to the end of the single long line, so the following "x" is
    // typed at its far end.
    const qint64 end = key(Qt::Key_End, QString());
    const qint64 typing = key(Qt::Key_X, QStringLiteral("x"));
    std::printf("%lld %lld %lld %ld\n", static_cast<long long>(open), static_cast<long long>(end),
                static_cast<long long>(typing), PeakKilobytes());
    return 0;
}

// Runs RunSingleLineChild in a fresh process; its fields, or none on failure.
QList<QByteArray> MeasureSingleLine(const QString& path, bool highlight)
{
    QProcess child;
    // The child sees program, "--line", mode, path: the four arguments main checks before
    // dispatching to RunSingleLineChild.
    child.start(QCoreApplication::applicationFilePath(), {"--line", highlight ? "cpp" : "plain", path});
    child.waitForFinished(-1);
    // A crashed or failed child prints nothing; the trimmed empty output splits into one empty
    // field, which the caller's size check reports as failed.
    return child.readAllStandardOutput().trimmed().split(' ');
}

void ReportSingleLines(const QString& folder)
{
    // Three sizes, each opened plain and highlighted, give six child processes.
    for (const int megabytes : {1, 5, 20}) {
        const QString path = folder + QStringLiteral("/line%1.js").arg(megabytes);
        WriteSingleLineFile(path, megabytes * 1024 * 1024);
        for (const bool highlight : {false, true}) {
            const QList<QByteArray> fields = MeasureSingleLine(path, highlight);
            if (fields.size() != 4) {
                std::printf("%d MB single line (%s): failed\n", megabytes, highlight ? "C++" : "plain");
                continue;
            }
            std::printf("%d MB single line (%s): open %s ms, End %s ms, typing %s ms, peak %.1f MB\n", megabytes,
                        highlight ? "C++" : "plain", fields[0].constData(), fields[1].constData(),
                        fields[2].constData(), fields[3].toDouble() / 1024.0);
            // Only the 5 MB highlighted run feeds the FIGURE lines; the others are printed for
            // reading only.
            if (megabytes == 5 && highlight) {
                std::printf("FIGURE open_5mb_single_line_seconds %.3f\n", fields[0].toDouble() / 1000.0);
                std::printf("FIGURE long_line_end_key_ms %s\n", fields[1].constData());
                std::printf("FIGURE long_line_type_ms %s\n", fields[2].constData());
            }
        }
    }
}

// The best time and the lowest peak memory over a set of child runs.
struct Run {
    double milliseconds = 0;
    double peakKilobytes = 0;
};

Run Measure(const QString& mode, const QString& path, int repeats)
{
    // Starting at 1e18 lets any real result replace it; if every child fails, 1e18 is returned
    // unchanged.
    Run best{1e18, 1e18};
    for (int i = 0; i < repeats; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--child", mode, path});
        child.waitForFinished(-1);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 2)
            continue;
        // Time and memory minima are taken independently, so they may come from different runs.
        best.milliseconds = std::min(best.milliseconds, fields[0].toDouble());
        best.peakKilobytes = std::min(best.peakKilobytes, fields[1].toDouble());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the benchmark run without a display; children started through
    // QProcess inherit this environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    // Child modes are checked first so that a child process measures once and never starts
    // children itself.
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--child"))
        return RunChild(arguments[2], arguments[3]);
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--line"))
        return RunSingleLineChild(arguments[3], arguments[2] == QLatin1String("cpp"));
    if (qEnvironmentVariableIsSet("LECTORN_BENCH_SINGLE_LINE_ONLY")) {
        QTemporaryDir folder;
        ReportSingleLines(folder.path());
        return 0;
    }

    // A value that does not parse as a number gives 0, and WriteSourceFile then writes an empty
    // file.
    const qint64 megabytes = qEnvironmentVariableIsSet("LECTORN_BENCH_MB") ? qEnvironmentVariableIntValue("LECTORN_BENCH_MB") : 100;
    QTemporaryDir folder;
    const QString path = folder.filePath("large.cpp");
    WriteSourceFile(path, megabytes * 1024 * 1024);
    const double fileBytes = static_cast<double>(QFile(path).size());
    // This first run only reads the file into the page cache; its figures are discarded so later
    // loads start equally warm.
    Measure("bare", path, 1); // warms the page cache
    const Run bare = Measure("bare", path, 3);
    const Run quiet = Measure("bare-quiet", path, 3);
    const Run ours = Measure("ours", path, 3);
    std::printf("file: %.1f MB\n", fileBytes / 1048576.0);
    std::printf("bare QScintilla: %.0f ms, peak %.1f MB\n", bare.milliseconds, bare.peakKilobytes / 1024.0);
    std::printf("bare QScintilla, no modification reports: %.0f ms, peak %.1f MB\n", quiet.milliseconds,
                quiet.peakKilobytes / 1024.0);
    std::printf("LoadFile:        %.0f ms, peak %.1f MB\n", ours.milliseconds, ours.peakKilobytes / 1024.0);
    // Above 1 means LoadFile is slower than the bare widget; e.g. 600 ms against 400 ms prints
    // 1.500.
    std::printf("FIGURE open_time_ratio_vs_bare_editor %.3f\n", ours.milliseconds / bare.milliseconds);
    std::printf("FIGURE open_time_ratio_vs_quiet_bare_editor %.3f\n", ours.milliseconds / quiet.milliseconds);
    // Peak bytes over file bytes: a 250 MB peak for a 100 MB file prints 2.500.
    std::printf("FIGURE open_peak_memory_ratio_vs_file_size %.3f\n", ours.peakKilobytes * 1024.0 / fileBytes);
    std::printf("FIGURE open_peak_memory_ratio_bare_editor_vs_file_size %.3f\n", bare.peakKilobytes * 1024.0 / fileBytes);
    // The same text in UTF-16 (twice the bytes on disk), decoded on the way in.
    const QString wide = folder.filePath("large-utf16.cpp");
    WriteUtf16Copy(path, wide);
    const Run utf16 = Measure("ours", wide, 3);
    // The UTF-16 copy is removed once measured, before the single-line files are written to the
    // same folder.
    QFile::remove(wide);
    std::printf("LoadFile, same text in UTF-16: %.0f ms, peak %.1f MB\n", utf16.milliseconds,
                utf16.peakKilobytes / 1024.0);
    std::printf("FIGURE open_100mb_utf8_seconds %.3f\n", ours.milliseconds / 1000.0);
    std::printf("FIGURE open_100mb_utf16_seconds %.3f\n", utf16.milliseconds / 1000.0);
    std::printf("FIGURE open_utf16_ratio_vs_utf8 %.3f\n", utf16.milliseconds / ours.milliseconds);
    ReportSingleLines(folder.path());
    return 0;
}
