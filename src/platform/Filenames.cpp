/*
 * Converts between file names as raw bytes and QStrings so that every byte sequence survives the
 * round trip. DecodeFileName keeps valid UTF-8 as text and maps each stray byte to a single escape
 * unit. EncodeFileName turns exactly those units back into the bytes, and DisplayFileName swaps
 * them for U+FFFD. The stat-based checks encode the path the same way before asking the system.
 */
#include "Filenames.h"

#include <QUtf8StringView>

#include <sys/stat.h>

namespace {

constexpr char16_t EscapeBase = 0xDC00;

bool IsEscape(char16_t unit)
{
    // Only escapes for bytes 0x80..0xFF count. DecodeFileName never escapes a byte below 0x80,
    // since ASCII is always a valid one-byte sequence, so units such as U+DC41 are left to
    // ordinary encoding.
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

// The length of the valid UTF-8 sequence at `at`, or 0.
int SequenceLength(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    // The lead bytes not matched below (continuation bytes 0x80..0xBF, 0xC0, 0xC1 and 0xF5..0xFF)
    // fall to the final else and give 0. Example: in "caf\xe9.txt", 0xE9 asks for three bytes, but
    // '.' (0x2E) is below the low bound 0x80, so 0xE9 alone is escaped.
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is rejected, so its lead is escaped and the bytes
    // after it are examined again on their own.
    if (at + length > bytes.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

} // namespace

QString DecodeFileName(QByteArrayView bytes)
{
    // A name that is valid UTF-8 as a whole skips the byte-by-byte scan.
    if (QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8())
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = SequenceLength(bytes, at);
        if (length == 0) {
            // Byte b becomes U+DC00 + b, for example 0xE9 becomes U+DCE9. Here b is at least 0x80,
            // so the unit always falls in the range IsEscape accepts.
            name += QChar(char16_t(EscapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
        } else {
            // Each valid sequence is decoded alone, so the escapes around it cannot change how its
            // bytes are read.
            name += QString::fromUtf8(bytes.sliced(at, length));
            at += length;
        }
    }
    return name;
}

QByteArray EncodeFileName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype plain = 0; // start of the run not yet encoded
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        // After a high surrogate it is the second half of a character.
        if (!IsEscape(unit) || (i > 0 && name[i - 1].isHighSurrogate()))
            continue;
        // The run of ordinary units before the escape is encoded as UTF-8 in one piece. The escape
        // then adds its single byte, for example U+DCE9 gives 0xE9.
        bytes += name.sliced(plain, i - plain).toUtf8();
        bytes += static_cast<char>(unit - EscapeBase);
        plain = i + 1;
    }
    // This is the tail after the last escape, or the whole name when there is none.
    bytes += name.sliced(plain).toUtf8();
    return bytes;
}

QString DisplayFileName(QStringView name)
{
    QString shown = name.toString();
    // This uses the same test as EncodeFileName, so exactly the units that would become raw bytes
    // are replaced. Each unit is replaced one for one, so the length does not change.
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (IsEscape(shown[i].unicode()) && !(i > 0 && shown[i - 1].isHighSurrogate()))
            shown[i] = QChar::ReplacementCharacter;
    return shown;
}

bool IsRegularFile(const QString& path)
{
    struct stat info {};
    // An empty path is refused before stat is called. Any stat failure, such as a missing entry or
    // a denied permission, gives false.
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &info) == 0;
}
