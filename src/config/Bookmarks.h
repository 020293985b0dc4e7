#pragma once

#include "Configbase.h"
#include "Pathindex.h"

#include <functional>

// Bookmarked folders (BOOKMARKS section). An entry is the folder's path, or
// the path, "|" and a friendly name; the path is the text before the first
// "|". Only existing folders not yet bookmarked are accepted (an entry is
// its normalised path, and another path to the same folder is the same
// bookmark: TPathIndex); the frame is told of each entry accepted or removed.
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
    // Why `path` cannot be kept as a bookmark (the user is told), or empty.
    static QString WhyNotStorable(const QString& path);

    void LoadStrings(const QStringList& values) override;
    void Save() override;

protected:
    // Takes over the bookmarks another running copy added or removed.
    void Refresh(const QStringList& stored) override;

private:
    // Identities taken while loading are trusted; later ones are checked.
    TPathIndex::TCheck Check() const;
    // The entries' paths, in the order of Items.
    TPathIndex FIndex;
};

// The path part of a bookmark entry.
QString BookmarkPath(const QString& entry);
