#include "Mounttable.h"

#include "platform/Filenames.h"

#include <QFile>

#include <mutex>

namespace {

std::mutex TableFileLock;
QString TableFile = QStringLiteral("/proc/self/mountinfo"); // guarded by TableFileLock

// mountinfo escapes space, tab, newline and backslash as three octal digits.
QString Unescape(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                bytes.append(char(value));
                i += 3;
                continue;
            }
        }
        bytes.append(field[i]);
    }
    return DecodeFileName(bytes);
}

bool UnderAny(const QString& path, std::initializer_list<const char*> folders)
{
    for (const char* folder : folders)
        if (PathIsInside(path, QLatin1String(folder)))
            return true;
    return false;
}

bool UserSees(const QString& mountPath, const QByteArray& root, const QByteArray& source)
{
    if (mountPath == QLatin1String("/"))
        return true;
    // A bind mount of a folder or a file (as containers mount /etc/hosts) is
    // not a volume of its own.
    if (root != "/")
        return false;
    if (UnderAny(mountPath, {"/media", "/mnt", "/run/media"}))
        return true;
    if (UnderAny(mountPath, {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi"}))
        return false;
    return source.startsWith("/dev/");
}

} // namespace

bool PathIsInside(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

QStringList ParseMountTable(const QByteArray& mountInfo)
{
    QStringList volumes;
    for (const QByteArray& line : mountInfo.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 5 || separator < 6 || separator + 2 >= fields.size())
            continue;
        const QString mountPath = Unescape(fields[4]);
        if (!mountPath.startsWith(QLatin1Char('/')))
            continue;
        if (UserSees(mountPath, fields[3], fields[separator + 2]) && !volumes.contains(mountPath))
            volumes.append(mountPath);
    }
    // The root is always there, even when the table cannot say so.
    volumes.removeAll(QStringLiteral("/"));
    volumes.prepend(QStringLiteral("/"));
    return volumes;
}

QStringList MountedVolumes()
{
    QFile file(MountTableFile());
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("/")};
    // /proc files report no size: read until the end.
    return ParseMountTable(file.readAll());
}

QString VolumeOfPath(const QString& path, const QStringList& volumes)
{
    QString best;
    for (const QString& volume : volumes)
        if (PathIsInside(path, volume) && volume.size() > best.size())
            best = volume;
    return best;
}

QString MountTableFile()
{
    std::lock_guard lock(TableFileLock);
    return TableFile;
}

void SetMountTableFile(const QString& path)
{
    std::lock_guard lock(TableFileLock);
    TableFile = path;
}
