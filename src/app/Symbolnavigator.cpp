/*
 * Connects the active editor, a shared file-index cache and ctags-based tag builders to one
 * symbols form. EnsureTags creates the root's builder and index on first need. The full build
 * starts only when the index reports Ready, either at once or from the index's Changed signal.
 * FWaiting records what a later builder change should redo on the form. Open joins relative tag
 * paths to the root the form was filled for, then gives focus back to the editor.
 */
#include "Symbolnavigator.h"

#include "Documentmanager.h"
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "search/Fileindex.h"
#include "search/Symbolsform.h"
#include "search/Tagsbuilder.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

TSymbolNavigator::TSymbolNavigator(TDocumentManager& documents, TFileIndexCache& indexes, QWidget& window)
    : QObject(&window), FDocuments(documents), FIndexes(indexes), FWindow(window)
{
    FForm = new TSymbolsForm(&window);
    // FFormRoot is used because Go to Symbol tags are relative to the document's folder, not to
    // FRoot.
    connect(FForm, &TSymbolsForm::TagChosen, this, [this](const TTag& tag) { Open(tag, FFormRoot); });
    // The cache calls this before dropping an index, so FIndex never points to a freed index. The
    // entry is keyed by this object, and the destructor removes it.
    FIndexes.BeforeDrop[this] = [this](TFileIndex* index) {
        if (index == FIndex)
            FIndex = nullptr;
    };
}

TSymbolNavigator::~TSymbolNavigator()
{
    // Without this, the cache would call into a destroyed navigator.
    FIndexes.BeforeDrop.erase(this);
}

bool TSymbolNavigator::Available()
{
    return !TTagsBuilder::CtagsProgram().isEmpty();
}

void TSymbolNavigator::SetRoot(const QString& root, const TSearchScopeOptions& scope)
{
    QString folder = root;
    // Trailing slashes are trimmed but a lone "/" stays: "/src//" becomes "/src".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    // Only Exclude and SkipIgnored are compared. An unchanged root and scope keep the builder and
    // its tags.
    if (folder == FRoot && scope.Exclude == FScope.Exclude && scope.SkipIgnored == FScope.SkipIgnored)
        return;
    FRoot = folder;
    FScope = scope;
    // The old root's tags are dropped; the next EnsureTags builds them for the new root.
    FBuilder.reset();
    FBuildStarted = false;
    // Disconnecting stops the old index's signals from starting a build or an update for the new
    // root.
    if (FIndex)
        disconnect(FIndex, nullptr, this, nullptr);
    FIndex = nullptr;
}

QString TSymbolNavigator::Relative(const QString& path) const
{
    // With root "/src", the path "/src/a/b.cpp" gives "a/b.cpp", while "/srcx/c" gives an empty
    // string. The added slash keeps sibling folders from matching.
    const QString prefix = FRoot.endsWith(u'/') ? FRoot : FRoot + u'/';
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

void TSymbolNavigator::EnsureTags()
{
    // Without a root, FBuilder stays null, which every caller checks.
    if (FRoot.isEmpty())
        return;
    if (!FBuilder) {
        FBuilder = std::make_unique<TTagsBuilder>(FRoot);
        // Each change updates the status. A waiting definition is shown again once building stops,
        // and the tree list is refreshed only while the form is visible.
        connect(FBuilder.get(), &TTagsBuilder::Changed, this, [this] {
            FForm->SetStatus(StatusText());
            if (FWaiting == TWaiting::Definition && !FBuilder->IsBuilding())
                ShowDefinitions(FWaitingWord);
            else if (FWaiting == TWaiting::Tree && FForm->isVisible())
                FForm->Refresh();
        });
    }
    if (!FIndex) {
        FIndex = FIndexes.IndexFor(FRoot, FScope);
        connect(FIndex, &TFileIndex::Changed, this, [this] {
            // StartBuild itself waits for Ready, so every index change may try it.
            if (!FBuildStarted)
                StartBuild();
        });
        connect(FIndex, &TFileIndex::FileChanged, this, [this](const QString& relative) {
            // Before the first build, written files need no update: the full build will read them.
            if (FBuilder && FBuildStarted)
                FBuilder->UpdateFile(relative);
        });
    }
    // The build starts here when the index was already Ready, for example from an earlier use of
    // the cache.
    StartBuild();
}

void TSymbolNavigator::StartBuild()
{
    // One build per builder. The index must be Ready so that PathList is complete.
    if (FBuildStarted || !FIndex || !FBuilder || FIndex->Progress().State != TFileIndex::TState::Ready)
        return;
    FBuildStarted = true;
    FBuilder->Build(FIndex->PathList());
    FForm->SetStatus(StatusText());
}

QString TSymbolNavigator::StatusText() const
{
    // The checks run in order: missing ctags, no builder, a problem, listing, tagging, and finally
    // the count of symbols.
    if (!Available())
        return QStringLiteral("Symbols need universal-ctags, which is not installed");
    if (!FBuilder)
        return QString();
    if (!FBuilder->Problem().isEmpty())
        return QStringLiteral("Tags of %1: %2").arg(FRoot, FBuilder->Problem());
    if (!FBuildStarted)
        return QStringLiteral("Listing the files of %1...").arg(FRoot);
    if (FBuilder->IsBuilding())
        return QStringLiteral("Tagging %1...").arg(FRoot);
    const auto index = FBuilder->Index();
    QString text = QStringLiteral("%1 symbols in %2").arg(index->Count()).arg(FRoot);
    if (index->Skipped() != 0)
        text += QStringLiteral("; %1 lines of the tags skipped").arg(index->Skipped());
    return text;
}

void TSymbolNavigator::GoToDefinition()
{
    TChildForm* document = FDocuments.ActiveDocument();
    // The command does nothing for a document in paged view.
    if (!document || document->PagedView)
        return;
    int line = 0, index = 0;
    document->SynMemo1->getCursorPosition(&line, &index);
    const QString word = document->SynMemo1->wordAtLineIndex(line, index);
    if (word.isEmpty()) {
        document->ShowNotice(QStringLiteral("No word at the caret"));
        return;
    }
    EnsureTags();
    ShowDefinitions(word);
}

void TSymbolNavigator::ShowDefinitions(const QString& word)
{
    // The wait is cleared first and set again below only while the tags are still being made.
    FWaiting = TWaiting::Nothing;
    if (!FBuilder)
        return;
    TChildForm* document = FDocuments.ActiveDocument();
    // The active document's path relative to the root goes with the query; it is empty when there
    // is no document or the file lies outside the root.
    const std::vector<TTag> tags =
        FBuilder->Index()->Definitions(word, document ? Relative(document->FileName) : QString());
    FFormRoot = FRoot;
    // A single definition opens directly, without the list.
    if (tags.size() == 1) {
        FForm->hide();
        Open(tags.front(), FRoot);
        return;
    }
    // Only a finished build with no match gives a notice. The builder's problem is shown if it has
    // one.
    if (tags.empty() && !FBuilder->IsBuilding() && FBuildStarted) {
        FForm->hide();
        if (document)
            document->ShowNotice(FBuilder->Problem().isEmpty()
                                     ? QStringLiteral("No definition of %1 in %2").arg(word, FRoot)
                                     : QStringLiteral("No definitions: %1").arg(FBuilder->Problem()));
        return;
    }
    // Several, or the tags are still being made: the list, which follows.
    if (tags.empty()) {
        // Until the build is done, the word is kept, and the builder's Changed calls
        // ShowDefinitions again with it.
        FWaiting = TWaiting::Definition;
        FWaitingWord = word;
    }
    FForm->SetTags(tags);
    FForm->SetStatus(StatusText());
    FForm->Popup(QStringLiteral("Definitions of %1").arg(word));
}

void TSymbolNavigator::GoToSymbol()
{
    TChildForm* document = FDocuments.ActiveDocument();
    if (!document)
        return;
    // Clearing the wait stops the root builder's changes from refreshing the form over this
    // document's symbols.
    FWaiting = TWaiting::Nothing;
    const QFileInfo file(document->FileName);
    FFormRoot = file.path();
    // Each call makes a new builder over the file's folder. It replaces and destroys the previous
    // one, and that builder's connection goes with it.
    FDocumentTags = std::make_unique<TTagsBuilder>(file.path());
    connect(FDocumentTags.get(), &TTagsBuilder::Changed, this, [this] {
        const auto index = FDocumentTags->Index();
        std::vector<TTag> tags;
        if (!FDocumentTags->Problem().isEmpty()) {
            FForm->SetStatus(QStringLiteral("Symbols: %1").arg(FDocumentTags->Problem()));
        } else {
            FForm->SetTags(index->AllSymbols());
            FForm->SetStatus(QStringLiteral("%1 symbols").arg(index->Count()));
        }
    });
    // The list is emptied before the popup, so symbols from the last use do not show during
    // tagging.
    FForm->SetTags({});
    FForm->SetStatus(QStringLiteral("Tagging %1...").arg(file.fileName()));
    FForm->Popup(QStringLiteral("Go to Symbol"));
    // The build is started after the connect, so its Changed is not missed.
    FDocumentTags->Build(QStringList{file.fileName()});
}

void TSymbolNavigator::GoToSymbolInTree()
{
    EnsureTags();
    if (!FBuilder)
        return;
    // The tree's list follows the builder's changes while the form is visible.
    FWaiting = TWaiting::Tree;
    FFormRoot = FRoot;
    FForm->SetSearch([this](const QString& filter) {
        // FBuilder is checked again inside the search function, because SetRoot may reset the
        // builder while the form still holds this function.
        return FBuilder ? FBuilder->Index()->Search(TFuzzyQuery(filter), TSymbolsForm::ShownSymbols) : std::vector<TTag>();
    });
    FForm->SetStatus(StatusText());
    FForm->Popup(QStringLiteral("Go to Symbol in Tree"));
}

void TSymbolNavigator::Open(const TTag& tag, const QString& root)
{
    FWaiting = TWaiting::Nothing;
    // Absolute tag paths are used as given. With root "/src", the tag file "a/b.h" becomes
    // "/src/a/b.h".
    const QString path = tag.File.startsWith(u'/') ? tag.File : root + u'/' + tag.File;
    FDocuments.OpenFileAt(path, tag.Line);
    // Back to the document from the list: its editor has the next key.
    FWindow.activateWindow();
    // Focus is set at the next turn of the event loop, after the window's activation, and only if
    // the editor is enabled.
    QTimer::singleShot(0, this, [this] {
        if (TChildForm* document = FDocuments.ActiveDocument(); document && document->SynMemo1->isEnabled())
            document->SynMemo1->setFocus();
    });
}

void TSymbolNavigator::Watch(TChildForm* document)
{
    if (!document || !document->SynMemo1)
        return;
    // The viewport receives the mouse clicks and the editor receives the shortcut events.
    document->SynMemo1->viewport()->installEventFilter(this);
    document->SynMemo1->installEventFilter(this);
}

bool TSymbolNavigator::eventFilter(QObject* watched, QEvent* event)
{
    // The editor claims Ctrl+T for itself before the menu sees it; Go to
    // Symbol in Tree has it wherever it can run.
    if (event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_T)) {
        // Ignoring the override leaves Ctrl+T to the window's shortcut, and returning true keeps
        // the editor from seeing the event.
        event->ignore();
        return true;
    }
    // A Ctrl+left-click release queues Go to Definition, so the click has placed the caret first.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The click has put the caret on the word by the time this runs.
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier) && Available())
            QTimer::singleShot(0, this, [this] { GoToDefinition(); });
    }
    // All other events pass through unchanged.
    return QObject::eventFilter(watched, event);
}
