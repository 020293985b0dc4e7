#pragma once

// The system icon list: one process-wide, index-based list of the icons that
// the views share. An entry names a theme icon (with a more generic theme
// name and a standard icon to fall back on); each distinct icon gets one
// index, kept for the whole run. Turning an entry into pixels is the image
// list's job (shell/Systemimagelist), so this stays window-free.

#include "Itemidlistfunctions.h"

#include <QString>

// The icons every desktop provides, used where the theme has nothing better.
enum class TStandardIcon { File, Folder, Drive, Computer, Desktop, Trashcan, Network };

struct TSystemIcon {
    QString ThemeName;
    QString FallbackThemeName;
    TStandardIcon Standard = TStandardIcon::File;
    bool operator==(const TSystemIcon&) const = default;
};

// The index of `icon`, adding it when it is new.
int SystemIconIndex(const TSystemIcon& icon);
// The entry at `index`; a File icon for an index out of range.
TSystemIcon SystemIconAt(int index);
int SystemIconCount();

// Flags of GetSysIconIndex.
enum : unsigned {
    SHGFI_SMALLICON = 0x1,
    SHGFI_OPENICON = 0x2,
    SHGFI_PIDL = 0x8,
    SHGFI_SYSICONINDEX = 0x4000,
};

// The icon index of the item an absolute list names (SHGFI_OPENICON: its
// open form); -1 for a null or unresolvable list.
int GetSysIconIndex(PCItemIDList absoluteList, unsigned flags);
// The icon index of a file or folder by its path, files by their name alone
// (so listing a folder reads no file contents); -1 for an empty path.
int GetSysIconIndex(const QString& path, unsigned flags);
// The icon index of a folder known to be one (no look at the disk).
int FolderIconIndex(const QString& path, bool open);
// The icon index of a file known to be one, by its name alone (a path may
// be given; no look at the disk): the type is guessed from the name, and
// one icon serves every file of a type.
int FileIconIndex(const QString& fileName);
