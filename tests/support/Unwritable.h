#pragma once

#include <QString>

// Makes a file that the current user may not write, also for root (whose
// permission checks ignore mode bits): as root the file is marked immutable.
// Returns false when that is not possible here.
bool MakeUnwritable(const QString& path);
// Undoes MakeUnwritable, so the file can be changed and removed again.
void MakeWritableAgain(const QString& path);
