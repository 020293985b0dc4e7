/*
 * Implements the key schema's reads and writes as thin calls into TIniFile, passing each key's
 * section, name and default. Integer reads are fitted into the key's declared range. DeclaredKeys
 * hands out a fixed table of the keys that hold values.
 */
#include "config/Settingsschema.h"

#include "config/Utilfunctions.h"
#include "platform/Inifile.h"

#include <algorithm>
#include <array>

namespace Settings {

// Ties the Filter key's 1..3 range and default to the TFileFilterMode enumerators, so a change to
// either fails the build.
static_assert(Filter.defaultValue == ffmAll && Filter.minimum == ffmAll && Filter.maximum == ffmAllButListed,
              "the file filter's key holds a TFileFilterMode");

namespace {

// The size must equal the number of entries, 24 here; with fewer initialisers, the remaining slots
// would be null pointers.
constexpr std::array<const TKey*, 24> ValueKeys{
    &StoreWindowSizes, &MainWindowSize,       &ShowFoldersFiles, &VertDivider,      &HorzDivider,
    &ActivePageIndex,  &AutoHideFoldersFiles, &AutoHideDelay,    &MaxRecentAllowed, &MaxRecentDisplayed,
    &LoadPrevious,     &Filter,               &Extensions,       &MatchCase,        &WholeWord,
    &DirectionUp,      &SearchHighlightedText, &IncludeSubfolders, &SkipIgnoredFiles,
    &RegularExpression, &LargeFileMegabytes, &FallbackEncoding, &EditorZoom, &TabbedDocuments,
};

} // namespace

QString SyntaxSection(const QString& highlighterName)
{
    // "Cpp" gives "SYNTAX:Cpp".
    return SyntaxSectionPrefix + highlighterName;
}

QString SyntaxAttributeKey(int number)
{
    return QStringLiteral("Attr%1").arg(number);
}

std::span<const TKey* const> DeclaredKeys()
{
    return ValueKeys;
}

int TIntegerKey::Fit(int value) const
{
    // Both ends count as inside. For MaxRecentAllowed (5..100, Clamp), 3 gives 5 and 200 gives
    // 100. AutoHideDelay (0..30000, UseDefault) turns 40000 into its default, 0.
    if (value >= minimum && value <= maximum)
        return value;
    return outOfRange == TOutOfRange::Clamp ? std::clamp(value, minimum, maximum) : defaultValue;
}

bool Read(const TIniFile& iniFile, const TBoolKey& key)
{
    return iniFile.ReadBool(key.section, key.name, key.defaultValue);
}

int Read(const TIniFile& iniFile, const TIntegerKey& key)
{
    // The stored integer or the default is read and then fitted; ReadStored alone skips the
    // fitting.
    return key.Fit(ReadStored(iniFile, key));
}

int ReadStored(const TIniFile& iniFile, const TIntegerKey& key)
{
    return iniFile.ReadInteger(key.section, key.name, key.defaultValue);
}

QString Read(const TIniFile& iniFile, const TStringKey& key)
{
    return iniFile.ReadString(key.section, key.name, key.defaultValue);
}

bool Read(const TIniFile& iniFile, const QString& section, const TBoolKey& key)
{
    // The key's own section holds only the prefix, so the caller's full section name is used with
    // the key's name.
    return iniFile.ReadBool(section, key.name, key.defaultValue);
}

QString Read(const TIniFile& iniFile, const QString& section, const TStringKey& key, const QString& defaultValue)
{
    return iniFile.ReadString(section, key.name, defaultValue);
}

void WriteAddedKey(TIniFile& iniFile, const TBoolKey& key, bool value)
{
    // Once the file holds the key, it is always rewritten, even back to its default, so the file
    // keeps following the setting.
    if (value != key.defaultValue || Exists(iniFile, key))
        Write(iniFile, key, value);
}

void WriteAddedKey(TIniFile& iniFile, const TIntegerKey& key, int value)
{
    if (value != key.defaultValue || Exists(iniFile, key))
        Write(iniFile, key, value);
}

void WriteAddedKey(TIniFile& iniFile, const TStringKey& key, const QString& value)
{
    if (value != key.defaultValue || Exists(iniFile, key))
        Write(iniFile, key, value);
}

void Write(TIniFile& iniFile, const TBoolKey& key, bool value)
{
    iniFile.WriteBool(key.section, key.name, value);
}

void Write(TIniFile& iniFile, const TIntegerKey& key, int value)
{
    iniFile.WriteInteger(key.section, key.name, value);
}

void Write(TIniFile& iniFile, const TStringKey& key, const QString& value)
{
    iniFile.WriteString(key.section, key.name, value);
}

void Write(TIniFile& iniFile, const QString& section, const TBoolKey& key, bool value)
{
    iniFile.WriteBool(section, key.name, value);
}

void Write(TIniFile& iniFile, const QString& section, const TStringKey& key, const QString& value)
{
    iniFile.WriteString(section, key.name, value);
}

bool Exists(const TIniFile& iniFile, const TKey& key)
{
    return iniFile.ValueExists(key.section, key.name);
}

void Remove(TIniFile& iniFile, const TKey& key)
{
    iniFile.DeleteKey(key.section, key.name);
}

} // namespace Settings
