#include "Mainformdroptarget.h"

#include "Documentmanager.h"
#include "editor/Synmemo.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

TMainFormDropTarget::TMainFormDropTarget(QWidget* frame, TDocumentManager& documents)
    : QObject(frame), FFrame(frame), FDocuments(documents)
{
    // The frame is where drops end up when the widget under the mouse takes
    // none; editors take text drops themselves, so they are watched too.
    FFrame->setAcceptDrops(true);
    qApp->installEventFilter(this);
}

TMainFormDropTarget::~TMainFormDropTarget()
{
    qApp->removeEventFilter(this);
}

QStringList TMainFormDropTarget::DroppedFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

// The frame itself, or a document editor (its drops arrive at its viewport).
bool TMainFormDropTarget::IsOurTarget(QObject* watched) const
{
    if (watched == FFrame)
        return true;
    QObject* editor = watched->parent();
    return qobject_cast<TSynMemo*>(watched) != nullptr || qobject_cast<TSynMemo*>(editor) != nullptr;
}

bool TMainFormDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    if (!IsOurTarget(watched) || DroppedFiles(drop->mimeData()).isEmpty())
        return false;
    // The source keeps its files: a copy, never a move.
    if (!(drop->possibleActions() & Qt::CopyAction)) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        // OpenFile ignores folders and missing files.
        for (const QString& file : DroppedFiles(drop->mimeData()))
            FDocuments.OpenFile(file);
    }
    return true;
}
