/*
 * Wraps POSIX stat, opendir/readdir and fnmatch for the file list and the bookmarks. Paths go out
 * through EncodeFileName, and entry names come back through DecodeFileName. ForEachFile is the
 * single enumeration loop; ListSubfolders, HasSubfolders and ListFiles each drive it with a
 * callback and an attribute mask. ListFiles filters names with IsFilteredOut, using the mode and
 * extensions that ReadFileFilterSettings loads. FileIdentity and SamePath compare files by device
 * and inode, while NormalizedPath rewrites path text without touching the disk.
 */
#include "Utilfunctions.h"

#include "Settingsschema.h"
#include "platform/Inifile.h"
#include "platform/Stringlists.h"
#include "platform/Filenames.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace {

bool StatPath(const QString& path, struct stat& info)
{
    // An empty path fails here before any system call.
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &info) == 0;
}

bool MaskMatches(const QString& mask, const QByteArray& name)
{
    // fnmatch would require a dot for "*.*", so both all-names masks are answered directly.
    // FNM_PERIOD keeps a leading dot from matching a wildcard.
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    return ::fnmatch(EncodeFileName(mask).constData(), name.constData(), FNM_PERIOD) == 0;
}

// Closes the stream on every return path of ForEachFile, including the early break from the
// callback.
class DirectoryStream {
public:
    explicit DirectoryStream(const QByteArray& path) : FStream(::opendir(path.constData())) {}
    ~DirectoryStream()
    {
        if (FStream)
            ::closedir(FStream);
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    DIR* get() const { return FStream; }

private:
    DIR* FStream;
};

} // namespace

std::optional<TFileIdentity> FileIdentity(const QString& path)
{
    struct stat info {};
    if (!StatPath(path, info))
        return std::nullopt;
    return TFileIdentity{quint64(info.st_dev), quint64(info.st_ino), S_ISDIR(info.st_mode), S_ISREG(info.st_mode)};
}

bool SamePath(const QString& a, const QString& b)
{
    const std::optional<TFileIdentity> first = FileIdentity(a);
    // The check on first makes two missing paths unequal. Equality compares only Device and Inode.
    return first && first == FileIdentity(b);
}

namespace {

// Whether NormalizedPath leaves `path` as it is: nearly every stored path is
// in that form already, and thousands of them are looked at on every start.
bool IsNormalized(QStringView path)
{
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = path[i];
        // For example, "a//b" and "a/" fail here, while "/" alone passes.
        if (c == u'/' && ((i + 1 < size && path[i + 1] == u'/') || (i + 1 == size && size > 1)))
            return false;
        // A "." step is rejected here: "./a", "a/./b" and "a/." all fail. A lone "." passes, and
        // ".." passes because its next character is a dot.
        if (c == u'.' && (i == 0 || path[i - 1] == u'/') && (i + 1 == size || path[i + 1] == u'/') && size > 1)
            return false;
    }
    return true;
}

} // namespace

QString NormalizedPath(const QString& path)
{
    if (IsNormalized(path))
        return path;
    QString normalized;
    normalized.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        // Repeated slashes are collapsed by looking at what has already been written, not at the
        // input.
        if (c == u'/' && normalized.endsWith(u'/'))
            continue;
        // A "." step: "/./" or a final "/.".
        if (c == u'.' && (i == 0 || path[i - 1] == u'/') && (i + 1 == path.size() || path[i + 1] == u'/')
            && (i > 0 || path.size() > 1)) {
            // Also skips the "/" after the ".". For "a/./b", "." is at index 2, this moves to the
            // slash at 3, and the loop goes on at "b", giving "a/b".
            ++i;
            continue;
        }
        normalized += c;
    }
    // A lone "/" is kept as the root. For example, "a/." leaves "a/", which is chopped to "a".
    if (normalized.size() > 1 && normalized.endsWith(u'/'))
        normalized.chop(1);
    return normalized;
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString ExtractFileExt(const QString& fileName)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // The dot must come after the last slash. "dir.d/file" gives an empty extension, and ".bashrc"
    // gives ".bashrc".
    return dot > slash ? fileName.mid(dot) : QString();
}

void ForEachFile(const QString& folder, const QString& mask, int attributes, const TFileFoundProc& callback,
                 int* openError)
{
    // Zeroed first, so a missing callback or a successful read reports 0.
    if (openError)
        *openError = 0;
    if (!callback)
        return;
    // The trailing "/" lets folderBytes + name form each entry's path.
    const QByteArray folderBytes = EncodeFileName(IncludeTrailingPathDelimiter(folder));
    DirectoryStream stream(folderBytes);
    if (!stream.get()) {
        if (openError)
            *openError = errno;
        return;
    }
    while (const dirent* entry = ::readdir(stream.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || !MaskMatches(mask, name))
            continue;
        TSearchRec found;
        found.Name = DecodeFileName(name);
        bool isDirectory = entry->d_type == DT_DIR;
        found.isSymLink = entry->d_type == DT_LNK;
        // Some filesystems report DT_UNKNOWN, and a link's d_type says nothing about its target,
        // so stat decides whether it is a directory. A broken link fails stat and stays a
        // non-directory.
        if (entry->d_type == DT_UNKNOWN || found.isSymLink) {
            struct stat info {};
            if (::lstat((folderBytes + name).constData(), &info) == 0)
                found.isSymLink = S_ISLNK(info.st_mode);
            if (::stat((folderBytes + name).constData(), &info) == 0)
                isDirectory = S_ISDIR(info.st_mode);
        }
        if (isDirectory)
            found.Attr |= faDirectory;
        if (name.startsWith('.'))
            found.Attr |= faHidden;
        // With attributes = faDirectory, a hidden folder has Attr faHidden|faDirectory. Masked by
        // ~faDirectory this leaves faHidden, so the folder is skipped.
        if ((found.Attr & (faHidden | faDirectory)) & ~attributes)
            continue;
        if (!callback(found))
            break;
    }
}

void ListSubfolders(const QString& folder, QStringList& strings)
{
    if (folder.isEmpty())
        return;
    strings.clear();
    // The list is cleared only once the folder is known to be non-empty.
    ForEachFile(folder, QStringLiteral("*.*"), faDirectory, [&](const TSearchRec& entry) {
        if (entry.Attr & faDirectory)
            strings << entry.Name;
        return true;
    });
}

bool HasSubfolders(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    bool found = false;
    ForEachFile(folder, QStringLiteral("*.*"), faDirectory, [&](const TSearchRec& entry) {
        found = (entry.Attr & faDirectory) != 0;
        // Returning false at the first visible subfolder ends the enumeration early.
        return !found;
    });
    return found;
}

bool IsFilteredOut(int filterMode, const QStringList* extensions, const QString& extension)
{
    if (filterMode == ffmAll)
        return false;
    // With a null list, ffmOnlyListed hides every file and ffmAllButListed hides none. Any other
    // mode hides nothing.
    const qsizetype index = extensions ? IndexOfText(*extensions, extension) : -1;
    if (filterMode == ffmOnlyListed)
        return index == -1;
    if (filterMode == ffmAllButListed)
        return index >= 0;
    return false;
}

void ListFiles(const QString& folder, int filterMode, const QStringList* extensions, QStringList& fileNames,
              int* openError)
{
    if (openError)
        *openError = 0;
    if (folder.isEmpty())
        return;
    QStringList names;
    ForEachFile(folder, QStringLiteral("*.*"), faReadOnly | faHidden | faSysFile | faVolumeID | faArchive,
                [&](const TSearchRec& entry) {
                    if (entry.Attr & faDirectory)
                        return true;
                    // Without a filter no extension is needed: 100,000 names
                    // are listed a good deal sooner.
                    if (filterMode == ffmAll
                        || !IsFilteredOut(filterMode, extensions, ExtractFileExt(entry.Name).mid(1).toUpper()))
                        names << entry.Name;
                    return true;
                },
                openError);
    SortIgnoringCase(names);
    // Assigned after enumeration, so a folder that cannot be opened leaves fileNames empty.
    fileNames = names;
}

void ReadFileFilterSettings(const TIniFile& iniFile, QStringList* extensions, int& filterMode)
{
    if (extensions)
        *extensions = CommaTextToList(Settings::Read(iniFile, Settings::Extensions).toUpper());
    filterMode = Settings::Read(iniFile, Settings::Filter);
}
