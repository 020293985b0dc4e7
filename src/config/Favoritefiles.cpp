#include "Favoritefiles.h"

TLectornFavoriteFiles::TLectornFavoriteFiles() : TConfigBase(QStringLiteral("FAVORITEFILES")) {}

void TLectornFavoriteFiles::LoadStrings(const QStringList& values)
{
    Items = values;
}

void TLectornFavoriteFiles::Save()
{
    SaveStrings(Items);
}
