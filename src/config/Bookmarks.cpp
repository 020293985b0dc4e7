#include "Bookmarks.h"

TLectornBookmarks::TLectornBookmarks() : TConfigBase(QStringLiteral("BOOKMARKS")) {}

void TLectornBookmarks::LoadStrings(const QStringList& values)
{
    // The entries are kept as stored until the bookmarks view takes them over.
    Items = values;
}

void TLectornBookmarks::Save()
{
    SaveStrings(Items);
}
