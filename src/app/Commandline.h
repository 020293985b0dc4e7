#pragma once

#include <QString>
#include <QStringList>

#include <functional>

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

// A file named on the command line and the place to show: line and column
// count from 1; 0 when the argument gave none.
struct TFilePlace {
    QString FileName;
    int Line = 0;
    int Column = 0;
    bool operator==(const TFilePlace&) const = default;
};

// The file arguments as places. "NAME:LINE", "NAME:LINE:COL" (and either with
// one more ":", as compilers and grep print them) and "+LINE NAME" name a
// place, so a terminal's error lines open where they point; but only when no
// file or folder of the literal name exists (`exists`), since a colon or a
// leading "+" is allowed in a file's name. Numbers too large for a line stay
// the largest line, which opens at the last one.
QList<TFilePlace> FilePlaces(const QStringList& names, const std::function<bool(const QString&)>& exists);
