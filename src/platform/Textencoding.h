#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <span>

// The encodings a file's text can be in, how the program tells which one a
// file has, and the conversions between a file's bytes and the UTF-8 text the
// editor holds. Window-free: the editor, Find in Files and the HTML export
// all decode by these rules, so they agree about every file.
//
// Conversions are exact both ways. Bytes that do not decode to a character
// that encodes back to the same bytes (a byte with no character in a code
// page, a lone UTF-16 surrogate, an odd last byte) are kept as placeholders:
// one private-use character per byte, U+10FF00 plus the byte, shown as the
// byte in hex and written back as that byte. A UTF-8 file needs none: the
// editor holds its bytes as they are, and shows the invalid ones in hex on
// its own.

// A byte-order mark that a file begins with. It belongs to the file, not to
// its text: the text model keeps it apart, so that the caret can never stand
// before it and nothing typed at the start of the text lands in front of it,
// and saving writes it back first.
enum class TByteOrderMark { None, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// The mark's bytes; empty for None.
QByteArrayView ByteOrderMarkBytes(TByteOrderMark mark);
// Bytes of the longest mark: a reader that hands the first bytes of a file to
// LeadingByteOrderMark gathers this many first (or the whole file when it is
// shorter).
constexpr qsizetype MaxByteOrderMarkLength = 4;
// The mark that bytes beginning like `start` carry, judged on those bytes
// alone. FF FE 00 00 is taken for UTF-32 LE, as every reader of marks does.
TByteOrderMark LeadingByteOrderMark(QByteArrayView start);

// Encodings go by the names iconv knows them by, upper case: "UTF-8",
// "UTF-16LE", "WINDOWS-1252", "SHIFT_JIS", ...
inline constexpr QByteArrayView Utf8Encoding = "UTF-8";
// The fallback for a file that is neither UTF-8 nor recognised, as long as
// the user has not chosen another: the common case for code written on
// Windows.
inline constexpr QByteArrayView DefaultFallbackEncoding = "WINDOWS-1252";

struct TEncodingInfo {
    const char* Name;
    // As lists show it: "Western European (Windows-1252)".
    const char* Caption;
};
// Every encoding a file can be opened or saved in, in the order lists show
// them (Unicode first, then the code pages by region). Only encodings
// without shift states: each character's bytes stand on their own.
std::span<const TEncodingInfo> KnownEncodings();
// The known encoding `name` stands for (any case, common aliases of
// detectors and users); empty when there is none.
QByteArray KnownEncodingName(QByteArrayView name);
// The caption of a known encoding; the name itself for any other.
QString EncodingCaption(QByteArrayView name);
// The mark that a file in this encoding may begin with; None for the code
// pages.
TByteOrderMark MarkOfEncoding(QByteArrayView name);
// The encoding a mark decides; empty for None.
QByteArray EncodingOfMark(TByteOrderMark mark);
// What a status bar shows: "UTF-8", "UTF-16 LE BOM", "Windows-1252".
QString ShortEncodingName(QByteArrayView name, TByteOrderMark mark);

// Placeholders for bytes that have no character (see above).
inline constexpr char32_t FirstPlaceholder = 0x10FF00;
inline bool IsPlaceholder(char32_t character)
{
    return character >= FirstPlaceholder && character <= FirstPlaceholder + 0xFF;
}

// How many bytes of UTF-8 text are not part of a valid sequence, and how many
// valid sequences of more than one byte it holds.
struct TUtf8Census {
    qint64 InvalidBytes = 0;
    qint64 MultiByteCharacters = 0;
};
TUtf8Census CountUtf8(QByteArrayView bytes);
// Whether text that is not valid UTF-8 is still UTF-8 with a few bad bytes:
// there are at least as many good characters beyond ASCII as bad bytes.
bool IsMostlyUtf8(const TUtf8Census& census);

// How much of a file the detector of code pages reads.
constexpr qsizetype DetectionSampleSize = 64 * 1024;
// The code page the detector proposes for the start of a file's text (at
// most DetectionSampleSize bytes are read), when it is one of the known
// encodings and the text gave it enough to go on (DetectionMinimumEvidence
// bytes beyond ASCII: on a word or two it guesses any code page of the
// script's neighbours); otherwise `fallback`.
constexpr qsizetype DetectionMinimumEvidence = 16;
QByteArray DetectCodePage(QByteArrayView start, QByteArrayView fallback);

// The encoding of a text without a mark that is not valid UTF-8: UTF-8 when
// only a few bytes are bad (IsMostlyUtf8), else the detector's code page or
// `fallback`.
QByteArray UnmarkedEncoding(QByteArrayView text, QByteArrayView fallback);

// The fallback the user chose (DefaultFallbackEncoding until then); the
// program's one setting, read by every thread that decodes files.
QByteArray FallbackEncoding();
void SetFallbackEncoding(QByteArrayView name);

// How a file's bytes are read: the encoding and the mark in front of them.
struct TFileEncoding {
    QByteArray Name;
    TByteOrderMark Mark = TByteOrderMark::None;
    bool operator==(const TFileEncoding&) const = default;
};
// The whole rule for a whole file: a mark decides; otherwise valid UTF-8, or
// UTF-8 with a few bad bytes, is UTF-8; otherwise the detector's code page or
// `fallback`.
TFileEncoding DetectFileEncoding(QByteArrayView file, QByteArrayView fallback);

// Turns a file's bytes, after the mark, into UTF-8 text, in pieces as they
// are read (a character cut by the end of a piece waits for the next).
class TTextDecoder {
public:
    explicit TTextDecoder(QByteArrayView encoding);
    ~TTextDecoder();
    TTextDecoder(const TTextDecoder&) = delete;
    TTextDecoder& operator=(const TTextDecoder&) = delete;

    // Appends the text of `bytes` to `text`.
    void Decode(QByteArrayView bytes, QByteArray& text);
    // Call after the last piece: bytes still waiting become placeholders.
    void Finish(QByteArray& text);

    class TImplementation;

private:
    std::unique_ptr<TImplementation> FImplementation;
};

// A whole text decoded at once.
QByteArray DecodeText(QByteArrayView bytes, QByteArrayView encoding);

// Where encoding stopped: a character that the encoding cannot hold, at
// byte Offset of the UTF-8 text.
struct TEncodeFailure {
    qsizetype Offset = 0;
    char32_t Character = 0;
};
// Appends the bytes of UTF-8 `text` in `encoding` to `bytes`: placeholders
// become their bytes, and bytes that are not UTF-8 are written as they are
// (they are a UTF-8 file's own). The first character the encoding cannot hold
// stops it: nullopt when everything was written.
std::optional<TEncodeFailure> EncodeText(QByteArrayView text, QByteArrayView encoding, QByteArray& bytes);

// The first place in UTF-8 `text` that stands for bytes rather than a
// character (a placeholder, or a byte that is not UTF-8): such bytes belong to
// the encoding they came in and cannot be written in another. -1 when none.
qsizetype FirstByteStandIn(QByteArrayView text);

