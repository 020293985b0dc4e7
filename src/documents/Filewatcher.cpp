#include "Filewatcher.h"

TFileWatcher::TFileWatcher(const QString& path, QObject* parent) : QObject(parent)
{
    Q_UNUSED(path);
}

TFileWatcher::~TFileWatcher() = default;
