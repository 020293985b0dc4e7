#pragma once

#include <QString>
#include <QStringList>

class TIniFile;

// Whether a value survives a round trip through a list's section: a line
// break cannot stand in an INI value.
bool StorableInList(const QString& value);

// Base of every list that lives in one INI section as a numbered list: keys
// "1".."N" in list order. Loading takes the section's entries in file order
// (the key numbers play no part); saving erases the section first, so an
// empty list leaves no section at all.
//
// Another running copy of the program may change the same section. Saving
// therefore writes this list's own change, not its whole memory: under the
// file's lock the section is read as it is now, the entries this list
// removed since it last read or wrote the section are taken out, its own
// entries follow in its order, and entries that only the file holds (added
// elsewhere) are kept, in front. Entries removed elsewhere are not brought
// back. When the file then holds more than this list had, Refresh takes the
// other copy's entries over.
class TConfigBase {
public:
    explicit TConfigBase(QString section);
    virtual ~TConfigBase();

    // Set by the owner before any Load or Save; not owned.
    TIniFile* IniFile = nullptr;
    const QString Section;
    // True only while Load runs (also reset when Load ends by an error), and
    // while Refresh takes over entries read from the file.
    bool Loading = false;

    virtual void LoadStrings(const QStringList& values) = 0;
    virtual void SaveStrings(const QStringList& values);
    virtual void Load();
    virtual void Save();
    // Reads the section again and takes over what another running copy
    // changed in it since this list last read or wrote it.
    void Reread();

    TConfigBase(const TConfigBase&) = delete;
    TConfigBase& operator=(const TConfigBase&) = delete;

protected:
    // The section holds `stored` after a save or a reread, and that is not
    // what this list holds: another copy changed it. The list follows; saves
    // it asks for meanwhile write nothing (the file already holds them).
    virtual void Refresh(const QStringList& stored);
    // The most entries the section keeps after a merge (the oldest, at the
    // end, go); -1 for no limit.
    virtual int StoredLimit() const { return -1; }

private:
    void RunRefresh(const QStringList& stored);

    // The section as this list last read or wrote it; unknown for a list
    // that saves without having loaded (its whole content is then its change).
    QStringList FStored;
    bool FStoredKnown = false;
    bool FRefreshing = false;
};

// The merge a save makes: `file` is the section as it is now, `last` as this
// list last read or wrote it, `mine` what the list holds now.
QStringList MergeListChange(const QStringList& file, const QStringList& last, const QStringList& mine);
