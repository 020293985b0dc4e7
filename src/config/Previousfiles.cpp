#include "Previousfiles.h"

#include "platform/Inifile.h"

TLectornPreviousFiles::TLectornPreviousFiles() : TConfigBase(QStringLiteral("PREVIOUS")) {}

void TLectornPreviousFiles::LoadStrings(const QStringList& values)
{
    if (!OnOpenFile)
        return;
    for (const QString& path : values)
        OnOpenFile(path);
}

void TLectornPreviousFiles::Save()
{
    QStringList paths;
    if (IniFile->ReadBool(QStringLiteral("SETTINGS"), QStringLiteral("LoadPrevious"), false) && OnListOpenFiles)
        paths = OnListOpenFiles();
    // A line break cannot be stored in the list's INI line: such a name is
    // left out rather than stored as another path.
    paths.removeIf([](const QString& path) { return path.contains(u'\n') || path.contains(u'\r'); });
    SaveStrings(paths);
}
