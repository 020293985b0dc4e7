/*
 * Keeps the paths, their identities and two hashes, from normalised text and from device and
 * inode, that map each key to the first position holding it. Append updates the hashes in place,
 * while RemoveAt and Retain shift positions and so rebuild both hashes from the lists. Lookups try
 * the text hash first and fall back to identity; under ckRecheck, a stale identity hit makes every
 * entry's identity be taken again.
 */
#include "Pathindex.h"

namespace {

// The first entry wins: a later one with the same key is never a match.
template <typename Key>
void KeepFirst(QHash<Key, qsizetype>& hash, const Key& key, qsizetype position)
{
    if (!hash.contains(key))
        hash.insert(key, position);
}

} // namespace

void TPathIndex::Append(const QString& path, const std::optional<TFileIdentity>& identity)
{
    const qsizetype position = FPaths.size();
    FPaths << path;
    FIdentities.push_back(identity);
    KeepFirst(FByText, NormalizedPath(path), position);
    if (identity)
        KeepFirst(FByIdentity, Key(*identity), position);
}

void TPathIndex::RemoveAt(qsizetype position)
{
    if (position < 0 || position >= FPaths.size())
        return;
    FPaths.removeAt(position);
    FIdentities.erase(FIdentities.begin() + position);
    // The positions after it move up: one pass over the list, as a removal
    // is one user's command.
    RebuildByText();
    Rebuild();
}

void TPathIndex::Retain(const std::vector<bool>& kept)
{
    qsizetype to = 0;
    for (qsizetype from = 0; from < FPaths.size(); ++from) {
        // A position beyond the end of kept counts as kept.
        if (size_t(from) < kept.size() && !kept[size_t(from)])
            continue;
        if (to != from) {
            FPaths[to] = std::move(FPaths[from]);
            FIdentities[size_t(to)] = FIdentities[size_t(from)];
        }
        ++to;
    }
    // Nothing went, so the hashes still hold the right positions and need no rebuild.
    if (to == FPaths.size())
        return;
    FPaths.resize(to);
    FIdentities.resize(size_t(to));
    RebuildByText();
    Rebuild();
}

void TPathIndex::Clear()
{
    FPaths.clear();
    FIdentities.clear();
    FByText.clear();
    FByIdentity.clear();
}

void TPathIndex::Reserve(qsizetype count)
{
    FPaths.reserve(count);
    FIdentities.reserve(size_t(count));
    FByText.reserve(count);
    FByIdentity.reserve(count);
}

qsizetype TPathIndex::IndexOfText(const QString& path) const
{
    return path.isEmpty() ? -1 : FByText.value(NormalizedPath(path), -1);
}

qsizetype TPathIndex::IndexOf(const QString& path, TCheck check) const
{
    const qsizetype byText = IndexOfText(path);
    // An empty path is never found, and a text match needs no stat.
    if (byText >= 0 || path.isEmpty())
        return byText;
    return IndexOfIdentity(FileIdentity(path), check);
}

qsizetype TPathIndex::IndexOf(const QString& path, const std::optional<TFileIdentity>& identity, TCheck check) const
{
    const qsizetype byText = IndexOfText(path);
    if (byText >= 0 || path.isEmpty())
        return byText;
    return IndexOfIdentity(identity, check);
}

qsizetype TPathIndex::IndexOfIdentity(const std::optional<TFileIdentity>& identity, TCheck check) const
{
    if (!identity)
        return -1;
    const qsizetype candidate = FByIdentity.value(Key(*identity), -1);
    if (check == ckTrustTaken)
        return candidate;
    // The candidate's stored identity may be old, so it counts only when its entry still names
    // that device and inode now.
    if (candidate >= 0 && FileIdentity(FPaths[candidate]) == identity)
        return candidate;
    // With no confirmed candidate, every entry's identity is taken again and the hash rebuilt
    // before the last lookup.
    Recheck();
    return FByIdentity.value(Key(*identity), -1);
}

void TPathIndex::RebuildByText()
{
    FByText.clear();
    for (qsizetype i = 0; i < FPaths.size(); ++i)
        KeepFirst(FByText, NormalizedPath(FPaths[i]), i);
}

void TPathIndex::Rebuild() const
{
    FByIdentity.clear();
    for (size_t i = 0; i < FIdentities.size(); ++i)
        if (FIdentities[i])
            KeepFirst(FByIdentity, Key(*FIdentities[i]), qsizetype(i));
}

void TPathIndex::Recheck() const
{
    for (qsizetype i = 0; i < FPaths.size(); ++i)
        FIdentities[size_t(i)] = FileIdentity(FPaths[i]);
    Rebuild();
}

QStringList RetainEntries(QStringList& entries, TPathIndex& index, const QSet<QString>& kept)
{
    std::vector<bool> keeps;
    keeps.reserve(size_t(entries.size()));
    QStringList remaining, removed;
    remaining.reserve(entries.size());
    for (const QString& entry : std::as_const(entries)) {
        // keeps runs parallel to entries, so its positions are those of the index.
        keeps.push_back(kept.contains(entry));
        (keeps.back() ? remaining : removed) << entry;
    }
    // Nothing removed: the entries and the index are left untouched.
    if (removed.isEmpty())
        return removed;
    entries = remaining;
    index.Retain(keeps);
    return removed;
}
