#include "Configbase.h"

#include "platform/Inifile.h"

bool StorableInList(const QString& value)
{
    return !value.contains(u'\n') && !value.contains(u'\r');
}

TConfigBase::TConfigBase(QString section) : Section(std::move(section)) {}

TConfigBase::~TConfigBase() = default;

void TConfigBase::SaveStrings(const QStringList& values)
{
    // The section erased and written anew as keys "1".."N", in one
    // replacement of the file for the whole list.
    IniFile->WriteSectionValues(Section, values);
    IniFile->UpdateFile();
}

void TConfigBase::Load()
{
    struct LoadingFlag {
        bool& flag;
        explicit LoadingFlag(bool& f) : flag(f) { flag = true; }
        ~LoadingFlag() { flag = false; }
    } loading(Loading);

    QStringList values;
    IniFile->ReadSectionValues(Section, values);
    for (QString& line : values) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0)
            line = line.mid(equals + 1);
    }
    LoadStrings(values);
}

void TConfigBase::Save() {}
