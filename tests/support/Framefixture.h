#pragma once

#include "app/Documentmanager.h"
#include "app/Mainform.h"
#include "app/Panelwidget.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class QAction;
class QMainWindow;
class QMdiArea;
class QMenu;
class QTabWidget;
class QTimer;
class TACEdit;
class TBookmarksTreeView;
class TChildForm;
class TFavoriteFilesListView;
class TFilesListView;
class TFolderTree;
class TIniFile;
class TPanelWidget;
class TSplitter;

// A menu item of `frame` by its object name; a menu's name gives the item
// that opens the menu.
QAction* MenuItem(const QWidget& frame, const char* name);
// A menu of `frame` by its object name.
QMenu* MenuOf(const QWidget& frame, const char* name);
// The frame's document area, and the dock site of the search results.
QMdiArea* DocumentArea(const QWidget& frame);
QMainWindow* DockSite(const QWidget& frame);

// The panel of a frame and its controls, found as a user finds them: by
// their object names.
struct PanelControls {
    explicit PanelControls(const QWidget& frame);

    TPanelWidget* Panel;
    QTabWidget* PageControl1;
    QWidget* FoldersTabSheet;
    QWidget* BookmarksTabSheet;
    QWidget* FavoriteFilesTabSheet;
    TFolderTree* FoldersTreeView;
    TBookmarksTreeView* BookmarksTreeView;
    TFavoriteFilesListView* FavoriteFilesListView;
    TACEdit* FileNameEdit;
    TFilesListView* FilesListView;
    QMenu* PopupMenu1;
    QAction* AddToBookmarks1;
    QAction* AddToFavoriteFiles1;
    QAction* SetBookmarkAsCurrentFolder1;
    QAction* Remove1;
    QTimer* AutoHideTimer;
    // The divider between the panel and the documents.
    TSplitter* VertSplitter;
};

// A frame on a private INI file in a temporary folder. Files for a test are
// made in the same folder.
class FrameFixture : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    QString IniPath = Folder.filePath("lectorn.ini");
    std::unique_ptr<TMainForm> Frame;

    void TearDown() override;

    // Writes `content` to the INI file before the frame starts.
    void WriteIni(const QByteArray& content);
    // Starts the frame and lets its posted start-up work run.
    TMainForm& StartFrame();
    // Writes a file in the test folder and returns its path.
    QString MakeFile(const QString& name, const QByteArray& content);
    QByteArray ReadFile(const QString& path) const;
    // Opens a file through the frame; the document, or null.
    TChildForm* Open(const QString& path, qint64 position = -1);
    // The running frame's documents.
    TDocumentManager& Docs() const { return Frame->DocumentManager(); }
    // The running frame's panel and its controls.
    PanelControls Panel() const { return PanelControls(*Frame); }
    // Runs posted events until nothing is left to do.
    static void Settle();
};
