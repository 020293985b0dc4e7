/*
 * Converts file bytes to UTF-8 text and back for a fixed set of known encodings. A byte that is no
 * character in its encoding survives the round trip as a placeholder character. TTextDecoder takes
 * the bytes in pieces: UTF-8 and unknown names pass through unchanged, UTF-16 and UTF-32 go
 * through TUnicodeDecoder's own loops, and code pages go through TCodePageDecoder, which uses
 * iconv and checks each result by encoding it back. Both decoders carry bytes that a piece cut
 * off, so Finish must follow the last piece. EncodeText turns placeholders back into their bytes.
 * Detection tries a byte order mark, then UTF-8, then uchardet, then a process-wide fallback.
 */
#include "Textencoding.h"

#include <QMutex>
#include <QMutexLocker>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// The names are the upper-case spellings that go to iconv_open and that KnownEncodingName returns,
// in the order KnownEncodings hands out. The count in the type must match the entries.
constexpr std::array<TEncodingInfo, 41> Encodings{{
    {"UTF-8", "Unicode (UTF-8)"},
    {"UTF-16LE", "Unicode (UTF-16 LE)"},
    {"UTF-16BE", "Unicode (UTF-16 BE)"},
    {"UTF-32LE", "Unicode (UTF-32 LE)"},
    {"UTF-32BE", "Unicode (UTF-32 BE)"},
    {"WINDOWS-1252", "Western European (Windows-1252)"},
    {"ISO-8859-1", "Western European (ISO-8859-1)"},
    {"ISO-8859-15", "Western European (ISO-8859-15)"},
    {"MACINTOSH", "Western European (Mac Roman)"},
    {"IBM850", "Western European (DOS 850)"},
    {"IBM437", "United States (DOS 437)"},
    {"WINDOWS-1250", "Central European (Windows-1250)"},
    {"ISO-8859-2", "Central European (ISO-8859-2)"},
    {"ISO-8859-16", "South-Eastern European (ISO-8859-16)"},
    {"ISO-8859-3", "South European (ISO-8859-3)"},
    {"ISO-8859-10", "Nordic (ISO-8859-10)"},
    {"ISO-8859-14", "Celtic (ISO-8859-14)"},
    {"WINDOWS-1257", "Baltic (Windows-1257)"},
    {"ISO-8859-4", "Baltic (ISO-8859-4)"},
    {"ISO-8859-13", "Baltic (ISO-8859-13)"},
    {"WINDOWS-1251", "Cyrillic (Windows-1251)"},
    {"KOI8-R", "Cyrillic (KOI8-R)"},
    {"KOI8-U", "Cyrillic (KOI8-U)"},
    {"ISO-8859-5", "Cyrillic (ISO-8859-5)"},
    {"IBM866", "Cyrillic (DOS 866)"},
    {"WINDOWS-1253", "Greek (Windows-1253)"},
    {"ISO-8859-7", "Greek (ISO-8859-7)"},
    {"WINDOWS-1254", "Turkish (Windows-1254)"},
    {"ISO-8859-9", "Turkish (ISO-8859-9)"},
    {"ISO-8859-8", "Hebrew (ISO-8859-8)"},
    {"WINDOWS-1256", "Arabic (Windows-1256)"},
    {"ISO-8859-6", "Arabic (ISO-8859-6)"},
    {"TIS-620", "Thai (TIS-620)"},
    {"SHIFT_JIS", "Japanese (Shift-JIS)"},
    {"CP932", "Japanese (Windows-31J)"},
    {"EUC-JP", "Japanese (EUC-JP)"},
    {"GB18030", "Chinese Simplified (GB18030)"},
    {"GBK", "Chinese Simplified (GBK)"},
    {"BIG5", "Chinese Traditional (Big5)"},
    {"EUC-KR", "Korean (EUC-KR)"},
    {"CP949", "Korean (Windows-949)"},
}};

// Windows-1255 and Windows-1258 are left out: the C library's converters
// join a letter and the accent after it into one character, so the text
// would depend on where a read piece ends.

// Other spellings of known encodings, as detectors and users write them.
constexpr std::array<std::pair<const char*, const char*>, 14> Aliases{{
    {"UTF8", "UTF-8"},
    {"CP1252", "WINDOWS-1252"},
    {"LATIN1", "ISO-8859-1"},
    {"MAC-ROMAN", "MACINTOSH"},
    {"MACROMAN", "MACINTOSH"},
    {"SJIS", "SHIFT_JIS"},
    {"SHIFT-JIS", "SHIFT_JIS"},
    {"WINDOWS-31J", "CP932"},
    {"GB2312", "GB18030"},
    {"EUC-CN", "GB18030"},
    {"UHC", "CP949"},
    {"BIG-5", "BIG5"},
    {"IBM-866", "IBM866"},
    {"CP866", "IBM866"},
}};

// Every Unicode name in the table starts with UTF- and no code page does, so the prefix alone
// selects this file's own decoders. UTF-8 matches too, so callers test for it first.
bool IsUnicode(QByteArrayView name)
{
    return name.startsWith("UTF-");
}

// One placeholder per byte value lets EncodeText write back the very same byte. For example, byte
// 0x9F becomes FirstPlaceholder + 0x9F.
char32_t Placeholder(unsigned char byte)
{
    return FirstPlaceholder + byte;
}

// Writes the UTF-8 of `c` at `out`, which moves past it.
void PutUtf8(char*& out, char32_t c)
{
    // Callers pass code points up to 0x10FFFF, which the four-byte branch covers, and `out` needs
    // room for four bytes. For example, U+00E9 takes the second branch and gives C3 A9.
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf8(QByteArray& text, char32_t c)
{
    // Four bytes is the longest sequence PutUtf8 writes.
    char bytes[4];
    char* end = bytes;
    PutUtf8(end, c);
    text.append(bytes, end - bytes);
}

// Each byte becomes its own placeholder, and neighbouring bytes are never merged, so each original
// byte can be found again.
void AppendPlaceholders(QByteArray& text, QByteArrayView bytes)
{
    for (const char byte : bytes)
        AppendUtf8(text, Placeholder(static_cast<unsigned char>(byte)));
}

// The character of the valid UTF-8 sequence at `at`, with its length; a
// length of 0 when the bytes there are not one (then the byte stands alone).
struct TSequence {
    char32_t Character = 0;
    int Length = 0;
};

// Applies strict UTF-8 rules. The lead bytes C0, C1 and F5..FF are refused at once, overlong forms
// fail the minimum check, and surrogates and values past 0x10FFFF are refused. For example, E0 80
// 80 decodes to 0 and is refused as below 0x800.
TSequence SequenceAt(const unsigned char* at, const unsigned char* end)
{
    const unsigned char lead = *at;
    if (lead < 0x80)
        return {lead, 1};
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    // Starting at C2 leaves out C0 and C1, which could only make overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {};
    }
    // A sequence cut by `end` counts as invalid here, and every caller then treats its lead byte
    // as a lone byte.
    if (end - at < length)
        return {};
    for (int i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80)
            return {};
        c = (c << 6) | (at[i] & 0x3F);
    }
    // These are caught only after the continuation bytes are joined. F4 90 80 80 gives 0x110000,
    // and ED A0 80 gives the surrogate 0xD800.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {};
    return {c, length};
}

// --- UTF-16 and UTF-32 -------------------------------------------------------

class TUnicodeDecoder {
public:
    // unitSize is 2 for UTF-16 and 4 for UTF-32, as TTextDecoder's implementation passes it.
    TUnicodeDecoder(int unitSize, bool bigEndian) : FUnitSize(unitSize), FBigEndian(bigEndian) {}

    // Carried bytes are joined with new ones a byte at a time and decoded whenever a whole number
    // of units is there, until the carry is used up. Only then is the rest of the piece decoded
    // where it lies, and its undecoded tail becomes the new carry.
    void Decode(QByteArrayView bytes, QByteArray& text)
    {
        qsizetype at = 0;
        // Complete a unit, or a surrogate pair, that the previous piece cut.
        while (!FCarry.isEmpty() && at < bytes.size()) {
            FCarry.append(bytes[at++]);
            // For example, in UTF-16 with one byte carried, the first new byte completes a unit,
            // which is decoded. A high surrogate decoded that way stays in the carry until two
            // more bytes arrive.
            if (FCarry.size() % FUnitSize != 0)
                continue;
            const qsizetype used = DecodeRun(FCarry, text, false);
            FCarry.remove(0, used);
        }
        // The whole piece went into completing the carry.
        if (at == bytes.size())
            return;
        const qsizetype used = DecodeRun(bytes.sliced(at), text, false);
        // Fewer than four bytes stay here: an odd byte or two, or a high surrogate with at most
        // one byte of its partner.
        FCarry.append(bytes.sliced(at + used));
    }

    // With `last` set, a high surrogate at the end becomes placeholders of its bytes, and leftover
    // bytes that make no whole unit follow as placeholders.
    void Finish(QByteArray& text)
    {
        const qsizetype used = DecodeRun(FCarry, text, true);
        AppendPlaceholders(text, QByteArrayView(FCarry).sliced(used));
        FCarry.clear();
    }

private:

    // Decodes whole units; returns the bytes used. A high surrogate in the
    // last unit waits for its partner unless `last`.
    qsizetype DecodeRun(QByteArrayView bytes, QByteArray& text, bool last) const
    {
        if (FUnitSize == 2)
            return FBigEndian ? DecodeUnits<2, true>(bytes, text, last) : DecodeUnits<2, false>(bytes, text, last);
        return FBigEndian ? DecodeUnits<4, true>(bytes, text, last) : DecodeUnits<4, false>(bytes, text, last);
    }

    template <int UnitSize, bool BigEndian>
    static char32_t UnitAt(const unsigned char* at)
    {
        // The unit is built from single bytes, so any alignment and either byte order work on any
        // host.
        if constexpr (UnitSize == 2)
            return BigEndian ? char32_t(at[0] << 8 | at[1]) : char32_t(at[1] << 8 | at[0]);
        else
            return BigEndian ? char32_t(at[0]) << 24 | char32_t(at[1]) << 16 | char32_t(at[2]) << 8 | at[3]
                             : char32_t(at[3]) << 24 | char32_t(at[2]) << 16 | char32_t(at[1]) << 8 | at[0];
    }

    // One loop per unit size and byte order, so that the common case (a
    // unit below 0x80) is a test and a store.
    template <int UnitSize, bool BigEndian>
    static qsizetype DecodeUnits(QByteArrayView bytes, QByteArray& text, bool last)
    {
        // Written through a pointer into room for the most a unit can take
        // (four placeholders of four bytes for a UTF-32 unit).
        const qsizetype had = text.size();
        // For example, 10 bytes of UTF-32 reserve 44 bytes of room. The text is cut back at the
        // end to what was actually written.
        text.resize(had + bytes.size() * 4 + 4);
        char* out = text.data() + had;
        const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
        const unsigned char* at = begin;
        // Only whole units are read, and the returned count stops before any trailing odd bytes,
        // which the caller carries.
        const unsigned char* const end = begin + bytes.size() / UnitSize * UnitSize;
        while (at < end) {
            const char32_t unit = UnitAt<UnitSize, BigEndian>(at);
            if (unit < 0x80) {
                *out++ = static_cast<char>(unit);
                at += UnitSize;
                continue;
            }
            char32_t c = unit;
            int length = UnitSize;
            // A UTF-16 high surrogate needs the next unit. If that unit is not yet there and more
            // may come, the loop stops so the pair can be completed from the next piece.
            if (UnitSize == 2 && unit >= 0xD800 && unit <= 0xDBFF) {
                if (end - at < 4 && !last)
                    break;
                // With `last` set and no unit after it, low is 0 and fails the test below, so the
                // high surrogate is kept as its bytes.
                const char32_t low = end - at >= 4 ? UnitAt<UnitSize, BigEndian>(at + 2) : 0;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    length = 4;
                } else {
                    c = 0xD800; // a lone surrogate: its bytes are kept
                }
            }
            // A lone surrogate, a UTF-32 value above 0x10FFFF, or a real character in the
            // placeholder range is written as placeholders of its raw bytes. Encoding back then
            // restores those exact bytes.
            const bool character = !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF && !IsPlaceholder(c);
            if (character) {
                PutUtf8(out, c);
            } else {
                for (int i = 0; i < length; ++i)
                    PutUtf8(out, Placeholder(at[i]));
            }
            at += length;
        }
        text.truncate(out - text.data());
        return at - begin;
    }

    int FUnitSize;
    bool FBigEndian;
    QByteArray FCarry;
};

// Writes the low unitSize bytes of `unit` in the requested order. For example, 0x20AC as UTF-16LE
// gives AC 20.
void EncodeUnit(QByteArray& bytes, char32_t unit, int unitSize, bool bigEndian)
{
    char out[4];
    for (int i = 0; i < unitSize; ++i) {
        const int shift = bigEndian ? 8 * (unitSize - 1 - i) : 8 * i;
        out[i] = static_cast<char>((unit >> shift) & 0xFF);
    }
    bytes.append(out, unitSize);
}

// Reads the UTF-8 text strictly. A placeholder, or a byte that is no valid UTF-8, goes out as that
// one raw byte rather than as a unit, so bytes that decoding kept return to their place.
void EncodeUnicode(QByteArrayView text, int unitSize, bool bigEndian, QByteArray& bytes)
{
    bytes.reserve(bytes.size() + text.size() * unitSize);
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = at + text.size();
    while (at < end) {
        const TSequence sequence = SequenceAt(at, end);
        if (sequence.Length == 0 || IsPlaceholder(sequence.Character)) {
            bytes.append(static_cast<char>(sequence.Length == 0 ? *at : sequence.Character - FirstPlaceholder));
            at += std::max(sequence.Length, 1);
            continue;
        }
        const char32_t c = sequence.Character;
        // UTF-16 writes a character beyond the first plane as a surrogate pair. For example,
        // U+1F600 gives D83D and then DE00.
        if (unitSize == 2 && c >= 0x10000) {
            EncodeUnit(bytes, 0xD800 + ((c - 0x10000) >> 10), 2, bigEndian);
            EncodeUnit(bytes, 0xDC00 + ((c - 0x10000) & 0x3FF), 2, bigEndian);
        } else {
            EncodeUnit(bytes, c, unitSize, bigEndian);
        }
        at += sequence.Length;
    }
}

// --- code pages, through iconv -------------------------------------------------

class TIconv {
public:
    // Owns one iconv conversion descriptor. iconv_open reports failure with (iconv_t)-1, which
    // Valid tests; a conversion on an invalid descriptor then reports EILSEQ with nothing used.
    TIconv(QByteArrayView to, QByteArrayView from)
        : FHandle(iconv_open(to.toByteArray().constData(), from.toByteArray().constData()))
    {
    }
    ~TIconv()
    {
        if (Valid())
            iconv_close(FHandle);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
    // The null call returns the descriptor to its initial shift state. Callers reset before each
    // separate conversion so that no state is left over from an earlier, possibly failed, one.
    void Reset() { iconv(FHandle, nullptr, nullptr, nullptr, nullptr); }

    // Converts the first character of `input` into one 4-byte unit; returns
    // the bytes it took (0 with errno set when there is no whole one).
    qsizetype ConvertOne(QByteArrayView input)
    {
        if (!Valid()) {
            errno = EILSEQ;
            return 0;
        }
        // The room is exactly one 4-byte unit. iconv therefore stops after one character, or
        // earlier with EINVAL or EILSEQ, and a full output is what shows that one whole character
        // was converted.
        char out[4];
        char* in = const_cast<char*>(input.data());
        size_t inLeft = static_cast<size_t>(input.size());
        char* outAt = out;
        size_t outLeft = sizeof out;
        // Cleared so that errno afterwards is iconv's own reason, or 0 when it gave none.
        errno = 0;
        iconv(FHandle, &in, &inLeft, &outAt, &outLeft);
        const qsizetype used = input.size() - static_cast<qsizetype>(inLeft);
        if (outLeft != 0)
            return 0;
        return used;
    }

    // Converts as much of `input` as it can, appending to `output`; returns
    // the bytes used and leaves errno as iconv left it (0 when all went).
    qsizetype Convert(QByteArrayView input, QByteArray& output)
    {
        if (!Valid()) {
            errno = EILSEQ;
            return 0;
        }
        char* in = const_cast<char*>(input.data());
        size_t inLeft = static_cast<size_t>(input.size());
        errno = 0;
        while (inLeft > 0) {
            const qsizetype had = output.size();
            // Four output bytes per input byte, with at least 64, are added before each call. On
            // E2BIG the loop adds more room and continues from where iconv stopped.
            const size_t room = std::max<size_t>(inLeft * 4, 64);
            output.resize(had + static_cast<qsizetype>(room));
            char* out = output.data() + had;
            size_t outLeft = room;
            const size_t result = iconv(FHandle, &in, &inLeft, &out, &outLeft);
            // Cut back to what iconv actually wrote, so no unwritten room stays in the output.
            output.resize(had + static_cast<qsizetype>(room - outLeft));
            if (result != static_cast<size_t>(-1)) {
                // After an earlier E2BIG round, errno would still say E2BIG, so it is cleared to
                // tell the caller that everything went.
                errno = 0;
                break;
            }
            // EILSEQ (a byte that is no character) or EINVAL (a character cut by the end) stops
            // the loop, and inLeft shows how far it got.
            if (errno != E2BIG)
                break;
        }
        return input.size() - static_cast<qsizetype>(inLeft);
    }

private:
    iconv_t FHandle;
};

// Whether decoded UTF-8 holds a character in the placeholders' range
// (U+10FF00..U+10FFFF: F4 8F BC..BF).
bool HoldsPlaceholderRange(QByteArrayView text)
{
    // Each F4 byte is checked together with the two bytes after it. An F4 in the last two
    // positions is not checked, since at + 2 must lie inside the text.
    for (qsizetype at = text.indexOf('\xF4'); at >= 0 && at + 2 < text.size(); at = text.indexOf('\xF4', at + 1)) {
        const auto third = static_cast<unsigned char>(text[at + 2]);
        if (text[at + 1] == '\x8F' && third >= 0xBC && third <= 0xBF)
            return true;
    }
    return false;
}

class TCodePageDecoder {
public:
    // FDecode turns the code page into UTF-8, and FEncode turns that back for the check.
    // FOneCharacter converts to UTF-32LE only to learn how many bytes one character takes.
    explicit TCodePageDecoder(QByteArrayView encoding)
        : FDecode("UTF-8", encoding), FEncode(encoding, "UTF-8"), FOneCharacter("UTF-32LE", encoding)
    {
    }

    void Decode(QByteArrayView bytes, QByteArray& text)
    {
        // A character the previous piece cut is completed with the first
        // bytes of this one.
        while (!FCarry.isEmpty() && !bytes.isEmpty()) {
            // At most 16 new bytes are joined to the carry per round, so finishing a cut character
            // never copies the whole piece.
            const qsizetype taken = std::min<qsizetype>(bytes.size(), 16);
            const QByteArray joined = FCarry + bytes.first(taken).toByteArray();
            const qsizetype used = DecodeRun(joined, text, false);
            if (used >= FCarry.size()) {
                // Decoding got past the old carry, so the piece resumes after the bytes it used.
                // For example, with one carried byte and 10 bytes used, it resumes at the piece's
                // byte 9, counting from 0.
                bytes = bytes.sliced(used - FCarry.size());
                FCarry.clear();
                break;
            }
            FCarry = joined.sliced(used);
            bytes = bytes.sliced(taken);
        }
        // The piece ran out while the carry still waits for more bytes.
        if (!FCarry.isEmpty())
            return;
        const qsizetype used = DecodeRun(bytes, text, false);
        FCarry = bytes.sliced(used).toByteArray();
    }

    void Finish(QByteArray& text)
    {
        const qsizetype used = DecodeRun(FCarry, text, true);
        AppendPlaceholders(text, QByteArrayView(FCarry).sliced(used));
        FCarry.clear();
    }

private:
    // Decodes in chunks, each checked by encoding it back; where a chunk
    // does not come back the same, its characters are taken one at a time.
    // Returns the bytes used: a character cut by the end waits unless `last`.
    qsizetype DecodeRun(QByteArrayView bytes, QByteArray& text, bool last)
    {
        // Chunks keep each round-trip check, and any redo one character at a time after a failed
        // check, to at most 64 KiB.
        constexpr qsizetype Chunk = 64 * 1024;
        qsizetype at = 0;
        while (at < bytes.size()) {
            const QByteArrayView chunk = bytes.sliced(at, std::min(Chunk, bytes.size() - at));
            const bool reachesEnd = at + chunk.size() == bytes.size();
            QByteArray decoded;
            FDecode.Reset();
            const qsizetype used = FDecode.Convert(chunk, decoded);
            // Saved at once, because EncodesBackTo calls iconv again and changes errno.
            const int error = errno;
            // A chunk is accepted whole only if it decodes to no placeholder-range character and
            // its UTF-8 encodes back to exactly the bytes used. This catches a byte that the code
            // page maps in one direction only.
            if (used > 0 && !HoldsPlaceholderRange(decoded) && EncodesBackTo(decoded, chunk.first(used))) {
                text.append(decoded);
                at += used;
                // The loop goes on if the chunk went through completely, or if it stopped at a
                // character cut by the chunk's edge inside the bytes. Otherwise, on EILSEQ or a
                // cut at the very end, the byte at `at` is handled below.
                if (error == 0 || (error == EINVAL && !reachesEnd))
                    continue;
            } else if (used > 0) {
                // The chunk failed the check, so only the bytes iconv used are redone character by
                // character. `last` is set because their end lies inside the bytes.
                for (const qsizetype end = at + used; at < end;)
                    at += DecodeOneCharacter(bytes.sliced(at, end - at), text, true);
                continue;
            }
            // A byte that is no character, or a character cut at the end.
            const qsizetype step = DecodeOneCharacter(bytes.sliced(at), text, last);
            // 0 means a character cut by the end of the bytes while more may come, so the bytes
            // from `at` on become the carry.
            if (step == 0)
                return at;
            at += step;
        }
        return at;
    }

    bool EncodesBackTo(QByteArrayView decoded, QByteArrayView original)
    {
        QByteArray back;
        FEncode.Reset();
        const qsizetype used = FEncode.Convert(decoded, back);
        // All of the decoded text must also convert, so a character FEncode cannot write back
        // fails the check.
        return used == decoded.size() && back == original;
    }

    // Decodes the character at the start of `bytes`, or makes its first byte
    // a placeholder; returns the bytes used, 0 for a character cut by the end
    // unless `last`.
    qsizetype DecodeOneCharacter(QByteArrayView bytes, QByteArray& text, bool last)
    {
        const qsizetype length = CharacterLength(bytes);
        // A cut character waits unless `last` is set. At the end, a cut character and a byte that
        // is no character both give up only their first byte, and the bytes after it are tried
        // again as characters.
        if (length < 0 && !last)
            return 0;
        if (length <= 0) {
            AppendPlaceholders(text, bytes.first(1));
            return 1;
        }
        const QByteArrayView character = bytes.first(length);
        QByteArray decoded;
        FDecode.Reset();
        FDecode.Convert(character, decoded);
        // errno here comes from FDecode.Convert. The same round-trip test as for chunks decides
        // between the decoded text and placeholders for all of the character's bytes.
        if (errno == 0 && !HoldsPlaceholderRange(decoded) && EncodesBackTo(decoded, character))
            text.append(decoded);
        else
            AppendPlaceholders(text, character);
        return length;
    }

    // Bytes of the one character at the start: 0 when they are no character,
    // -1 when it is cut by the end.
    qsizetype CharacterLength(QByteArrayView bytes)
    {
        FOneCharacter.Reset();
        const qsizetype used = FOneCharacter.ConvertOne(bytes);
        if (used > 0)
            return used;
        // EINVAL from iconv means the input ends inside a character; any other reason counts as no
        // character.
        return errno == EINVAL ? -1 : 0;
    }

    TIconv FDecode;
    TIconv FEncode;
    TIconv FOneCharacter;
    QByteArray FCarry;
};

} // namespace

// Holds at most one of the two decoders. When both are empty, the name was UTF-8 or unknown, and
// TTextDecoder passes the bytes through unchanged.
class TTextDecoder::TImplementation {
public:
    explicit TImplementation(QByteArrayView encoding)
    {
        const QByteArray name = KnownEncodingName(encoding);
        if (name == Utf8Encoding || name.isEmpty())
            return;
        // For example, UTF-16BE gives 2-byte units in big-endian order, and UTF-32LE gives 4-byte
        // units in little-endian order.
        if (IsUnicode(name))
            FUnicode = std::make_unique<TUnicodeDecoder>(name.startsWith("UTF-16") ? 2 : 4, name.endsWith("BE"));
        else
            FCodePage = std::make_unique<TCodePageDecoder>(name);
    }
    std::unique_ptr<TUnicodeDecoder> FUnicode;
    std::unique_ptr<TCodePageDecoder> FCodePage;
};

TTextDecoder::TTextDecoder(QByteArrayView encoding) : FImplementation(std::make_unique<TImplementation>(encoding)) {}

TTextDecoder::~TTextDecoder() = default;

void TTextDecoder::Decode(QByteArrayView bytes, QByteArray& text)
{
    if (FImplementation->FUnicode)
        FImplementation->FUnicode->Decode(bytes, text);
    else if (FImplementation->FCodePage)
        FImplementation->FCodePage->Decode(bytes, text);
    else
        text.append(bytes);
}

// Nothing is carried for UTF-8, so Finish adds nothing there.
void TTextDecoder::Finish(QByteArray& text)
{
    if (FImplementation->FUnicode)
        FImplementation->FUnicode->Finish(text);
    else if (FImplementation->FCodePage)
        FImplementation->FCodePage->Finish(text);
}

// One piece followed by Finish, so a character cut at the end becomes placeholders instead of
// waiting.
QByteArray DecodeText(QByteArrayView bytes, QByteArrayView encoding)
{
    TTextDecoder decoder(encoding);
    QByteArray text;
    decoder.Decode(bytes, text);
    decoder.Finish(text);
    return text;
}

namespace {

// Returns the offset in `text` of the first character iconv could not convert, together with that
// character. `bytes` then holds the output up to that point. Nothing is returned when everything
// converted.
std::optional<TEncodeFailure> EncodeCodePage(QByteArrayView text, QByteArrayView encoding, QByteArray& bytes)
{
    TIconv encoder(encoding, "UTF-8");
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* run = begin;
    // Runs of ordinary characters go to iconv whole; a placeholder or a
    // byte that is not UTF-8 ends a run and is written as its byte.
    const auto flush = [&](const unsigned char* upTo) -> std::optional<TEncodeFailure> {
        const QByteArrayView piece(reinterpret_cast<const char*>(run), upTo - run);
        if (piece.isEmpty())
            return std::nullopt;
        const qsizetype used = encoder.Convert(piece, bytes);
        // iconv stopped early, for example at a Greek letter in text for ISO-8859-1. The bytes
        // used within the run are added to the run's start to give the position in the whole text.
        if (used < piece.size()) {
            const auto offset = (run - begin) + used;
            const TSequence failed = SequenceAt(begin + offset, end);
            return TEncodeFailure{offset, failed.Character};
        }
        return std::nullopt;
    };
    const unsigned char* at = begin;
    while (at < end) {
        // ASCII bytes only extend the current run.
        if (*at < 0x80) {
            ++at;
            continue;
        }
        const TSequence sequence = SequenceAt(at, end);
        if (sequence.Length > 0 && !IsPlaceholder(sequence.Character)) {
            at += sequence.Length;
            continue;
        }
        // The run before the placeholder or bad byte is converted first, so the output keeps the
        // text's order.
        if (auto failure = flush(at))
            return failure;
        // A placeholder for byte 0x81 writes 0x81 itself, and a lone invalid byte is copied as it
        // is.
        bytes.append(static_cast<char>(sequence.Length == 0 ? *at : sequence.Character - FirstPlaceholder));
        at += std::max(sequence.Length, 1);
        run = at;
    }
    return flush(end);
}

} // namespace

// UTF-8 and unknown names copy the text unchanged, placeholders included. The Unicode encodings
// never fail here, so only a code page reports a character it lacks.
std::optional<TEncodeFailure> EncodeText(QByteArrayView text, QByteArrayView encoding, QByteArray& bytes)
{
    const QByteArray name = KnownEncodingName(encoding);
    if (name == Utf8Encoding || name.isEmpty()) {
        bytes.append(text);
        return std::nullopt;
    }
    if (IsUnicode(name)) {
        EncodeUnicode(text, name.startsWith("UTF-16") ? 2 : 4, name.endsWith("BE"), bytes);
        return std::nullopt;
    }
    return EncodeCodePage(text, name, bytes);
}

// Offset of the first placeholder or invalid UTF-8 byte, or -1 when the text holds neither.
qsizetype FirstByteStandIn(QByteArrayView text)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    for (const unsigned char* at = begin; at < end;) {
        if (*at < 0x80) {
            ++at;
            continue;
        }
        const TSequence sequence = SequenceAt(at, end);
        if (sequence.Length == 0 || IsPlaceholder(sequence.Character))
            return at - begin;
        at += sequence.Length;
    }
    return -1;
}

QByteArrayView ByteOrderMarkBytes(TByteOrderMark mark)
{
    switch (mark) {
    case TByteOrderMark::Utf8: return "\xEF\xBB\xBF";
    case TByteOrderMark::Utf16LE: return QByteArrayView("\xFF\xFE", 2);
    case TByteOrderMark::Utf16BE: return QByteArrayView("\xFE\xFF", 2);
    // The lengths are explicit because these marks contain zero bytes, which would end a plain C
    // string.
    case TByteOrderMark::Utf32LE: return QByteArrayView("\xFF\xFE\0\0", 4);
    case TByteOrderMark::Utf32BE: return QByteArrayView("\0\0\xFE\xFF", 4);
    case TByteOrderMark::None: break;
    }
    return {};
}

TByteOrderMark LeadingByteOrderMark(QByteArrayView start)
{
    // UTF-32LE is tried before UTF-16LE because its mark also begins with FF FE. A UTF-16LE file
    // starting FF FE 00 00 therefore reads as UTF-32LE.
    for (const TByteOrderMark mark : {TByteOrderMark::Utf32LE, TByteOrderMark::Utf32BE, TByteOrderMark::Utf8,
                                      TByteOrderMark::Utf16LE, TByteOrderMark::Utf16BE})
        if (start.startsWith(ByteOrderMarkBytes(mark)))
            return mark;
    return TByteOrderMark::None;
}

std::span<const TEncodingInfo> KnownEncodings()
{
    return Encodings;
}

QByteArray KnownEncodingName(QByteArrayView name)
{
    // Case and surrounding blanks do not matter: " utf8 " becomes UTF-8 through the aliases. An
    // unknown name gives an empty result.
    const QByteArray upper = name.toByteArray().trimmed().toUpper();
    for (const auto& [alias, known] : Aliases)
        if (upper == alias)
            return known;
    for (const TEncodingInfo& info : Encodings)
        if (upper == info.Name)
            return upper;
    return {};
}

QString EncodingCaption(QByteArrayView name)
{
    for (const TEncodingInfo& info : Encodings)
        if (name == info.Name)
            return QString::fromLatin1(info.Caption);
    // An unknown name is shown as it is.
    return QString::fromLatin1(name);
}

TByteOrderMark MarkOfEncoding(QByteArrayView name)
{
    if (name == "UTF-8")
        return TByteOrderMark::Utf8;
    if (name == "UTF-16LE")
        return TByteOrderMark::Utf16LE;
    if (name == "UTF-16BE")
        return TByteOrderMark::Utf16BE;
    if (name == "UTF-32LE")
        return TByteOrderMark::Utf32LE;
    if (name == "UTF-32BE")
        return TByteOrderMark::Utf32BE;
    return TByteOrderMark::None;
}

QByteArray EncodingOfMark(TByteOrderMark mark)
{
    switch (mark) {
    case TByteOrderMark::Utf8: return "UTF-8";
    case TByteOrderMark::Utf16LE: return "UTF-16LE";
    case TByteOrderMark::Utf16BE: return "UTF-16BE";
    case TByteOrderMark::Utf32LE: return "UTF-32LE";
    case TByteOrderMark::Utf32BE: return "UTF-32BE";
    case TByteOrderMark::None: break;
    }
    return {};
}

QString ShortEncodingName(QByteArrayView name, TByteOrderMark mark)
{
    QString shown = QString::fromLatin1(name);
    // For example, UTF-16LE is shown as "UTF-16 LE" and WINDOWS-1252 as "Windows-1252". With a
    // mark, " BOM" is appended.
    if (IsUnicode(name) && name != Utf8Encoding)
        shown.insert(shown.size() - 2, u' ');
    else if (name.startsWith("WINDOWS-"))
        shown = QStringLiteral("Windows-") + shown.mid(8);
    if (mark != TByteOrderMark::None)
        shown += QStringLiteral(" BOM");
    return shown;
}

// Only bytes from 0x80 up count. Each valid multi-byte sequence counts once, each byte of an
// invalid one counts separately, and ASCII adds nothing.
TUtf8Census CountUtf8(QByteArrayView bytes)
{
    TUtf8Census census;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = at + bytes.size();
    while (at < end) {
        if (*at < 0x80) {
            ++at;
            continue;
        }
        const TSequence sequence = SequenceAt(at, end);
        if (sequence.Length == 0) {
            ++census.InvalidBytes;
            ++at;
        } else {
            ++census.MultiByteCharacters;
            at += sequence.Length;
        }
    }
    return census;
}

bool IsMostlyUtf8(const TUtf8Census& census)
{
    // At most one bad byte per multi-byte character is allowed. For example, 10 characters with 3
    // stray bytes pass, while pure ASCII, having no multi-byte character, does not.
    return census.MultiByteCharacters > 0 && census.InvalidBytes <= census.MultiByteCharacters;
}

namespace {

QMutex FallbackLock;
// The fallback is read and set from any thread, so every access holds FallbackLock.
QByteArray Fallback = DefaultFallbackEncoding.toByteArray(); // guarded by FallbackLock

QByteArray KnownOrDefault(QByteArrayView name)
{
    const QByteArray known = KnownEncodingName(name);
    return known.isEmpty() ? DefaultFallbackEncoding.toByteArray() : known;
}

} // namespace

QByteArray FallbackEncoding()
{
    const QMutexLocker locker(&FallbackLock);
    return Fallback;
}

// An unknown name resets the fallback to the default.
void SetFallbackEncoding(QByteArrayView name)
{
    const QMutexLocker locker(&FallbackLock);
    Fallback = KnownOrDefault(name);
}

QByteArray DetectCodePage(QByteArrayView start, QByteArrayView fallback)
{
    // Only the first DetectionSampleSize bytes are examined. With fewer than
    // DetectionMinimumEvidence bytes at or above 0x80, the detector is not asked and the fallback
    // is used.
    start = start.first(std::min(start.size(), DetectionSampleSize));
    const auto beyondAscii = std::count_if(start.begin(), start.end(), [](char byte) { return byte & 0x80; });
    if (beyondAscii < DetectionMinimumEvidence)
        return KnownOrDefault(fallback);
    // The detector is fed the sample once and told the data has ended. Its answer is mapped to a
    // known name, where an unknown answer becomes empty, before the detector is freed.
    uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, start.data(), static_cast<size_t>(start.size()));
    uchardet_data_end(detector);
    QByteArray proposed = KnownEncodingName(uchardet_get_charset(detector));
    uchardet_delete(detector);
    // The detector calls text with bytes 80..9F ISO-8859-1, where those are
    // control characters nobody writes: Windows-1252 has its quotes, dashes
    // and euro sign there.
    if (proposed == "ISO-8859-1"
        && std::any_of(start.begin(), start.end(), [](char byte) {
               return static_cast<unsigned char>(byte) >= 0x80 && static_cast<unsigned char>(byte) <= 0x9F;
           }))
        proposed = "WINDOWS-1252";
    // Text without mark that the detector takes for Unicode is not: UTF-8
    // was ruled out before it was asked, and UTF-16 without a mark is not
    // told apart from binary.
    return proposed.isEmpty() || IsUnicode(proposed) ? KnownOrDefault(fallback) : proposed;
}

QByteArray UnmarkedEncoding(QByteArrayView text, QByteArrayView fallback)
{
    // Text that is mostly valid UTF-8, as IsMostlyUtf8 judges it, wins over the code-page
    // detector.
    if (IsMostlyUtf8(CountUtf8(text)))
        return Utf8Encoding.toByteArray();
    return DetectCodePage(text, fallback);
}

TFileEncoding DetectFileEncoding(QByteArrayView file, QByteArrayView fallback)
{
    // Tried in order: a byte order mark, then strictly valid UTF-8 (plain ASCII included), then
    // the looser UTF-8 count and the detector. The mark is None in the last two cases.
    const TByteOrderMark mark = LeadingByteOrderMark(file);
    if (mark != TByteOrderMark::None)
        return {EncodingOfMark(mark), mark};
    if (file.isValidUtf8())
        return {Utf8Encoding.toByteArray(), mark};
    return {UnmarkedEncoding(file, fallback), mark};
}
