/*
 * Holds bookmarked folders in Items as "path" or "path|name", with a TPathIndex kept position for
 * position beside it so that an entry is found by the folder it names. AddItem is the single gate
 * for new entries and is used by Add, LoadStrings and Refresh; only Add and Remove save. While
 * Loading is set, which the base class also sets during Refresh, the index trusts the identities
 * it already holds.
 */
#include "Bookmarks.h"
#include "Settingsschema.h"

#include <QSet>

TLectornBookmarks::TLectornBookmarks() : TConfigBase(Settings::BookmarksSection) {}

QString BookmarkPath(const QString& entry)
{
    const qsizetype bar = entry.indexOf(u'|');
    // Without a bar the whole entry is the path; "/a|Docs" gives "/a".
    return bar < 0 ? entry : entry.left(bar);
}

TPathIndex::TCheck TLectornBookmarks::Check() const
{
    return Loading ? TPathIndex::ckTrustTaken : TPathIndex::ckRecheck;
}

int TLectornBookmarks::IndexOf(const QString& path) const
{
    return int(FIndex.IndexOf(path, Check()));
}

QString TLectornBookmarks::WhyNotStorable(const QString& path)
{
    if (path.contains(u'|'))
        return QStringLiteral("Its path holds \"|\", which in the bookmarks list ends a folder's path and "
                              "starts its friendly name.");
    if (!StorableInList(path))
        return QStringLiteral("Its path holds a line break, which the settings file cannot keep in a value.");
    return {};
}

bool TLectornBookmarks::AddItem(const QString& path, const QString& friendlyName)
{
    // A path the entry cannot hold as it is would come back as another folder.
    if (!WhyNotStorable(path).isEmpty())
        return false;
    const std::optional<TFileIdentity> identity = FileIdentity(path);
    // Refused when the path is missing, is not a folder, or names a folder already bookmarked
    // under any path; the identity taken here also serves the duplicate lookup, so the disk is
    // asked once.
    if (!identity || !identity->IsDirectory || FIndex.IndexOf(path, identity, Check()) != -1)
        return false;
    Items << (friendlyName.isEmpty() ? path : path + u'|' + friendlyName);
    FIndex.Append(path, identity);
    if (OnAdded)
        OnAdded(path, friendlyName);
    return true;
}

void TLectornBookmarks::Add(const QString& path, const QString& friendlyName)
{
    if (AddItem(path, friendlyName))
        Save();
}

void TLectornBookmarks::Remove(const QString& path)
{
    if (path.isEmpty())
        return;
    // Found by the folder named, so another path to a bookmarked folder removes that bookmark.
    const int index = IndexOf(path);
    if (index == -1)
        return;
    Items.removeAt(index);
    FIndex.RemoveAt(index);
    Save();
    if (OnRemoved)
        OnRemoved(path);
}

void TLectornBookmarks::LoadStrings(const QStringList& values)
{
    Items.clear();
    FIndex.Clear();
    Items.reserve(values.size());
    FIndex.Reserve(values.size());
    for (const QString& value : values) {
        const qsizetype bar = value.indexOf(u'|');
        // An entry AddItem refuses is left out of Items, so the next save drops it from the
        // section as well: it is in the section and in what was read, but not in the list.
        AddItem(bar < 0 ? value : value.left(bar), bar < 0 ? QString() : value.mid(bar + 1));
    }
}

void TLectornBookmarks::Save()
{
    SaveStrings(Items);
}

void TLectornBookmarks::Refresh(const QStringList& stored)
{
    // The entries another copy removed go in one pass (one at a time would
    // index the list again for each), then its new ones are checked; the
    // entries both hold are not looked at again.
    const QStringList removed = RetainEntries(Items, FIndex, QSet<QString>(stored.cbegin(), stored.cend()));
    if (OnRemoved)
        for (const QString& entry : removed)
            OnRemoved(BookmarkPath(entry));
    const QSet<QString> present(Items.cbegin(), Items.cend());
    for (const QString& value : stored) {
        // An entry renamed elsewhere, "/a" here and "/a|Docs" in the file, was taken out above and
        // comes back here with the new name.
        if (present.contains(value))
            continue;
        const qsizetype bar = value.indexOf(u'|');
        AddItem(bar < 0 ? value : value.left(bar), bar < 0 ? QString() : value.mid(bar + 1));
    }
}
