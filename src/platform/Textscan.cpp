/*
 * Parses comma-separated integers the way scanf does. ScanIntegers needs a comma directly before
 * each number after the first, and hands each number to ScanOne. ScanOne skips white space, reads
 * a sign and an optional base prefix, and moves the shared position past the digits.
 */
#include "Textscan.h"

namespace {

bool ScanOne(const QString& text, qsizetype& pos, bool cStyleBases, int& value)
{
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        negative = text[pos++] == u'-';
    int base = 10;
    // A leading zero alone means octal. "0x" with no hex digit after it stays octal and reads only
    // the 0, so "0xg" yields 0.
    if (cStyleBases && pos < text.size() && text[pos] == u'0') {
        base = 8;
        if (pos + 1 < text.size() && (text[pos + 1] == u'x' || text[pos + 1] == u'X')
            && pos + 2 < text.size() && QString("0123456789abcdefABCDEF").contains(text[pos + 2])) {
            base = 16;
            pos += 2;
        }
    }
    const qsizetype start = pos;
    quint64 magnitude = 0;
    while (pos < text.size()) {
        const int digit = text[pos].isDigit() ? text[pos].digitValue()
                          : base == 16 && QString("abcdef").contains(text[pos].toLower())
                              ? text[pos].toLower().unicode() - u'a' + 10
                              : -1;
        if (digit < 0 || digit >= base)
            break;
        // Like scanf, an out-of-range number keeps its low 32 bits.
        magnitude = (magnitude * static_cast<quint64>(base) + static_cast<quint64>(digit)) & 0xFFFFFFFFFFull;
        ++pos;
    }
    // No digits at all, as in "-" or ",", is a failure.
    if (pos == start)
        return false;
    const auto bits = static_cast<quint32>(magnitude);
    // Masking keeps the 64-bit product from overflowing without changing the low 32 bits. Negating
    // unsigned wraps in a defined way: "-0x10" gives 0u - 16, read as -16.
    value = static_cast<int>(negative ? 0u - bits : bits);
    return true;
}

} // namespace

bool ScanIntegers(const QString& text, int count, bool cStyleBases, int* values)
{
    qsizetype pos = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != u',')
                return false;
            ++pos;
        }
        if (!ScanOne(text, pos, cStyleBases, values[i]))
            return false;
    }
    return true;
}
