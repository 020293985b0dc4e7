#pragma once

// The shell folder: what the tree and the auto-complete objects ask of one
// folder of the namespace. The namespace is the desktop (the user's desktop
// folder, or home when there is none), under it Computer with the mounted
// volumes, the trash and the network (which lists nothing), and below a
// volume, the desktop or the trash the folders of the file system.
//
// Each item of a list holds a kind byte and the UTF-8 name of one step.

#include "Itemidlistfunctions.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The kind byte of an item.
enum TShellItemKind : std::uint8_t {
    sikFolder = 1,   // a file-system folder (or file), named by its entry name
    sikComputer = 2, // Computer, which lists the volumes
    sikVolume = 3,   // a mounted volume, named by its mount path
    sikTrash = 4,    // the user's trash, listing the folders thrown away
    sikNetwork = 5,  // the network; lists nothing here
};

// Attributes an item may have.
enum : unsigned {
    SFGAO_LINK = 0x00010000,         // a symbolic link
    SFGAO_SHARE = 0x00020000,        // shared with others: never on this system
    SFGAO_FILESYSTEM = 0x40000000,   // a real file-system object with a path
    SFGAO_HASSUBFOLDER = 0x80000000, // has at least one subfolder (hidden ones count)
};

// What an enumeration yields.
enum : unsigned {
    SHCONTF_FOLDERS = 0x20,
    SHCONTF_NONFOLDERS = 0x40,
    SHCONTF_INCLUDEHIDDEN = 0x80, // names starting with "."
};

// Which display name.
enum : unsigned {
    SHGDN_NORMAL = 0,          // the name shown to the user
    SHGDN_INFOLDER = 1,        // the name within its folder
    SHGDN_FORPARSING = 0x8000, // the full path of a file-system item
};

// One item of a folder: a one-item list, owned.
struct TItemIDListDeleter {
    void operator()(std::uint8_t* list) const { ILFree(list); }
};
using TOwnedItemIDList = std::unique_ptr<std::uint8_t, TItemIDListDeleter>;

// Yields the items of one folder, one at a time, in the order the folder
// gives them. Lists returned by Next belong to the caller (ILFree).
class TEnumIDList {
public:
    virtual ~TEnumIDList() = default;
    virtual void Reset() = 0;
    // The next item, or null at the end.
    virtual PItemIDList Next() = 0;
};

class TShellFolder {
public:
    virtual ~TShellFolder() = default;

    // Turns a name into a list relative to this folder: an absolute path
    // (from the desktop: Computer, the volume holding it, then its folders),
    // or a path relative to this folder. Null when the name leads nowhere.
    virtual PItemIDList ParseDisplayName(const QString& name) const = 0;
    // The folder's items per `flags` (SHCONTF_*); null when the folder cannot
    // be listed (unreadable, missing, or nothing to list here).
    virtual std::unique_ptr<TEnumIDList> EnumObjects(unsigned flags) const = 0;
    // Those attributes of `requested` that `item` (relative) has.
    virtual unsigned GetAttributesOf(PCItemIDList item, unsigned requested) const = 0;
    // A display name of `item` (relative), or nothing when the folder has none.
    virtual std::optional<QString> GetDisplayNameOf(PCItemIDList item, unsigned flags) const = 0;
    // The folder object of a subfolder (relative list), or null.
    virtual std::unique_ptr<TShellFolder> BindToObject(PCItemIDList item) const = 0;
    // 0 when both relative lists name the same object (same device and inode
    // for file-system objects, the same items for the others); otherwise
    // negative or positive, ordering by the items' bytes.
    virtual int CompareIDs(long lParam, PCItemIDList first, PCItemIDList second) const = 0;
};

// The root of the namespace.
std::unique_ptr<TShellFolder> SHGetDesktopFolder();

// A one-item list of `kind` and `name` (UTF-8 or file-system bytes); null
// when the name does not fit an item.
PItemIDList MakeItemIDList(TShellItemKind kind, const QByteArray& name);
TShellItemKind ItemKind(PCItemIDList item);
QByteArray ItemName(PCItemIDList item);

// Where a list leads to.
struct TShellLocation {
    bool Valid = false;
    TShellItemKind Kind = sikFolder; // of the last item; sikFolder also for the desktop
    bool IsDesktop = false;
    QString FileSystemPath; // empty for Computer, the trash and the network
    QString ListingPath;    // the folder read to list its children (trash: its files)
};
TShellLocation ResolveItemIDList(PCItemIDList absoluteList);

// The folder shown as the desktop: the user's desktop folder, else home.
QString DesktopDirectory();
// The folder that holds what the trash lists.
QString TrashFilesDirectory();
