#pragma once

// Naming helpers over the shell folder: special folders, display names and
// paths. They never fail loudly: what cannot be answered is an empty string
// or a null list. None of them takes over or frees its arguments.

#include "Itemidlistfunctions.h"

#include <QString>

class TShellFolder;

// Special folder numbers this namespace knows.
enum : int {
    CSIDL_DESKTOP = 0,
    CSIDL_BITBUCKET = 10, // the user's trash
    CSIDL_DESKTOPDIRECTORY = 16,
    CSIDL_DRIVES = 17, // Computer
    CSIDL_NETWORK = 18,
};

// One special folder. `Pidl` is null when the folder cannot be located; the
// record does not own it (whoever receives it frees it with ILFree).
// `ImageIndex` and `SelectedIndex` mean something only with a `Pidl`.
struct TPathInfo {
    QString Path;        // empty for a folder without a file-system path
    QString DisplayName; // left empty by GetSpecialFolderInfo
    int ImageIndex = -1;
    int SelectedIndex = -1;
    PItemIDList Pidl = nullptr;
};

// The three display names of one item.
struct TFilePathList {
    QString DisplayName;  // SHGDN_NORMAL
    QString ParsingName;  // SHGDN_FORPARSING: the full path of a file-system item
    QString InFolderName; // SHGDN_INFOLDER
};

TPathInfo GetSpecialFolderInfo(int csidl);
// Names of `list` (relative to `folder`; a null folder means the desktop).
TFilePathList GetDisplayNames(PCItemIDList list, const TShellFolder* folder);
// One name of `list` (relative to `folder`): empty for a null folder; a
// missing normal name falls back to the parsing name, other missing names
// are empty.
QString GetDisplayName(PCItemIDList list, unsigned flags, const TShellFolder* folder);
// The file-system path of an absolute list; empty for a null list or a
// virtual folder.
QString GetPathFromPidl(PCItemIDList absoluteList);
