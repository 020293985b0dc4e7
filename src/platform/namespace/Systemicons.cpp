/*
 * Keeps one process-wide table of icon descriptions, guarded by a lock, in which each distinct
 * description gets the next index. It also maps shell items, paths and file names onto that table.
 * GetSysIconIndex resolves a list to a kind and picks a fixed theme icon or a volume icon, or goes
 * on by path. A path then splits into folders, with the home folder handled apart, and files typed
 * by extension. Every lookup ends in SystemIconIndex, so equal descriptions share one index.
 */
#include "Systemicons.h"

#include "Mounttable.h"
#include "Shellfolder.h"
#include "platform/Filenames.h"

#include <QDir>
#include <QHash>
#include <QMimeDatabase>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Icons holds the entries in index order, and IndexByKey maps each entry's key to its position;
// both grow together, under Lock.
struct TIconTable {
    std::mutex Lock;
    std::vector<TSystemIcon> Icons;   // guarded by Lock
    QHash<QString, int> IndexByKey;   // guarded by Lock
};

TIconTable& Table()
{
    static TIconTable table;
    return table;
}

QString KeyOf(const TSystemIcon& icon)
{
    // The key joins both theme names and the standard icon's number, so two entries with equal
    // parts get one key and therefore one index.
    return icon.ThemeName + QLatin1Char('\n') + icon.FallbackThemeName + QLatin1Char('\n') +
           QString::number(int(icon.Standard));
}

} // namespace

namespace {

// The home folder as $HOME names it now, made once per value of $HOME (per
// thread: the variable is read, never written, here).
bool IsHomePath(const QString& path)
{
    thread_local bool known = false;
    thread_local QByteArray rawHome; // null: unset
    thread_local QString home;
    const char* raw = ::getenv("HOME");
    // Recomputes on the first call on this thread, when HOME has become set or unset, or when its
    // bytes changed; otherwise the cached home path is compared.
    if (!known || (raw == nullptr ? !rawHome.isNull() : rawHome.isNull() || rawHome != raw)) {
        known = true;
        rawHome = raw ? QByteArray(raw) : QByteArray();
        home = QDir::homePath();
    }
    return path == home;
}

} // namespace

int FolderIconIndex(const QString& path, bool open)
{
    // Asked once or twice for every listed folder: the answers that do not
    // depend on the path are looked up once (indices never change).
    static const int closedFolder = SystemIconIndex({QStringLiteral("folder"), QString(), TStandardIcon::Folder});
    static const int openFolder =
        SystemIconIndex({QStringLiteral("folder-open"), QStringLiteral("folder"), TStandardIcon::Folder});
    if (IsHomePath(path))
        return SystemIconIndex({QStringLiteral("user-home"), QStringLiteral("folder"), TStandardIcon::Folder});
    return open ? openFolder : closedFolder;
}

namespace {

int VolumeIcon(const QString& mountPath)
{
    // Mount points below /media or /run/media get the removable-media icon. Either choice falls
    // back to the hard-disk theme name.
    const bool removable = PathIsInside(mountPath, QStringLiteral("/media")) ||
                           PathIsInside(mountPath, QStringLiteral("/run/media"));
    return SystemIconIndex({removable ? QStringLiteral("drive-removable-media") : QStringLiteral("drive-harddisk"),
                            QStringLiteral("drive-harddisk"), TStandardIcon::Drive});
}

} // namespace

int SystemIconIndex(const TSystemIcon& icon)
{
    TIconTable& table = Table();
    const QString key = KeyOf(icon);
    std::lock_guard lock(table.Lock);
    const auto found = table.IndexByKey.constFind(key);
    if (found != table.IndexByKey.cend())
        return *found;
    table.Icons.push_back(icon);
    // A new entry's index is its position: the first icon added is 0, the next 1, and so on.
    // Entries are never removed, so an index stays valid.
    const int index = int(table.Icons.size()) - 1;
    table.IndexByKey.insert(key, index);
    return index;
}

TSystemIcon SystemIconAt(int index)
{
    TIconTable& table = Table();
    std::lock_guard lock(table.Lock);
    // Negative and too-large indices both give a default entry, whose Standard is File.
    if (index < 0 || size_t(index) >= table.Icons.size())
        return {};
    return table.Icons[size_t(index)];
}

int SystemIconCount()
{
    TIconTable& table = Table();
    std::lock_guard lock(table.Lock);
    return int(table.Icons.size());
}

int GetSysIconIndex(PCItemIDList absoluteList, unsigned flags)
{
    const TShellLocation location = ResolveItemIDList(absoluteList);
    if (!location.Valid)
        return -1;
    if (location.IsDesktop)
        return SystemIconIndex({QStringLiteral("user-desktop"), QStringLiteral("folder"), TStandardIcon::Desktop});
    switch (location.Kind) {
    case sikComputer:
        return SystemIconIndex({QStringLiteral("computer"), QString(), TStandardIcon::Computer});
    case sikTrash:
        return SystemIconIndex({QStringLiteral("user-trash"), QString(), TStandardIcon::Trashcan});
    case sikNetwork:
        return SystemIconIndex({QStringLiteral("network-workgroup"), QString(), TStandardIcon::Network});
    case sikVolume:
        return VolumeIcon(location.FileSystemPath);
    case sikFolder:
        break;
    }
    // Ordinary folders go on by their file-system path; an empty path gives -1 there.
    return GetSysIconIndex(location.FileSystemPath, flags);
}

int GetSysIconIndex(const QString& path, unsigned flags)
{
    if (path.isEmpty())
        return -1;
    if (IsDirectory(path))
        return FolderIconIndex(QDir::cleanPath(path), flags & SHGFI_OPENICON);
    // Only the part after the last slash is typed. With no slash, lastIndexOf gives -1, so mid(0)
    // keeps the whole string.
    return FileIconIndex(path.mid(path.lastIndexOf(u'/') + 1));
}

int FileIconIndex(const QString& fileName)
{
    static const QMimeDatabase mimeTypes;
    const QMimeType type = mimeTypes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return SystemIconIndex({type.iconName(), type.genericIconName(), TStandardIcon::File});
}
