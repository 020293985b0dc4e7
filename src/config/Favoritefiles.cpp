#include "Favoritefiles.h"
#include "Settingsschema.h"

#include <QSet>

TLectornFavoriteFiles::TLectornFavoriteFiles() : TConfigBase(Settings::FavoriteFilesSection) {}

bool TLectornFavoriteFiles::Contains(const QString& path) const
{
    return FIndex.IndexOf(path, Loading ? TPathIndex::ckTrustTaken : TPathIndex::ckRecheck) >= 0;
}

bool TLectornFavoriteFiles::AddItem(const QString& path)
{
    if (!StorableInList(path))
        return false;
    const std::optional<TFileIdentity> identity = FileIdentity(path);
    if (!identity || !identity->IsFile || Contains(path))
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
    for (const QString& value : values)
        AddItem(value);
}

void TLectornFavoriteFiles::Save()
{
    SaveStrings(Items);
}

void TLectornFavoriteFiles::Refresh(const QStringList& stored)
{
    const QSet<QString> kept(stored.cbegin(), stored.cend());
    for (const QString& entry : QStringList(Items))
        if (!kept.contains(entry))
            Remove(entry);
    const QSet<QString> present(Items.cbegin(), Items.cend());
    for (const QString& value : stored)
        if (!present.contains(value))
            AddItem(value);
}
