#pragma once

#include "search/Fileindex.h"

#include <QDialog>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QStringListModel;

// Quick Open: a few letters of a file's path, typed in order, list the
// matching files of a folder (the root) best first; Enter opens the chosen
// one and closes, Ctrl+Enter opens it and stays for the next. The root is the
// folder the user browses, or a bookmarked folder chosen in the popup. Each
// root's index is made when it is first used and kept (a few roots at most),
// so the next popup over it answers at once; while it is still being made,
// the list shows what was found so far and a line says how far it got.
class TQuickOpenForm : public QDialog {
    Q_OBJECT
public:
    // `indexes`: shared with others (not owned); null: the popup keeps its own.
    explicit TQuickOpenForm(TFileIndexCache* indexes = nullptr, QWidget* parent = nullptr);
    ~TQuickOpenForm() override;

    // The roots offered: `current` first (none when empty), then the
    // bookmarked folders; the first is chosen.
    void SetRoots(const QString& current, const QStringList& bookmarked);
    // What is left out of an index made from now on.
    void SetScope(const TSearchScopeOptions& scope) { FScope = scope; }
    // Shows the popup (or brings it forward) with its text selected.
    void Popup();
    QString CurrentRoot() const;
    // The results shown, relative to the root, best first.
    QStringList Results() const;

    QComboBox* RootComboBox = nullptr;
    QLineEdit* NameEdit = nullptr;
    QListView* ResultsList = nullptr;
    QLabel* ProgressLabel = nullptr;

    // Rows the list shows at most.
    static constexpr std::size_t ShownResults = 200;

signals:
    void OpenFileRequested(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChooseRoot(int index);
    void Ask();
    void TakeResults(const TFileQueryWorker::TResults& results);
    void ShowProgress();
    void OpenChosen(bool keepOpen);

    TFileQueryWorker* FWorker = nullptr;
    QStringListModel* FModel = nullptr;
    std::unique_ptr<TFileIndexCache> FOwnIndexes;
    TFileIndexCache* FIndexes = nullptr;
    TFileIndex* FIndex = nullptr;
    TSearchScopeOptions FScope;
    std::uint64_t FAsked = 0;
    std::uint64_t FMatched = 0;
    QStringList FResults;
};
