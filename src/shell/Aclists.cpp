/*
 * Supplies the strings an auto-complete drop-down offers, from three sources: handlers supplied by
 * the host (TUserStringsEnum), a listing of one folder taken on each Expand (TACListISF), and a
 * chain of appended lists read one after another (TACListMulti). Each source keeps a read position
 * that Next and Skip move forward and Reset moves back to the start, and Clone copies that
 * position. Because TACListISF gives strings only from its most recent Expand, the prefix must be
 * expanded before reading. EnumerateAll reads a list whole from its start, FilterCompletions keeps
 * the strings that the typed text completes, and ExpandRoot cuts the text down to the prefix a
 * list is asked to expand.
 */
#include "Aclists.h"

#include "config/Utilfunctions.h"
#include "platform/Stringlists.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TUserStringsEnum

TUserStringsEnum::TUserStringsEnum(TExpandProc expand, TGetItemProc getItem, TGetCountProc getCount)
    : FExpand(std::move(expand)), FGetItem(std::move(getItem)), FGetCount(std::move(getCount))
{
}

uint32_t TUserStringsEnum::ItemCount() const
{
    // Starts at zero, so a missing count handler, or one that leaves the count untouched, gives an
    // empty list.
    uint32_t count = 0;
    if (FGetCount)
        FGetCount(count);
    return count;
}

TACResult TUserStringsEnum::Next(uint32_t count, QString* strings, uint32_t* fetched)
{
    // A caller asking for a single string may omit fetched; for more than one it is required, so
    // that a short read can be reported.
    if (count > 1 && !fetched)
        return TACResult::InvalidArg;
    uint32_t given = 0;
    if (fetched)
        *fetched = 0;
    try {
        // The count is read once per call, so the host's changes show up from the next call on.
        const uint32_t total = ItemCount();
        while (given < count && FIndex < total) {
            QString value;
            // Without an item handler an empty string is still given and counted, and the position
            // still moves on.
            if (FGetItem)
                FGetItem(FIndex, value);
            strings[given++] = std::move(value);
            ++FIndex;
        }
    } catch (...) {
        // When a handler throws, fetched stays 0, but the strings already written and the advanced
        // FIndex remain.
        return TACResult::Unexpected;
    }
    if (fetched)
        *fetched = given;
    // Example: asking for 5 strings with 3 left gives 3 strings and returns False.
    return given == count ? TACResult::Ok : TACResult::False;
}

TACResult TUserStringsEnum::Skip(uint32_t count)
{
    try {
        const uint32_t total = ItemCount();
        // The sum is taken in 64 bits so that a count near the 32-bit limit cannot wrap. Example:
        // FIndex 8, count 5, total 10 gives 13 > 10, so the position is clamped to 10 and the
        // result is False.
        if (uint64_t(FIndex) + count <= total) {
            FIndex += count;
            return TACResult::Ok;
        }
        FIndex = total;
        return TACResult::False;
    } catch (...) {
        return TACResult::Unexpected;
    }
}

TACResult TUserStringsEnum::Reset()
{
    FIndex = 0;
    return TACResult::Ok;
}

TACResult TUserStringsEnum::Clone(std::shared_ptr<TACEnumString>* result)
{
    if (!result)
        return TACResult::Pointer;
    try {
        // The copy calls the same handlers, so both enumerators read the host's strings, each from
        // its own position.
        auto copy = std::make_shared<TUserStringsEnum>(FExpand, FGetItem, FGetCount);
        copy->FIndex = FIndex;
        *result = std::move(copy);
        return TACResult::Ok;
    } catch (...) {
        return TACResult::Unexpected;
    }
}

TACResult TUserStringsEnum::Expand(const QString& prefix)
{
    if (FExpand) {
        try {
            // The position is left as it is; only the host's handler reacts to the prefix.
            FExpand(prefix);
        } catch (...) {
            return TACResult::Unexpected;
        }
    }
    return TACResult::Ok;
}

// ---------------------------------------------------------------------------
// Enumerating a list held in memory

namespace {

// Follows the same rules as TUserStringsEnum::Next, applied to a list held in memory and with no
// handlers that could throw.
TACResult NextFrom(const QStringList& entries, uint32_t& index, uint32_t count, QString* strings, uint32_t* fetched)
{
    if (count > 1 && !fetched)
        return TACResult::InvalidArg;
    uint32_t given = 0;
    while (given < count && index < uint32_t(entries.size()))
        strings[given++] = entries.at(index++);
    if (fetched)
        *fetched = given;
    return given == count ? TACResult::Ok : TACResult::False;
}

// Skipping past the end leaves the position at the end and returns False.
TACResult SkipIn(const QStringList& entries, uint32_t& index, uint32_t count)
{
    const auto total = uint32_t(entries.size());
    if (uint64_t(index) + count <= total) {
        index += count;
        return TACResult::Ok;
    }
    index = total;
    return TACResult::False;
}

} // namespace

// ---------------------------------------------------------------------------
// TACListISF

QString TACListISF::FolderOf(const QString& prefix) const
{
    // An absolute prefix names the folder directly.
    if (prefix.startsWith(u'/'))
        return prefix;
    // A relative prefix means something only against a working folder.
    if (!(FOptions & acloCurrentDir) || FDirectory.isEmpty())
        return QString();
    // Example: working folder "/home/u" and prefix "src/" give the working folder, followed by a
    // path delimiter, followed by "src/". An empty prefix gives the working folder itself.
    return IncludeTrailingPathDelimiter(FDirectory) + prefix;
}

TACResult TACListISF::Expand(const QString& prefix)
{
    // Each Expand discards the previous listing and rewinds, so all strings belong to the latest
    // prefix; a folder that cannot be named gives Ok with no strings.
    FEntries.clear();
    FIndex = 0;
    const QString folder = FolderOf(prefix);
    if (folder.isEmpty())
        return TACResult::Ok;
    const bool dirsOnly = FOptions & acloFileSysDirs;
    // Hidden entries are left out, as a file manager leaves them out.
    ForEachFile(folder, QStringLiteral("*"), faDirectory, [&](const TSearchRec& entry) {
        // With acloFileSysDirs, only entries carrying faDirectory are kept. Each string is the
        // prefix plus the name, so it can replace the typed text as a whole.
        if (!dirsOnly || (entry.Attr & faDirectory))
            FEntries << prefix + entry.Name;
        return true;
    });
    // Sorted ignoring case, so the drop-down order does not depend on the order in which the
    // folder returns its entries.
    SortIgnoringCase(FEntries);
    return TACResult::Ok;
}

TACResult TACListISF::Next(uint32_t count, QString* strings, uint32_t* fetched)
{
    return NextFrom(FEntries, FIndex, count, strings, fetched);
}

TACResult TACListISF::Skip(uint32_t count)
{
    return SkipIn(FEntries, FIndex, count);
}

TACResult TACListISF::Reset()
{
    FIndex = 0;
    return TACResult::Ok;
}

TACResult TACListISF::Clone(std::shared_ptr<TACEnumString>* result)
{
    if (!result)
        return TACResult::Pointer;
    *result = std::make_shared<TACListISF>(*this);
    return TACResult::Ok;
}

TACResult TACListISF::SetOptions(TACListOptions options)
{
    FOptions = options;
    return TACResult::Ok;
}

TACResult TACListISF::GetOptions(TACListOptions* options)
{
    if (!options)
        return TACResult::Pointer;
    *options = FOptions;
    return TACResult::Ok;
}

TACResult TACListISF::SetDirectory(const QString& directory)
{
    FDirectory = directory;
    return TACResult::Ok;
}

TACResult TACListISF::GetDirectory(QString* directory)
{
    if (!directory)
        return TACResult::Pointer;
    *directory = FDirectory;
    return TACResult::Ok;
}

TACResult TACListISF::Initialize(const QString& itemFolder)
{
    // Writes the same field as SetDirectory, so whichever of the two is called last decides the
    // working folder.
    FDirectory = itemFolder;
    return TACResult::Ok;
}

// ---------------------------------------------------------------------------
// TACListMulti

TACResult TACListMulti::Append(const std::shared_ptr<TACObject>& list)
{
    // Null lists are refused; the same list may be appended more than once.
    if (!list)
        return TACResult::InvalidArg;
    FLists.push_back(list);
    return TACResult::Ok;
}

TACResult TACListMulti::Next(uint32_t count, QString* strings, uint32_t* fetched)
{
    if (count > 1 && !fetched)
        return TACResult::InvalidArg;
    uint32_t given = 0;
    // Lists that are not TACEnumString count as empty. The position moves to the next list only
    // when the current one gave fewer strings than were still needed. Example: asking for 10 from
    // a list holding 4 gives 4, then the next list is asked for 6.
    while (given < count && FCurrent < FLists.size()) {
        auto* list = dynamic_cast<TACEnumString*>(FLists[FCurrent].get());
        uint32_t got = 0;
        const TACResult result = list ? list->Next(count - given, strings + given, &got) : TACResult::False;
        // A child's error is passed on at once, and fetched is not set.
        if (!Succeeded(result))
            return result;
        given += got;
        if (given < count)
            ++FCurrent;
    }
    if (fetched)
        *fetched = given;
    return given == count ? TACResult::Ok : TACResult::False;
}

TACResult TACListMulti::Skip(uint32_t count)
{
    // Skipping reads through Next into a scratch buffer of at most 4096 strings. Example: a count
    // of 10000 is read as 4096, 4096 and 1808. A count of 0 returns Ok at once.
    std::vector<QString> discard(std::min<uint32_t>(count, 4096));
    while (count > 0) {
        const uint32_t step = std::min<uint32_t>(count, uint32_t(discard.size()));
        uint32_t got = 0;
        const TACResult result = Next(step, discard.data(), &got);
        count -= got;
        if (result != TACResult::Ok)
            return Succeeded(result) ? TACResult::False : result;
    }
    return TACResult::Ok;
}

TACResult TACListMulti::Reset()
{
    // Every child is rewound as well, so the next Next starts again at the first string of the
    // first list.
    FCurrent = 0;
    for (const auto& list : FLists)
        if (auto* strings = dynamic_cast<TACEnumString*>(list.get()))
            strings->Reset();
    return TACResult::Ok;
}

TACResult TACListMulti::Clone(std::shared_ptr<TACEnumString>* result)
{
    if (!result)
        return TACResult::Pointer;
    auto copy = std::make_shared<TACListMulti>();
    for (const auto& list : FLists) {
        std::shared_ptr<TACEnumString> clone;
        auto* strings = dynamic_cast<TACEnumString*>(list.get());
        // If any child cannot be cloned, the whole clone fails and *result is left untouched.
        if (!strings || !Succeeded(strings->Clone(&clone)))
            return TACResult::Fail;
        copy->FLists.push_back(clone);
    }
    copy->FCurrent = FCurrent;
    *result = std::move(copy);
    return TACResult::Ok;
}

TACResult TACListMulti::Expand(const QString& prefix)
{
    // The children's results are ignored and FCurrent is not rewound here; EnumerateAll calls
    // Reset before reading.
    for (const auto& list : FLists)
        if (auto* expander = dynamic_cast<TACList*>(list.get()))
            expander->Expand(prefix);
    return TACResult::Ok;
}

// ---------------------------------------------------------------------------

QStringList EnumerateAll(TACObject& list, qsizetype expected)
{
    QStringList all;
    all.reserve(expected);
    // An object that cannot enumerate gives an empty list.
    auto* strings = dynamic_cast<TACEnumString*>(&list);
    if (!strings)
        return all;
    // Rewinds first, so reading always starts at the beginning, whatever was read before.
    strings->Reset();
    constexpr uint32_t Batch = 256;
    QString batch[Batch];
    for (;;) {
        uint32_t got = 0;
        const TACResult result = strings->Next(Batch, batch, &got);
        for (uint32_t i = 0; i < got; ++i)
            all << std::move(batch[i]);
        // The strings of a short last batch are kept before the loop stops on False or on an
        // error.
        if (result != TACResult::Ok)
            break;
    }
    return all;
}

namespace {

bool StartsWordAt(const QString& item, const QString& text)
{
    for (qsizetype at = 0; at < item.size(); ++at) {
        // A word starts at index 0 or after any character that is not a letter or digit. Example:
        // "my_file.txt" matches "file" at index 3, after the "_".
        const bool wordStart = at == 0 || !item.at(at - 1).isLetterOrNumber();
        if (wordStart && QStringView(item).mid(at).startsWith(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QChar FoldedFirst(const QString& text)
{
    // The text must not be empty. ASCII letters are lowered directly, and other characters are
    // case-folded, so that the first-letter test matches the case-insensitive prefix test.
    const QChar first = text.front();
    if (first.unicode() < 0x80)
        return first.unicode() >= u'A' && first.unicode() <= u'Z' ? QChar(first.unicode() + (u'a' - u'A')) : first;
    return first.toCaseFolded();
}

} // namespace

QStringList FilterCompletions(const QStringList& items, const QString& text, TACOptions options)
{
    // With acoNoPrefixFiltering, or no typed text, every item is offered unchanged and in order.
    if ((options & acoNoPrefixFiltering) || text.isEmpty())
        return items;
    // Most of a long list differs in its first letter: that is looked at
    // before the whole prefix is compared.
    const QChar first = FoldedFirst(text);
    QStringList matches;
    for (const QString& item : items)
        if ((!item.isEmpty() && FoldedFirst(item) == first && item.startsWith(text, Qt::CaseInsensitive))
            || ((options & acoWordFilter) && StartsWordAt(item, text)))
            matches << item;
    return matches;
}

QString ExpandRoot(const QString& text)
{
    // Example: "src/ma" gives "src/", "main" gives an empty string, and "/" gives "/".
    const qsizetype slash = text.lastIndexOf(u'/');
    return slash < 0 ? QString() : text.left(slash + 1);
}
