#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// What happened to a watched file, as the shell's event codes.
enum TFileChange : int {
    SHCNE_RENAMEITEM = 0x1,   // moved away from its name
    SHCNE_DELETE = 0x4,       // removed
    SHCNE_UPDATEITEM = 0x2000 // written, replaced by a rename onto its name, or created anew
};

// Watches one file for changes made by other programs and reports each burst
// of changes once, on the thread that created the watcher (the user-interface
// thread), through Changed.
//
// It watches the file's folder (inotify), filtered to the file's name, so it
// also sees the file being replaced, deleted and created again. When the path
// is a symbolic link, the link's final target is watched as well.
//
// Events are gathered until the file has been quiet for a short while: a
// writer that writes in many pieces, or an editor that saves by writing a new
// file and renaming it onto the name, gives one report. The report names the
// newest state: deleted, renamed away, or updated (present again).
class TFileWatcher : public QObject {
    Q_OBJECT
public:
    // Null when the file cannot be watched (inotify limits reached, a folder
    // that cannot be read, ...); the caller then simply does not watch.
    static std::unique_ptr<TFileWatcher> Create(const QString& path, QObject* parent = nullptr);
    ~TFileWatcher() override;

    // Quiet time after the last event before a report; longer while a writer
    // still holds the file open after writing to it.
    static constexpr int QuietMilliseconds = 150;
    static constexpr int OpenWriterQuietMilliseconds = 1000;

signals:
    void Changed(int change);

private:
    struct TWatchedName {
        int Watch;
        QByteArray Name;
    };

    TFileWatcher(int descriptor, const QString& path, QObject* parent);
    bool AddName(const QByteArray& path);
    void ReadEvents();
    void Note(int change);
    void Report();
    void RememberFile();
    // The change seen by comparing the file with what RememberFile saw; 0
    // when it looks the same.
    int ChangeSinceRemembered() const;

    int FDescriptor = -1;
    std::vector<TWatchedName> FNames;
    QSocketNotifier* FNotifier = nullptr;
    QTimer* FQuietTimer = nullptr;
    int FPendingChange = 0;
    // A write was seen without the writer's close yet.
    bool FWriterOpen = false;
    // The file as last known, to judge a change when the kernel's event
    // queue overflowed and events were lost.
    dev_t FDevice = 0;
    ino_t FInode = 0;
    qint64 FSize = -1;
    qint64 FModifiedNanoseconds = 0;
    QByteArray FPath;
};
