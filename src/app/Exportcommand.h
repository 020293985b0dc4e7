#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

// The command line `lectorn --export-html FILE [--syntax NAME]`: writes FILE
// as a coloured HTML page to standard output, without a window or a display.
// The highlighter is chosen as opening the file would choose it (by
// extension, the first candidate when several match, plain text when none),
// with the schemes and filters of the configuration file; `--syntax` names
// one instead, by language name ("C/C++", "Object Pascal") or component name
// ("Cpp", "Pas"), without regard to case.

// Whether the arguments (the program name left out) ask for the export.
bool IsExportCommand(const QStringList& arguments);

// Runs the export and returns the exit status: 0, or 1 after one line on
// `errors` (a missing, unreadable or non-regular file, an unknown syntax
// with the list of names, a bad argument, an output that refuses bytes).
int RunExportCommand(const QStringList& arguments, const QString& iniPath, QIODevice& output, QIODevice& errors);
