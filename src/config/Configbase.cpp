/*
 * Reads and writes a list as the values of one INI section and merges each save with what other
 * running copies wrote meanwhile. Load and Reread record the section as read in FStored, and
 * SaveStrings records the merged result there. Whenever the section then differs from the list,
 * RunRefresh hands it to the subclass's Refresh with saving switched off.
 */
#include "Configbase.h"

#include "platform/Inifile.h"

#include <QSet>

bool StorableInList(const QString& value)
{
    return !value.contains(u'\n') && !value.contains(u'\r');
}

TConfigBase::TConfigBase(QString section) : Section(std::move(section)) {}

TConfigBase::~TConfigBase() = default;

QStringList MergeListChange(const QStringList& file, const QStringList& last, const QStringList& mine)
{
    const QSet<QString> fileSet(file.cbegin(), file.cend());
    const QSet<QString> lastSet(last.cbegin(), last.cend());
    const QSet<QString> mineSet(mine.cbegin(), mine.cend());
    QStringList merged;
    // With file [A,B,D], last [A,B,C] and mine [A,C,E], D was added elsewhere and comes first, A
    // stays, C was removed elsewhere and is dropped, E is new, and B, removed here, is gone,
    // giving [D,A,E].
    merged.reserve(file.size() + mine.size());
    // Added elsewhere since this list read the section.
    for (const QString& entry : file)
        if (!lastSet.contains(entry) && !mineSet.contains(entry))
            merged << entry;
    // This list's entries, but not those another copy removed meanwhile.
    for (const QString& entry : mine)
        if (fileSet.contains(entry) || !lastSet.contains(entry))
            merged << entry;
    return merged;
}

void TConfigBase::SaveStrings(const QStringList& values)
{
    if (FRefreshing)
        return;
    // A list that never read the section removed nothing from it.
    const QStringList last = FStoredKnown ? FStored : QStringList();
    const int limit = StoredLimit();
    const QStringList stored = IniFile->EditSectionValues(Section, [last, values, limit](QStringList& file) {
        QStringList merged = MergeListChange(file, last, values);
        // The cut is made at the end, so the entries added elsewhere, which stand in front,
        // survive it.
        if (limit >= 0 && merged.size() > limit)
            merged.resize(limit);
        // Reports no change when the merge gives the section back as it was.
        if (merged == file)
            return false;
        file = merged;
        return true;
    });
    FStored = stored;
    FStoredKnown = true;
    IniFile->UpdateFile();
    if (stored != values)
        RunRefresh(stored);
}

void TConfigBase::Load()
{
    struct LoadingFlag {
        bool& flag;
        explicit LoadingFlag(bool& f) : flag(f) { flag = true; }
        ~LoadingFlag() { flag = false; }
    } loading(Loading);

    QStringList values;
    IniFile->ReadSectionValues(Section, values);
    for (QString& line : values) {
        const qsizetype equals = line.indexOf(u'=');
        // Only the text after the first "=" is the entry, so "3=/home/a=b" gives "/home/a=b".
        if (equals >= 0)
            line = line.mid(equals + 1);
    }
    FStored = values;
    FStoredKnown = true;
    LoadStrings(values);
}

void TConfigBase::Save() {}

void TConfigBase::Reread()
{
    QStringList values;
    IniFile->ReadSectionValues(Section, values);
    for (QString& line : values)
        line = line.mid(line.indexOf(u'=') + 1);
    if (FStoredKnown && values == FStored)
        return;
    FStored = values;
    FStoredKnown = true;
    RunRefresh(values);
}

void TConfigBase::Refresh(const QStringList&) {}

void TConfigBase::RunRefresh(const QStringList& stored)
{
    struct Flags {
        bool& refreshing;
        bool& loading;
        const bool wasLoading;
        // Loading is restored rather than cleared, so a refresh that runs during Load leaves it
        // set until Load ends.
        Flags(bool& r, bool& l) : refreshing(r), loading(l), wasLoading(l) { refreshing = loading = true; }
        ~Flags()
        {
            refreshing = false;
            loading = wasLoading;
        }
    } flags(FRefreshing, Loading);
    Refresh(stored);
}
