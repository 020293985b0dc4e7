#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names as the system keeps them (any bytes but NUL) and as the program
// shows and stores them (QString). Names in UTF-8, which is nearly all of
// them, are decoded as such; each byte that is not part of valid UTF-8 (a
// name written in Latin-1, say "caf\xe9.txt") becomes the lone surrogate
// U+DC00 + byte, and encoding gives that byte back. So every name survives
// the round trip, which Qt's own decoding (replacing such bytes) does not:
// use these, never QFile::encodeName/decodeName, where a path meets the
// system.
QString DecodeFileName(QByteArrayView bytes);
QByteArray EncodeFileName(QStringView name);
// The name as shown to the user (window captions, menus): each byte kept by
// DecodeFileName as an escape becomes U+FFFD, so every caption shows the same
// text whatever draws it. Not a path: never hand it back to the system.
QString DisplayFileName(QStringView name);

// True when `path` names a regular file (symbolic links followed).
bool IsRegularFile(const QString& path);
// True when `path` names a folder (symbolic links followed).
bool IsDirectory(const QString& path);
// True when something is at `path` (a symbolic link followed).
bool PathExists(const QString& path);
