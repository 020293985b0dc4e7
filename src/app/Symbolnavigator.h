#pragma once

#include "search/Searchscope.h"
#include "search/Tagsindex.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;
class TChildForm;
class TDocumentManager;
class TFileIndex;
class TFileIndexCache;
class TSymbolsForm;
class TTagsBuilder;

// The symbol commands of the frame: Go to Definition (F12, Ctrl+click) on
// the word at the caret, Go to Symbol in the active document, Go to Symbol in
// Tree over the root's tags. The root's tags are made in the background when
// a command first needs them (the files its Quick Open index lists, so the
// same excludes and ignore files apply) and kept current from the index's
// notices of written files; the active document's own symbols are tagged
// afresh from its file on each Go to Symbol.
class TSymbolNavigator : public QObject {
    Q_OBJECT
public:
    TSymbolNavigator(TDocumentManager& documents, TFileIndexCache& indexes, QWidget& window);
    ~TSymbolNavigator() override;

    // Whether ctags is there; the commands are disabled without it.
    static bool Available();

    // The folder whose tags the commands use, and what is left out of it.
    void SetRoot(const QString& root, const TSearchScopeOptions& scope);

    void GoToDefinition();
    void GoToSymbol();
    void GoToSymbolInTree();
    // Ctrl+click in the document's editor goes to the definition.
    void Watch(TChildForm* document);

    TSymbolsForm* Form() const { return FForm; }
    TTagsBuilder* Builder() const { return FBuilder.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnsureTags();
    void StartBuild();
    QString StatusText() const;
    void ShowDefinitions(const QString& word);
    void Open(const TTag& tag, const QString& root);
    QString Relative(const QString& path) const;

    TDocumentManager& FDocuments;
    TFileIndexCache& FIndexes;
    QWidget& FWindow;
    QString FRoot;
    TSearchScopeOptions FScope;
    TFileIndex* FIndex = nullptr;
    std::unique_ptr<TTagsBuilder> FBuilder;
    std::unique_ptr<TTagsBuilder> FDocumentTags;
    bool FBuildStarted = false;
    TSymbolsForm* FForm = nullptr;
    // What the form shows while the tags are made: the word of a Go to
    // Definition that is waiting for them, or the tree's search.
    enum class TWaiting { Nothing, Definition, Tree } FWaiting = TWaiting::Nothing;
    QString FWaitingWord;
    QString FFormRoot;
};
