/*
 * Restores snapshots in short time slices on the event loop. Start schedules the first slice, and
 * each slice restores documents until its time runs out, then queues the next. A cancel flag, set
 * by the progress box or by Cancel, is checked between documents. Files that fail are collected by
 * decoded name, and Finish hides the box and emits Finished.
 */
#include "Snapshotrestorer.h"

#include "platform/Filenames.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

TSnapshotRestorer::TSnapshotRestorer(std::vector<TSnapshot> snapshots, TRestoreOne restore, QWidget* window)
    : QObject(window), FSnapshots(std::move(snapshots)), FRestore(std::move(restore))
{
    const int count = static_cast<int>(FSnapshots.size());
    // The range is 0 to the number of snapshots, and setValue moves through it one document at a
    // time.
    FProgress = new QProgressDialog(QStringLiteral("Restoring unsaved changes..."), QStringLiteral("Cancel"), 0, count,
                                    window);
    FProgress->setObjectName(QStringLiteral("RestoreProgress"));
    FProgress->setWindowTitle(QStringLiteral("Restore Unsaved Changes"));
    FProgress->setAccessibleName(FProgress->windowTitle());
    // The documents appear behind it; the user may only watch or cancel.
    FProgress->setWindowModality(Qt::WindowModal);
    // With these off, reaching the maximum neither resets nor hides the box; Finish hides it
    // itself.
    FProgress->setAutoReset(false);
    FProgress->setAutoClose(false);
    FProgress->setMinimumDuration(Timing.ProgressDelayMilliseconds);
    // Cancel, the close button, and Escape (which only rejects the box).
    connect(FProgress, &QProgressDialog::canceled, this, [this] { FCancelled = true; });
    connect(FProgress, &QDialog::rejected, this, [this] { FCancelled = true; });
}

TSnapshotRestorer::~TSnapshotRestorer()
{
    // The QPointer is null if the window already destroyed the box, and deleting null does
    // nothing.
    delete FProgress;
}

void TSnapshotRestorer::Start()
{
    FProgress->setValue(0);
    QTimer::singleShot(0, this, &TSnapshotRestorer::RestoreSlice);
}

void TSnapshotRestorer::RestoreSlice()
{
    QElapsedTimer slice;
    slice.start();
    // The time check comes after a restore, so each slice restores at least one document.
    while (!FCancelled && FNext < FSnapshots.size()) {
        const TSnapshot& snapshot = FSnapshots[FNext++];
        if (!FRestore(snapshot))
            FNotRestored << DecodeFileName(snapshot.Path);
        if (slice.elapsed() >= Timing.SliceMilliseconds)
            break;
    }
    // Once the work is cancelled or the last snapshot has been tried, the restorer stops queuing
    // slices and finishes instead.
    if (FCancelled || FNext == FSnapshots.size()) {
        Finish();
        return;
    }
    FProgress->setLabelText(QStringLiteral("Restoring unsaved changes: %1 of %2")
                                .arg(FNext)
                                .arg(FSnapshots.size()));
    FProgress->setValue(static_cast<int>(FNext));
    // A zero timer returns to the event loop before the next slice.
    QTimer::singleShot(0, this, &TSnapshotRestorer::RestoreSlice);
}

void TSnapshotRestorer::Finish()
{
    FProgress->hide();
    emit Finished();
}
