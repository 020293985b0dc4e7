#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for before any window exists: `--help` and
// `--version` are answered without a display (on a server, over ssh, in a
// script), so they are recognised before the application object is made.

enum class TEarlyCommand { None, Help, Version };

// Whether the arguments (the program name left out) ask for the help or the
// version. Arguments after "--" are file names, and the value that follows
// `--export-html` or `--syntax` is theirs, so neither counts as an option.
TEarlyCommand EarlyCommand(const QStringList& arguments);

// The text `--help` prints: the usage line and every option the program
// takes, one to a line.
QString CommandLineHelp(const QString& programName);

// The line `--version` prints.
QString CommandLineVersion();

// The option that starts a separate copy instead of handing the files to the
// copy already running on the same configuration file.
inline constexpr const char* NewInstanceOption = "new-instance";
