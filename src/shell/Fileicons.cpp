/*
 * Hands out file and folder icons from the desktop icon theme, falling back to the widget style's
 * stock pixmaps when the theme has none. File icons are cached for the life of the process by
 * lower-cased extension, so each extension reaches the theme and the MIME database once. Folder
 * icons are made once, on the first call.
 */
#include "Fileicons.h"

#include "config/Utilfunctions.h"

#include <QApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QStyle>

namespace {

// Tries the type's own icon, then its generic family icon, and only then the style's stock icon,
// so a theme lacking the exact type still gives a family look.
QIcon ThemeIcon(const QMimeType& type, QStyle::StandardPixmap fallback)
{
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(fallback);
    return icon;
}

} // namespace

QIcon SmallFileIcon(const QString& fileName)
{
    // Nothing removes entries, so the cache grows by one entry per distinct extension seen.
    static QHash<QString, QIcon> byType;
    // Names whose extensions differ only in case share one entry and one icon.
    const QString type = ExtractFileExt(fileName).toLower();
    const auto found = byType.constFind(type);
    if (found != byType.cend())
        return *found;
    static const QMimeDatabase mimeTypes;
    // By name only: reading the file to guess its type is what must not
    // happen per row.
    const QMimeType mime = mimeTypes.mimeTypeForFile(QStringLiteral("x") + type, QMimeDatabase::MatchExtension);
    // insert returns an iterator to the new entry, so the stored icon is returned without a second
    // lookup.
    return *byType.insert(type, ThemeIcon(mime, QStyle::SP_FileIcon));
}

QIcon FolderIcon(bool open)
{
    // Each lambda runs once, on the first call; the style fallback needs the application to exist
    // by then.
    static const QIcon closedIcon = [] {
        QIcon icon = QIcon::fromTheme(QStringLiteral("folder"));
        return icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon) : icon;
    }();
    static const QIcon openIcon = [] {
        QIcon icon = QIcon::fromTheme(QStringLiteral("folder-open"));
        return icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon) : icon;
    }();
    return open ? openIcon : closedIcon;
}
