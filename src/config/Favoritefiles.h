#pragma once

#include "Configbase.h"

#include <functional>

// Favourite files (FAVORITEFILES section), full paths.
class TLectornFavoriteFiles : public TConfigBase {
public:
    TLectornFavoriteFiles();

    QStringList Items;
    std::function<void(const QString& path)> OnAdded;
    std::function<void(const QString& path)> OnRemoved;

    void LoadStrings(const QStringList& values) override;
    void Save() override;
};
