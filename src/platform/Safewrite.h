#pragma once

#include <QByteArrayView>
#include <QString>

// Replaces the content of the file at `path` by `bytes` so that a failure
// (disk full, a file-size limit, the program dying mid-write) never leaves a
// half-written file: the bytes go to a new file in the same folder, are
// flushed to the disk, and that file is then renamed over the old one.
//
// - The file keeps its permission bits and, where the user may set them, its
//   owner and group. A new file gets the mode that creating it would give
//   (0666 less the umask).
// - A symbolic link is followed (through any chain of links) and its final
//   target is replaced; the link itself stays.
// - When the folder cannot be written but the file can (or the old file
//   cannot be replaced, as in a sticky folder), the file is written in place.
//   Only then can a failure leave it part old, part new; the error is still
//   reported.
// - Anything that is not a regular file (a device, a pipe) is written in
//   place; a folder is refused.
//
// Throws Exception with the operating system's message for the failing step
// ("Permission denied", "No space left on device", "Is a directory", ...).
void WriteFileSafely(const QString& path, QByteArrayView bytes);
