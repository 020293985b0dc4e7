/*
 * Keeps favourite files as plain paths in Items, with a TPathIndex beside it position for
 * position. AddItem is the single gate used by Add, loading and Refresh, and only Add and Remove
 * save.
 */
#include "Favoritefiles.h"
#include "Settingsschema.h"

#include <QSet>

TLectornFavoriteFiles::TLectornFavoriteFiles() : TConfigBase(Settings::FavoriteFilesSection) {}

TPathIndex::TCheck TLectornFavoriteFiles::Check() const
{
    return Loading ? TPathIndex::ckTrustTaken : TPathIndex::ckRecheck;
}

bool TLectornFavoriteFiles::Contains(const QString& path) const
{
    return FIndex.IndexOf(path, Check()) >= 0;
}

bool TLectornFavoriteFiles::AddItem(const QString& path)
{
    if (!StorableInList(path))
        return false;
    const std::optional<TFileIdentity> identity = FileIdentity(path);
    // Refuses a path that does not exist, is not a file by its identity, or names a file already
    // listed under any path.
    if (!identity || !identity->IsFile || FIndex.IndexOf(path, identity, Check()) >= 0)
        return false;
    Items << path;
    FIndex.Append(path, identity);
    if (OnAdded)
        OnAdded(path);
    return true;
}

void TLectornFavoriteFiles::Add(const QString& path)
{
    if (AddItem(path))
        Save();
}

void TLectornFavoriteFiles::Remove(const QString& path)
{
    if (path.isEmpty())
        return;
    // Matched by normalised text only, unlike Contains, so no stat is made and a path naming the
    // same file another way removes nothing.
    const qsizetype index = FIndex.IndexOfText(path);
    if (index < 0)
        return;
    Items.removeAt(index);
    FIndex.RemoveAt(index);
    Save();
    if (OnRemoved)
        OnRemoved(path);
}

void TLectornFavoriteFiles::LoadStrings(const QStringList& values)
{
    Items.clear();
    FIndex.Clear();
    Items.reserve(values.size());
    FIndex.Reserve(values.size());
    for (const QString& value : values)
        AddItem(value);
}

void TLectornFavoriteFiles::Save()
{
    SaveStrings(Items);
}

void TLectornFavoriteFiles::Refresh(const QStringList& stored)
{
    // The entries another copy removed go in one pass (one at a time would
    // index the list again for each), then its new ones are checked; the
    // entries both hold are not looked at again.
    const QStringList removed = RetainEntries(Items, FIndex, QSet<QString>(stored.cbegin(), stored.cend()));
    if (OnRemoved)
        for (const QString& entry : removed)
            OnRemoved(entry);
    const QSet<QString> present(Items.cbegin(), Items.cend());
    // Stored entries already held are skipped; the others go through AddItem, which drops missing
    // files and duplicates.
    for (const QString& value : stored)
        if (!present.contains(value))
            AddItem(value);
}
