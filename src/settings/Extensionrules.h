#pragma once

#include <QString>
#include <QStringList>

// What the extension lists of the settings dialog and of the pattern editor
// accept. Items are compared without regard to letter case throughout.

// The one reading of what the user typed into either extension list, the
// settings dialog's (entries "cpp") and the pattern editor's ("*.cpp"):
// blanks trimmed, the part after the first "." when there is one ("*.cpp",
// ".cpp", "cpp" -> "cpp"; "x.tar.gz" -> "tar.gz"), in lower case, since both
// lists match a file's extension ignoring case. Empty when the text names no
// extension a list can hold: nothing after the dot, a dot at either end of
// the extension, a wildcard (the lists match whole extensions), a separator
// of the stored lists (";", ",", "|") or a "/" (no file name holds one).
QString ExtensionOfEntry(const QString& text);

// The pattern editor's entry for what the user typed: "*." and the
// extension ("cpp", ".CPP", "*.cpp" -> "*.cpp"); empty when there is none.
QString NormalizePattern(const QString& text);

// One line for the dialogs that says how typed text becomes an entry shown
// as `entryOfCpp` (what "cpp" becomes in that list).
QString EntryRuleText(const QString& entryOfCpp);

// Whether `text` may be added: not empty and not listed yet.
bool CanAddEntry(const QStringList& items, const QString& text);

// Whether the item at `position` (-1 for none) may become `entry` (already
// normalised): it is addable and differs from that item.
bool CanReplaceEntry(const QStringList& items, int position, const QString& entry);

// The ";"-separated patterns of a filter as list items, and back. Items are
// read as comma text (separated by ";", "," or white space; a double-quoted
// item may hold them) and written the same way, so a list survives the trip.
QStringList PatternsToList(const QString& patterns);
QString ListToPatterns(const QStringList& items);
