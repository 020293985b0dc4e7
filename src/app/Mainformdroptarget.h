#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;
class TDocumentManager;
class QWidget;

// Files dropped on the frame or on a document's editor open as documents,
// in the order the drag source lists them. Only local files count; a drag
// without them (text dragged inside an editor, say) is left to the widget
// under the mouse, so editing by drag and drop keeps working. Widgets of the
// frame that take drops themselves keep them.
class TMainFormDropTarget : public QObject {
    Q_OBJECT
public:
    // Drops on `frame` and its editors open in `documents`.
    TMainFormDropTarget(QWidget* frame, TDocumentManager& documents);
    ~TMainFormDropTarget() override;

    // The local files a drag carries, in its order; empty when it carries none.
    static QStringList DroppedFiles(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsOurTarget(QObject* watched) const;

    QWidget* FFrame;
    TDocumentManager& FDocuments;
};
