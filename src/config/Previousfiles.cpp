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
    SaveStrings(paths);
}
