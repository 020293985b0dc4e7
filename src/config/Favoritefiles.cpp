#include "Favoritefiles.h"

#include "platform/Stringlists.h"

TLectornFavoriteFiles::TLectornFavoriteFiles() : TConfigBase(QStringLiteral("FAVORITEFILES")) {}

bool TLectornFavoriteFiles::Contains(const QString& path) const
{
    const std::optional<TFileIdentity> identity = FileIdentity(path);
    return identity && FIdentities.contains(*identity);
}

bool TLectornFavoriteFiles::AddItem(const QString& path)
{
    if (!StorableInList(path))
        return false;
    const std::optional<TFileIdentity> identity = FileIdentity(path);
    if (!identity || !identity->IsFile || FIdentities.contains(*identity))
        return false;
    Items << path;
    FIdentities << *identity;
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
    const qsizetype index = IndexOfText(Items, path);
    if (index < 0)
        return;
    Items.removeAt(index);
    FIdentities.removeAt(index);
    Save();
    if (OnRemoved)
        OnRemoved(path);
}

void TLectornFavoriteFiles::LoadStrings(const QStringList& values)
{
    Items.clear();
    FIdentities.clear();
    for (const QString& value : values)
        AddItem(value);
}

void TLectornFavoriteFiles::Save()
{
    SaveStrings(Items);
}
