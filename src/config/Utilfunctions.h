#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TIniFile;

// Attribute bits of a directory entry, as file enumeration reports them.
enum TFileAttribute : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
};

// One directory entry found by ForEachFile. Hidden means the name starts with
// "."; a symbolic link counts as what it points to (isSymLink tells it apart).
struct TSearchRec {
    QString Name;
    int Attr = 0;
    bool isSymLink = false;
};

// Return false to stop the enumeration.
using TFileFoundProc = std::function<bool(const TSearchRec& entry)>;

// What makes a file or folder itself: its device and inode.
struct TFileIdentity {
    quint64 Device = 0;
    quint64 Inode = 0;
    bool IsDirectory = false;
    bool IsFile = false; // a regular file
    bool operator==(const TFileIdentity& other) const { return Device == other.Device && Inode == other.Inode; }
};

// The identity of what `path` names, symbolic links followed; nothing when it
// does not exist or cannot be reached.
std::optional<TFileIdentity> FileIdentity(const QString& path);

// True when both paths exist and name the same file or folder (same device
// and inode, symbolic links followed). A missing path is never the same as
// anything, not even itself.
bool SamePath(const QString& a, const QString& b);

// `path` without repeated "/", "." steps and a trailing "/": the text by
// which the bookmarks and favourites tell their entries apart. ".." is kept,
// since going up after a symbolic link is not going back.
QString NormalizedPath(const QString& path);

// Calls `callback` for each entry of `folder` matching `mask` ("*.*" and "*"
// match every name), in the order the folder yields them, skipping "." and
// "..". An entry that is hidden or a directory is found only when
// `attributes` holds that bit. A folder that cannot be read yields nothing;
// its errno is then put in `openError` when given (0 otherwise).
void ForEachFile(const QString& folder, const QString& mask, int attributes, const TFileFoundProc& callback,
                 int* openError = nullptr);

// The names of the visible subfolders of `folder`, in enumeration order;
// an empty `folder` leaves `strings` unchanged.
void ListSubfolders(const QString& folder, QStringList& strings);
bool HasSubfolders(const QString& folder);

// File filter modes of the file list.
enum TFileFilterMode : int { ffmAll = 1, ffmOnlyListed = 2, ffmAllButListed = 3 };

// Whether a file with `extension` (without its dot, any case) is hidden by
// the filter; `extensions` may be null.
bool IsFilteredOut(int filterMode, const QStringList* extensions, const QString& extension);

// Replaces `fileNames` by the names (without folder) of the files of
// `folder`, hidden ones included, filtered by extension and sorted ignoring
// case; an empty `folder` leaves `fileNames` unchanged. When the folder
// cannot be read, `openError` (when given) gets why as an errno, else 0.
void ListFiles(const QString& folder, int filterMode, const QStringList* extensions, QStringList& fileNames,
               int* openError = nullptr);

// SETTINGS Extensions (upper case, split as comma text) into `extensions`
// when it is not null, and SETTINGS Filter (outside 1..3 taken as 1).
void ReadFileFilterSettings(const TIniFile& iniFile, QStringList* extensions, int& filterMode);

// `path` with a trailing "/" added when missing.
QString IncludeTrailingPathDelimiter(const QString& path);
// The extension of a file name including its dot, from the last "." of the
// last path component; empty when there is none.
QString ExtractFileExt(const QString& fileName);
