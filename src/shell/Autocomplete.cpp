/*
 * Connects a QLineEdit to a QCompleter drop-down whose rows come from a completion list. When the
 * user edits, TextEdited calls Suggest; Suggest takes the strings from Items, which expands and
 * reads the list again only when the folder part of the text changes or the cache is stale, then
 * filters them, shows the drop-down and may append the rest of the first match. An event filter on
 * the edit, on its focus proxy and on the drop-down handles Up/Down to open the list, Tab to step
 * through it, and Enter/Tab to leave it. TAutoComplete holds the settings, builds the completer
 * and its lists through Factory, and rebuilds everything with RefreshAC whenever a setting cannot
 * be pushed into the live objects; the host's own strings reach the lists through its OnExpand,
 * OnGetItem and OnGetItemCount handlers.
 */
#include "Autocomplete.h"

#include "platform/Exception.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QListView>
#include <QLineEdit>
#include <QStringListModel>

#include <utility>

// ---------------------------------------------------------------------------
// TACCompleter

TACCompleter::TACCompleter() = default;

TACCompleter::~TACCompleter()
{
    // The filters installed by Init are removed. The completer was created without a parent, so it
    // is deleted here by hand.
    if (FEdit)
        FEdit->removeEventFilter(this);
    if (FKeyWidget)
        FKeyWidget->removeEventFilter(this);
    delete FCompleter;
}

TACResult TACCompleter::Init(QLineEdit* edit, std::shared_ptr<TACObject> list, const QString&, const QString&)
{
    // An object can be initialized only once, and only with an edit; a second call returns
    // InvalidArg.
    if (!edit || FEdit)
        return TACResult::InvalidArg;
    FEdit = edit;
    FList = std::move(list);
    // The model's parent is this object, so it is deleted together with it.
    FModel = new QStringListModel(this);
    // The completer belongs to the edit's window so its drop-down stands over
    // it; it is ours to delete.
    FCompleter = new QCompleter(FModel, nullptr);
    FCompleter->setObjectName(QStringLiteral("AutoCompleteCompleter"));
    FCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    // The list is filtered here (prefix, word filter), so the completer shows
    // exactly what it is given.
    FCompleter->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    FCompleter->setWidget(edit);
    QAbstractItemView* popup = FCompleter->popup();
    popup->setObjectName(QStringLiteral("AutoCompleteDropDown"));
    popup->setAccessibleName(QStringLiteral("Suggestions"));
    if (auto* view = qobject_cast<QListView*>(popup))
        view->setUniformItemSizes(true);
    popup->installEventFilter(this);
    edit->installEventFilter(this);
    // An edit inside a combo box does not get its keys itself: the box has
    // the focus and hands them to it directly, past any event filter.
    FKeyWidget = edit->focusProxy();
    if (FKeyWidget)
        FKeyWidget->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, &TACCompleter::TextEdited);
    connect(FCompleter, qOverload<const QString&>(&QCompleter::activated), this, &TACCompleter::Activated);
    // Options set before Init were only stored; now that the drop-down exists, its reading
    // direction is applied.
    SetOptions(FOptions);
    return TACResult::Ok;
}

TACResult TACCompleter::Enable(bool enabled)
{
    FEnabled = enabled;
    // While disabled, TextEdited and eventFilter do nothing, so the drop-down is also hidden at
    // once.
    if (!enabled)
        HideDropDown();
    return TACResult::Ok;
}

TACResult TACCompleter::SetOptions(TACOptions options)
{
    FOptions = options;
    if (FCompleter)
        FCompleter->popup()->setLayoutDirection(options & acoRtlReading ? Qt::RightToLeft : Qt::LeftToRight);
    return TACResult::Ok;
}

TACResult TACCompleter::GetOptions(TACOptions* options) const
{
    if (!options)
        return TACResult::Pointer;
    *options = FOptions;
    return TACResult::Ok;
}

TACResult TACCompleter::GetDropDownStatus(unsigned* flags) const
{
    if (!flags)
        return TACResult::Pointer;
    *flags = FCompleter && FCompleter->popup()->isVisible() ? unsigned(acddVisible) : 0u;
    return TACResult::Ok;
}

TACResult TACCompleter::ResetEnumerator()
{
    // Marks the cache stale. If the drop-down is open, the suggestions are rebuilt at once from
    // the text last seen, without appending.
    FItemsStale = true;
    if (FEdit && FCompleter->popup()->isVisible())
        Suggest(FTyped, false);
    return TACResult::Ok;
}

QStringList TACCompleter::Matches() const
{
    return FModel ? FModel->stringList() : QStringList();
}

const QStringList& TACCompleter::Items(const QString& text)
{
    const QString root = ExpandRoot(text);
    // The list is expanded and read only for a new root or a stale cache. Example: "src/a" then
    // "src/ab" share the root "src/", so only filtering runs again; "src/ab/" expands anew.
    if (FItemsStale || root != FExpanded) {
        if (auto* list = dynamic_cast<TACList*>(FList.get()))
            list->Expand(root);
        // The previous count is passed as the size to reserve.
        FItems = FList ? EnumerateAll(*FList, FItems.size()) : QStringList();
        // Several lists may offer one string (a folder both remembered and on
        // the disk): the user is offered it once.
        if (dynamic_cast<TACObjMgr*>(FList.get()))
            FItems.removeDuplicates();
        FExpanded = root;
        FItemsStale = false;
    }
    return FItems;
}

void TACCompleter::TextEdited(const QString& text)
{
    if (!FEnabled)
        return;
    // Typing (not deleting) is what gets the rest appended.
    const bool typedOn = !std::exchange(FDeleting, false);
    // A completion that starts afresh reads the lists again.
    if (!FCompleter->popup()->isVisible())
        FItemsStale = true;
    FTyped = text;
    if (text.isEmpty()) {
        HideDropDown();
        return;
    }
    Suggest(text, typedOn);
}

void TACCompleter::Suggest(const QString& text, bool append)
{
    // Forgotten on every suggestion, so only the rest appended most recently can later be
    // accepted.
    FAppended.clear();
    const QStringList matches = FilterCompletions(Items(text), text, FOptions);
    if (FOptions & acoAutoSuggest)
        ShowDropDown(matches);
    // Appending happens only when the user typed forward, acoAutoAppend is set and something
    // matched.
    if (!append || !(FOptions & acoAutoAppend) || matches.isEmpty())
        return;
    const QString& first = matches.front();
    // Matches found only by the word filter do not start with the text and are never appended.
    // Example: "al" with first match "alpha.c" sets "al" + "pha.c" and selects the 5 characters
    // starting at 2.
    if (first.size() <= text.size() || !first.startsWith(text, Qt::CaseInsensitive))
        return;
    FEdit->setText(text + first.mid(text.size()));
    FEdit->setSelection(int(text.size()), int(first.size() - text.size()));
    FAppended = first;
}

bool TACCompleter::AppendedStillStands() const
{
    // True only while the selection still runs to the end and the text still equals the appended
    // string ignoring case, meaning the user has not changed it since.
    return !FAppended.isEmpty() && FEdit->hasSelectedText()
           && FEdit->selectionStart() + FEdit->selectedText().size() == FEdit->text().size()
           && FEdit->text().compare(FAppended, Qt::CaseInsensitive) == 0;
}

void TACCompleter::ShowDropDown(const QStringList& matches)
{
    // No matches closes the drop-down instead of showing an empty list.
    if (matches.isEmpty()) {
        HideDropDown();
        return;
    }
    FModel->setStringList(matches);
    FCompleter->complete();
}

void TACCompleter::HideDropDown()
{
    if (FCompleter)
        FCompleter->popup()->hide();
}

void TACCompleter::Activated(const QString& text)
{
    if (!FEdit)
        return;
    FEdit->setText(text);
    // Keeps FTyped in step with the accepted text, so ResetEnumerator rebuilds from it.
    FTyped = text;
}

bool TACCompleter::StepThroughList(int step)
{
    QAbstractItemView* popup = FCompleter->popup();
    const int rows = popup->model()->rowCount();
    if (rows == 0)
        return false;
    // With no current row, stepping forward lands on the first row and stepping back on the last.
    // Example: 3 rows, step -1 gives current 3 and next (3-1+3)%3 = 2.
    const int current = popup->currentIndex().isValid() ? popup->currentIndex().row() : (step > 0 ? -1 : rows);
    const int next = (current + step + rows) % rows;
    popup->setCurrentIndex(popup->model()->index(next, 0));
    return true;
}

// Enter or Tab while the drop-down is open. A string the user picked in the
// list (with the arrow keys or the mouse) takes the text's place, and Enter
// ends there. Otherwise the list only offered: what the user typed stays in
// the user's own letters, and the key does what it does without the list
// (Enter presses the dialog's default button, Tab moves on). QCompleter would
// put the list's first string in the text's place instead.
bool TACCompleter::LeaveDropDown(const QKeyEvent& key)
{
    if (!FEdit)
        return false;
    // The selection is read before hiding, so it is still available.
    const QModelIndexList picked = FCompleter->popup()->selectionModel()->selectedIndexes();
    HideDropDown();
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    if (!picked.isEmpty()) {
        Activated(picked.front().data().toString());
        if (enter)
            return true;
    } else if (AppendedStillStands()) {
        // Leaving the appended rest in place accepts the string it came
        // from, in that string's own spelling: "AL" completed to "ALpha.c"
        // is the file "alpha.c", and "ZQ" completed is the "zq_token" offered.
        Activated(FAppended);
    }
    // The key is sent again to the focused widget, so the window's own handling runs; returning
    // true swallows the original key.
    QWidget* target = FEdit->window()->focusWidget();
    QKeyEvent again(QEvent::KeyPress, key.key(), key.modifiers(), key.text(), key.isAutoRepeat());
    QApplication::sendEvent(target ? target : FEdit.data(), &again);
    return true;
}

bool TACCompleter::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are handled, and only while enabled after Init; everything else goes to the
    // base filter.
    if (event->type() != QEvent::KeyPress || !FEnabled || !FCompleter)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    QAbstractItemView* popup = FCompleter->popup();
    const bool typedInEdit = watched == FEdit.data() || (FKeyWidget && watched == FKeyWidget.data());
    // The drop-down receives the keys while it is open, so deletions there are recorded too.
    if (typedInEdit || watched == popup)
        FDeleting = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->matches(QKeySequence::Cut)
                    || key->matches(QKeySequence::DeleteEndOfWord) || key->matches(QKeySequence::DeleteStartOfWord);
    // With acoUpDownKeyDropsList, Up/Down on a closed drop-down reads the lists again and shows
    // every item when the text is empty, or the filtered items otherwise; the key is consumed.
    if (typedInEdit && !popup->isVisible() && (FOptions & acoUpDownKeyDropsList)
        && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
        FItemsStale = true;
        FTyped = FEdit->text();
        const QStringList& items = Items(FTyped);
        ShowDropDown(FTyped.isEmpty() ? items : FilterCompletions(items, FTyped, FOptions));
        return true;
    }
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (watched == popup && (FOptions & acoUseTab) && tab)
        return StepThroughList(key->key() == Qt::Key_Tab ? 1 : -1);
    if (watched == popup && (tab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
        return LeaveDropDown(*key);
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// TAutoComplete

TAutoComplete::TFactory TAutoComplete::Factory = &TAutoComplete::CreateInstance;

TACResult TAutoComplete::CreateInstance(TACClass kind, std::shared_ptr<TACObject>& object)
{
    // History and MRU have no implementation here and answer ClassNotRegistered, which RefreshAC
    // and GetACLists treat as "skip". Factory can be replaced to supply other objects.
    switch (kind) {
    case TACClass::AutoComplete:
        object = std::make_shared<TACCompleter>();
        return TACResult::Ok;
    case TACClass::Multi:
        object = std::make_shared<TACListMulti>();
        return TACResult::Ok;
    case TACClass::FileSystem:
        object = std::make_shared<TACListISF>();
        return TACResult::Ok;
    case TACClass::History:
    case TACClass::MRU:
        break;
    }
    return TACResult::ClassNotRegistered;
}

TAutoComplete::TAutoComplete() = default;

TAutoComplete::~TAutoComplete()
{
    // The drop-down and the lists hold handlers bound to this object.
    FAutoCompleteObject.reset();
    FFileSystemList.reset();
}

void TAutoComplete::Assign(const TAutoComplete& source)
{
    // The edit, the file-system options, the working folder and the working item are not copied;
    // RefreshAC rebuilds with this object's own values.
    if (&source == this)
        return;
    FEnabled = source.FEnabled;
    FOptions = source.FOptions;
    QuickComplete = source.QuickComplete;
    RegKeyPath = source.RegKeyPath;
    FSources = source.FSources;
    RefreshAC();
}

void TAutoComplete::RefreshAC()
{
    // The old objects are dropped first. Without an edit, or without any source, there is no
    // completion at all.
    FFileSystemList.reset();
    FAutoCompleteObject.reset();
    if (!FEditHandle || (!FSources && !UserStringsInUse()))
        return;
    std::shared_ptr<TACObject> created;
    const TACResult result = Factory(TACClass::AutoComplete, created);
    // A factory without a completer leaves completion off without an error.
    if (result == TACResult::ClassNotRegistered)
        return;
    auto object = std::dynamic_pointer_cast<TACCompleter>(created);
    if (!Succeeded(result) || !object)
        throw Exception(QStringLiteral("Could not create AutoComplete"));
    // Settings are pushed before Init; the enabled state only when it is off.
    UpdateOptions(object.get());
    if (!FEnabled)
        UpdateEnabled(object.get());
    std::shared_ptr<TACObject> lists = GetACLists();
    if (!Succeeded(object->Init(FEditHandle, lists, RegKeyPath, QuickComplete)))
        throw Exception(QStringLiteral("Could not initialize AutoComplete"));
    // Stored only after a successful Init, so a failure leaves no half-built completer.
    FAutoCompleteObject = std::move(object);
}

void TAutoComplete::AddList(const std::shared_ptr<TACObject>& list, TACObjMgr* manager,
                            std::shared_ptr<TACObject>& result, const char* addError)
{
    // Without a manager, the single list becomes the result itself.
    if (!manager) {
        result = list;
        return;
    }
    if (!Succeeded(manager->Append(list)))
        throw Exception(QString::fromLatin1(addError));
}

std::shared_ptr<TACObject> TAutoComplete::GetACLists()
{
    std::shared_ptr<TACObject> result;
    // Counts the requested sources; a manager is needed when more than one list may exist.
    // Example: acIFS plus the host's strings gives two, so a TACListMulti is used.
    const int shellLists = int(FSources.testFlag(acHistory)) + int(FSources.testFlag(acIFS)) + int(FSources.testFlag(acMRU));
    const bool several = shellLists > 1 || (shellLists == 1 && UserStringsInUse());
    std::shared_ptr<TACObject> managerObject;
    TACObjMgr* manager = nullptr;
    if (several) {
        if (!Succeeded(Factory(TACClass::Multi, managerObject))
            || !(manager = dynamic_cast<TACObjMgr*>(managerObject.get())))
            throw Exception(QStringLiteral("Could not create Object Manager"));
    }

    struct ShellList {
        TACSource source;
        TACClass kind;
        const char* createError;
        const char* addError;
    };
    // This order fixes the order of appending and reading: history, file system, MRU, then the
    // host's strings.
    static const ShellList shellSources[] = {
        {acHistory, TACClass::History, "Could not create History enumerator",
         "Could not add History enumerator to Object Manager"},
        {acIFS, TACClass::FileSystem, "Could not create IFS enumerator", "Could not add IFS enumerator to Object Manager"},
        {acMRU, TACClass::MRU, "Could not create MRU enumerator", "Could not add MRU enumerator to Object Manager"},
    };
    for (const ShellList& shell : shellSources) {
        if (!FSources.testFlag(shell.source))
            continue;
        std::shared_ptr<TACObject> list;
        const TACResult created = Factory(shell.kind, list);
        if (created == TACResult::ClassNotRegistered)
            continue;
        if (!Succeeded(created) || !list)
            throw Exception(QString::fromLatin1(shell.createError));
        if (shell.kind == TACClass::FileSystem) {
            // A working item takes precedence, and the folder is then not pushed. Options go last,
            // so acloCurrentDir reflects whichever of the two is set.
            if (!UpdateIFSWorkingItem(list.get()))
                UpdateIFSWorkingDir(list.get());
            UpdateIFSOptions(list.get());
        }
        AddList(list, manager, result, shell.addError);
        if (shell.kind == TACClass::FileSystem)
            FFileSystemList = list;
        // Without a manager there is only one list, so the first one created is the answer.
        if (!manager)
            return result;
    }

    if (UserStringsInUse()) {
        std::shared_ptr<TACObject> strings;
        try {
            // The handlers capture this; the destructor drops the completer and the lists first
            // for that reason.
            strings = std::make_shared<TUserStringsEnum>([this](const QString& value) { DoExpand(value); },
                                                         [this](uint32_t index, QString& value) { DoGetItem(index, value); },
                                                         [this](uint32_t& count) { DoGetItemCount(count); });
        } catch (const std::bad_alloc&) {
            throw Exception(QStringLiteral("Could not create User Strings enumerator"));
        }
        AddList(strings, manager, result, "Could not add User Strings enumerator to Object Manager");
    }
    return manager ? managerObject : result;
}

void TAutoComplete::ResetItems()
{
    if (!FAutoCompleteObject)
        return;
    unsigned status = 0;
    // If the status cannot be read, everything is rebuilt. When the drop-down is closed, nothing
    // needs doing, because the next completion run reads the lists again.
    if (!Succeeded(FAutoCompleteObject->GetDropDownStatus(&status))) {
        RefreshAC();
        return;
    }
    if (status & TACCompleter::acddVisible)
        FAutoCompleteObject->ResetEnumerator();
}

void TAutoComplete::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    // Each setter pushes the value into the live object; if there is none to take it, everything
    // is rebuilt.
    if (!UpdateEnabled(FAutoCompleteObject.get()))
        RefreshAC();
}

void TAutoComplete::SetOptions(TACOptions value)
{
    if (value == FOptions)
        return;
    FOptions = value;
    if (!UpdateOptions(FAutoCompleteObject.get()))
        RefreshAC();
}

void TAutoComplete::SetIFSOptions(TACListOptions value)
{
    if (value == FIFSOptions)
        return;
    FIFSOptions = value;
    if (!UpdateIFSOptions(FFileSystemList.get()))
        RefreshAC();
}

void TAutoComplete::SetSources(TACSources value)
{
    if (value == FSources)
        return;
    FSources = value;
    RefreshAC();
}

void TAutoComplete::SetEditHandle(QLineEdit* value)
{
    if (value == FEditHandle)
        return;
    FEditHandle = value;
    RefreshAC();
}

QString TAutoComplete::GetCurrentDirectory()
{
    if (auto* directory = dynamic_cast<TACCurrentWorkingDirectory*>(FFileSystemList.get())) {
        QString value;
        if (!Succeeded(directory->GetDirectory(&value)))
            throw Exception(QStringLiteral("Unable to get IFS current directory"));
        // The value read back from the list replaces the stored one.
        FCurrentDirectory = value;
    }
    return FCurrentDirectory;
}

void TAutoComplete::SetCurrentDirectory(const QString& value)
{
    if (value == FCurrentDirectory)
        return;
    FCurrentDirectory = value;
    // Options are pushed too, because acloCurrentDir depends on the folder. Clearing the folder
    // cannot be pushed, so it rebuilds.
    if (!UpdateIFSWorkingDir(FFileSystemList.get()) || !UpdateIFSOptions(FFileSystemList.get()))
        RefreshAC();
}

void TAutoComplete::SetWorkingItem(const QString& value)
{
    if (value == FWorkingItem)
        return;
    FWorkingItem = value;
    // As with SetCurrentDirectory, an empty item cannot be pushed, so it rebuilds without one.
    if (!UpdateIFSWorkingItem(FFileSystemList.get()) || !UpdateIFSOptions(FFileSystemList.get()))
        RefreshAC();
}

void TAutoComplete::DoExpand(const QString& value)
{
    if (OnExpand)
        OnExpand(value);
}

void TAutoComplete::DoGetItem(uint32_t index, QString& value)
{
    if (OnGetItem)
        OnGetItem(index, value);
}

void TAutoComplete::DoGetItemCount(uint32_t& count)
{
    // Without a handler, the count stays as the caller set it; TUserStringsEnum sets 0.
    if (OnGetItemCount)
        OnGetItemCount(count);
}

bool TAutoComplete::UpdateEnabled(TACObject* object)
{
    auto* completer = dynamic_cast<TACCompleter*>(object);
    if (!completer)
        return false;
    if (!Succeeded(completer->Enable(FEnabled)))
        throw Exception(QStringLiteral("Could not set AutoComplete Enabled state"));
    return true;
}

bool TAutoComplete::UpdateOptions(TACObject* object)
{
    auto* completer = dynamic_cast<TACCompleter*>(object);
    if (!completer)
        return false;
    if (!Succeeded(completer->SetOptions(FOptions)))
        throw Exception(QStringLiteral("Could not set AutoComplete Options"));
    return true;
}

bool TAutoComplete::UpdateIFSOptions(TACObject* list)
{
    auto* options = dynamic_cast<TACList2*>(list);
    if (!options)
        return false;
    TACListOptions flags = FIFSOptions;
    // The list resolves relative text against its working folder exactly when
    // it has one.
    flags.setFlag(acloCurrentDir, !FWorkingItem.isEmpty() || !FCurrentDirectory.isEmpty());
    if (!Succeeded(options->SetOptions(flags)))
        throw Exception(QStringLiteral("Could not set IFS options"));
    return true;
}

bool TAutoComplete::UpdateIFSWorkingDir(TACObject* list)
{
    auto* directory = dynamic_cast<TACCurrentWorkingDirectory*>(list);
    // An empty folder is not pushed and returns false, so the caller falls back or rebuilds.
    if (!directory || FCurrentDirectory.isEmpty())
        return false;
    if (!Succeeded(directory->SetDirectory(FCurrentDirectory)))
        throw Exception(QStringLiteral("Could not set IFS working directory"));
    return true;
}

bool TAutoComplete::UpdateIFSWorkingItem(TACObject* list)
{
    auto* folder = dynamic_cast<TACPersistFolder*>(list);
    // An empty item returns false, so GetACLists falls back to the working folder.
    if (!folder || FWorkingItem.isEmpty())
        return false;
    if (!Succeeded(folder->Initialize(FWorkingItem)))
        throw Exception(QStringLiteral("Unable to set IFS working item"));
    return true;
}
