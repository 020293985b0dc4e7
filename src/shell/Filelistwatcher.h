#pragma once

#include "platform/Filedescriptor.h"

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;
class QTimer;

// Watches one folder (not its subfolders) for entries created, removed or
// renamed by any program, and for the folder itself going away. A burst of
// changes gives one Changed() on the thread that made the watcher.
class TFileListWatcher : public QObject {
    Q_OBJECT
public:
    // Null when the folder cannot be watched (missing, unreadable, inotify
    // limits reached): the caller then does without.
    static std::unique_ptr<TFileListWatcher> Create(const QString& folder, QObject* parent = nullptr);
    ~TFileListWatcher() override;

    static constexpr int QuietMilliseconds = 100;

signals:
    void Changed();

private:
    TFileListWatcher(int descriptor, QObject* parent);
    void ReadEvents();

    TFileDescriptor FDescriptor;
    QSocketNotifier* FNotifier = nullptr;
    QTimer* FQuietTimer = nullptr;
};
