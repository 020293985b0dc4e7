#pragma once

#include "Configbase.h"
#include "Pathindex.h"

#include <functional>

// Favourite files (FAVORITEFILES section), full paths. Only existing files
// not yet listed are accepted (an entry is its normalised path, and another
// path to the same file is the same favourite: TPathIndex); the frame is
// told of each entry accepted or removed.
class TLectornFavoriteFiles : public TConfigBase {
public:
    TLectornFavoriteFiles();

    QStringList Items;
    std::function<void(const QString& path)> OnAdded;
    std::function<void(const QString& path)> OnRemoved;

    // Checks and appends without saving; true when accepted.
    bool AddItem(const QString& path);
    void Add(const QString& path);
    // Removes the entry with the same normalised text: the view passes the
    // entry as it shows it. Letter case counts, as it does for file names.
    void Remove(const QString& path);
    bool Contains(const QString& path) const;

    void LoadStrings(const QStringList& values) override;
    void Save() override;

protected:
    // Takes over the favourites another running copy added or removed.
    void Refresh(const QStringList& stored) override;

private:
    // Identities taken while loading are trusted; later ones are checked.
    TPathIndex::TCheck Check() const;
    // The entries' paths, in the order of Items.
    TPathIndex FIndex;
};
