#pragma once

#include "search/Tagsindex.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryFile;
class QTimer;

// Keeps the tags index of one folder (the root): universal-ctags lists the
// symbols of the files it is given in a process of its own, its output is
// read into a TTagsIndex on a pool thread, and the new index replaces the
// old one on the builder's thread (a pointer swap). A file that changed is
// tagged alone and its tags replaced. Nothing here waits for the process:
// its end comes as a signal; one that produces no output for HangSeconds is
// ended and reported, as is one that fails or dies.
class TTagsBuilder : public QObject {
    Q_OBJECT
public:
    explicit TTagsBuilder(QString root, QObject* parent = nullptr);
    ~TTagsBuilder() override;

    // The ctags program found on PATH; empty when there is none.
    static QString CtagsProgram();
    // The arguments every run is given (the classic format with line numbers).
    static QStringList CtagsArguments();

    const QString& Root() const { return FRoot; }
    // Tags `files` (relative to the root), replacing the index when done.
    void Build(const QStringList& files);
    // The same for a list of the files' bytes, one to a line.
    void Build(const QByteArray& fileList);
    // Tags one file again (relative to the root) once the running work is done.
    void UpdateFile(const QString& file);

    // The index now: empty before the first build ended. Never null.
    std::shared_ptr<const TTagsIndex> Index() const { return FIndex; }
    bool IsBuilding() const { return FBuilding; }
    // Why the last run failed, empty when it did not.
    const QString& Problem() const { return FProblem; }

    // Seconds without output after which the process counts as hung.
    int HangSeconds = 60;

signals:
    // The index or the problem changed.
    void Changed();

private:
    void StartNext();
    void Start(const QByteArray& fileList, bool whole);
    void Finished(bool whole, const QString& file);
    void Fail(const QString& problem);
    void CheckHang();
    void Take(std::shared_ptr<const TTagsIndex> index);

    const QString FRoot;
    std::shared_ptr<const TTagsIndex> FIndex;
    QProcess* FProcess = nullptr;
    std::unique_ptr<QTemporaryFile> FOutput;
    QTimer* FHangTimer = nullptr;
    qint64 FLastOutputSize = -1;
    int FQuietChecks = 0;
    QByteArray FPendingBuild;
    bool FBuildPending = false;
    QStringList FPendingFiles;
    bool FBuilding = false;
    bool FParsing = false;
    QString FProblem;
    // Bumped by every build, so a file's update that raced it is dropped.
    std::uint64_t FGeneration = 0;
};
