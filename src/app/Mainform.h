#pragma once

#include "search/Searchscope.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
struct TResultPlace;
class TDocumentManager;
class TFileSearchResultsForm;
class TFindDialog;
class TChildForm;
class TReplaceDialog;
class TIniFile;
class TMainFormDropTarget;
class TPanelWidget;
class TQuickOpenForm;
class TFileIndexCache;
class TSymbolNavigator;
class TSplitter;
struct TKeptResults;
enum class TFrameKey;

// The frame: one window from start to exit holding the Folders/Files panel on
// the left, the documents (MDI children) on the right above the dock site for
// the search results, and the menus. It owns the configuration file object
// and the document manager, and wires the menus to them and to the panel.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // `iniPath`: the configuration file (see ConfigFilePath).
    explicit TMainForm(const QString& iniPath, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The documents: opening, closing, the recent and previous files and
    // the recovery of unsaved text. Everything else of the frame is reached
    // as the user reaches it: its menus and controls, by their object names.
    TDocumentManager& DocumentManager() { return *FDocuments; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Coming to the front, the frame takes over what another running copy
    // changed in the lists meanwhile.
    void changeEvent(QEvent* event) override;

private:
    // --- Controls, named as their object names ---
    TPanelWidget* FoldersFilesPanel = nullptr;
    TSplitter* VertSplitter = nullptr;
    QMainWindow* DockPanel = nullptr;
    QMdiArea* MDIClient = nullptr;
    QMenuBar* MainMenu1 = nullptr;

    // --- Menu items ---
    QMenu* File1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* OpenLarge1 = nullptr;
    QAction* QuickOpen1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* ReopenWithEncoding1 = nullptr;
    QAction* SaveWithEncoding1 = nullptr;
    QAction* ExportHtml1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* CloseAll1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Search1 = nullptr;
    QAction* Find1 = nullptr;
    QAction* FindNext1 = nullptr;
    QAction* FindPrevious1 = nullptr;
    QAction* Replace1 = nullptr;
    QAction* GoToLineNumber1 = nullptr;
    QAction* FindInFiles1 = nullptr;
    QAction* GoToDefinition1 = nullptr;
    QAction* GoToSymbol1 = nullptr;
    QAction* GoToSymbolInTree1 = nullptr;
    QMenu* RecentFilesMenu = nullptr;
    QAction* RecentFilesSplitter = nullptr;
    QAction* RecentFilesMore = nullptr;
    QAction* ClearRecentFilesList1 = nullptr;
    QMenu* Options1 = nullptr;
    QAction* Configure1 = nullptr;
    QAction* ShowFoldersFiles = nullptr;
    QAction* HideFoldersFiles = nullptr;
    QMenu* View1 = nullptr;
    QAction* Arrange1 = nullptr;
    QAction* Cascade1 = nullptr;
    QAction* Tile1 = nullptr;
    QAction* About1 = nullptr;

    // --- The View menu's document and focus commands (Mainformview.cpp) ---
    QAction* WordWrap1 = nullptr;
    QAction* ZoomIn1 = nullptr;
    QAction* ZoomOut1 = nullptr;
    QAction* ResetZoom1 = nullptr;
    QAction* NextDocument1 = nullptr;
    QAction* PreviousDocument1 = nullptr;
    QAction* NextPane1 = nullptr;
    QAction* PreviousPane1 = nullptr;
    // Adds them to the View menu and has their keys work wherever the focus
    // is in the frame.
    void CreateViewCommands();
    void RunFrameKey(TFrameKey key);
    // The word-wrap check follows the active document.
    void UpdateViewCommands();
    // A document became the active one: the most recently used, unless a
    // walk of Ctrl+Tab is passing by it.
    void DocumentActivated(QMdiSubWindow* window);
    // Goes `step` documents further in the order of their last use (the walk
    // lasts while Ctrl is held, EndDocumentWalk ends it).
    void StepDocument(int step);
    void EndDocumentWalk();
    // The focus to the next (step 1) or previous (-1) of the panes: the
    // panel's page, the active document, the search results.
    void StepPane(int step);
    QWidget* PanelFocusTarget() const;
    void FocusDocument(QMdiSubWindow* window);
    // The documents' windows, most recently used first.
    QList<QPointer<QMdiSubWindow>> FDocumentOrder;
    // The order a walk of Ctrl+Tab goes through, taken when it began, and
    // where it stands; empty when no walk is on.
    QList<QPointer<QMdiSubWindow>> FWalk;
    int FWalkIndex = 0;
    // The control of the panel that had the focus last, which F6 goes back to.
    QPointer<QWidget> FLastPanelFocus;

    // --- Handlers ---
    void ShowFoldersFilesClick();
    void HideFoldersFilesClick();
    void FormClose();
    void Exit1Click();
    void ClearRecentFilesList1Click();
    void RecentFilesMoreClick();
    void Open1Click();
    void Close1Click();
    void CloseAll1Click();
    void Save1Click();
    void SaveAs1Click();
    // File > Export as HTML (Mainformexport.cpp).
    void CreateExportMenu();
    void ExportHtml1Click();
    void Arrange1Click();
    void Cascade1Click();
    void Tile1Click();
    void Configure1Click();
    void FindInFiles1Click();
    // File > Quick Open and the symbol commands (Mainformgoto.cpp).
    void CreateGoToMenus();
    void QuickOpen1Click();
    // The root the two look in, and what is left out of it.
    QString GoToRoot() const;
    TSearchScopeOptions GoToScope() const;
    void PrepareSymbols();
    void Find1Click();
    void FindNext1Click();
    void FindPrevious1Click();
    void Replace1Click();
    void ReplaceDialog1Find();
    void ReplaceDialog1Replace();
    void ReplaceDialog1ReplaceAll();
    TChildForm* ReplaceTarget(bool changesText);
    // F3 and Shift+F3: the last text again, with `options` (the dialog's).
    void RepeatFind(int options);
    void FindDialog1Find();
    void FindDialog1Show();
    void FindDialog1Close();
    // Searches the active document for `Text` with the Find dialog's options
    // (or `Options`).
    void SearchActiveDocument(const QString& Text);
    void SearchActiveDocument(const QString& Text, int Options);
    void About1Click();
    // Shows the results window (made and docked when there is none) and
    // starts a find in files there.
    void StartFindInFiles(const QString& Folder, const QString& Text, bool IncludeSubfolders, int Options,
                          const TSearchScopeOptions& Scope = {});

    void CreateLayout();
    void WirePanel();
    void CreateMenus();
    void WireDocuments();
    // Shows and hides every command that acts on documents, as the open
    // documents allow: the one place that decides it.
    void UpdateDocumentCommands();
    // A document came or went.
    void DocumentsChanged();
    void LoadWindowSettings();
    // Outer bounds from the stored "left,top,width,height", or the centred
    // default when they are missing or cannot be reached on any screen.
    void PlaceFrame(const QString& stored);
    QString FrameBoundsText() const;
    void SetProgramIcon();
    void NameControlsForScreenReaders();
    void UpdateCaption();
    QRect DocumentArea() const;
    void PlaceNewDocument(QMdiSubWindow* window);
    void ActivateFromWindowList(QMdiSubWindow* window);
    // Documents as tabs of the area or as windows of their own, as the
    // "TabbedDocuments" setting says; Arrange, Cascade and Tile act on
    // windows only.
    void ApplyDocumentView();
    void WriteFrameSettings();
    void FillViewMenu();
    TFindDialog* CreateFindDialog();
    TReplaceDialog* CreateReplaceDialog();

    // --- Walking the search results (Mainformfindfiles.cpp) ---
    QAction* NextResult1 = nullptr;
    QAction* PreviousResult1 = nullptr;
    QAction* SearchResults1 = nullptr;
    void NextResult1Click();
    void PreviousResult1Click();
    void SearchResults1Click();
    // Makes and docks a results window (there is none).
    TFileSearchResultsForm* CreateResultsWindow();
    // The results window on screen, or one made again with the rows of the
    // last one the user closed; null when there are no rows to show.
    TFileSearchResultsForm* ShownResultsWindow();
    bool ResultsToShow() const;
    void KeepClosedResults(const TKeptResults& kept);
    // Opens a match of the results with its `length` bytes selected.
    void OpenSearchResult(const QString& fileName, const TResultPlace& place);
    // The rows of the results window the user closed last.
    std::unique_ptr<TKeptResults> FKeptResults;
    // The file indexes of the roots Quick Open and the symbols were used on.
    std::unique_ptr<TFileIndexCache> FFileIndexes;
    // Made on first use.
    TQuickOpenForm* QuickOpenForm = nullptr;
    TSymbolNavigator* FSymbols = nullptr;

    std::unique_ptr<TIniFile> IniFile;
    std::unique_ptr<TDocumentManager> FDocuments;
    // The modeless Find dialog, created with the frame and only shown and hidden.
    TFindDialog* FindDialog1 = nullptr;
    // The modeless Replace dialog, made with the frame like Find's.
    TReplaceDialog* ReplaceDialog1 = nullptr;
    TMainFormDropTarget* FDropTarget = nullptr;
    QList<QAction*> FViewMenuDocuments;
    // Steps from the area's corner of the next new document window.
    int FDocumentSteps = 0;
};
