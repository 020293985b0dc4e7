#pragma once

#include "Configbase.h"
#include "Utilfunctions.h"

#include <functional>

// Favourite files (FAVORITEFILES section), full paths. Only existing files
// not yet listed (by SamePath) are accepted; the frame is told of each entry
// accepted or removed.
class TLectornFavoriteFiles : public TConfigBase {
public:
    TLectornFavoriteFiles();

    QStringList Items;
    std::function<void(const QString& path)> OnAdded;
    std::function<void(const QString& path)> OnRemoved;

    // Checks and appends without saving; true when accepted.
    bool AddItem(const QString& path);
    void Add(const QString& path);
    // Removes the entry with the same text ignoring case.
    void Remove(const QString& path);
    bool Contains(const QString& path) const;

    void LoadStrings(const QStringList& values) override;
    void Save() override;

private:
    // The files' identities when they were accepted: a lookup costs one stat
    // however long the list is.
    QList<TFileIdentity> FIdentities;
};
