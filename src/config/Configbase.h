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
class TConfigBase {
public:
    explicit TConfigBase(QString section);
    virtual ~TConfigBase();

    // Set by the owner before any Load or Save; not owned.
    TIniFile* IniFile = nullptr;
    const QString Section;
    // True only while Load runs (also reset when Load ends by an error).
    bool Loading = false;

    virtual void LoadStrings(const QStringList& values) = 0;
    virtual void SaveStrings(const QStringList& values);
    virtual void Load();
    virtual void Save();

    TConfigBase(const TConfigBase&) = delete;
    TConfigBase& operator=(const TConfigBase&) = delete;
};
