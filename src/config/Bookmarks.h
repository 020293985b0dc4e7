#pragma once

#include "Configbase.h"

#include <functional>

// Bookmarked folders (BOOKMARKS section). The frame is told of each entry
// added or removed so its bookmarks view can follow.
class TLectornBookmarks : public TConfigBase {
public:
    TLectornBookmarks();

    QStringList Items;
    std::function<void(const QString& entry)> OnAdded;
    std::function<void(const QString& entry)> OnRemoved;

    void LoadStrings(const QStringList& values) override;
    void Save() override;
};
