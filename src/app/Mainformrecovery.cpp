// The frame's part in never losing the user's text: unsaved text kept on disk
// when the program must end without waiting, offered back at the next start,
// and files that could not be opened reported where the user sees them.
#include "Mainform.h"

#include "documents/Childform.h"
#include "documents/Snapshotstore.h"
#include "editor/Synmemo.h"
#include "platform/Filenames.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cerrno>
#include <map>
#include <cstdio>
#include <sys/stat.h>

namespace {

QPushButton* AddButton(QMessageBox& box, const QString& text, QMessageBox::ButtonRole role, const char* name)
{
    QPushButton* button = box.addButton(text, role);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(QString(text).remove(u'&'));
    return button;
}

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
    return offered;
}

} // namespace

void TMainForm::KeepUnsavedTexts()
{
    for (TChildForm* document : Documents())
        document->WriteSnapshot();
    TSnapshotStore::Instance().Flush();
}

void TMainForm::OpenStartupFiles()
{
    for (const QString& path : std::exchange(FStartupFiles, {})) {
        const QString reason = WhyNotAFile(path);
        if (reason.isEmpty())
            OpenFile(path);
        else
            std::fprintf(stderr, "lectorn: %s: %s\n", EncodeFileName(path).constData(), reason.toLocal8Bit().constData());
    }
}

void TMainForm::ShowOpenError(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("File Error"), message, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("OpenErrorBox"));
    box.setAccessibleName(QStringLiteral("File Error"));
    box.exec();
}

void TMainForm::OfferRecovery()
{
    TSnapshotStore& store = TSnapshotStore::Instance();
    const std::vector<TSnapshot> snapshots = NewestForEachFile(store.ClaimOrphans());
    if (snapshots.empty()) {
        store.ReleaseClaimed();
        return;
    }
    QStringList paths;
    for (const TSnapshot& snapshot : snapshots)
        paths << DecodeFileName(snapshot.Path);

    QMessageBox box(QMessageBox::Question, QStringLiteral("Restore Unsaved Changes?"),
                    QStringLiteral("Lectorn ended without saving the changes to:\n\n%1\n\n"
                                   "Restore them? Each file opens with the changes, not yet saved.")
                        .arg(paths.join(u'\n')),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("RestoreBox"));
    box.setAccessibleName(QStringLiteral("Restore Unsaved Changes?"));
    QPushButton* restore = AddButton(box, QStringLiteral("&Restore"), QMessageBox::AcceptRole, "RestoreButton");
    QPushButton* discard = AddButton(box, QStringLiteral("&Discard"), QMessageBox::DestructiveRole, "DiscardButton");
    QPushButton* later = AddButton(box, QStringLiteral("&Later"), QMessageBox::RejectRole, "LaterButton");
    box.setDefaultButton(restore);
    box.setEscapeButton(later);
    box.exec();

    if (box.clickedButton() == discard) {
        store.DiscardClaimed();
        return;
    }
    if (box.clickedButton() != restore) {
        store.ReleaseClaimed();
        return;
    }
    QStringList notRestored;
    std::vector<const TSnapshot*> restored;
    for (size_t i = 0; i < snapshots.size(); ++i) {
        OpenFile(paths[qsizetype(i)]);
        const int index = FindOpenDocument(paths[qsizetype(i)]);
        TChildForm* document = index < 0 ? nullptr : Documents().at(index);
        if (!document || !document->SynMemo1->isEnabled()) {
            notRestored << paths[qsizetype(i)];
            continue;
        }
        document->RestoreText(snapshots[i].Text);
        document->ShowNotice(QStringLiteral("Unsaved changes restored"));
        // Kept again under this session before the old copy goes.
        document->WriteSnapshot();
        restored.push_back(&snapshots[i]);
    }
    store.Flush();
    for (const TSnapshot* snapshot : restored)
        store.DiscardClaimed(*snapshot);
    store.ReleaseClaimed();
    if (!notRestored.isEmpty())
        ShowOpenError(QStringLiteral("These files cannot be opened, so their changes were not restored:\n\n%1\n\n"
                                     "The changes are kept in %2 and offered again at the next start.")
                          .arg(notRestored.join(u'\n'), store.Folder()));
}
