#include "platform/Textencoding.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

QByteArray Bytes(const char* text, qsizetype size)
{
    return QByteArray(text, size);
}

QByteArray Utf8(const char16_t* text)
{
    return QString::fromUtf16(text).toUtf8();
}

// The UTF-8 of the placeholder that stands for `byte`.
QByteArray PlaceholderOf(unsigned char byte)
{
    // Each byte value 0 to 255 maps to a different code point; for example, byte 0x81 stands as
    // FirstPlaceholder + 0x81.
    const char32_t character = FirstPlaceholder + byte;
    return QString::fromUcs4(&character, 1).toUtf8();
}

QByteArray DecodeInPieces(QByteArrayView bytes, QByteArrayView encoding, qsizetype piece)
{
    TTextDecoder decoder(encoding);
    QByteArray text;
    // Slices are `piece` bytes long and the last one is shorter. For example, 10 bytes in pieces
    // of 3 arrive as 3, 3, 3 and 1, so a UTF-16 unit or a multibyte character is often split
    // across two Decode calls.
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        decoder.Decode(bytes.sliced(at, std::min(piece, bytes.size() - at)), text);
    // Finish emits what is still pending, such as a trailing odd byte, which otherwise would be
    // lost when the input ends mid-sequence.
    decoder.Finish(text);
    return text;
}

struct RoundTripCase {
    const char* name;
    const char* encoding;
    QByteArray bytes;
    // What the editor shows, as UTF-8; empty: not checked.
    QByteArray text;
};

void PrintTo(const RoundTripCase& test, std::ostream* out)
{
    *out << test.name;
}

class DecodingRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Every file's bytes decode to a text that encodes back to the same bytes,
// however the bytes come in pieces; the text is the one a reader expects,
// with placeholders where bytes have no character.
TEST_P(DecodingRoundTrip, DecodesToTheTextAndEncodesBackToTheSameBytes)
{
    const RoundTripCase& test = GetParam();
    // The whole buffer is decoded in one call; its result is the reference for the piecewise
    // decodes below.
    const QByteArray text = DecodeText(test.bytes, test.encoding);
    // Cases with an empty expected text check only the round trip. Utf16AllNuls still checks its
    // text, because three NUL characters make a non-empty array.
    if (!test.text.isEmpty())
        EXPECT_EQ(text, test.text);
    // Placeholders are real characters, so even malformed input must decode to valid UTF-8.
    EXPECT_TRUE(text.isEmpty() || QByteArrayView(text).isValidUtf8());
    QByteArray back;
    // EncodeText reports a failure as an engaged optional and appends its bytes to `back`; an
    // empty optional means every character was encoded.
    EXPECT_FALSE(EncodeText(text, test.encoding, back).has_value());
    EXPECT_EQ(back, test.bytes);
    // Every piece size must give exactly the whole-buffer text, so the result cannot depend on
    // where a read boundary falls.
    for (qsizetype piece = 1; piece <= 5; ++piece)
        EXPECT_EQ(DecodeInPieces(test.bytes, test.encoding, piece), text) << "pieces of " << piece;
}

// Malformed input keeps its well-formed characters and turns each leftover byte into one
// placeholder. In Utf32CutShort, six big-endian bytes give one unit 'a' plus two stray zero bytes,
// which yield two placeholders. In Utf32BeyondUnicode, the first 32-bit unit is outside Unicode,
// so all four of its bytes become placeholders, and then 'a' decodes normally. A lone surrogate
// likewise costs two placeholders, one per byte.
INSTANTIATE_TEST_SUITE_P(
    Unicode, DecodingRoundTrip,
    ::testing::Values(
        RoundTripCase{"Utf16LittleEndian", "UTF-16LE", Bytes("h\0i\0\r\0\n\0\xAC\x20", 10), Utf8(u"hi\r\n\u20AC")},
        RoundTripCase{"Utf16BigEndian", "UTF-16BE", Bytes("\0h\0i\0\n\xD8\x3D\xDE\x00", 10), Utf8(u"hi\n\U0001F600")},
        RoundTripCase{"Utf32LittleEndian", "UTF-32LE", Bytes("a\0\0\0\x00\xF6\x01\0", 8), Utf8(u"a\U0001F600")},
        RoundTripCase{"Utf32BigEndian", "UTF-32BE", Bytes("\0\0\0a\0\0\0\r", 8), "a\r"},
        RoundTripCase{"Utf16OddByteCount", "UTF-16LE", Bytes("a\0b", 3), "a" + PlaceholderOf('b')},
        RoundTripCase{"Utf16LoneHighSurrogateAtEnd", "UTF-16LE", Bytes("a\0\x3D\xD8", 4),
                      "a" + PlaceholderOf(0x3D) + PlaceholderOf(0xD8)},
        RoundTripCase{"Utf16LoneLowSurrogateInside", "UTF-16LE", Bytes("\x00\xDCx\0", 4),
                      PlaceholderOf(0x00) + PlaceholderOf(0xDC) + "x"},
        RoundTripCase{"Utf16HighSurrogateBeforeLetter", "UTF-16LE", Bytes("\x3D\xD8x\0", 4),
                      PlaceholderOf(0x3D) + PlaceholderOf(0xD8) + "x"},
        RoundTripCase{"Utf16AllNuls", "UTF-16LE", QByteArray(6, '\0'), QByteArray(3, '\0')},
        // A character in the placeholders' own range is kept as its bytes.
        RoundTripCase{"Utf16PlaceholderRange", "UTF-16BE", Bytes("\xDB\xFF\xDF\x41", 4), {}},
        RoundTripCase{"Utf32BeyondUnicode", "UTF-32LE", Bytes("\0\0\x11\0a\0\0\0", 8),
                      PlaceholderOf(0) + PlaceholderOf(0) + PlaceholderOf(0x11) + PlaceholderOf(0) + "a"},
        RoundTripCase{"Utf32CutShort", "UTF-32BE", Bytes("\0\0\0a\0\0", 6), "a" + PlaceholderOf(0) + PlaceholderOf(0)}),
    [](const auto& info) { return std::string(info.param.name); });

// In code pages, a byte with no character (0x81 in Windows-1252) or a lead byte cut off at the end
// (0x93 in Shift_JIS) becomes a placeholder. The cases with no expected text only require that
// their bytes come back unchanged after decoding and encoding.
INSTANTIATE_TEST_SUITE_P(
    CodePages, DecodingRoundTrip,
    ::testing::Values(
        RoundTripCase{"Windows1252Quotes", "WINDOWS-1252", "\x93q\x94 \x80 5\r\n", Utf8(u"\u201Cq\u201D \u20AC 5\r\n")},
        RoundTripCase{"Windows1252UndefinedByte", "WINDOWS-1252", "a\x81z", "a" + PlaceholderOf(0x81) + "z"},
        RoundTripCase{"Latin1EveryByte", "ISO-8859-1", [] {
                          // All 256 byte values in order, so every single byte of ISO-8859-1 must
                          // survive the round trip.
                          QByteArray all;
                          for (int byte = 0; byte < 256; ++byte)
                              all.append(char(byte));
                          return all;
                      }(), {}},
        RoundTripCase{"Koi8r", "KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4", Utf8(u"\u041F\u0440\u0438\u0432\u0435\u0442")},
        RoundTripCase{"ShiftJis", "SHIFT_JIS", "\x93\xfa\x96\x7b\x8c\xea\n", Utf8(u"\u65E5\u672C\u8A9E\n")},
        RoundTripCase{"ShiftJisCutAtEnd", "SHIFT_JIS", "a\x93", "a" + PlaceholderOf(0x93)},
        RoundTripCase{"ShiftJisBadTrailByte", "SHIFT_JIS", "\x93\x0a" "b", {}},
        RoundTripCase{"Gb18030FourBytes", "GB18030", "\x81\x30\x81\x30\xD6\xD0", Utf8(u"\u0080\u4E2D")},
        RoundTripCase{"EucKr", "EUC-KR", "\xC7\xD1\xB1\xDB", Utf8(u"\uD55C\uAE00")},
        RoundTripCase{"Cp932DuplicateMappings", "CP932", "\x87\x90\x81\xE0\xED\x40\xFA\x5C", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ByteOrderMark, TheLongestMarkThatFitsDecides)
{
    // FF FE followed by two zero bytes is read as the four-byte UTF-32LE mark, not as a UTF-16LE
    // mark followed by a NUL character.
    EXPECT_EQ(LeadingByteOrderMark(Bytes("\xFF\xFE\0\0", 4)), TByteOrderMark::Utf32LE);
    // With "a\0" after FF FE, the four-byte mark does not match, so the two-byte UTF-16LE mark is
    // chosen.
    EXPECT_EQ(LeadingByteOrderMark(Bytes("\xFF\xFE" "a\0", 4)), TByteOrderMark::Utf16LE);
    EXPECT_EQ(LeadingByteOrderMark(Bytes("\0\0\xFE\xFF", 4)), TByteOrderMark::Utf32BE);
    EXPECT_EQ(LeadingByteOrderMark("\xFE\xFF"), TByteOrderMark::Utf16BE);
    EXPECT_EQ(LeadingByteOrderMark("\xEF\xBB\xBFx"), TByteOrderMark::Utf8);
    // Two of the three UTF-8 mark bytes are not a mark.
    EXPECT_EQ(LeadingByteOrderMark("\xEF\xBB"), TByteOrderMark::None);
}

struct DetectionCase {
    const char* name;
    QByteArray bytes;
    TFileEncoding expected;
};

void PrintTo(const DetectionCase& test, std::ostream* out)
{
    *out << test.name;
}

// Repeats the encoded text `times` times, each time followed by an ASCII line of C code, so that
// the detector sees text mixed with source. If the text cannot be encoded, the EXPECT inside fails
// the calling test.
QByteArray Encoded(const char16_t* text, QByteArrayView encoding, int times = 3)
{
    QByteArray bytes;
    for (int i = 0; i < times; ++i) {
        EXPECT_FALSE(EncodeText(Utf8(text), encoding, bytes).has_value());
        bytes.append("\nint f(int x) { return x; }\n");
    }
    return bytes;
}

class Detection : public ::testing::TestWithParam<DetectionCase> {};

// The fallback here is KOI8-R, so that a file that falls back is told apart
// from one the detector recognised as the default fallback.
TEST_P(Detection, MarkThenUtf8ThenDetectorThenFallback)
{
    // Name and Mark are compared one at a time, each in its own call to the detector.
    EXPECT_EQ(DetectFileEncoding(GetParam().bytes, "KOI8-R").Name, GetParam().expected.Name);
    EXPECT_EQ(DetectFileEncoding(GetParam().bytes, "KOI8-R").Mark, GetParam().expected.Mark);
}

// Sample comments in four scripts. Encoded turns them into files the detector is expected to
// recognise in their code page.
const char16_t* const French = u"// D\u00e9j\u00e0 vu : le caf\u00e9 o\u00f9 l\u2019\u00e9l\u00e8ve a re\u00e7u \u00ab trop \u00bb "
                               u"de cr\u00e8me \u2014 co\u00fbt 5 \u20ac. Gar\u00e7on, o\u00f9 est la cl\u00e9 ?";
const char16_t* const Russian = u"// \u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! \u042d\u0442\u0430 "
                                u"\u0444\u0443\u043d\u043a\u0446\u0438\u044f \u0432\u044b\u0447\u0438\u0441\u043b"
                                u"\u044f\u0435\u0442 \u0441\u0443\u043c\u043c\u0443 \u044d\u043b\u0435\u043c\u0435"
                                u"\u043d\u0442\u043e\u0432 \u043c\u0430\u0441\u0441\u0438\u0432\u0430.";
const char16_t* const Japanese = u"// \u3053\u3093\u306b\u3061\u306f\u4e16\u754c\u3002\u3053\u306e\u95a2\u6570\u306f"
                                 u"\u914d\u5217\u306e\u8981\u7d20\u306e\u5408\u8a08\u3092\u8a08\u7b97\u3057\u307e\u3059\u3002";
const char16_t* const Chinese = u"// \u4f60\u597d\uff0c\u4e16\u754c\u3002\u8fd9\u4e2a\u51fd\u6570\u8ba1\u7b97\u6570"
                                u"\u7ec4\u5143\u7d20\u7684\u603b\u548c\u5e76\u8fd4\u56de\u7ed3\u679c\u3002";

// A mark wins even when the bytes after it are not valid UTF-8, as in "caf\xE9" after a UTF-8
// mark, and a mark with nothing after it still counts. Valid UTF-8, plain ASCII and an empty file
// all give UTF-8 with no mark. Text that is mostly valid UTF-8 stays UTF-8 despite a single 0xFF
// among 50 lines, or a bad byte at each end. Too little text falls through to the KOI8-R fallback.
INSTANTIATE_TEST_SUITE_P(
    Files, Detection,
    ::testing::Values(
        DetectionCase{"Utf8Mark", "\xEF\xBB\xBF" "caf\xE9", {"UTF-8", TByteOrderMark::Utf8}},
        DetectionCase{"Utf16LittleEndianMark", Bytes("\xFF\xFEh\0", 4), {"UTF-16LE", TByteOrderMark::Utf16LE}},
        DetectionCase{"Utf16BigEndianMarkAlone", "\xFE\xFF", {"UTF-16BE", TByteOrderMark::Utf16BE}},
        DetectionCase{"Utf32LittleEndianMark", Bytes("\xFF\xFE\0\0h\0\0\0", 8), {"UTF-32LE", TByteOrderMark::Utf32LE}},
        DetectionCase{"Utf32BigEndianMark", Bytes("\0\0\xFE\xFF", 4), {"UTF-32BE", TByteOrderMark::Utf32BE}},
        DetectionCase{"ValidUtf8", "caf\xC3\xA9\n", {"UTF-8", TByteOrderMark::None}},
        DetectionCase{"Ascii", "int x;\n", {"UTF-8", TByteOrderMark::None}},
        DetectionCase{"Empty", "", {"UTF-8", TByteOrderMark::None}},
        DetectionCase{"Utf8WithOneBadByte", Utf8(u"\u00fc\u00fc\u00fc\u00fc\n").repeated(50) + "\xFF" + "\n",
                      {"UTF-8", TByteOrderMark::None}},
        DetectionCase{"Utf8WithBadBytesAtBothEnds", "\xFE" + Utf8(u"gr\u00fc\u00dfe stra\u00dfe\n") + "\xC3",
                      {"UTF-8", TByteOrderMark::None}},
        DetectionCase{"Windows1252", Encoded(French, "WINDOWS-1252"), {"WINDOWS-1252", TByteOrderMark::None}},
        DetectionCase{"Windows1251", Encoded(Russian, "WINDOWS-1251"), {"WINDOWS-1251", TByteOrderMark::None}},
        DetectionCase{"Koi8r", Encoded(Russian, "KOI8-R"), {"KOI8-R", TByteOrderMark::None}},
        DetectionCase{"ShiftJis", Encoded(Japanese, "SHIFT_JIS"), {"SHIFT_JIS", TByteOrderMark::None}},
        DetectionCase{"EucJp", Encoded(Japanese, "EUC-JP"), {"EUC-JP", TByteOrderMark::None}},
        DetectionCase{"Gb18030", Encoded(Chinese, "GB18030"), {"GB18030", TByteOrderMark::None}},
        // A word or two gives the detector nothing to go on.
        DetectionCase{"TooLittleToTell", "x CAF\xC9\n", {"KOI8-R", TByteOrderMark::None}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Detection, AFallbackThatIsNoKnownEncodingGivesWayToTheDefault)
{
    // An unknown fallback name is replaced by WINDOWS-1252 as the default fallback.
    EXPECT_EQ(DetectFileEncoding("x CAF\xC9\n", "EBCDIC-FANTASY").Name, "WINDOWS-1252");
    // KnownEncodingName trims the spaces around a name and maps the alias cp1252 to its canonical
    // upper-case name.
    EXPECT_EQ(KnownEncodingName(" cp1252 "), "WINDOWS-1252");
    EXPECT_EQ(KnownEncodingName("windows-1251"), "WINDOWS-1251");
}

// Binary bytes: whatever the detector proposes, the file reads and writes
// back the same.
TEST(Detection, BinaryBytesRoundTripWhateverIsProposed)
{
    QByteArray noise;
    // A fixed seed makes the noise the same on every run, so a failure can be reproduced.
    quint32 state = 12345;
    for (int i = 0; i < 70000; ++i) {
        state = state * 1103515245 + 12345;
        // Only the top 8 bits of each 32-bit state are kept as the byte.
        noise.append(char(state >> 24));
    }
    // The detector may find a mark in the noise, or propose any known encoding; the check below
    // must hold in every case.
    const TFileEncoding encoding = DetectFileEncoding(noise, FallbackEncoding());
    ASSERT_FALSE(KnownEncodingName(encoding.Name).isEmpty());
    // If a mark was detected, its bytes are skipped before decoding and written back first, so the
    // comparison covers the whole file.
    const QByteArrayView body = QByteArrayView(noise).sliced(ByteOrderMarkBytes(encoding.Mark).size());
    QByteArray back(ByteOrderMarkBytes(encoding.Mark).toByteArray());
    EXPECT_FALSE(EncodeText(DecodeText(body, encoding.Name), encoding.Name, back).has_value());
    EXPECT_TRUE(back == noise);
}

// Offset is a byte offset into the UTF-8 text. For example, in "café €", c, a and f take 3 bytes,
// é takes 2 and the space 1, so € starts at 6.
struct EncodeFailureCase {
    const char* name;
    const char* encoding;
    QByteArray text;
    qsizetype offset;
    char32_t character;
};

void PrintTo(const EncodeFailureCase& test, std::ostream* out)
{
    *out << test.name;
}

class EncodeFailure : public ::testing::TestWithParam<EncodeFailureCase> {};

TEST_P(EncodeFailure, NamesTheFirstCharacterTheEncodingCannotHold)
{
    QByteArray bytes;
    // Only the first character that cannot be encoded is reported, with its offset and code point.
    const std::optional<TEncodeFailure> failure = EncodeText(GetParam().text, GetParam().encoding, bytes);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Offset, GetParam().offset);
    EXPECT_EQ(failure->Character, GetParam().character);
}

// AfterAPlaceholder expects offset 5, which counts the placeholder as four UTF-8 bytes plus 'a'.
// The placeholder itself encodes, back to byte 0x81; only Ж fails. In EmojiInShiftJis, 日 takes 3
// bytes, so the emoji sits at 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeFailure,
    ::testing::Values(EncodeFailureCase{"EuroInLatin1", "ISO-8859-1", Utf8(u"caf\u00e9 \u20ac"), 6, 0x20AC},
                      EncodeFailureCase{"CyrillicInWindows1252", "WINDOWS-1252", Utf8(u"\u201cok\u201d \u0416"), 9, 0x416},
                      // After a placeholder, the failure is still found where it is.
                      EncodeFailureCase{"AfterAPlaceholder", "WINDOWS-1252", PlaceholderOf(0x81) + Utf8(u"a\u0416"), 5,
                                        0x416},
                      EncodeFailureCase{"EmojiInShiftJis", "SHIFT_JIS", Utf8(u"\u65e5\U0001F600"), 3, 0x1F600}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ByteStandIns, PlaceholdersAndBadBytesAreFoundOrdinaryTextIsNot)
{
    EXPECT_EQ(FirstByteStandIn(Utf8(u"caf\u00e9 \U0001F600")), -1);
    EXPECT_EQ(FirstByteStandIn("ab" + PlaceholderOf(0xFF)), 2);
    EXPECT_EQ(FirstByteStandIn("abc\xE9"), 3);
    // A lead byte 0xC3 cut off at the end is found after the two bytes of é.
    EXPECT_EQ(FirstByteStandIn(Utf8(u"\u00e9") + "\xC3"), 2);
}

TEST(EncodingNames, StatusBarNames)
{
    EXPECT_EQ(ShortEncodingName("UTF-8", TByteOrderMark::None), "UTF-8");
    // A mark adds "BOM", and the byte order is split off as "LE".
    EXPECT_EQ(ShortEncodingName("UTF-16LE", TByteOrderMark::Utf16LE), "UTF-16 LE BOM");
    // Windows code pages are shown as "Windows-", while other names such as SHIFT_JIS keep their
    // canonical spelling.
    EXPECT_EQ(ShortEncodingName("WINDOWS-1252", TByteOrderMark::None), "Windows-1252");
    EXPECT_EQ(ShortEncodingName("SHIFT_JIS", TByteOrderMark::None), "SHIFT_JIS");
}

} // namespace
