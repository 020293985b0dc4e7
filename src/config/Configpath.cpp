/*
 * Works out where the configuration file lives, preferring an .ini beside the executable when the
 * executable's folder is writable.
 */
#include "Configpath.h"

#include "platform/Filenames.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

QString ChangeFileExt(const QString& path, const QString& extension)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder name: "/opt/a.b/prog" gives
    // "/opt/a.b/prog.ini", and "/x/prog.exe" gives "/x/prog.ini".
    return (dot > slash ? path.left(dot) : path) + extension;
}

QString ConfigFilePath(const QString& executablePath)
{
    const QString beside = ChangeFileExt(executablePath, QStringLiteral(".ini"));
    const QString folder = QFileInfo(executablePath).absolutePath();
    if (::access(EncodeFileName(folder).constData(), W_OK) == 0)
        return beside;
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString userFolder = configHome + QStringLiteral("/lectorn");
    QDir().mkpath(userFolder);
    return userFolder + QStringLiteral("/lectorn.ini");
}
