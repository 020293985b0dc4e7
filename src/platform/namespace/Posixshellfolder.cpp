// The shell folder over POSIX directories.

#include "Shellfolder.h"

#include "Mounttable.h"
#include "platform/Filenames.h"

#include "platform/Filenames.h"

#include <QDir>
#include <QStandardPaths>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString Join(const QString& folder, const QString& name)
{
    // Avoids a doubled slash at the root: ("/", "usr") gives "/usr", and ("/home", "a") gives
    // "/home/a".
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

// A name that is one step: no separator, not "." or "..", not empty.
bool IsStepName(const QByteArray& name)
{
    // Each item must name exactly one entry of its parent, so a list can never climb out of it. A
    // NUL byte would also cut the encoded C path short.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

bool Exists(const QString& path)
{
    struct stat status {};
    // lstat, so a dangling symbolic link still counts as existing.
    return ::lstat(EncodeFileName(path).constData(), &status) == 0;
}

// Whether an entry of an open folder is a folder, following a symbolic link
// one step (without descending into it, so a link loop costs one stat).
bool EntryIsFolder(int folderDescriptor, const dirent* entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    // Other known types are not folders. Links, and entries whose file system leaves d_type
    // unknown, need a stat.
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat status {};
    // Flags 0 follow the link. Resolving relative to the open folder's descriptor avoids building
    // a full path.
    return ::fstatat(folderDescriptor, entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

bool IsDotOrDotDot(const char* name)
{
    // name[1] is read only after name[0] is '.', so the read never passes the terminating NUL.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool HasSubfolder(const QString& path)
{
    // An unreadable folder counts as having no subfolder. The scan stops at the first folder
    // found.
    DIR* folder = ::opendir(EncodeFileName(path).constData());
    if (folder == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        if (!IsDotOrDotDot(entry->d_name) && EntryIsFolder(::dirfd(folder), entry)) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

TShellLocation DesktopLocation()
{
    TShellLocation desktop;
    desktop.Valid = true;
    desktop.IsDesktop = true;
    // The desktop keeps Kind sikFolder. It lists and names the desktop directory itself.
    desktop.FileSystemPath = desktop.ListingPath = DesktopDirectory();
    return desktop;
}

// The location one item further down from `from`.
TShellLocation Step(const TShellLocation& from, TShellItemKind kind, const QByteArray& name)
{
    // A default location is invalid. It is returned for every step that cannot be taken, and Walk
    // stops there.
    TShellLocation to;
    if (!from.Valid)
        return to;
    to.Kind = kind;
    // Computer, the trash and the network exist only directly under the desktop. A volume there is
    // invalid. A folder falls through and joins onto the desktop directory.
    if (from.IsDesktop && kind != sikFolder) {
        to.Valid = kind == sikComputer || kind == sikTrash || kind == sikNetwork;
        // The trash gets a listing path but no FileSystemPath, so it is not marked
        // SFGAO_FILESYSTEM and has an empty parsing name.
        if (kind == sikTrash)
            to.ListingPath = TrashFilesDirectory();
        return to;
    }
    if (kind == sikVolume) {
        const QString mountPath = DecodeFileName(name);
        // A volume's name is its absolute mount path, taken as it is rather than joined, and it is
        // valid only under Computer.
        to.Valid = from.Kind == sikComputer && !from.IsDesktop && mountPath.startsWith(QLatin1Char('/'));
        to.FileSystemPath = to.ListingPath = mountPath;
        return to;
    }
    // Computer and the network have no listing path, so no folder can step below them. The trash
    // can, through its files directory.
    if (kind != sikFolder || from.ListingPath.isEmpty() || !IsStepName(name))
        return to;
    to.Valid = true;
    // For example, from "/home/u" the name "docs" gives "/home/u/docs".
    to.FileSystemPath = to.ListingPath = Join(from.ListingPath, DecodeFileName(name));
    return to;
}

TShellLocation Walk(TShellLocation location, PCItemIDList relative)
{
    // An empty relative list returns the starting location unchanged. This is how a folder
    // addresses itself.
    for (PCItemIDList item = ItemCount(relative) == 0 ? nullptr : relative; item != nullptr && location.Valid;
         item = ILGetNext(item)) {
        // An item too short to hold a kind byte makes the whole list invalid.
        if (ItemCount(item) < 3)
            return {};
        location = Step(location, ItemKind(item), ItemName(item));
    }
    return location;
}

PItemIDList Append(PItemIDList list, TShellItemKind kind, const QByteArray& name)
{
    TOwnedItemIDList item(MakeItemIDList(kind, name));
    PItemIDList combined = item ? ILCombine(list, item.get()) : nullptr;
    ILFree(list);
    return combined;
}

// Items of a folder on disk.
class TFolderEnumerator : public TEnumIDList {
public:
    // Owns the open folder and closes it on destruction.
    TFolderEnumerator(DIR* folder, unsigned flags) : FFolder(folder), FFlags(flags) {}
    ~TFolderEnumerator() override { ::closedir(FFolder); }
    void Reset() override { ::rewinddir(FFolder); }
    PItemIDList Next() override
    {
        while (const dirent* entry = ::readdir(FFolder)) {
            if (IsDotOrDotDot(entry->d_name))
                continue;
            // Names starting with "." are dropped unless SHCONTF_INCLUDEHIDDEN is set.
            if (entry->d_name[0] == '.' && !(FFlags & SHCONTF_INCLUDEHIDDEN))
                continue;
            const bool isFolder = EntryIsFolder(::dirfd(FFolder), entry);
            // For example, with only SHCONTF_FOLDERS set, files are skipped.
            if (isFolder ? !(FFlags & SHCONTF_FOLDERS) : !(FFlags & SHCONTF_NONFOLDERS))
                continue;
            return MakeItemIDList(sikFolder, QByteArray(entry->d_name));
        }
        return nullptr;
    }

private:
    DIR* FFolder;
    unsigned FFlags;
};

// A fixed run of items, then (optionally) the items of a folder on disk.
class TListEnumerator : public TEnumIDList {
public:
    TListEnumerator(std::vector<std::pair<TShellItemKind, QByteArray>> items, std::unique_ptr<TEnumIDList> rest)
        : FItems(std::move(items)), FRest(std::move(rest))
    {
    }
    void Reset() override
    {
        // Restarts both the fixed items and the folder behind them.
        FNext = 0;
        if (FRest)
            FRest->Reset();
    }
    PItemIDList Next() override
    {
        if (FNext < FItems.size()) {
            const auto& [kind, name] = FItems[FNext++];
            return MakeItemIDList(kind, name);
        }
        // Computer passes no rest, so its listing ends after the volumes.
        return FRest ? FRest->Next() : nullptr;
    }

private:
    std::vector<std::pair<TShellItemKind, QByteArray>> FItems;
    size_t FNext = 0;
    std::unique_ptr<TEnumIDList> FRest;
};

// Null when the folder cannot be opened. The desktop then lists only its special items.
std::unique_ptr<TEnumIDList> EnumerateFolder(const QString& path, unsigned flags)
{
    DIR* folder = ::opendir(EncodeFileName(path).constData());
    if (folder == nullptr)
        return nullptr;
    return std::make_unique<TFolderEnumerator>(folder, flags);
}

class TPosixShellFolder : public TShellFolder {
public:
    // The list from the desktop down to this folder, and the location that list resolves to.
    TPosixShellFolder(TOwnedItemIDList absolute, TShellLocation location)
        : FAbsolute(std::move(absolute)), FLocation(std::move(location))
    {
    }

    PItemIDList ParseDisplayName(const QString& name) const override
    {
        if (name.isEmpty())
            return nullptr;
        if (!name.startsWith(QLatin1Char('/'))) {
            if (FLocation.ListingPath.isEmpty())
                return nullptr;
            // Cleaning may turn a name like "../x" into a path outside this folder. ParseBelow
            // refuses such a path.
            return ParseBelow(FLocation.ListingPath, QDir::cleanPath(Join(FLocation.ListingPath, name)));
        }
        const QString path = QDir::cleanPath(name);
        // Absolute paths seen from the desktop or Computer go through the volume holding them. For
        // example, "/media/u/disk/a" with volume "/media/u/disk" gives Computer, that volume, then
        // "a". Computer is added only from the desktop.
        if (FLocation.IsDesktop || FLocation.Kind == sikComputer) {
            const QString volume = VolumeOfPath(path, MountedVolumes());
            if (volume.isEmpty())
                return nullptr;
            PItemIDList list = ILClone(reinterpret_cast<PCItemIDList>("\0\0"));
            if (FLocation.IsDesktop)
                list = Append(list, sikComputer, {});
            // Append on a null list would yield the volume item alone. This guard makes any
            // earlier failure fail the whole result instead.
            list = list ? Append(list, sikVolume, EncodeFileName(volume)) : nullptr;
            // A path equal to the volume gives an empty list here, so the result ends at the
            // volume item.
            PItemIDList below = list ? ParseBelow(volume, path) : nullptr;
            PItemIDList combined = below ? ILCombine(list, below) : nullptr;
            ILFree(list);
            ILFree(below);
            return combined;
        }
        // Other folders, the trash included, accept only absolute paths inside their own listing
        // path.
        if (FLocation.ListingPath.isEmpty() || !PathIsInside(path, FLocation.ListingPath))
            return nullptr;
        return ParseBelow(FLocation.ListingPath, path);
    }

    std::unique_ptr<TEnumIDList> EnumObjects(unsigned flags) const override
    {
        if (!FLocation.Valid)
            return nullptr;
        if (FLocation.IsDesktop) {
            std::vector<std::pair<TShellItemKind, QByteArray>> specials;
            // The special items come only when folders are asked for. The desktop directory's own
            // entries follow them.
            if (flags & SHCONTF_FOLDERS)
                specials = {{sikComputer, {}}, {sikTrash, {}}, {sikNetwork, {}}};
            return std::make_unique<TListEnumerator>(std::move(specials), EnumerateFolder(FLocation.ListingPath, flags));
        }
        if (FLocation.Kind == sikComputer) {
            std::vector<std::pair<TShellItemKind, QByteArray>> volumes;
            // Reads the mount table on each call, so volumes mounted since the last listing
            // appear.
            if (flags & SHCONTF_FOLDERS)
                for (const QString& volume : MountedVolumes())
                    volumes.emplace_back(sikVolume, EncodeFileName(volume));
            return std::make_unique<TListEnumerator>(std::move(volumes), nullptr);
        }
        // The network has no listing path, so it cannot be listed.
        if (FLocation.ListingPath.isEmpty())
            return nullptr;
        return EnumerateFolder(FLocation.ListingPath, flags);
    }

    unsigned GetAttributesOf(PCItemIDList item, unsigned requested) const override
    {
        // An empty item resolves to this folder itself.
        const TShellLocation location = Walk(FLocation, item);
        if (!location.Valid)
            return 0;
        unsigned attributes = 0;
        // The desktop, volumes and folders have a path. Computer, the trash and the network do
        // not.
        if (!location.FileSystemPath.isEmpty())
            attributes |= SFGAO_FILESYSTEM;
        // The lstat costs a system call, so it runs only when the link bit is asked for.
        if ((requested & SFGAO_LINK) && location.Kind == sikFolder && !location.IsDesktop) {
            struct stat status {};
            if (::lstat(EncodeFileName(location.FileSystemPath).constData(), &status) == 0 && S_ISLNK(status.st_mode))
                attributes |= SFGAO_LINK;
        }
        if (requested & SFGAO_HASSUBFOLDER) {
            // Computer always claims subfolders without reading the mount table. Locations with no
            // listing path claim none. The rest are read from disk.
            const bool has = location.Kind == sikComputer ? true
                             : location.ListingPath.isEmpty() ? false
                                                              : HasSubfolder(location.ListingPath);
            if (has)
                attributes |= SFGAO_HASSUBFOLDER;
        }
        // Attributes that were not requested are dropped, SFGAO_FILESYSTEM included.
        return attributes & requested;
    }

    std::optional<QString> GetDisplayNameOf(PCItemIDList item, unsigned flags) const override
    {
        const TShellLocation location = Walk(FLocation, item);
        if (!location.Valid)
            return std::nullopt;
        // SHGDN_INFOLDER wins. With SHGDN_FORPARSING | SHGDN_INFOLDER, a folder gives its entry
        // name.
        const bool forParsing = (flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER);
        if (location.IsDesktop)
            return forParsing ? location.FileSystemPath : QStringLiteral("Desktop");
        switch (location.Kind) {
        case sikComputer:
            // These items have no path, so parsing gives an empty string rather than no name.
            return forParsing ? QString() : QStringLiteral("Computer");
        case sikTrash:
            return forParsing ? QString() : QStringLiteral("Trash");
        case sikNetwork:
            return forParsing ? QString() : QStringLiteral("Network");
        case sikVolume:
            // A volume shows its mount path whatever the flags.
            return location.FileSystemPath;
        case sikFolder:
            break;
        }
        if (forParsing)
            return location.FileSystemPath;
        // For an empty item this is an empty string, because the null last item has no name.
        return DecodeFileName(ItemName(ILFindLastID(item)));
    }

    std::unique_ptr<TShellFolder> BindToObject(PCItemIDList item) const override
    {
        TShellLocation location = Walk(FLocation, item);
        // An existing file that is not a directory cannot be bound. Locations without a listing
        // path, such as Computer, still bind.
        if (!location.Valid || (!location.ListingPath.isEmpty() && !IsDirectory(location.ListingPath)))
            return nullptr;
        // The child's absolute list is this folder's absolute list followed by the relative item.
        TOwnedItemIDList absolute(ILCombine(FAbsolute.get(), item));
        if (!absolute)
            return nullptr;
        return std::make_unique<TPosixShellFolder>(std::move(absolute), std::move(location));
    }

    int CompareIDs(long, PCItemIDList first, PCItemIDList second) const override
    {
        const TShellLocation a = Walk(FLocation, first);
        const TShellLocation b = Walk(FLocation, second);
        struct stat statusA {}, statusB {};
        // stat follows links, so a link and its target, or two hard links, compare as the same
        // object.
        if (a.Valid && b.Valid && !a.FileSystemPath.isEmpty() && !b.FileSystemPath.isEmpty() &&
            ::stat(EncodeFileName(a.FileSystemPath).constData(), &statusA) == 0 &&
            ::stat(EncodeFileName(b.FileSystemPath).constData(), &statusB) == 0 && statusA.st_dev == statusB.st_dev &&
            statusA.st_ino == statusB.st_ino)
            return 0;
        // Otherwise the common prefix of bytes decides, and then the shorter list comes first.
        // Null counts as size 0, so memcmp reads nothing from it.
        const unsigned sizeA = ILGetSize(first), sizeB = ILGetSize(second);
        const int order = std::memcmp(first ? first : reinterpret_cast<PCItemIDList>(""),
                                      second ? second : reinterpret_cast<PCItemIDList>(""), std::min(sizeA, sizeB));
        if (order != 0)
            return order < 0 ? -1 : 1;
        return sizeA == sizeB ? 0 : (sizeA < sizeB ? -1 : 1);
    }

private:
    // The folder items leading from `folder` down to `path` (inside it); null
    // when the path does not exist.
    static PItemIDList ParseBelow(const QString& folder, const QString& path)
    {
        // Only existing paths parse, checked with lstat.
        if (!PathIsInside(path, folder) || !Exists(path))
            return nullptr;
        PItemIDList list = ILClone(reinterpret_cast<PCItemIDList>("\0\0"));
        // Strips the folder and its slash: ("/", "/usr/lib") gives "usr/lib". A path equal to the
        // folder gives an empty rest, and so the empty list.
        const QString rest = path.mid(folder == QLatin1String("/") ? 1 : folder.size() + 1);
        for (const QString& step : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            if (list != nullptr)
                list = Append(list, sikFolder, EncodeFileName(step));
        return list;
    }

    TOwnedItemIDList FAbsolute;
    TShellLocation FLocation;
};

} // namespace

std::unique_ptr<TShellFolder> SHGetDesktopFolder()
{
    // The desktop's absolute list is the empty list, just the terminator.
    TOwnedItemIDList empty(ILClone(reinterpret_cast<PCItemIDList>("\0\0")));
    if (!empty)
        return nullptr;
    return std::make_unique<TPosixShellFolder>(std::move(empty), DesktopLocation());
}

PItemIDList MakeItemIDList(TShellItemKind kind, const QByteArray& name)
{
    // Two count bytes, the kind byte and the name must fit the 16-bit count. For example, "docs"
    // gives 7, and 9 bytes are allocated with the terminator.
    const qsizetype count = 3 + name.size();
    if (count > 0xFFFF)
        return nullptr;
    auto* list = static_cast<PItemIDList>(SHAlloc(count + 2));
    if (list == nullptr)
        return nullptr;
    list[0] = std::uint8_t(count & 0xFF);
    list[1] = std::uint8_t(count >> 8);
    list[2] = kind;
    std::memcpy(list + 3, name.constData(), name.size());
    list[count] = 0;
    list[count + 1] = 0;
    return list;
}

TShellItemKind ItemKind(PCItemIDList item)
{
    // The terminator, or an item too short to hold a kind byte, reads as sikFolder.
    return ItemCount(item) >= 3 ? TShellItemKind(item[2]) : sikFolder;
}

QByteArray ItemName(PCItemIDList item)
{
    const unsigned count = ItemCount(item);
    // A count of 3 means an empty name.
    return count > 3 ? QByteArray(reinterpret_cast<const char*>(item) + 3, count - 3) : QByteArray();
}

TShellLocation ResolveItemIDList(PCItemIDList absoluteList)
{
    // A null list is invalid. The empty list resolves to the desktop.
    if (absoluteList == nullptr)
        return {};
    return Walk(DesktopLocation(), absoluteList);
}

QString DesktopDirectory()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Falls back to home when the desktop folder is missing or is not a directory. cleanPath drops
    // any trailing slash, as Join and PathIsInside expect.
    if (!desktop.isEmpty() && IsDirectory(desktop))
        return QDir::cleanPath(desktop);
    return QDir::cleanPath(QDir::homePath());
}

QString TrashFilesDirectory()
{
    // Whether this folder exists is not checked here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
}
