#pragma once

// The volumes a user sees: the root "/" and the mounts of whole devices
// (under /media, /mnt, /run/media and the other mounts of real devices),
// read from the kernel's mount table.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Volumes named in a mount table in /proc/self/mountinfo format: mount paths,
// "/" first, then in table order, each once. Bind mounts of a part of a
// device and the system's own file systems are left out.
QStringList ParseMountTable(const QByteArray& mountInfo);

// The volumes mounted now.
QStringList MountedVolumes();
// The volume with the longest mount path holding `path`, or empty.
QString VolumeOfPath(const QString& path, const QStringList& volumes);
// True when `path` is `folder` or lies inside it (both absolute, no trailing
// "/" except the root).
bool PathIsInside(const QString& path, const QString& folder);

// The mount table file read by MountedVolumes; tests point it at a file of
// their own to stand for mounts coming and going.
QString MountTableFile();
void SetMountTableFile(const QString& path);
