#pragma once

#include "Aclists.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QCompleter;
class QKeyEvent;
class QLineEdit;
class QWidget;
class QStringListModel;

// The drop-down side of completion for one line edit, over QCompleter: it
// asks its list for the strings that complete what the user typed, shows
// them (auto-suggest), appends the rest of the first one selected so that
// typing replaces it (auto-append), opens on Up/Down and walks the list with
// Tab when told to.
class TACCompleter : public QObject, public TACObject {
    Q_OBJECT
public:
    enum : unsigned { acddVisible = 0x1 };

    TACCompleter();
    ~TACCompleter() override;

    TACResult Init(QLineEdit* edit, std::shared_ptr<TACObject> list, const QString& regKeyPath,
                   const QString& quickComplete);
    TACResult Enable(bool enabled);
    TACResult SetOptions(TACOptions options);
    TACResult GetOptions(TACOptions* options) const;
    TACResult GetDropDownStatus(unsigned* flags) const;
    // Reads the list again and refreshes the open drop-down.
    TACResult ResetEnumerator();

    QCompleter* Completer() const { return FCompleter; }
    bool IsEnabled() const { return FEnabled; }
    // The strings the drop-down offers now.
    QStringList Matches() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TextEdited(const QString& text);
    void Activated(const QString& text);
    // Offers the completions of `text`; `append` completes inline as well.
    void Suggest(const QString& text, bool append);
    const QStringList& Items(const QString& text);
    void ShowDropDown(const QStringList& matches);
    void HideDropDown();
    bool StepThroughList(int step);
    bool LeaveDropDown(const QKeyEvent& key);
    // The rest of a string appended inline is still there, selected, untouched.
    bool AppendedStillStands() const;

    QPointer<QLineEdit> FEdit;
    QPointer<QWidget> FKeyWidget; // the widget that takes the edit's keys, when not the edit
    std::shared_ptr<TACObject> FList;
    QCompleter* FCompleter = nullptr;
    QStringListModel* FModel = nullptr;
    TACOptions FOptions;
    bool FEnabled = true;
    // Strings read from the list for the prefix last expanded; read again when
    // a completion starts afresh, the prefix changes or the host resets them.
    QStringList FItems;
    QString FExpanded;
    bool FItemsStale = true;
    // The text as the user typed it, without what was appended inline.
    QString FTyped;
    // The string whose rest was appended to it, if any.
    QString FAppended;
    // The key being handled deletes text: nothing is appended after it.
    bool FDeleting = false;
};

// Completion for one edit: which lists it draws on (the file system, the
// host's own strings through three handlers; history and most-recently-used
// lists do not exist here and are skipped), how it behaves, and the
// completion objects built for the edit it serves. Every setting is applied
// to the live objects in place where they allow it, otherwise by a rebuild.
class TAutoComplete {
public:
    using TExpandEvent = std::function<void(const QString& value)>;
    using TGetItemEvent = std::function<void(uint32_t index, QString& value)>;
    using TGetItemCountEvent = std::function<void(uint32_t& count)>;
    // Makes the object of one kind; ClassNotRegistered when it does not exist.
    using TFactory = std::function<TACResult(TACClass kind, std::shared_ptr<TACObject>& object)>;

    TAutoComplete();
    ~TAutoComplete();
    TAutoComplete(const TAutoComplete&) = delete;
    TAutoComplete& operator=(const TAutoComplete&) = delete;

    // Copies Enabled, Options, QuickComplete, RegKeyPath and Sources, then
    // rebuilds.
    void Assign(const TAutoComplete& source);
    void RefreshAC();
    std::shared_ptr<TACObject> GetACLists();
    // Makes the drop-down read the lists again, e.g. after the host's strings
    // changed.
    void ResetItems();

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    TACOptions Options() const { return FOptions; }
    void SetOptions(TACOptions value);
    TACListOptions IFSOptions() const { return FIFSOptions; }
    void SetIFSOptions(TACListOptions value);
    TACSources Sources() const { return FSources; }
    void SetSources(TACSources value);
    QString GetCurrentDirectory();
    void SetCurrentDirectory(const QString& value);
    // The working folder of the file-system list given as an item: the folder
    // the item stands for.
    const QString& WorkingItem() const { return FWorkingItem; }
    void SetWorkingItem(const QString& value);
    QLineEdit* EditHandle() const { return FEditHandle; }
    void SetEditHandle(QLineEdit* value);

    // Used at the next rebuild.
    QString QuickComplete;
    QString RegKeyPath;

    TExpandEvent OnExpand;
    TGetItemEvent OnGetItem;
    TGetItemCountEvent OnGetItemCount;

    void DoExpand(const QString& value);
    void DoGetItem(uint32_t index, QString& value);
    void DoGetItemCount(uint32_t& count);

    bool UpdateEnabled(TACObject* object);
    bool UpdateOptions(TACObject* object);
    bool UpdateIFSOptions(TACObject* list);
    bool UpdateIFSWorkingDir(TACObject* list);
    bool UpdateIFSWorkingItem(TACObject* list);

    TACCompleter* AutoCompleteObject() const { return FAutoCompleteObject.get(); }
    TACObject* FileSystemList() const { return FFileSystemList.get(); }

    // How completion objects are made; tests put their own in its place.
    static TFactory Factory;
    static TACResult CreateInstance(TACClass kind, std::shared_ptr<TACObject>& object);

private:
    bool UserStringsInUse() const { return OnGetItem && OnGetItemCount; }
    void AddList(const std::shared_ptr<TACObject>& list, TACObjMgr* manager, std::shared_ptr<TACObject>& result,
                 const char* addError);

    std::shared_ptr<TACCompleter> FAutoCompleteObject;
    std::shared_ptr<TACObject> FFileSystemList;
    QString FCurrentDirectory;
    QPointer<QLineEdit> FEditHandle;
    bool FEnabled = true;
    TACListOptions FIFSOptions = acloFileSysOnly;
    TACOptions FOptions = acoAutoAppend;
    TACSources FSources;
    QString FWorkingItem;
};
