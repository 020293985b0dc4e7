#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class TIniFile;
class TSynCustomHighlighter;

// The highlighter table's schemes in the configuration file: one section
// "SYNTAX:<Name>" per highlighter with "Enabled", "Filter" and "Attr1".."AttrN"
// ("background,foreground,style" read like scanf "%i,%i,%i"; only a complete
// triple changes the attribute).

// Reads every highlighter's section and returns the file dialogs' filter:
// each highlighter's filter followed by "|", in table order, then
// "All Files (*.*)|*.*".
QString LoadSyntaxSettings(const TIniFile& iniFile, const std::vector<TSynCustomHighlighter*>& highlighters);

// Rewrites every highlighter's section in table order: the section is erased,
// then "Enabled", "Filter" and "Attr1".."AttrN" are written (colours and style
// as decimal integers). Throws Exception when the file cannot be written.
void SaveSyntaxSettings(TIniFile& iniFile, const std::vector<TSynCustomHighlighter*>& highlighters);

// The parts of a filter "Description (patterns)|patterns": the description is
// the text before the first "|" and before its first "(", trimmed; the
// patterns are what follows the first "|", or the whole filter without one.
QString DescriptionOfFilter(const QString& filter);
QString PatternsOfFilter(const QString& filter);

// The filter for a name and its ";"-separated patterns,
// "Name (patterns)|patterns" with the name trimmed. When that is longer than
// the configuration file can hand back whole, the repeated patterns are left
// out of the description ("Name|patterns"); empty text when even that is too
// long.
QString ComposeFilter(const QString& name, const QString& patterns);

// Whether the highlighter's filter lists `pattern` ("*.CPP"): the patterns
// after the first "|" split as comma text at ";" and ",", compared ignoring
// case, without wildcard matching. A filter without "|" matches nothing.
bool FilterMatches(const TSynCustomHighlighter& highlighter, const QString& pattern);

// "*" + the upper-cased extension of the file name ("*" when it has none).
QString ExtensionPattern(const QString& fileName);

// The highlighters whose filters match the file's extension ("*.CPP") or its
// whole name ("Makefile", "CMakeLists.txt"), in table order; those a
// component lexer colours (TSynLexerSyn) only when no other matches.
std::vector<TSynCustomHighlighter*> HighlighterCandidates(const std::vector<TSynCustomHighlighter*>& highlighters,
                                                          const QString& fileName);

// The filter's description (the text before the first "|", or the whole
// filter without one), or the language name when that is empty.
QString HighlighterDisplayName(const TSynCustomHighlighter& highlighter);

// The 1-based table position of `highlighter`, or the position after the
// table (the "All Files" entry) when it is not in it.
int FilterIndexOf(const std::vector<TSynCustomHighlighter*>& highlighters, const TSynCustomHighlighter* highlighter);

// The dialog filter text turned into Qt name filters, one per
// description|patterns pair: "Description (p1 p2)". "*.*" matches every file.
QStringList DialogNameFilters(const QString& filter);
