#pragma once

#include <QLatin1StringView>
#include <QString>

#include <climits>
#include <span>

class TIniFile;

// Every key the program keeps in its INI file, declared once: section, key,
// type, default and the range of values it takes. Readers ask for a key's
// value through Read, which gives the default for a missing key and fits a
// stored value into the range as the key declares; writers go through Write.
// No caller spells a section or key name itself.
//
// The sections that hold numbered lists (RECENT, BOOKMARKS, ...) keep data,
// not keys; only their names are declared here, for the lists that own them.
namespace Settings {

// Sections of single keys.
inline constexpr QLatin1StringView SettingsSection{"SETTINGS"};
inline constexpr QLatin1StringView SearchOptionsSection{"SEARCHOPTIONS"};
// One section of scheme keys per highlighter: this prefix and its name.
inline constexpr QLatin1StringView SyntaxSectionPrefix{"SYNTAX:"};
QString SyntaxSection(const QString& highlighterName);

// Sections of numbered lists.
inline constexpr QLatin1StringView RecentSection{"RECENT"};
inline constexpr QLatin1StringView PreviousSection{"PREVIOUS"};
inline constexpr QLatin1StringView PreviousCaretsSection{"PREVIOUSCARETS"};
inline constexpr QLatin1StringView BookmarksSection{"BOOKMARKS"};
inline constexpr QLatin1StringView FavoriteFilesSection{"FAVORITEFILES"};
inline constexpr QLatin1StringView SearchStringsSection{"SEARCHSTRINGS"};
inline constexpr QLatin1StringView SearchFoldersSection{"SEARCHFOLDERS"};
// Find in Files' file masks and exclude patterns, as typed.
inline constexpr QLatin1StringView SearchMasksSection{"SEARCHMASKS"};
inline constexpr QLatin1StringView SearchExcludesSection{"SEARCHEXCLUDES"};

// A key without a value of its own to read: one that is only removed.
struct TKey {
    QLatin1StringView section;
    QLatin1StringView name;
};

// Stored as "1" or "0"; read as an integer, any value but 0 being true.
struct TBoolKey : TKey {
    bool defaultValue;
};

// What a read makes of a stored value outside minimum..maximum.
enum class TOutOfRange {
    Clamp,      // the nearest end of the range
    UseDefault, // the key's default, as for a missing key
};

struct TIntegerKey : TKey {
    int defaultValue;
    // The values a user can choose (the settings dialog offers no others);
    // both ends included.
    int minimum = INT_MIN;
    int maximum = INT_MAX;
    TOutOfRange outOfRange = TOutOfRange::Clamp;

    // `value` fitted into the range as outOfRange says.
    int Fit(int value) const;
};

struct TStringKey : TKey {
    QLatin1StringView defaultValue;
};

// --- SETTINGS ---------------------------------------------------------------

// Whether the main window's bounds are kept (MainWindowSize) at exit.
inline constexpr TBoolKey StoreWindowSizes{{SettingsSection, QLatin1StringView("StoreWindowSizes")}, false};
// "left,top,width,height"; text that does not give four numbers centres the
// window.
inline constexpr TStringKey MainWindowSize{{SettingsSection, QLatin1StringView("MainWindowSize")}, {}};
inline constexpr TBoolKey ShowFoldersFiles{{SettingsSection, QLatin1StringView("ShowFoldersFiles")}, true};
// The panel's width and the page control's height in pixels, and the active
// page: fitted to the window by the frame, which alone knows its size.
inline constexpr TIntegerKey VertDivider{{SettingsSection, QLatin1StringView("VertDivider")}, 0};
// A negative value leaves the designed height.
inline constexpr TIntegerKey HorzDivider{{SettingsSection, QLatin1StringView("HorzDivider")}, -1};
inline constexpr TIntegerKey ActivePageIndex{{SettingsSection, QLatin1StringView("ActivePageIndex")}, 0};
inline constexpr TBoolKey AutoHideFoldersFiles{{SettingsSection, QLatin1StringView("AutoHideFoldersFiles")}, false};
// Milliseconds; 0 hides at once, and so does any value outside the range.
inline constexpr TIntegerKey AutoHideDelay{
    {SettingsSection, QLatin1StringView("AutoHideDelay")}, 0, 0, 30000, TOutOfRange::UseDefault};
// The most recent files kept, and the most of them the menu shows.
inline constexpr TIntegerKey MaxRecentAllowed{{SettingsSection, QLatin1StringView("MaxRecentAllowed")}, 100, 5, 100};
inline constexpr TIntegerKey MaxRecentDisplayed{{SettingsSection, QLatin1StringView("MaxRecentDisplayed")}, 10, 5, 25};
// Obsolete: the recent list removes it when it finds it.
inline constexpr TKey MaxRecent{SettingsSection, QLatin1StringView("MaxRecent")};
// Reopen at start the documents open when the program last closed.
inline constexpr TBoolKey LoadPrevious{{SettingsSection, QLatin1StringView("LoadPrevious")}, false};
// The file list's filter: 1 all files, 2 only the listed extensions, 3 all
// but the listed ones (ffmAll, ffmOnlyListed, ffmAllButListed).
inline constexpr TIntegerKey Filter{{SettingsSection, QLatin1StringView("Filter")}, 1, 1, 3, TOutOfRange::UseDefault};
// Comma text of extensions without their dot; kept only while Filter is 2 or 3.
inline constexpr TStringKey Extensions{{SettingsSection, QLatin1StringView("Extensions")}, {}};
// Files of at least this many megabytes open read-only in the paged view
// (mapped, indexed in the background) instead of being loaded whole.
inline constexpr TIntegerKey LargeFileMegabytes{{SettingsSection, QLatin1StringView("LargeFileMegabytes")}, 256, 1,
                                                 1024 * 1024};
// How a file that is neither UTF-8 nor recognised by the detector is read:
// the name of one of the known encodings (Textencoding).
inline constexpr TStringKey FallbackEncoding{{SettingsSection, QLatin1StringView("FallbackEncoding")},
                                             QLatin1StringView("WINDOWS-1252")};
// Points the documents' fonts are made larger (or smaller, below 0) by
// View > Zoom In and Zoom Out, the same for every document.
inline constexpr TIntegerKey EditorZoom{{SettingsSection, QLatin1StringView("EditorZoom")}, 0, -10, 20};
// Documents as tabs of the document area instead of windows of their own.
inline constexpr TBoolKey TabbedDocuments{{SettingsSection, QLatin1StringView("TabbedDocuments")}, false};

// --- SEARCHOPTIONS ----------------------------------------------------------

// Shared by Find and Find in Files.
inline constexpr TBoolKey MatchCase{{SearchOptionsSection, QLatin1StringView("MatchCase")}, false};
inline constexpr TBoolKey WholeWord{{SearchOptionsSection, QLatin1StringView("WholeWord")}, false};
inline constexpr TBoolKey DirectionUp{{SearchOptionsSection, QLatin1StringView("DirectionUp")}, false};
// Find Next looks for the editor's selected text.
inline constexpr TBoolKey SearchHighlightedText{{SearchOptionsSection, QLatin1StringView("SearchHighlightedText")},
                                                false};
inline constexpr TBoolKey IncludeSubfolders{{SearchOptionsSection, QLatin1StringView("IncludeSubfolders")}, false};
// Find in Files leaves out what .gitignore and the other ignore files do.
inline constexpr TBoolKey SkipIgnoredFiles{{SearchOptionsSection, QLatin1StringView("SkipIgnoredFiles")}, true};
// The search text is a regular expression; shared by Find, Replace and Find in Files.
inline constexpr TBoolKey RegularExpression{{SearchOptionsSection, QLatin1StringView("RegularExpression")}, false};

// --- SYNTAX:<highlighter> ---------------------------------------------------
// Their section is SyntaxSection(name), given to Read and Write.

inline constexpr TBoolKey SyntaxEnabled{{SyntaxSectionPrefix, QLatin1StringView("Enabled")}, true};
// The highlighter's own filter is the default: the reader passes it.
inline constexpr TStringKey SyntaxFilter{{SyntaxSectionPrefix, QLatin1StringView("Filter")}, {}};
// "Attr1".."AttrN", one per attribute of the highlighter, counted from 1.
QString SyntaxAttributeKey(int number);

// Every key above that holds a value, in the order declared: the obsolete
// MaxRecent and the SYNTAX keys (their sections are per highlighter) are not
// among them.
std::span<const TKey* const> DeclaredKeys();

// The stored value, or the default for a missing key; integers fitted into
// their range.
bool Read(const TIniFile& iniFile, const TBoolKey& key);
int Read(const TIniFile& iniFile, const TIntegerKey& key);
QString Read(const TIniFile& iniFile, const TStringKey& key);
// The stored integer or the default, not fitted: for a reader that fits it
// itself (a spin box over the key's range).
int ReadStored(const TIniFile& iniFile, const TIntegerKey& key);
// For the keys of a per-highlighter section; `defaultValue` stands in for a
// key whose default belongs to the highlighter.
bool Read(const TIniFile& iniFile, const QString& section, const TBoolKey& key);
QString Read(const TIniFile& iniFile, const QString& section, const TStringKey& key, const QString& defaultValue);

void Write(TIniFile& iniFile, const TBoolKey& key, bool value);
// For a key a later version added: writes it only when the file holds it
// already or `value` is not its default, so that a file of an earlier
// version is written back as it was until the user changes the setting.
void WriteAddedKey(TIniFile& iniFile, const TBoolKey& key, bool value);
void WriteAddedKey(TIniFile& iniFile, const TIntegerKey& key, int value);
void WriteAddedKey(TIniFile& iniFile, const TStringKey& key, const QString& value);
void Write(TIniFile& iniFile, const TIntegerKey& key, int value);
void Write(TIniFile& iniFile, const TStringKey& key, const QString& value);
void Write(TIniFile& iniFile, const QString& section, const TBoolKey& key, bool value);
void Write(TIniFile& iniFile, const QString& section, const TStringKey& key, const QString& value);

bool Exists(const TIniFile& iniFile, const TKey& key);
void Remove(TIniFile& iniFile, const TKey& key);

} // namespace Settings
