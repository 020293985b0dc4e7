/*
 * Support for GUI tests that run a real TMainForm on a private INI file in a temporary folder.
 * Widgets and actions are found by object name, and each lookup records a failure when the name is
 * missing. StartFrame and Open drive the frame, Settle drains posted events between steps, and
 * TearDown destroys the frame before clearing the snapshot files it left.
 */
#include "Framefixture.h"

#include "documents/Snapshotstore.h"

#include "app/Bookmarkstreeview.h"
#include "app/Favoritefileslistview.h"
#include "app/Fileslistview.h"
#include "app/Panelwidget.h"
#include "documents/Childform.h"
#include "platform/Splitter.h"
#include "shell/Acedit.h"
#include "shell/Foldertree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

template <typename T>
T* Named(const QObject& owner, const char* name)
{
    // findChild searches all descendants and returns the first match; when there is none, the
    // failure is recorded and null is still returned.
    T* found = owner.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

QAction* MenuItem(const QWidget& frame, const char* name)
{
    return Named<QAction>(frame, name);
}

QMenu* MenuOf(const QWidget& frame, const char* name)
{
    return Named<QMenu>(frame, name);
}

QMdiArea* DocumentArea(const QWidget& frame)
{
    return Named<QMdiArea>(frame, "MDIClient");
}

QMainWindow* DockSite(const QWidget& frame)
{
    return Named<QMainWindow>(frame, "DockPanel");
}

// A missing control leaves its member null and adds its own failure, so one run names every
// missing control.
PanelControls::PanelControls(const QWidget& frame)
    : Panel(Named<TPanelWidget>(frame, "FoldersFilesPanel")),
      PageControl1(Named<QTabWidget>(frame, "PageControl1")),
      FoldersTabSheet(Named<QWidget>(frame, "FoldersTabSheet")),
      BookmarksTabSheet(Named<QWidget>(frame, "BookmarksTabSheet")),
      FavoriteFilesTabSheet(Named<QWidget>(frame, "FavoriteFilesTabSheet")),
      FoldersTreeView(Named<TFolderTree>(frame, "FoldersTreeView")),
      BookmarksTreeView(Named<TBookmarksTreeView>(frame, "BookmarksTreeView")),
      FavoriteFilesListView(Named<TFavoriteFilesListView>(frame, "FavoriteFilesListView")),
      FileNameEdit(Named<TACEdit>(frame, "FileNameEdit")),
      FilesListView(Named<TFilesListView>(frame, "FilesListView")),
      PopupMenu1(Named<QMenu>(frame, "PopupMenu1")),
      AddToBookmarks1(Named<QAction>(frame, "AddToBookmarks1")),
      AddToFavoriteFiles1(Named<QAction>(frame, "AddToFavoriteFiles1")),
      SetBookmarkAsCurrentFolder1(Named<QAction>(frame, "SetBookmarkAsCurrentFolder1")),
      Remove1(Named<QAction>(frame, "Remove1")),
      AutoHideTimer(Named<QTimer>(frame, "AutoHideTimer")),
      VertSplitter(Named<TSplitter>(frame, "VertSplitter"))
{
}

void FrameFixture::TearDown()
{
    Frame.reset();
    Settle();
    // A frame destroyed with modified documents keeps their texts, as a
    // crash would; they belong to this process's session, so the next test
    // in the same process would count them as its own.
    TSnapshotStore& store = TSnapshotStore::Instance();
    // The store is flushed before its folder is listed, so anything the flush writes is among the
    // files removed below.
    store.Flush();
    const QDir state(store.Folder());
    for (const QString& name : state.entryList({QStringLiteral("*.snapshot")}, QDir::Files))
        QFile::remove(state.filePath(name));
}

void FrameFixture::WriteIni(const QByteArray& content)
{
    QFile file(IniPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TMainForm& FrameFixture::StartFrame()
{
    // The new frame is built before the assignment destroys any previous frame.
    Frame = std::make_unique<TMainForm>(IniPath);
    Frame->show();
    Settle();
    return *Frame;
}

QString FrameFixture::MakeFile(const QString& name, const QByteArray& content)
{
    const QString path = Folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    return path;
}

QByteArray FrameFixture::ReadFile(const QString& path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TChildForm* FrameFixture::Open(const QString& path, qint64 position)
{
    Docs().OpenFile(path, position);
    Settle();
    // Matching is by exact string, so a document the manager stores under another spelling of the
    // path gives null.
    for (TChildForm* document : Docs().Documents())
        if (document->FileName == path)
            return document;
    return nullptr;
}

void FrameFixture::Settle()
{
    // Handling one event can post more, so several rounds are run; the fixed count bounds the loop
    // even if something keeps posting.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents);
        // processEvents leaves DeferredDelete events of the current loop level alone, so they are
        // sent explicitly to finish pending deleteLater calls.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
