// The document manager's part in never losing the user's text: unsaved text kept on disk
// when the program must end without waiting, offered back at the next start,
// and files that could not be opened reported where the user sees them.
#include "Documentmanager.h"

#include "Restoreform.h"
#include "Snapshotrestorer.h"
#include "config/Utilfunctions.h"
#include "documents/Childform.h"
#include "documents/Snapshotstore.h"
#include "editor/Synmemo.h"
#include "platform/Filenames.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <cerrno>
#include <map>
#include <cstdio>
#include <sys/stat.h>

namespace {

// A box names this many files; the rest are in its details.
constexpr qsizetype ListedFilesAtMost = 20;

// Why `path` cannot be opened as a document, in the system's words; empty
// when it is a regular file.
QString WhyNotAFile(const QString& path)
{
    struct stat info {};
    if (::stat(EncodeFileName(path).constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("Not a regular file");
    return QString();
}

// Two programs that ended without saving may both have kept changes to one
// file. Only one text can be put into its document: the newest is offered,
// the others stay in the store untouched and are offered at a later start
// (applying them one after the other would silently overwrite all but one).
std::vector<TSnapshot> NewestForEachFile(std::vector<TSnapshot> snapshots)
{
    std::map<QByteArray, size_t> newest;
    std::vector<QDateTime> times;
    for (const TSnapshot& snapshot : snapshots)
        times.push_back(QFileInfo(snapshot.File).lastModified());
    for (size_t i = 0; i < snapshots.size(); ++i) {
        const auto [at, added] = newest.try_emplace(snapshots[i].Path, i);
        if (!added && times[i] >= times[at->second])
            at->second = i;
    }
    std::vector<TSnapshot> offered;
    for (size_t i = 0; i < snapshots.size(); ++i)
        if (newest.at(snapshots[i].Path) == i)
            offered.push_back(std::move(snapshots[i]));
    // Listed and opened in the order of their paths, not of the store's names.
    std::sort(offered.begin(), offered.end(),
              [](const TSnapshot& a, const TSnapshot& b) { return a.Path < b.Path; });
    return offered;
}

} // namespace

void TDocumentManager::KeepUnsavedTexts()
{
    bool written = false;
    for (TChildForm* document : Documents()) {
        written = written || document->SynMemo1->Modified();
        document->WriteSnapshot();
    }
    TSnapshotStore& store = TSnapshotStore::Instance();
    store.Flush();
    // Said where it can still be read: no window may stay to show it.
    if (const QString error = store.LastError(); written && !error.isEmpty())
        std::fprintf(stderr, "lectorn: unsaved changes cannot be kept in %s: %s\n",
                     EncodeFileName(store.Folder()).constData(), error.toLocal8Bit().constData());
}

void TDocumentManager::OpenStartupFiles()
{
    for (const TStartupFile& file : std::exchange(FStartupFiles, {})) {
        const QString reason = WhyNotAFile(file.FileName);
        if (reason.isEmpty())
            OpenFileAt(file.FileName, file.Line, file.Column);
        else
            std::fprintf(stderr, "lectorn: %s: %s\n", EncodeFileName(file.FileName).constData(),
                         reason.toLocal8Bit().constData());
    }
}

void TDocumentManager::ShowOpenError(const QString& message, const QString& details)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("File Error"), message, QMessageBox::Ok, &FWindow);
    box.setDetailedText(details);
    box.setObjectName(QStringLiteral("OpenErrorBox"));
    box.setAccessibleName(QStringLiteral("File Error"));
    box.exec();
}

void TDocumentManager::OfferRecovery()
{
    TSnapshotStore& store = TSnapshotStore::Instance();
    std::vector<TSnapshot> snapshots = NewestForEachFile(store.ClaimOrphans());
    if (snapshots.empty()) {
        store.ReleaseClaimed();
        return;
    }
    QStringList paths;
    for (const TSnapshot& snapshot : snapshots)
        paths << DecodeFileName(snapshot.Path);

    TRestoreForm box(paths, &FWindow);
    box.exec();
    switch (box.Answer()) {
    case TRestoreForm::TAnswer::Discard:
        store.DiscardClaimed();
        return;
    case TRestoreForm::TAnswer::Later:
        store.ReleaseClaimed();
        return;
    case TRestoreForm::TAnswer::Restore:
        break;
    }
    FRestorer = new TSnapshotRestorer(
        std::move(snapshots), [this](const TSnapshot& snapshot) { return RestoreSnapshot(snapshot); }, &FWindow);
    connect(FRestorer, &TSnapshotRestorer::Finished, this, &TDocumentManager::FinishRecovery);
    FRestorer->Start();
}

bool TDocumentManager::RestoreSnapshot(const TSnapshot& snapshot)
{
    const QString path = DecodeFileName(snapshot.Path);
    // The file went away (deleted or moved while the program that kept the
    // text ran, or since): the kept text is all there is of it.
    if (FindOpenDocument(path) < 0 && IsFileGone(path))
        return CreateDocument(path, -1, &snapshot) != nullptr;
    OpenFile(path);
    // The document OpenFile just showed, if it could; looked for among all
    // only when it is not in front.
    TChildForm* document = ActiveDocument();
    if (!document || !SamePath(document->FileName, path)) {
        const int index = FindOpenDocument(path);
        document = index < 0 ? nullptr : Documents().at(index);
    }
    if (!document || !document->SynMemo1->isEnabled())
        return false;
    document->RestoreText(snapshot.Text);
    document->ShowNotice(QStringLiteral("Unsaved changes restored"));
    // The kept file becomes this program's snapshot of the document.
    document->AdoptSnapshot(snapshot);
    return true;
}

void TDocumentManager::FinishRecovery()
{
    TSnapshotStore& store = TSnapshotStore::Instance();
    const QStringList notRestored = FRestorer->NotRestored();
    FRestorer->deleteLater();
    FRestorer = nullptr;
    // The restored snapshots are renamed into this session before the claims
    // on their old sessions go; the others stay for a later start.
    store.Flush();
    store.ReleaseClaimed();
    if (notRestored.isEmpty() || FEnding)
        return;
    QStringList named = notRestored.mid(0, ListedFilesAtMost);
    if (notRestored.size() > ListedFilesAtMost)
        named << QStringLiteral("... and %1 more").arg(notRestored.size() - ListedFilesAtMost);
    ShowOpenError(QStringLiteral("These files cannot be opened, so their changes were not restored:\n\n%1\n\n"
                                 "The changes are kept in %2 and offered again at the next start.")
                      .arg(named.join(u'\n'), store.Folder()),
                  notRestored.join(u'\n'));
}
