/*
 * Maps special folder numbers and item lists to paths, display names and icon indices, using the
 * shell folder, the path resolver and the system icon list. GetSpecialFolderInfo builds a list for
 * a number, then asks GetPathFromPidl and GetSysIconIndex about that list. The name helpers use
 * the desktop folder when no folder is given.
 */
#include "Shellnames.h"

#include "Shellfolder.h"
#include "Systemicons.h"

namespace {

PItemIDList SpecialFolderList(int csidl)
{
    switch (csidl) {
    case CSIDL_DESKTOP:
        return ILClone(reinterpret_cast<PCItemIDList>("\0\0"));
    case CSIDL_DESKTOPDIRECTORY: {
        const auto desktop = SHGetDesktopFolder();
        // Null when no desktop folder can be had; otherwise the desktop directory's path is parsed
        // into a list.
        return desktop ? desktop->ParseDisplayName(DesktopDirectory()) : nullptr;
    }
    case CSIDL_DRIVES:
        return MakeItemIDList(sikComputer, {});
    case CSIDL_BITBUCKET:
        return MakeItemIDList(sikTrash, {});
    case CSIDL_NETWORK:
        return MakeItemIDList(sikNetwork, {});
    default:
        return nullptr;
    }
}

} // namespace

TPathInfo GetSpecialFolderInfo(int csidl)
{
    TPathInfo info;
    info.Pidl = SpecialFolderList(csidl);
    // An unknown number returns the empty record, with both icon indices left at -1 and no path.
    if (info.Pidl == nullptr)
        return info;
    info.Path = GetPathFromPidl(info.Pidl);
    info.ImageIndex = GetSysIconIndex(info.Pidl, SHGFI_SYSICONINDEX | SHGFI_PIDL);
    info.SelectedIndex = GetSysIconIndex(info.Pidl, SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_OPENICON);
    return info;
}

TFilePathList GetDisplayNames(PCItemIDList list, const TShellFolder* folder)
{
    std::unique_ptr<TShellFolder> desktop;
    if (folder == nullptr) {
        desktop = SHGetDesktopFolder();
        folder = desktop.get();
    }
    return {GetDisplayName(list, SHGDN_NORMAL, folder), GetDisplayName(list, SHGDN_FORPARSING, folder),
            GetDisplayName(list, SHGDN_INFOLDER, folder)};
}

QString GetDisplayName(PCItemIDList list, unsigned flags, const TShellFolder* folder)
{
    if (folder == nullptr)
        return {};
    if (const std::optional<QString> name = folder->GetDisplayNameOf(list, flags))
        return *name;
    // Only a missing normal name retries, as the parsing name. The retry cannot loop, because its
    // flags are no longer SHGDN_NORMAL.
    return flags == SHGDN_NORMAL ? GetDisplayName(list, SHGDN_FORPARSING, folder) : QString();
}

QString GetPathFromPidl(PCItemIDList absoluteList)
{
    return ResolveItemIDList(absoluteList).FileSystemPath;
}
