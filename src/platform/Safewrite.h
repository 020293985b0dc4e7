#pragma once

#include <QByteArrayView>
#include <QString>

// Replaces the content of the file at `path` by `bytes` so that a failure
// (disk full, a file-size limit, the program dying mid-write) never leaves a
// half-written file: the bytes go to a new file in the same folder, are
// flushed to the disk, and that file is then renamed over the old one.
//
// - The file keeps its permission bits, owner and group. A new file gets the
//   mode that creating it would give (0666 less the umask).
// - A symbolic link is followed (through any chain of links) and its final
//   target is replaced; the link itself stays.
// - The file is overwritten in place, so that it stays the same file, when
//   the folder cannot be written but the file can, when the old file cannot
//   be replaced (a sticky folder), when a replacement could not keep its
//   owner or group, and when the file has more than one hard link. The file
//   is still left old or new: the file-size limit is checked and the space
//   reserved before the first old byte is overwritten, and a copy of the old
//   content waits in $XDG_STATE_HOME/<program>/saving until the new one is on
//   the disk (an error that still comes names the copy).
// - Temporary files that killed saves of the same file left behind (our own
//   naming, our own files, not in use) are removed.
// - Anything that is not a regular file (a pipe, a device) is refused with
//   "Not a regular file", and a folder with "Is a directory": writing into
//   them may block for good and saves nothing.
//
// Throws Exception with the operating system's message for the failing step
// ("Permission denied", "No space left on device", "Is a directory", ...).
void WriteFileSafely(const QString& path, QByteArrayView bytes);

// The path that `path` finally names once every symbolic link on the way (a
// chain of links) is followed; `path` itself when it is no link. The file it
// names need not exist. Throws Exception for a loop of links.
QString ResolveSymbolicLinks(const QString& path);
