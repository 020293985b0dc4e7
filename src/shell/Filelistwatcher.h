#pragma once

#include "platform/Inotifyservice.h"

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

// Watches one folder (not its subfolders) for entries created, removed or
// renamed by any program, and for the folder itself going away. A burst of
// changes gives one Changed() on the thread that made the watcher. The folder
// is watched through the program's one inotify service.
class TFileListWatcher : public QObject, private TInotifyClient {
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
    explicit TFileListWatcher(QObject* parent);
    // What changed is read again from the folder itself, so every event, an
    // overflow and the watch's end all mean the same.
    void InotifyEvent(const inotify_event& event) override;
    void InotifyOverflow() override;
    void InotifyWatchGone(int watch) override;

    QTimer* FQuietTimer = nullptr;
};
