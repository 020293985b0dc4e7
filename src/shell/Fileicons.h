#pragma once

#include <QIcon>
#include <QString>

// The small icon the desktop shows for a file, by its type (its extension):
// the icon theme is asked once per type, never once per file, so a long list
// costs nothing more to scroll than a short one.
QIcon SmallFileIcon(const QString& fileName);

// The icon of a folder, closed or open.
QIcon FolderIcon(bool open);
