#pragma once

#include <QString>
#include <QStringList>

// What the extension lists of the settings dialog and of the pattern editor
// accept. Items are compared without regard to letter case throughout.

// The settings dialog's entry for what the user typed: the part after the
// first "." when there is one, else the text ("*.cpp", ".cpp", "cpp" -> "cpp").
QString ExtensionOfEntry(const QString& text);

// The pattern editor's entry: from the first "." on, or "." put in front
// when there is none, then "*" put in front unless the text holds one
// ("cpp", ".cpp", "*.cpp" -> "*.cpp"; "x.tar.gz" -> "*.tar.gz").
QString NormalizePattern(const QString& text);

// Whether `text` may be added: not empty and not listed yet.
bool CanAddEntry(const QStringList& items, const QString& text);

// Whether the item at `position` (-1 for none) may become `entry` (already
// normalised): it is addable and differs from that item.
bool CanReplaceEntry(const QStringList& items, int position, const QString& entry);

// Whether `pattern` can stand in a highlighter's filter: ";" separates the
// patterns and "|" ends the filter's description, so neither may be part of
// one pattern.
bool IsStorablePattern(const QString& pattern);

// The ";"-separated patterns of a filter as list items, and back. Items are
// read as comma text (separated by ";", "," or white space; a double-quoted
// item may hold them) and written the same way, so a list survives the trip.
QStringList PatternsToList(const QString& patterns);
QString ListToPatterns(const QStringList& items);
