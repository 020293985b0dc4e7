#pragma once

#include "documents/Snapshotstore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QProgressDialog;
class QWidget;

// Most time one slice of restoring takes before the event loop runs again (at
// least one document is restored per slice), and how long the work runs
// before the progress box shows: a handful of documents open without it.
struct TRestoreTiming {
    int SliceMilliseconds = 30;
    int ProgressDelayMilliseconds = 400;
};

// Puts kept texts back into their documents a few at a time, between turns
// of the event loop, so the window keeps painting and answering; a progress
// box over `window` counts them, and its Cancel (or Escape) stops the work
// between two documents. What was not restored stays in the store.
class TSnapshotRestorer : public QObject {
    Q_OBJECT
public:
    // Opens one snapshot's file and puts its text in; false when the file
    // cannot be opened as a document.
    using TRestoreOne = std::function<bool(const TSnapshot&)>;

    TSnapshotRestorer(std::vector<TSnapshot> snapshots, TRestoreOne restore, QWidget* window);
    ~TSnapshotRestorer() override;

    // Restores the first slice at the next turn of the event loop.
    void Start();
    // Stops before the next document (the program ends); what is left stays
    // in the store.
    void Cancel() { FCancelled = true; }
    bool Cancelled() const { return FCancelled; }
    // The files that could not be opened, their texts not restored.
    const QStringList& NotRestored() const { return FNotRestored; }

    // Tests shorten the times.
    static inline TRestoreTiming Timing;

signals:
    // Every snapshot was tried, or the user cancelled.
    void Finished();

private:
    void RestoreSlice();
    void Finish();

    std::vector<TSnapshot> FSnapshots;
    TRestoreOne FRestore;
    size_t FNext = 0;
    QStringList FNotRestored;
    bool FCancelled = false;
    QPointer<QProgressDialog> FProgress;
};
