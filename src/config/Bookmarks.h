#pragma once

#include "Configbase.h"
#include "Utilfunctions.h"

#include <functional>
#include <optional>
#include <vector>

// Bookmarked folders (BOOKMARKS section). An entry is the folder's path, or
// the path, "|" and a friendly name; the path is the text before the first
// "|". Only existing folders not yet bookmarked (by SamePath) are accepted;
// the frame is told of each entry accepted or removed.
class TLectornBookmarks : public TConfigBase {
public:
    TLectornBookmarks();

    QStringList Items;
    std::function<void(const QString& path, const QString& friendlyName)> OnAdded;
    std::function<void(const QString& path)> OnRemoved;

    // Checks and appends without saving; true when accepted.
    bool AddItem(const QString& path, const QString& friendlyName);
    void Add(const QString& path, const QString& friendlyName);
    void Remove(const QString& path);
    // The first entry naming the same folder as `path`, or -1.
    int IndexOf(const QString& path) const;

    void LoadStrings(const QStringList& values) override;
    void Save() override;

private:
    // The identity of each entry's folder when it was accepted, in the order
    // of Items, so a lookup costs one stat however long the list is.
    std::vector<std::optional<TFileIdentity>> FIdentities;
};

// The path part of a bookmark entry.
QString BookmarkPath(const QString& entry);
