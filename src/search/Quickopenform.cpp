/*
 * Shows a Quick Open dialog that looks up files below a chosen root folder and emits the full path
 * of the one picked. SetRoots fills the folder list and ChooseRoot gets that root's index from the
 * cache (FIndexes) and follows its Changed signal. Each edit of the name calls Ask, which hands
 * the text to the worker and keeps the serial it returns in FAsked. TakeResults accepts only the
 * answer carrying that serial, then fills the list model and the progress line. The cache's
 * BeforeDrop callback, keyed by this form, drains the worker and clears FIndex before an index is
 * dropped; the destructor drains the worker and removes that callback.
 */
#include "search/Quickopenform.h"

#include "platform/Dialogflags.h"
#include "platform/Filenames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QStringListModel>

TQuickOpenForm::TQuickOpenForm(TFileIndexCache* indexes, QWidget* parent)
    : QDialog(parent, DialogWindowFlags)
{
    // With no cache given, the form makes its own, and FOwnIndexes keeps it alive for as long as
    // the form lives.
    if (!indexes) {
        FOwnIndexes = std::make_unique<TFileIndexCache>();
        indexes = FOwnIndexes.get();
    }
    FIndexes = indexes;
    setObjectName(QStringLiteral("QuickOpenForm"));
    setWindowTitle(QStringLiteral("Quick Open"));
    setAccessibleName(QStringLiteral("Quick Open"));

    auto* rootLabel = new QLabel(QStringLiteral("&Folder:"), this);
    RootComboBox = new QComboBox(this);
    RootComboBox->setObjectName(QStringLiteral("RootComboBox"));
    RootComboBox->setAccessibleName(QStringLiteral("Folder"));
    // The "&" in the label makes Alt+F a shortcut that moves the focus to the buddy combo box.
    rootLabel->setBuddy(RootComboBox);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setAccessibleName(QStringLiteral("File name"));
    NameEdit->setPlaceholderText(QStringLiteral("Letters of the path, in order"));
    nameLabel->setBuddy(NameEdit);
    ResultsList = new QListView(this);
    ResultsList->setObjectName(QStringLiteral("ResultsList"));
    ResultsList->setAccessibleName(QStringLiteral("Matching files"));
    // Rows are all the same height, so the view need not measure each row when it holds up to
    // ShownResults of them.
    ResultsList->setUniformItemSizes(true);
    ResultsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FModel = new QStringListModel(this);
    ResultsList->setModel(FModel);
    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setAccessibleName(QStringLiteral("Progress"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(rootLabel, 0, 0);
    layout->addWidget(RootComboBox, 0, 1);
    layout->addWidget(nameLabel, 1, 0);
    layout->addWidget(NameEdit, 1, 1);
    layout->addWidget(ResultsList, 2, 0, 1, 2);
    layout->addWidget(ProgressLabel, 3, 0, 1, 2);
    resize(640, 420);

    FWorker = new TFileQueryWorker(this);
    // No search may run over an index that goes.
    FIndexes->BeforeDrop[this] = [this](TFileIndex* index) {
        FWorker->Drain();
        // The drain comes first; only then is FIndex cleared if it is the index going away, so
        // later calls to Ask and ShowProgress see no folder.
        if (index == FIndex)
            FIndex = nullptr;
    };
    connect(FWorker, &TFileQueryWorker::Answered, this, &TQuickOpenForm::TakeResults);
    // textEdited fires only when the user types, not on setText.
    connect(NameEdit, &QLineEdit::textEdited, this, [this] { Ask(); });
    connect(RootComboBox, &QComboBox::activated, this, &TQuickOpenForm::ChooseRoot);
    connect(ResultsList, &QListView::activated, this, [this] { OpenChosen(false); });
    // Both widgets pass their keys through eventFilter, so Enter and the arrow keys behave the
    // same in the edit and in the list.
    NameEdit->installEventFilter(this);
    ResultsList->installEventFilter(this);
}

TQuickOpenForm::~TQuickOpenForm()
{
    FWorker->Drain();
    // A shared cache outlives the popup: it must not call back into it.
    FIndexes->BeforeDrop.erase(this);
}

void TQuickOpenForm::SetRoots(const QString& current, const QStringList& bookmarked)
{
    RootComboBox->clear();
    QStringList roots;
    if (!current.isEmpty())
        roots << current;
    for (const QString& folder : bookmarked)
        if (!folder.isEmpty())
            roots << folder;
    for (QString root : roots) {
        // Trailing slashes are cut so that "/a/" and "/a" count as one root; the size check keeps
        // "/" itself.
        while (root.size() > 1 && root.endsWith(u'/'))
            root.chop(1);
        // A root that is both current and bookmarked appears once, in the first position it was
        // seen.
        if (RootComboBox->findData(root) < 0)
            RootComboBox->addItem(DisplayFileName(root), root);
    }
    // With no roots, nothing is chosen, and the previous FIndex stays.
    if (RootComboBox->count() > 0)
        ChooseRoot(0);
}

QString TQuickOpenForm::CurrentRoot() const
{
    return FIndex ? FIndex->Root() : QString();
}

QStringList TQuickOpenForm::Results() const
{
    return FResults;
}

void TQuickOpenForm::Popup()
{
    show();
    raise();
    activateWindow();
    NameEdit->setFocus();
    NameEdit->selectAll();
    Ask();
}

void TQuickOpenForm::ChooseRoot(int index)
{
    if (index < 0 || index >= RootComboBox->count())
        return;
    RootComboBox->setCurrentIndex(index);
    // FScope only matters when the cache has to make a new index, so choosing a root again may
    // return the same index.
    TFileIndex* chosen = FIndexes->IndexFor(RootComboBox->itemData(index).toString(), FScope);
    if (chosen != FIndex) {
        // The old index's signals are cut so that a root no longer chosen cannot trigger Ask.
        if (FIndex)
            disconnect(FIndex, nullptr, this, nullptr);
        FIndex = chosen;
        connect(FIndex, &TFileIndex::Changed, this, [this] {
            // A hidden popup still updates its progress line but sends no query.
            ShowProgress();
            if (isVisible())
                Ask();
        });
    }
    // The results shown belong to the previous root, so they are cleared at once rather than
    // waiting for the next answer.
    FResults.clear();
    FModel->setStringList({});
    ShowProgress();
    if (isVisible())
        Ask();
}

void TQuickOpenForm::Ask()
{
    if (FIndex)
        FAsked = FWorker->Ask(FIndex, NameEdit->text(), ShownResults);
}

void TQuickOpenForm::TakeResults(const TFileQueryWorker::TResults& results)
{
    // An answer to an older question is no use: a newer one is coming.
    if (results.Serial != FAsked)
        return;
    // The chosen row's text is read before setStringList resets the model and loses the selection.
    const QString chosen = ResultsList->currentIndex().data().toString();
    FResults = results.Paths;
    FMatched = results.Matched;
    QStringList shown;
    shown.reserve(FResults.size());
    for (const QString& path : FResults)
        shown << DisplayFileName(path);
    FModel->setStringList(shown);
    // The row chosen stays chosen while more results come in; else the best.
    const qsizetype row = std::max<qsizetype>(shown.indexOf(chosen), 0);
    if (!shown.isEmpty())
        ResultsList->setCurrentIndex(FModel->index(int(row)));
    // This runs after FMatched is set, so the count shown is the new one.
    ShowProgress();
}

void TQuickOpenForm::ShowProgress()
{
    if (!FIndex) {
        ProgressLabel->setText(QStringLiteral("No folder to look in"));
        return;
    }
    const TFileIndex::TProgress progress = FIndex->Progress();
    const QLocale locale;
    // For example, 1234 files in 56 folders shows "Indexing: 1,234 files in 56 folders so far"
    // under an English locale; with text typed and 7 matches, a finished index shows "7 matching;
    // 1,234 files".
    QString text = progress.State == TFileIndex::TState::Indexing
        ? QStringLiteral("Indexing: %1 files in %2 folders so far").arg(locale.toString(progress.Files), locale.toString(progress.Folders))
        : QStringLiteral("%1 files").arg(locale.toString(progress.Files));
    if (!NameEdit->text().isEmpty())
        text = QStringLiteral("%1 matching; ").arg(locale.toString(FMatched)) + text;
    if (progress.Unreadable != 0)
        text += QStringLiteral("; %1 folders could not be read").arg(locale.toString(progress.Unreadable));
    if (progress.Unwatched != 0)
        text += QStringLiteral("; changes in %1 folders are not followed (no inotify watches left)")
                    .arg(locale.toString(progress.Unwatched));
    ProgressLabel->setText(text);
}

void TQuickOpenForm::OpenChosen(bool keepOpen)
{
    // With no current row, row 0 is used, so Enter opens the best match.
    const int row = ResultsList->currentIndex().isValid() ? ResultsList->currentIndex().row() : 0;
    // Empty results make row 0 equal the size, so nothing opens.
    if (!FIndex || row >= FResults.size())
        return;
    // FResults holds paths relative to the root. Root "/src" and "a/b.cpp" give "/src/a/b.cpp";
    // root "/" gives "/a/b.cpp" with no doubled slash.
    const QString path = FIndex->Root() + (FIndex->Root().endsWith(u'/') ? QString() : QStringLiteral("/")) + FResults[row];
    if (!keepOpen)
        hide();
    emit OpenFileRequested(path);
    // With Ctrl held, the popup is brought forward again after the emit returns, so the next name
    // can be typed at once.
    if (keepOpen) {
        raise();
        activateWindow();
        NameEdit->setFocus();
    }
}

bool TQuickOpenForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl decides keepOpen; the key is consumed so that it goes no further into the dialog.
        OpenChosen(key->modifiers() & Qt::ControlModifier);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The edit keeps the focus; the list moves.
        if (watched == NameEdit) {
            // A copy goes to the list, so its current row moves while the focus stays in the edit.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(ResultsList, &copy);
            return true;
        }
        // In the list itself these keys take their normal course.
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
