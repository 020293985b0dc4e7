/*
 * Runs universal-ctags for the root folder in a process of its own and turns its output into a new
 * shared index. Build queues a whole run and ends any run in progress; UpdateFile queues single
 * files. StartNext starts the next piece of work only when no process is running and no parse is
 * under way, and a pending build always goes before queued files. Start writes the file list to
 * the process's standard input and sends the tags to a temporary file, whose size a timer watches
 * for a hang. On a clean exit Finished parses that file on a pool thread and hands the index back
 * through a queued call, where Take swaps it in; any failure ends the process, records the problem
 * and moves on.
 */
#include "search/Tagsbuilder.h"

#include "platform/Filenames.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTimer>

namespace {

// The hang timer's period; CheckHang counts periods, so HangSeconds is reached in whole seconds.
constexpr int HangCheckMs = 1000;

} // namespace

// The index starts empty rather than null, so Index() can be read before the first build ends.
TTagsBuilder::TTagsBuilder(QString root, QObject* parent)
    : QObject(parent), FRoot(std::move(root)), FIndex(std::make_shared<TTagsIndex>())
{
    // Started by each run in Start, and stopped when the run finishes or fails.
    FHangTimer = new QTimer(this);
    FHangTimer->setInterval(HangCheckMs);
    connect(FHangTimer, &QTimer::timeout, this, &TTagsBuilder::CheckHang);
}

namespace {

// Ends a process without waiting for it (QProcess's destructor would): it
// goes once its end has been seen, or with the application object.
void EndProcess(QProcess* process)
{
    // Cutting every connection stops the process's finished and error signals from reaching a
    // builder that may already be gone.
    process->disconnect();
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The process deletes itself once its end is seen; it is reparented to the application so the
    // builder's destruction does not delete it while it is still running.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->setParent(QCoreApplication::instance());
    process->kill();
}

} // namespace

TTagsBuilder::~TTagsBuilder()
{
    // A running process is killed and left to end on its own; nothing waits for it.
    if (FProcess)
        EndProcess(FProcess);
}

QString TTagsBuilder::CtagsProgram()
{
    // The first name found on PATH wins, in this order.
    for (const char* name : {"ctags-universal", "universal-ctags", "ctags"})
        if (const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name)); !path.isEmpty())
            return path;
    return {};
}

QStringList TTagsBuilder::CtagsArguments()
{
    // Line numbers instead of search patterns, the kind's long name and the
    // scope; the file list comes on standard input.
    return {QStringLiteral("--excmd=number"), QStringLiteral("--fields=nKs"), QStringLiteral("--sort=no"),
            QStringLiteral("-L"), QStringLiteral("-")};
}

void TTagsBuilder::Build(const QStringList& files)
{
    QByteArray list;
    for (const QString& name : files)
        list += EncodeFileName(name) + '\n';
    Build(list);
}

void TTagsBuilder::Build(const QByteArray& fileList)
{
    // Only the newest requested build is kept; an earlier pending one is overwritten.
    FPendingBuild = fileList;
    FBuildPending = true;
    // Queued single files are dropped, because the whole build tags them again.
    FPendingFiles.clear();
    // The new generation makes a single-file result that is still parsing be dropped when it comes
    // back.
    ++FGeneration;
    if (FProcess) {
        // The running work is out of date: ended, and the new build follows.
        EndProcess(std::exchange(FProcess, nullptr));
        FHangTimer->stop();
        FBuilding = false;
    }
    StartNext();
}

void TTagsBuilder::UpdateFile(const QString& file)
{
    if (!FPendingFiles.contains(file))
        FPendingFiles << file;
    StartNext();
}

void TTagsBuilder::StartNext()
{
    // One run at a time; a parse still on a pool thread counts as busy, and its return calls
    // StartNext again.
    if (FProcess || FParsing)
        return;
    if (FBuildPending) {
        FBuildPending = false;
        Start(std::exchange(FPendingBuild, {}), true);
    } else if (!FPendingFiles.isEmpty()) {
        // One queued file per run, taken in the order queued.
        Start(EncodeFileName(FPendingFiles.takeFirst()) + '\n', false);
    }
}

void TTagsBuilder::Start(const QByteArray& fileList, bool whole)
{
    const QString program = CtagsProgram();
    if (program.isEmpty()) {
        // Fail calls StartNext, which fails the same way, so every queued piece of work is drained
        // one failure at a time.
        Fail(QStringLiteral("universal-ctags is not installed"));
        return;
    }
    FOutput = std::make_unique<QTemporaryFile>();
    if (!FOutput->open()) {
        Fail(QStringLiteral("no temporary file for the tags: %1").arg(FOutput->errorString()));
        return;
    }
    // Only a whole run turns IsBuilding on; a single file leaves it as it was.
    FBuilding = whole || FBuilding;
    FProcess = new QProcess(this);
    FProcess->setWorkingDirectory(FRoot);
    FProcess->setProgram(program);
    // The tags go to the temporary file named by -f, and standard output is discarded.
    FProcess->setArguments(CtagsArguments() << QStringLiteral("-f") << FOutput->fileName());
    FProcess->setStandardOutputFile(QProcess::nullDevice());
    // For a single file the list is "name\n", so dropping the last byte leaves that file's encoded
    // name for WithFile.
    const QString file = whole ? QString() : DecodeFileName(fileList.chopped(1));
    connect(FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is reported here; a crash is reported by the finished handler.
        if (error == QProcess::FailedToStart)
            Fail(QStringLiteral("ctags could not be started: %1").arg(FProcess->errorString()));
    });
    // On a nonzero exit code only the last line of standard error is reported: "a\nb\n", once
    // trimmed, gives "b".
    connect(FProcess, &QProcess::finished, this, [this, whole, file](int code, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit)
            Fail(QStringLiteral("ctags ended abnormally"));
        else if (code != 0)
            Fail(QStringLiteral("ctags ended with exit code %1: %2")
                     .arg(code)
                     .arg(QString::fromLocal8Bit(FProcess->readAllStandardError()).trimmed().section(u'\n', -1)));
        else
            Finished(whole, file);
    });
    // A file never has size -1, so the first check is never counted as quiet.
    FLastOutputSize = -1;
    FQuietChecks = 0;
    FHangTimer->start();
    FProcess->start();
    // The list is written straight after start (QProcess buffers it while the process starts), and
    // closing the channel ends the list for ctags.
    FProcess->write(fileList);
    FProcess->closeWriteChannel();
}

void TTagsBuilder::CheckHang()
{
    // Between runs there is nothing to watch.
    if (!FProcess || !FOutput)
        return;
    const qint64 size = FOutput->size();
    // Any growth resets the count; with HangSeconds 60, the run is ended after sixty checks in a
    // row at the same size.
    FQuietChecks = size == FLastOutputSize ? FQuietChecks + 1 : 0;
    FLastOutputSize = size;
    if (FQuietChecks * HangCheckMs >= HangSeconds * 1000)
        Fail(QStringLiteral("ctags wrote nothing for %1 seconds and was ended").arg(HangSeconds));
}

void TTagsBuilder::Fail(const QString& problem)
{
    // The timer stops first, so CheckHang cannot fail the same run a second time.
    FHangTimer->stop();
    if (FProcess)
        EndProcess(std::exchange(FProcess, nullptr));
    // Partial output is dropped, not parsed.
    FOutput.reset();
    FBuilding = false;
    FProblem = problem;
    emit Changed();
    // A failure does not stall the queue: the next pending work starts.
    StartNext();
}

void TTagsBuilder::Finished(bool whole, const QString& file)
{
    FHangTimer->stop();
    // Deleted later, because this runs inside the process's own finished signal.
    FProcess->deleteLater();
    FProcess = nullptr;
    // Keeps StartNext from starting another run until the parsed index comes back.
    FParsing = true;
    // Read on a pool thread; the result comes back here, if this is still here.
    QPointer<TTagsBuilder> self(this);
    // The temporary file moves to shared ownership, so it lives as long as the pool task that
    // reads it.
    std::shared_ptr<QTemporaryFile> output(FOutput.release());
    const std::shared_ptr<const TTagsIndex> base = FIndex;
    const std::uint64_t generation = FGeneration;
    // Only values are captured, so the pool task touches no member of the builder.
    QThreadPool::globalInstance()->start([self, output, base, whole, file, generation] {
        auto index = std::make_shared<TTagsIndex>();
        QString error;
        const bool read = index->ReadFile(output->fileName(), &error);
        index->Finish();
        std::shared_ptr<const TTagsIndex> result = index;
        // A whole run's index replaces everything; a single file's tags replace only that file's
        // tags in base.
        if (read && !whole)
            result = std::make_shared<TTagsIndex>(base->WithFile(file, *index));
        // Queued to the application object's thread, where the builder's members are touched.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result, read, error, generation, whole] {
                // The builder was destroyed in the meantime, so the result is dropped.
                if (!self)
                    return;
                self->FParsing = false;
                if (!read)
                    self->Fail(QStringLiteral("the tags could not be read: %1").arg(error));
                else if (whole || generation == self->FGeneration)
                    self->Take(result);
                // Work queued during the parse starts now.
                self->StartNext();
            },
            Qt::QueuedConnection);
    });
}

void TTagsBuilder::Take(std::shared_ptr<const TTagsIndex> index)
{
    // Readers that still hold the old index keep it alive through their shared_ptr.
    FIndex = std::move(index);
    FBuilding = false;
    FProblem.clear();
    emit Changed();
}
