#pragma once

#include "Utilfunctions.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <optional>
#include <vector>

// Finds which entry of a list of paths names the same file or folder as a
// given path, in constant time however long the list is. An entry is its
// normalised path (NormalizedPath): a bookmark is still found after its
// folder was deleted and made again, a favourite after an editor replaced the
// file by a rename. For a path that exists, the device and inode add a match
// (a symbolic link to a listed folder, a file system that ignores case); they
// never refuse one.
class TPathIndex {
public:
    // How far the identities taken when the entries came may be trusted.
    enum TCheck {
        // They may be old: a candidate is looked at again, and when none
        // matches every entry is (one stat each).
        ckRecheck,
        // They were all taken a moment ago (while loading): no more stats.
        ckTrustTaken,
    };

    // Makes `path` the entry at position Count(); `identity` is what it names
    // now, nothing when it does not exist.
    void Append(const QString& path, const std::optional<TFileIdentity>& identity);
    void RemoveAt(qsizetype position);
    // Keeps the entries whose position holds true in `kept` (as long as the
    // list), in one pass however many go.
    void Retain(const std::vector<bool>& kept);
    void Clear();
    // Room for `count` entries: a list read whole adds them without growing.
    void Reserve(qsizetype count);
    qsizetype Count() const { return FPaths.size(); }

    // The position of the first entry naming the same file or folder as
    // `path`, or -1.
    qsizetype IndexOf(const QString& path, TCheck check = ckRecheck) const;
    // The same, with what `path` names taken by the caller a moment ago
    // (FileIdentity): a list that checks a new entry's file first asks the
    // disk once per entry, not twice.
    qsizetype IndexOf(const QString& path, const std::optional<TFileIdentity>& identity, TCheck check) const;
    // The first entry whose normalised path is that of `path`, or -1.
    qsizetype IndexOfText(const QString& path) const;

private:
    using TIdentityKey = QPair<quint64, quint64>;
    static TIdentityKey Key(const TFileIdentity& identity) { return {identity.Device, identity.Inode}; }
    qsizetype IndexOfIdentity(const std::optional<TFileIdentity>& identity, TCheck check) const;
    void RebuildByText();
    void Rebuild() const;
    void Recheck() const;

    QStringList FPaths;
    // Refreshed by lookups that find them out of date.
    mutable std::vector<std::optional<TFileIdentity>> FIdentities;
    QHash<QString, qsizetype> FByText;
    mutable QHash<TIdentityKey, qsizetype> FByIdentity;
};

// Takes out of `entries` (a list whose positions are those of `index`) the
// ones `kept` does not hold, in one pass however many go; returns them.
QStringList RetainEntries(QStringList& entries, TPathIndex& index, const QSet<QString>& kept);
