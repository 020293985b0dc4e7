/*
 * Adds Go to Definition, Go to Symbol and Go to Symbol in Tree to the Search menu and drives them
 * and Quick Open. The file index cache and the symbol navigator are created on first use by
 * PrepareSymbols and then kept. Each later command sets their root folder and exclusion scope
 * again, so both follow the folder currently browsed. The three Go to commands, and Quick Open,
 * call PrepareSymbols before they use FSymbols.
 */
#include "Documentmanager.h"
#include "Mainform.h"
#include "Panelwidget.h"
#include "Symbolnavigator.h"
#include "config/Settingsschema.h"
#include "documents/Childform.h"
#include "platform/Inifile.h"
#include "search/Fileindex.h"
#include "search/Quickopenform.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>

void TMainForm::CreateGoToMenus()
{
    // F12, Ctrl+Shift+O and Ctrl+T are free in the frame; the editor's own
    // Ctrl+T (swap the line with the one above) gives way to the menu's.
    const auto add = [this](const char* name, const QString& caption, const QKeySequence& shortcut) {
        QAction* action = Search1->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        return action;
    };
    Search1->addSeparator()->setObjectName(QStringLiteral("N7"));
    GoToDefinition1 = add("GoToDefinition1", QStringLiteral("Go to &Definition"), QKeySequence(Qt::Key_F12));
    GoToSymbol1 = add("GoToSymbol1", QStringLiteral("Go to S&ymbol..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    GoToSymbolInTree1 = add("GoToSymbolInTree1", QStringLiteral("Go to Symbol in &Tree..."), QKeySequence(Qt::CTRL | Qt::Key_T));
    // Without universal-ctags the three actions stay disabled; their triggered handlers are still
    // connected.
    if (!TSymbolNavigator::Available()) {
        // Said where the user looks for them, and left disabled.
        const QString why = QStringLiteral("Needs universal-ctags, which is not installed");
        for (QAction* action : {GoToDefinition1, GoToSymbol1, GoToSymbolInTree1}) {
            action->setText(action->text() + QStringLiteral(" (needs universal-ctags)"));
            action->setToolTip(why);
            action->setStatusTip(why);
            action->setEnabled(false);
        }
    }
    connect(GoToDefinition1, &QAction::triggered, this, [this] {
        PrepareSymbols();
        FSymbols->GoToDefinition();
    });
    connect(GoToSymbol1, &QAction::triggered, this, [this] {
        PrepareSymbols();
        FSymbols->GoToSymbol();
    });
    connect(GoToSymbolInTree1, &QAction::triggered, this, [this] {
        PrepareSymbols();
        FSymbols->GoToSymbolInTree();
    });
}

QString TMainForm::GoToRoot() const
{
    // The root is the browsed folder, or else the active document's folder: "/home/u/a.txt" gives
    // "/home/u".
    QString root = FoldersFilesPanel->BrowsedFolder();
    if (root.isEmpty() && FDocuments->ActiveDocument())
        root = FDocuments->ActiveDocument()->FileName.section(u'/', 0, -2);
    // Trailing slashes are dropped, but a lone "/" is kept, so "/home/u//" becomes "/home/u".
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    return root;
}

TSearchScopeOptions TMainForm::GoToScope() const
{
    // What Find in Files leaves out is left out here too: the last exclude
    // patterns and whether ignored files are skipped.
    QStringList excludes;
    IniFile->ReadSectionValues(Settings::SearchExcludesSection, excludes);
    // Only the first entry of the excludes section counts, and only its value after the first '=':
    // an entry "0=*.o;*.tmp" gives "*.o;*.tmp".
    const QString exclude = excludes.isEmpty() ? QString() : excludes.first().section(u'=', 1);
    return {QString(), exclude, Settings::Read(*IniFile, Settings::SkipIgnoredFiles)};
}

void TMainForm::PrepareSymbols()
{
    if (!FFileIndexes)
        FFileIndexes = std::make_unique<TFileIndexCache>();
    // The navigator watches the documents already open, then each window the document manager
    // creates later; the connection's context is FSymbols, so it ends with the navigator.
    if (!FSymbols) {
        FSymbols = new TSymbolNavigator(*FDocuments, *FFileIndexes, *this);
        for (TChildForm* document : FDocuments->Documents())
            FSymbols->Watch(document);
        connect(FDocuments.get(), &TDocumentManager::WindowCreated, FSymbols, [this](QMdiSubWindow* window) {
            FSymbols->Watch(qobject_cast<TChildForm*>(window->widget()));
        });
    }
    // Done on every call, since the browsed folder and the exclude settings may have changed since
    // the last one.
    FSymbols->SetRoot(GoToRoot(), GoToScope());
}

void TMainForm::QuickOpen1Click()
{
    // The cache must exist before the form, which is handed FFileIndexes on creation.
    PrepareSymbols();
    if (!QuickOpenForm) {
        QuickOpenForm = new TQuickOpenForm(FFileIndexes.get(), this);
        connect(QuickOpenForm, &TQuickOpenForm::OpenFileRequested, this, [this](const QString& path) { FDocuments->OpenFile(path); });
    }
    QuickOpenForm->SetScope(GoToScope());
    QuickOpenForm->SetRoots(GoToRoot(), FoldersFilesPanel->BookmarkedFolders());
    QuickOpenForm->Popup();
}
