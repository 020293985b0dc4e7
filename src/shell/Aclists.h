#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The completion lists behind TAutoComplete, free of any window. They follow
// the contract of the list objects an auto-complete drop-down talks to: an
// enumerator of strings (Next/Skip/Reset/Clone) that can be told which
// prefix the user is expanding. Capabilities are separate interfaces, asked
// for with dynamic_cast (a missing one is "not supported"); lifetime is
// shared ownership.

// What an operation on a completion object answers.
enum class TACResult {
    Ok,                 // done; for Next/Skip: everything asked for
    False,              // done, but fewer strings than asked for
    InvalidArg,
    Pointer,            // a required out argument was null
    Unexpected,         // the host's handler threw
    ClassNotRegistered, // this kind of object does not exist here
    Fail,
};

inline bool Succeeded(TACResult result)
{
    return result == TACResult::Ok || result == TACResult::False;
}

// Completion behaviour; each value is its flag.
enum TACOption : unsigned {
    acoAutoAppend = 0x2,
    acoAutoSuggest = 0x1,
    acoFilterPrefixes = 0x8,
    acoNoPrefixFiltering = 0x100,
    acoRtlReading = 0x40,
    acoSearch = 0x4,
    acoUseTab = 0x10,
    acoUpDownKeyDropsList = 0x20,
    acoWordFilter = 0x80,
};
Q_DECLARE_FLAGS(TACOptions, TACOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TACOptions)

// Options of the file-system list; each value is its flag.
enum TACListOption : unsigned {
    acloCurrentDir = 0x1,
    acloDesktop = 0x4,
    acloFavorites = 0x8,
    acloFileSysDirs = 0x20,
    acloFileSysOnly = 0x10,
    acloMyComputer = 0x2,
    acloVirtualNamespace = 0x40,
};
Q_DECLARE_FLAGS(TACListOptions, TACListOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TACListOptions)

// Lists a TAutoComplete can draw on besides the host's own strings.
enum TACSource : unsigned { acHistory = 0x1, acIFS = 0x2, acMRU = 0x4 };
Q_DECLARE_FLAGS(TACSources, TACSource)
Q_DECLARE_OPERATORS_FOR_FLAGS(TACSources)

// The kinds of completion objects a TAutoComplete builds.
enum class TACClass { AutoComplete, Multi, History, FileSystem, MRU };

class TACObject {
public:
    virtual ~TACObject() = default;
};

class TACEnumString : public virtual TACObject {
public:
    // Fills up to `count` strings into `strings` (which has room for them)
    // and says in `fetched` how many; Ok when all were given.
    virtual TACResult Next(uint32_t count, QString* strings, uint32_t* fetched) = 0;
    virtual TACResult Skip(uint32_t count) = 0;
    virtual TACResult Reset() = 0;
    // A new enumerator at the same position.
    virtual TACResult Clone(std::shared_ptr<TACEnumString>* result) = 0;
};

// A list that is told which prefix the user is expanding (the text typed up
// to and including its last "/").
class TACList : public virtual TACObject {
public:
    virtual TACResult Expand(const QString& prefix) = 0;
};

class TACList2 : public TACList {
public:
    virtual TACResult SetOptions(TACListOptions options) = 0;
    virtual TACResult GetOptions(TACListOptions* options) = 0;
};

class TACCurrentWorkingDirectory : public virtual TACObject {
public:
    virtual TACResult SetDirectory(const QString& directory) = 0;
    virtual TACResult GetDirectory(QString* directory) = 0;
};

// A list that can be given a working folder as an item.
class TACPersistFolder : public virtual TACObject {
public:
    virtual TACResult Initialize(const QString& itemFolder) = 0;
};

// The list manager: serves several lists one after the other.
class TACObjMgr : public virtual TACObject {
public:
    virtual TACResult Append(const std::shared_ptr<TACObject>& list) = 0;
};

// The host's strings, read through three handlers. The count is asked afresh
// on every Next and Skip, so the host may change its strings at any time.
class TUserStringsEnum : public TACEnumString, public TACList {
public:
    using TExpandProc = std::function<void(const QString& value)>;
    using TGetItemProc = std::function<void(uint32_t index, QString& value)>;
    using TGetCountProc = std::function<void(uint32_t& count)>;

    TUserStringsEnum(TExpandProc expand, TGetItemProc getItem, TGetCountProc getCount);

    TACResult Next(uint32_t count, QString* strings, uint32_t* fetched) override;
    TACResult Skip(uint32_t count) override;
    TACResult Reset() override;
    TACResult Clone(std::shared_ptr<TACEnumString>* result) override;
    TACResult Expand(const QString& prefix) override;

    uint32_t Index() const { return FIndex; }

private:
    uint32_t ItemCount() const;

    uint32_t FIndex = 0;
    TExpandProc FExpand;
    TGetItemProc FGetItem;
    TGetCountProc FGetCount;
};

// The file system: Expand lists the folder named by the prefix (relative
// prefixes against the working folder when there is one) and the strings are
// that prefix followed by each entry's name.
class TACListISF : public TACEnumString,
                   public TACList2,
                   public TACCurrentWorkingDirectory,
                   public TACPersistFolder {
public:
    TACResult Next(uint32_t count, QString* strings, uint32_t* fetched) override;
    TACResult Skip(uint32_t count) override;
    TACResult Reset() override;
    TACResult Clone(std::shared_ptr<TACEnumString>* result) override;
    TACResult Expand(const QString& prefix) override;
    TACResult SetOptions(TACListOptions options) override;
    TACResult GetOptions(TACListOptions* options) override;
    TACResult SetDirectory(const QString& directory) override;
    TACResult GetDirectory(QString* directory) override;
    TACResult Initialize(const QString& itemFolder) override;

private:
    QString FolderOf(const QString& prefix) const;

    TACListOptions FOptions = acloFileSysOnly;
    QString FDirectory;
    QStringList FEntries;
    uint32_t FIndex = 0;
};

// Several lists served in the order they were appended.
class TACListMulti : public TACEnumString, public TACList, public TACObjMgr {
public:
    TACResult Next(uint32_t count, QString* strings, uint32_t* fetched) override;
    TACResult Skip(uint32_t count) override;
    TACResult Reset() override;
    TACResult Clone(std::shared_ptr<TACEnumString>* result) override;
    TACResult Expand(const QString& prefix) override;
    TACResult Append(const std::shared_ptr<TACObject>& list) override;

    const std::vector<std::shared_ptr<TACObject>>& Lists() const { return FLists; }

private:
    std::vector<std::shared_ptr<TACObject>> FLists;
    size_t FCurrent = 0;
};

// Reads every string of `list` from its start; room for `expected` strings
// is made at once (the count of the last read is a good guess).
QStringList EnumerateAll(TACObject& list, qsizetype expected = 0);

// The strings of `items` that `text` completes, in their order: a prefix
// match ignoring case; with acoWordFilter also a match at the start of any
// word; with acoNoPrefixFiltering every item.
QStringList FilterCompletions(const QStringList& items, const QString& text, TACOptions options);

// The text up to and including its last "/" (empty when there is none): the
// prefix a list is asked to expand.
QString ExpandRoot(const QString& text);
