#pragma once

#include <QString>

// Reads `count` integers separated by commas from the start of `text`, as the
// C library's scanf does with "%d,%d,..." (or "%i,%i,..." when `cStyleBases`:
// then "0x" marks hexadecimal and a leading "0" octal). Each number may have
// leading white space and a sign; each comma must follow its number directly;
// whatever follows the last number is ignored. False unless all are read.
bool ScanIntegers(const QString& text, int count, bool cStyleBases, int* values);
