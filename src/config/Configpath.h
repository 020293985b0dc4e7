#pragma once

#include <QString>

// The configuration file of a program at `executablePath`: the same path with
// the extension ".ini", or, when that folder cannot be written (an installed
// program), lectorn.ini in the user's configuration folder
// ($XDG_CONFIG_HOME/lectorn, by default ~/.config/lectorn).
QString ConfigFilePath(const QString& executablePath);

// The path with its extension (from the last "." of its last component)
// replaced by `extension`, or `extension` appended when it has none.
QString ChangeFileExt(const QString& path, const QString& extension);
