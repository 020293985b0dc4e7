#include "Childform.h"

#include "Filewatcher.h"
#include "platform/Synmemo.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

bool IsFileReadOnly(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    return ::stat(name.constData(), &info) == 0 && ::access(name.constData(), W_OK) != 0;
}

bool SetFileReadOnly(const QString& path, bool readOnly)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return false;
    if (IsFileReadOnly(path) == readOnly)
        return true;
    const mode_t mode = readOnly ? info.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : info.st_mode | S_IWUSR;
    return ::chmod(name.constData(), mode & 07777) == 0 && IsFileReadOnly(path) == readOnly;
}

bool TChildForm::Save()
{
    return SaveToPath(FileName, false);
}

bool TChildForm::SaveAs(const QString& path)
{
    return SaveToPath(path, true);
}

bool TChildForm::SaveToPath(const QString& path, bool saveAs)
{
    Q_UNUSED(path);
    Q_UNUSED(saveAs);
    return false;
}

void TChildForm::RegisterChangeNotify() {}

void TChildForm::UnregisterChangeNotify()
{
    FWatcher.reset();
}

bool TChildForm::IsWatching() const
{
    return FWatcher != nullptr;
}

void TChildForm::ReadOnly1Click() {}
