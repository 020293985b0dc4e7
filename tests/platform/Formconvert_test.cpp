/*
 * Checks the two-way conversion between a form's binary encoding (a bare TPF0 stream or one
 * wrapped in a resource header) and its CR LF text. Each binary input is built byte by byte with
 * small helpers, so the converter is never compared with its own writer. A value is a type byte
 * and its payload; these nest into properties, objects, streams and resources, while Lines and
 * FormText build the expected text. Parameterised suites cover exact round trips of canonical
 * forms, reading other encodings and hand-written text, format detection by first byte, error
 * messages with byte offsets or line numbers, the nesting limit, and damaged input. For damaged
 * input the result must be either an Exception or text that converts back and forth unchanged.
 */
#include "platform/Exception.h"
#include "platform/Formconvert.h"

#include <gtest/gtest.h>
#include "support/QtPrinters.h"

#include <QtEndian>

#include <bit>
#include <cfloat>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Hand-made binary forms, byte by byte, so that the converter is checked
// against the format rather than against itself.

template <typename T> QByteArray LittleEndian(T value)
{
    // The array is sized and zero-filled first because qToLittleEndian writes into existing
    // storage. Little-endian output is fixed whatever the host order, so the expected bytes are
    // the same on every machine.
    QByteArray bytes(sizeof(T), '\0');
    qToLittleEndian<T>(value, bytes.data());
    return bytes;
}

// The cast keeps only the low eight bits, so Byte(0xFF) and Byte(-128) give the raw bytes 0xFF and
// 0x80.
QByteArray Byte(int value) { return QByteArray(1, static_cast<char>(value)); }
// Names, identifiers and short strings all carry a one-byte length prefix. For example,
// Name("Form1") is 6 bytes: 0x05 followed by the five letters.
QByteArray Name(const QByteArray& name) { return Byte(static_cast<int>(name.size())) + name; }
// Parts are appended in order, and an empty list gives an empty array. This lets the value helpers
// below splice any number of encoded pieces together.
QByteArray Join(std::initializer_list<QByteArray> parts)
{
    QByteArray all;
    for (const QByteArray& part : parts)
        all += part;
    return all;
}

// Every value helper writes one type byte and then the payload. The payload here is the low byte
// of value, so -128 is stored as 0x80.
QByteArray Int8(int value) { return Byte(2) + Byte(value); }
QByteArray Int16(qint16 value) { return Byte(3) + LittleEndian(value); }
QByteArray Int32(qint32 value) { return Byte(4) + LittleEndian(value); }
QByteArray Int64(qint64 value) { return Byte(19) + LittleEndian(value); }
// Writes the raw ten bytes of the extended format: an 8-byte mantissa, then a 16-bit word holding
// sign and exponent. This allows encodings that no arithmetic produces. For example, mantissa
// 0xCCCCCCCCCCCCCCCD with word 0x3FFB is the value the canonical tests expect to print as 0.1.
QByteArray ExtendedBits(quint64 mantissa, quint16 signAndExponent)
{
    return Byte(5) + LittleEndian(mantissa) + LittleEndian(signAndExponent);
}
// The x87 layout of long double is the extended format itself.
QByteArray Extended(long double value)
{
    // Only the first ten bytes are copied. On x87 targets a long double occupies 12 or 16 bytes,
    // and the bytes after the first ten are padding.
    QByteArray bytes(10, '\0');
    std::memcpy(bytes.data(), &value, 10);
    return Byte(5) + bytes;
}
// bit_cast keeps the IEEE bits untouched, so -0.0f and FLT_MAX keep their exact encodings rather
// than passing through any conversion.
QByteArray Single(float value) { return Byte(15) + LittleEndian(std::bit_cast<quint32>(value)); }
QByteArray Double(double value) { return Byte(21) + LittleEndian(std::bit_cast<quint64>(value)); }
// Date and Double have identical 8-byte payloads, so only the type byte (17 versus 21) tells them
// apart. Its text form gets a d suffix.
QByteArray Date(double value) { return Byte(17) + LittleEndian(std::bit_cast<quint64>(value)); }
QByteArray Currency(qint64 scaled) { return Byte(16) + LittleEndian(scaled); }
// With a one-byte length, a short string holds at most 255 bytes; the ShortStringLimit case uses
// exactly that.
QByteArray String(const QByteArray& bytes) { return Byte(6) + Name(bytes); }
// Long and UTF-8 strings use a 32-bit length followed by the raw bytes. That prefix is what the
// past-the-end error cases overwrite with huge values.
QByteArray LongString(const QByteArray& bytes) { return Byte(12) + LittleEndian(quint32(bytes.size())) + bytes; }
QByteArray Utf8String(const QByteArray& bytes) { return Byte(20) + LittleEndian(quint32(bytes.size())) + bytes; }
// The length counts UTF-16 code units, not bytes or characters. U+1F600 therefore counts as two
// units, written as a surrogate pair.
QByteArray WideString(const std::u16string& units)
{
    QByteArray bytes = Byte(18) + LittleEndian(quint32(units.size()));
    for (const char16_t unit : units)
        bytes += LittleEndian(quint16(unit));
    return bytes;
}
// An identifier has the same one-byte-length layout as a name, so it is limited to 255 bytes as
// well.
QByteArray Ident(const QByteArray& name) { return Byte(7) + Name(name); }
QByteArray False() { return Byte(8); }
QByteArray True() { return Byte(9); }
QByteArray Nil() { return Byte(13); }
QByteArray Binary(const QByteArray& bytes) { return Byte(10) + LittleEndian(quint32(bytes.size())) + bytes; }
// A set is ended by a zero byte, which reads like a zero-length name. An empty set is therefore
// just the two bytes 0x0B 0x00.
QByteArray Set(std::initializer_list<QByteArray> elements)
{
    QByteArray bytes = Byte(11);
    for (const QByteArray& element : elements)
        bytes += Name(element);
    return bytes + Byte(0);
}
// Values follow the list mark back to back, and a zero type byte ends the list. This is why a zero
// where a value is expected reads as the end of the list rather than as a value.
QByteArray List(std::initializer_list<QByteArray> values) { return Byte(1) + Join(values) + Byte(0); }
// No separator sits between name and value. The zero that ends a run of properties is added by
// Object or Item, not here.
QByteArray Property(const QByteArray& name, const QByteArray& value) { return Name(name) + value; }
// A collection item: an optional order value, the list mark, properties, end.
QByteArray Item(const QByteArray& properties, const QByteArray& order = {})
{
    // Any order value comes before the list mark, and the text shows it in brackets, as in item
    // [3]. An item with no properties is just 0x01 0x00.
    return order + Byte(1) + properties + Byte(0);
}
// The collection is closed by a zero in place of another item's list mark. An empty collection is
// therefore 0x0E 0x00.
QByteArray Collection(std::initializer_list<QByteArray> items) { return Byte(14) + Join(items) + Byte(0); }
QByteArray Object(const QByteArray& className, const QByteArray& objectName, const QByteArray& properties,
                  const QByteArray& children = {}, const QByteArray& prefix = {})
{
    // The layout is: optional prefix (flags byte and optional position value), class name, object
    // name, properties, a zero, children, a zero. An empty object therefore ends in two zero
    // bytes. Children are plain concatenated Object results.
    return prefix + Name(className) + Name(objectName) + properties + Byte(0) + children + Byte(0);
}
// The reader checks these four signature bytes case-sensitively (Tpf0 fails). Without them an
// input that does not start with 0xFF is rejected.
QByteArray Stream(const QByteArray& object) { return "TPF0" + object; }
QByteArray Resource(const QByteArray& resourceName, const QByteArray& stream)
{
    // The resource header is 0xFF, a 16-bit type 10 (the error cases call other types "not a form
    // (RCDATA)"), the NUL-terminated name, flags 0x1030 and the 32-bit stream size. For TFORM1
    // that is 1+2+7+2+4 = 16 bytes, which is why later tests take mid(16) to reach the stream.
    return Join({Byte(0xFF), LittleEndian(quint16(10)), resourceName, Byte(0), LittleEndian(quint16(0x1030)),
                 LittleEndian(quint32(stream.size())), stream});
}
// A resource named by number rather than by name, with flags 0.
QByteArray NumberedResource(const QByteArray& stream)
{
    // A second 0xFF in the name position introduces a 16-bit number instead of a text name. This
    // makes the header 12 bytes long.
    return Join({Byte(0xFF), LittleEndian(quint16(10)), Byte(0xFF), LittleEndian(quint16(7)), LittleEndian(quint16(0)),
                 LittleEndian(quint32(stream.size())), stream});
}
QByteArray FormResource(const QByteArray& properties)
{
    // Wraps the properties in the root object Form1 of class TForm1, under resource TFORM1, to
    // match the header line written by FormText.
    return Resource("TFORM1", Stream(Object("TForm1", "Form1", properties)));
}

// Text lines joined with the converter's CR LF, the last one ended too.
QByteArray Lines(const std::vector<std::string>& lines)
{
    // Every line, including the last, ends in CR LF. An empty vector gives empty text.
    QByteArray text;
    for (const std::string& line : lines)
        text += QByteArray::fromStdString(line) + "\r\n";
    return text;
}
QByteArray FormText(std::vector<std::string> propertyLines)
{
    // Only the property lines are indented. A line that already carries indentation, such as a
    // string continuation, gets two more spaces. With no properties the result is just the header
    // line and end.
    for (std::string& line : propertyLines)
        line.insert(0, "  ");
    propertyLines.insert(propertyLines.begin(), "object Form1: TForm1");
    propertyLines.push_back("end");
    return Lines(propertyLines);
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

QByteArray ToText(const QByteArray& input)
{
    // FormResourceToText reports through its second argument which format it detected.
    TFormFileFormat format = TFormFileFormat::Unknown;
    const QByteArray text = FormResourceToText(input, format);
    // The expected format depends only on the first byte: 0xFF means a resource, anything else
    // here is a bare stream. Checking it in this helper makes every use of ToText also test
    // detection.
    EXPECT_EQ(format, input.startsWith('\xFF') ? TFormFileFormat::Binary : TFormFileFormat::Stream);
    return text;
}

// Only the project's Exception is caught; any other exception propagates and fails the test. When
// nothing is thrown the fixed marker is returned, so the comparison fails with a readable
// difference.
std::string Message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.what();
    }
    return "(no error)";
}

// ---------------------------------------------------------------------------
// Canonical forms: binary -> text and text -> binary give each other exactly.

struct ValueCase {
    // Used as the test name by the instantiation's name generator, so it must be a valid
    // identifier.
    const char* name;
    QByteArray properties;
    // These are the unindented property lines; FormText adds the header, the indentation and end.
    std::vector<std::string> text;
};

class CanonicalValueTest : public ::testing::TestWithParam<ValueCase> {};

// Each case must convert to exactly these bytes in both directions. That makes the text writer and
// the binary writer agree on one canonical form.
TEST_P(CanonicalValueTest, ConvertsBothWaysExactly)
{
    const QByteArray resource = FormResource(GetParam().properties);
    const QByteArray text = FormText(GetParam().text);
    EXPECT_EQ(ToText(resource), text);
    // Comparing hex with spaces makes a failure show the differing bytes one by one instead of as
    // an unreadable binary string.
    EXPECT_EQ(FormTextToResource(text).toHex(' '), resource.toHex(' '));
}

// The cases show 64 characters as the longest string the writer keeps on one line; one more
// character, as in StringBrokenOverLines, splits it with a trailing +.
const QByteArray Letters64(64, 'x');

// Integers take the smallest type that holds them, so 127 is Int8 and 128 is Int16. Extended
// numbers print with the fewest digits that read back exactly, switching to exponent form at 1E15
// and at 1E-6. Strings break after 64 characters, so 255 letters give lines of 64, 64, 64 and 63.
// Each #255 code counts as one character. Binary prints 32 bytes, or 64 hex digits, per line, so
// 70 bytes give lines of 32, 32 and 6. Characters outside ASCII are written as #codes.
INSTANTIATE_TEST_SUITE_P(
    Values, CanonicalValueTest,
    ::testing::Values(
        ValueCase{"Int8Bounds", Property("A", Int8(-128)) + Property("B", Int8(127)) + Property("C", Int8(0)),
                  {"A = -128", "B = 127", "C = 0"}},
        ValueCase{"Int16Bounds",
                  Property("A", Int16(-129)) + Property("B", Int16(128)) + Property("C", Int16(-32768)) +
                      Property("D", Int16(32767)),
                  {"A = -129", "B = 128", "C = -32768", "D = 32767"}},
        ValueCase{"Int32Bounds",
                  Property("A", Int32(-32769)) + Property("B", Int32(32768)) +
                      Property("C", Int32(std::numeric_limits<qint32>::min())) +
                      Property("D", Int32(std::numeric_limits<qint32>::max())),
                  {"A = -32769", "B = 32768", "C = -2147483648", "D = 2147483647"}},
        ValueCase{"Int64Bounds",
                  Property("A", Int64(-2147483649LL)) + Property("B", Int64(2147483648LL)) +
                      Property("C", Int64(std::numeric_limits<qint64>::min())) +
                      Property("D", Int64(std::numeric_limits<qint64>::max())),
                  {"A = -2147483649", "B = 2147483648", "C = -9223372036854775808", "D = 9223372036854775807"}},
        ValueCase{"ExtendedShortest",
                  Property("A", ExtendedBits(0xCCCCCCCCCCCCCCCDULL, 0x3FFB)) + Property("B", Extended(1e300L)) +
                      Property("C", ExtendedBits(0, 0x8000)) + Property("D", Extended(1.0L)) +
                      Property("E", Extended(100.0L)) + Property("F", Extended(1.0L / 3)) +
                      Property("G", Extended(-2.5e-300L)) + Property("H", Extended(0.0L)),
                  {"A = 0.1", "B = 1E300", "C = -0.0", "D = 1.0", "E = 100.0", "F = 0.33333333333333333334",
                   "G = -2.5E-300", "H = 0.0"}},
        ValueCase{"ExtendedNotationSwitch",
                  Property("A", Extended(123456789012345.0L)) + Property("B", Extended(1e15L)) +
                      Property("C", Extended(0.00001L)) + Property("D", Extended(0.000001L)),
                  {"A = 123456789012345.0", "B = 1E15", "C = 0.00001", "D = 1E-6"}},
        ValueCase{"ExtendedBeyondDouble",
                  Property("A", Extended(LDBL_MAX)) + Property("B", Extended(LDBL_TRUE_MIN)),
                  {"A = 1.189731495357231765E4932", "B = 4E-4951"}},
        ValueCase{"Single",
                  Property("A", Single(0.1f)) + Property("B", Single(-0.0f)) + Property("C", Single(FLT_MAX)) +
                      Property("D", Single(16777216.0f)),
                  {"A = 0.1s", "B = -0.0s", "C = 3.4028235E38s", "D = 16777216.0s"}},
        ValueCase{"Currency",
                  Property("A", Currency(123456)) + Property("B", Currency(-1)) + Property("C", Currency(50000)) +
                      Property("D", Currency(std::numeric_limits<qint64>::min())) +
                      Property("E", Currency(std::numeric_limits<qint64>::max())),
                  {"A = 12.3456c", "B = -0.0001c", "C = 5.0c", "D = -922337203685477.5808c",
                   "E = 922337203685477.5807c"}},
        ValueCase{"Date", Property("A", Date(45000.25)) + Property("B", Date(0.1)) + Property("C", Date(-1e300)),
                  {"A = 45000.25d", "B = 0.1d", "C = -1E300d"}},
        ValueCase{"Strings",
                  Property("A", String("abc")) + Property("B", String("It's")) + Property("C", String("a\r\nb")) +
                      Property("D", String("")) + Property("E", String("\t")) + Property("F", String("caf\xe9")),
                  {"A = 'abc'", "B = 'It''s'", "C = 'a'#13#10'b'", "D = ''", "E = #9", "F = 'caf'#233"}},
        ValueCase{"StringOfOneLineLength", Property("S", String(Letters64)), {"S = '" + Letters64.toStdString() + "'"}},
        ValueCase{"StringBrokenOverLines", Property("S", String(Letters64 + "y")),
                  {"S =", "  '" + Letters64.toStdString() + "' +", "  'y'"}},
        ValueCase{"ShortStringLimit", Property("S", String(QByteArray(255, 'a'))),
                  {"S =", "  '" + std::string(64, 'a') + "' +", "  '" + std::string(64, 'a') + "' +",
                   "  '" + std::string(64, 'a') + "' +", "  '" + std::string(63, 'a') + "'"}},
        ValueCase{"LongString", Property("S", LongString(QByteArray(128, 'a') + QByteArray(128, '\xff'))),
                  {"S =", "  '" + Repeat("a", 64) + "' +", "  '" + Repeat("a", 64) + "' +", "  " + Repeat("#255", 64) + " +",
                   "  " + Repeat("#255", 64)}},
        ValueCase{"WideStrings",
                  Property("A", WideString(u"\u03bbA")) + Property("B", WideString(u"\U0001F600")) +
                      Property("C", WideString(u"\u00e9 \u20ac")),
                  {"A = #955'A'", "B = #55357#56832", "C = #233' '#8364"}},
        ValueCase{"Identifiers",
                  Property("A", Ident("alClient")) + Property("B", Ident("Form2.DataSource1")) +
                      Property("C", Ident("Gr\xfc\xdf" "e_2")),
                  {"A = alClient", "B = Form2.DataSource1", "C = Gr\xfc\xdf" "e_2"}},
        ValueCase{"Words", Property("A", True()) + Property("B", False()) + Property("C", Nil()),
                  {"A = True", "B = False", "C = nil"}},
        ValueCase{"Sets",
                  Property("A", Set({})) + Property("B", Set({"fsBold"})) + Property("C", Set({"fsBold", "fsItalic"})),
                  {"A = []", "B = [fsBold]", "C = [fsBold, fsItalic]"}},
        ValueCase{"EmptyList", Property("L", List({})), {"L = ()"}},
        ValueCase{"ListOfValues", Property("L", List({Int8(1), String("a"), Set({}), True()})),
                  {"L = (", "  1", "  'a'", "  []", "  True)"}},
        ValueCase{"NestedLists", Property("L", List({List({Int8(1)}), List({})})),
                  {"L = (", "  (", "    1)", "  ())"}},
        ValueCase{"LongStringInList", Property("L", List({String(Letters64 + "y"), String("z")})),
                  {"L = (", "  '" + Letters64.toStdString() + "' +", "  'y'", "  'z')"}},
        ValueCase{"EmptyBinary", Property("B", Binary({})), {"B = {}"}},
        ValueCase{"ShortBinary", Property("B", Binary(QByteArray::fromHex("0102ff"))), {"B = {", "  0102FF}"}},
        ValueCase{"BinaryOverSeveralLines", Property("B", Binary(QByteArray(70, '\xab'))),
                  {"B = {", "  " + Repeat("AB", 32), "  " + Repeat("AB", 32), "  " + Repeat("AB", 6) + "}"}},
        ValueCase{"EmptyCollection", Property("C", Collection({})), {"C = <>"}},
        ValueCase{"Collection",
                  Property("C", Collection({Item(Property("Width", Int8(10)) + Property("Title.Caption", String("x"))),
                                            Item({}, Int8(3)), Item(Property("Tag", Int16(1000)), Int32(100000))})),
                  {"C = <", "  item", "    Width = 10", "    Title.Caption = 'x'", "  end", "  item [3]", "  end",
                   "  item [100000]", "    Tag = 1000", "  end>"}},
        ValueCase{"CollectionInList", Property("L", List({Collection({Item({})})})),
                  {"L = (", "  <", "    item", "    end>)"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ObjectCase {
    const char* name;
    // Holds a whole resource, for cases that vary the object header, the resource name or the
    // children rather than the properties.
    QByteArray resource;
    std::vector<std::string> text;
};

class CanonicalObjectTest : public ::testing::TestWithParam<ObjectCase> {};

TEST_P(CanonicalObjectTest, ConvertsBothWaysExactly)
{
    // The text is taken line for line without FormText, because these cases write their own header
    // and indentation.
    const QByteArray text = Lines(GetParam().text);
    EXPECT_EQ(ToText(GetParam().resource), text);
    EXPECT_EQ(FormTextToResource(text).toHex(' '), GetParam().resource.toHex(' '));
}

// The cases show how the prefix byte maps to text: 0xF1 gives inherited, 0xF4 gives inline, and
// 0xF2 adds an integer position in brackets. 0xF3 and 0xF6 combine the position with inherited and
// with inline. The resource name is the class name with only ASCII letters upper-cased, as byte
// 0xE9 stays unchanged. A class name of 240 bytes has a length byte 0xF0 that would read as a
// prefix, so the writer puts an explicit flag-less 0xF0 before it.
INSTANTIATE_TEST_SUITE_P(
    Objects, CanonicalObjectTest,
    ::testing::Values(
        ObjectCase{"Empty", Resource("TFORM1", Stream(Object("TForm1", "Form1", {}))), {"object Form1: TForm1", "end"}},
        ObjectCase{"NestedChildren",
                   Resource("TFORM1",
                            Stream(Object("TForm1", "Form1", Property("Left", Int8(8)),
                                          Object("TPanel", "Panel1", Property("Align", Ident("alTop")),
                                                 Object("TButton", "Button1", Property("Caption", String("OK")))) +
                                              Object("TLabel", "Label1", {})))),
                   {"object Form1: TForm1", "  Left = 8", "  object Panel1: TPanel", "    Align = alTop",
                    "    object Button1: TButton", "      Caption = 'OK'", "    end", "  end",
                    "  object Label1: TLabel", "  end", "end"}},
        ObjectCase{"InheritedInlineAndPositions",
                   Resource("TFORM2",
                            Stream(Object("TForm2", "Form2", {},
                                          Object("TButton", "B1", {}, {}, Byte(0xF1)) +
                                              Object("TFrame1", "F1", Property("Tag", Int8(1)), {}, Byte(0xF4)) +
                                              Object("TEdit", "E1", {}, {}, Byte(0xF2) + Int8(2)) +
                                              Object("TEdit", "E2", {}, {}, Byte(0xF3) + Int16(300)) +
                                              Object("TFrame2", "F2", {}, {}, Byte(0xF6) + Int8(0)),
                                          Byte(0xF1)))),
                   {"inherited Form2: TForm2", "  inherited B1: TButton", "  end", "  inline F1: TFrame1",
                    "    Tag = 1", "  end", "  object E1: TEdit [2]", "  end", "  inherited E2: TEdit [300]",
                    "  end", "  inline F2: TFrame2 [0]", "  end", "end"}},
        ObjectCase{"UnnamedObject", Resource("TFORM1", Stream(Object("TForm1", "", {}))), {"object TForm1", "end"}},
        ObjectCase{"EightBitNames",
                   Resource("TFEN\xcaTRE\xe9",
                            Stream(Object("TFen\xcatre\xe9", "Fen\xeatre", Property("L\xe4nge", Int8(1))))),
                   {"object Fen\xeatre: TFen\xcatre\xe9", "  L\xe4nge = 1", "end"}},
        ObjectCase{"ClassNameThatLooksLikeAPrefix",
                   Resource(QByteArray(240, 'T'), Stream(Object(QByteArray(240, 'T'), "A", {}, {}, Byte(0xF0)))),
                   {"object A: " + std::string(240, 'T'), "end"}},
        ObjectCase{"ClassNameStartingWithFF",
                   Resource("T", Stream(Object("\xffT", "A", {}))), {"object A: \xffT", "end"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Binary input in other than the canonical encoding reads, and writes back in
// the canonical one.

struct ReadCase {
    const char* name;
    QByteArray input;
    std::vector<std::string> text;
    QByteArray canonicalProperties; // written back inside Form1: TForm1
};

class NonCanonicalReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(NonCanonicalReadTest, ReadsAndWritesBackCanonically)
{
    const QByteArray text = FormText(GetParam().text);
    // The input may use any accepted encoding; the text must still come out in canonical form.
    EXPECT_EQ(ToText(GetParam().input), text);
    // Writing the text back must give the canonical encoding, which can differ from the input.
    // That is why the expected binary comes from canonicalProperties rather than from input.
    EXPECT_EQ(FormTextToResource(text).toHex(' '), FormResource(GetParam().canonicalProperties).toHex(' '));
}

// Wider integers shrink to the smallest fitting type, and a Double comes back as Extended. UTF-8
// text becomes a WideString because λ does not fit in eight bits. Short long strings and 8-bit
// wide strings become short strings. A bare stream, a numbered resource, a flag-less 0xF0 prefix
// and trailing bytes after the stream or after the resource size all read as Form1.
INSTANTIATE_TEST_SUITE_P(
    Encodings, NonCanonicalReadTest,
    ::testing::Values(
        ReadCase{"WideIntegers", FormResource(Property("A", Int32(5)) + Property("B", Int64(-300))),
                 {"A = 5", "B = -300"}, Property("A", Int8(5)) + Property("B", Int16(-300))},
        ReadCase{"DoubleReadsAsExtended", FormResource(Property("A", Double(0.1))), {"A = 0.1"},
                 Property("A", ExtendedBits(0xCCCCCCCCCCCCCCCDULL, 0x3FFB))},
        ReadCase{"Utf8String", FormResource(Property("A", Utf8String("caf\xc3\xa9 \xce\xbb"))), {"A = 'caf'#233' '#955"},
                 Property("A", WideString(u"caf\u00e9 \u03bb"))},
        ReadCase{"ShortContentInLongString", FormResource(Property("A", LongString("ab"))), {"A = 'ab'"},
                 Property("A", String("ab"))},
        ReadCase{"WideStringOf8BitCharacters", FormResource(Property("A", WideString(u"\u00e9"))), {"A = #233"},
                 Property("A", String("\xe9"))},
        ReadCase{"BareStream", Stream(Object("TForm1", "Form1", Property("A", Int8(1)))), {"A = 1"},
                 Property("A", Int8(1))},
        ReadCase{"NumberedResource", NumberedResource(Stream(Object("TForm1", "Form1", {}))), {}, {}},
        ReadCase{"PrefixWithoutFlags", Resource("X", Stream(Object("TForm1", "Form1", {}, {}, Byte(0xF0)))), {}, {}},
        ReadCase{"TrailingBytesIgnored", Resource("TFORM1", Stream(Object("TForm1", "Form1", {})) + "junk") + "more",
                 {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormConvert, ExtendedEncodingsOfTheSameValueReadAlike)
{
    // A pseudo-denormal (exponent 0, integer bit set) means the same as the
    // smallest normal; written back it takes the normal encoding.
    const QByteArray text = ToText(FormResource(Property("A", ExtendedBits(0x8000000000000000ULL, 0))));
    // The raw bytes are compared rather than hex, which is enough here since only the exponent
    // word is expected to differ from the input.
    EXPECT_EQ(FormTextToResource(text), FormResource(Property("A", ExtendedBits(0x8000000000000000ULL, 1))));
}

// ---------------------------------------------------------------------------
// Text that the converter never writes but people do.

struct TextCase {
    const char* name;
    // The text is parsed only, never produced, so this case holds no expected text output.
    QByteArray text;
    QByteArray properties;
};

class HandWrittenTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(HandWrittenTextTest, Parses)
{
    // Only the text-to-binary direction is tested, because the writer would print these values
    // differently.
    EXPECT_EQ(FormTextToResource(GetParam().text).toHex(' '), FormResource(GetParam().properties).toHex(' '));
}

// Keywords match in any case, and a line may end in LF, CR or CR LF. $FF needs Int16 because 255
// exceeds Int8, while -$10 fits Int8. #$41#66 spells "AB". Suffixes work on integers too: 3C
// scales to 30000. Currency rounds to the nearest ten-thousandth, so 0.00005c gives 1 and
// 0.000049999c gives 0. 16777217 rounds directly to the nearest single, 16777216. #128512 becomes
// a two-unit wide string. 1E-5000 underflows to 0.
INSTANTIATE_TEST_SUITE_P(
    Text, HandWrittenTextTest,
    ::testing::Values(
        TextCase{"LineFeedsAndOddSpacing", "OBJECT   Form1 :TForm1\n\tA=1\n\n  B   =   -2\nEND", Property("A", Int8(1)) + Property("B", Int8(-2))},
        TextCase{"CarriageReturnsOnly", "object Form1: TForm1\r  A = 1\rend\r", Property("A", Int8(1))},
        TextCase{"WordsInAnyCase", "object Form1: TForm1\n A = true\n B = FALSE\n C = NIL\nend",
                 Property("A", True()) + Property("B", False()) + Property("C", Nil())},
        TextCase{"Hexadecimal", "object Form1: TForm1\n A = $FF\n B = -$10\n C = #$41#66\nend",
                 Property("A", Int16(255)) + Property("B", Int8(-16)) + Property("C", String("AB"))},
        TextCase{"ConcatenatedStrings", "object Form1: TForm1\n A = 'a' +\n   'b'+#13 + ''\nend",
                 Property("A", String("ab\r"))},
        TextCase{"RawEightBitInQuotes", "object Form1: TForm1\n A = 'caf\xe9'\nend", Property("A", String("caf\xe9"))},
        TextCase{"CodeAboveUtf16Unit", "object Form1: TForm1\n A = #128512\nend",
                 Property("A", WideString(u"\U0001F600"))},
        TextCase{"SuffixesInUpperCaseAndOnIntegers", "object Form1: TForm1\n A = 2S\n B = 3C\n C = 1D\n D = 1e2\nend",
                 Property("A", Single(2.0f)) + Property("B", Currency(30000)) + Property("C", Date(1.0)) +
                     Property("D", Extended(100.0L))},
        TextCase{"CurrencyRoundsAtTheFourthDecimal",
                 "object Form1: TForm1\n A = 0.00005c\n B = -1.23444c\n C = 1.5E-2c\n D = 0.000049999c\nend",
                 Property("A", Currency(1)) + Property("B", Currency(-12344)) + Property("C", Currency(150)) +
                     Property("D", Currency(0))},
        TextCase{"SingleRoundsOnce", "object Form1: TForm1\n A = 16777217s\nend", Property("A", Single(16777216.0f))},
        TextCase{"HexBlockWithSpaces", "object Form1: TForm1\n A = { 01 0a\n FF }\nend",
                 Property("A", Binary(QByteArray::fromHex("010aff")))},
        TextCase{"TinyUnderflowsToZero", "object Form1: TForm1\n A = 1E-5000\nend", Property("A", Extended(0.0L))}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The first byte decides what a form file is.

class TextStartTest : public ::testing::TestWithParam<char> {};

TEST_P(TextStartTest, IsCopiedUnchanged)
{
    // A trailing 0xFF byte is added so that an unchanged copy shows the input was passed through,
    // not parsed and rewritten. Only the first byte is varied; the rest need not form valid text.
    const QByteArray text = QByteArray(1, GetParam()) + "bject X: TX\nend\n\xff";
    TFormFileFormat format = TFormFileFormat::Unknown;
    // Text input is returned byte for byte, and the format is reported as Text.
    EXPECT_EQ(FormResourceToText(text, format), text);
    EXPECT_EQ(format, TFormFileFormat::Text);
}

// Names are built from the character code because a space or control character cannot appear in a
// test name.
INSTANTIATE_TEST_SUITE_P(FirstByte, TextStartTest, ::testing::Values('o', 'O', 'i', 'I', ' ', '\r', '\n', '\v', '\t'),
                         [](const auto& info) { return "Code" + std::to_string(static_cast<int>(info.param)); });

TEST(FormConvert, OtherFirstBytesAreBinaryAndFailWithoutSignature)
{
    // qstrlen gives 0 for "\0", so the qMax below forces a one-byte input holding a single NUL.
    for (const char* input : {"x", "end", "\0", "Tpf0"}) {
        TFormFileFormat format = TFormFileFormat::Text;
        EXPECT_EQ(Message([&] { FormResourceToText(QByteArray(input, qMax<qsizetype>(1, qstrlen(input))), format); }),
                  "Invalid form data at byte 0: the form stream does not start with TPF0")
            << input;
        // format starts as Text yet must end Unknown, so the converter overwrites the out
        // parameter before it throws.
        EXPECT_EQ(format, TFormFileFormat::Unknown);
    }
    TFormFileFormat format = TFormFileFormat::Text;
    // Empty input gets its own message instead of the signature error.
    EXPECT_EQ(Message([&] { FormResourceToText({}, format); }), "Invalid form data at byte 0: the file is empty");
}

// ---------------------------------------------------------------------------
// Errors say what and where.

struct ErrorCase {
    const char* name;
    QByteArray input;
    std::string message;
};

class BinaryErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Every binary error names the byte offset at which the reader found the problem.
TEST_P(BinaryErrorTest, Reports)
{
    TFormFileFormat format = TFormFileFormat::Unknown;
    EXPECT_EQ(Message([&] { FormResourceToText(GetParam().input, format); }), GetParam().message);
}

const QByteArray RootStart = "TPF0" + Name("TForm1") + Name("Form1"); // properties start at byte 17 of a stream

// RootStart puts property A's name at bytes 17-18, its type byte at 19 and any length or payload
// from 20. Int8(1) fills bytes 19-20, so the data ends at 21. In Resource("X", "TPF0") the size
// field sits at bytes 7-10, after 0xFF, the type, "X", its NUL and the flags. In a bare stream the
// root's prefix or class name starts at byte 4, and a position value at byte 5. An exponent word
// of 0x7FFF, or a nonzero exponent with the integer bit clear, counts as not finite.
INSTANTIATE_TEST_SUITE_P(
    Binary, BinaryErrorTest,
    ::testing::Values(
        ErrorCase{"TruncatedHeader", QByteArray("\xff\x0a", 2), "Invalid form data at byte 1: the data ends too early"},
        ErrorCase{"NotRcData", Resource("X", {}).replace(1, 1, "\x05"),
                  "Invalid form data at byte 1: resource type 5 is not a form (RCDATA)"},
        ErrorCase{"UnterminatedResourceName", QByteArray("\xff\x0a\x00TF", 5),
                  "Invalid form data at byte 3: the resource name is not terminated"},
        ErrorCase{"ResourceSizePastEnd", Resource("X", "TPF0").replace(7, 4, LittleEndian(quint32(1000))),
                  "Invalid form data at byte 7: resource size 1000 runs past the end of the data (4 bytes follow)"},
        ErrorCase{"WrongSignature", Resource("TFORM1", "TPF1" + Object("TForm1", "Form1", {})),
                  "Invalid form data at byte 16: the form stream does not start with TPF0"},
        ErrorCase{"LongStringPastEnd", RootStart + Name("A") + Byte(12) + LittleEndian(quint32(0xFFFFFFF0)) + "abc",
                  "Invalid form data at byte 20: length 4294967280 runs past the end of the data"},
        ErrorCase{"WideStringPastEnd", RootStart + Name("A") + Byte(18) + LittleEndian(quint32(3)) + "abcde",
                  "Invalid form data at byte 20: length 3 runs past the end of the data"},
        ErrorCase{"BinaryPastEnd", RootStart + Name("A") + Byte(10) + LittleEndian(quint32(0x7FFFFFFF)),
                  "Invalid form data at byte 20: length 2147483647 runs past the end of the data"},
        ErrorCase{"ShortStringPastEnd", RootStart + Name("A") + Byte(6) + Byte(200) + "abc",
                  "Invalid form data at byte 20: length 200 runs past the end of the data"},
        ErrorCase{"BadTypeByte", RootStart + Name("A") + Byte(22) + Byte(0) + Byte(0),
                  "Invalid form data at byte 19: unknown value type 22"},
        ErrorCase{"MissingValue", RootStart + Name("A") + Byte(0) + Byte(0) + Byte(0),
                  "Invalid form data at byte 19: a value is missing"},
        ErrorCase{"UnterminatedObject", RootStart + Name("A") + Int8(1),
                  "Invalid form data at byte 21: the data ends too early"},
        ErrorCase{"UnterminatedList", RootStart + Name("A") + List({}).chopped(1),
                  "Invalid form data at byte 20: the data ends too early"},
        ErrorCase{"InvalidClassName", Stream(Object("1Form", "Form1", {})),
                  "Invalid form data at byte 4: the class name is not a valid name"},
        ErrorCase{"InvalidPropertyName", RootStart + Name("A B") + Int8(1) + Byte(0) + Byte(0),
                  "Invalid form data at byte 17: the property name is not a valid name"},
        ErrorCase{"ReservedPropertyName", RootStart + Name("End") + Int8(1) + Byte(0) + Byte(0),
                  "Invalid form data at byte 17: the property name End is a reserved word"},
        ErrorCase{"ReservedIdentifier", RootStart + Name("A") + Ident("true") + Byte(0) + Byte(0),
                  "Invalid form data at byte 19: the identifier true is a reserved word"},
        ErrorCase{"NotANumber", RootStart + Name("A") + ExtendedBits(0xC000000000000000ULL, 0x7FFF),
                  "Invalid form data at byte 19: the number is not finite"},
        ErrorCase{"Unnormal", RootStart + Name("A") + ExtendedBits(0x4000000000000000ULL, 0x3FFF),
                  "Invalid form data at byte 19: the number is not finite"},
        ErrorCase{"InfiniteSingle", RootStart + Name("A") + Single(std::numeric_limits<float>::infinity()),
                  "Invalid form data at byte 19: the number is not finite"},
        ErrorCase{"UnknownObjectFlags", Stream(Object("TForm1", "Form1", {}, {}, Byte(0xF8))),
                  "Invalid form data at byte 4: unknown object flags 8"},
        ErrorCase{"ChildPositionNotInteger", Stream(Object("TForm1", "Form1", {}, {}, Byte(0xF2) + String("x"))),
                  "Invalid form data at byte 5: an integer is expected"},
        ErrorCase{"CollectionItemWithoutListMark", RootStart + Name("C") + Byte(14) + Name("Width") + Int8(1),
                  "Invalid form data at byte 20: a collection item is expected"}),
    [](const auto& info) { return std::string(info.param.name); });

class TextErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TextErrorTest, Reports)
{
    // Text errors name the 1-based line on which the parser found the problem.
    EXPECT_EQ(Message([&] { FormTextToResource(GetParam().input); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Text, TextErrorTest,
    ::testing::Values(
        ErrorCase{"Empty", "", "Line 1: object, inherited or inline is expected"},
        ErrorCase{"NotAnObject", "\r\n\r\nobjekt A: TA\r\nend\r\n", "Line 3: object, inherited or inline is expected"},
        ErrorCase{"MissingEnd", "object A: TA\r\n  Left = 1\r\n", "Line 3: the text ends before the end of A"},
        ErrorCase{"MissingEndOfChild", "object A: TA\n  object B: TB\n  Left = 1\nend\n",
                  "Line 5: the text ends before the end of A"},
        ErrorCase{"PropertyAfterChild", "object A: TA\n  object B: TB\n  end\n  Left = 1\nend\n",
                  "Line 4: end is expected"},
        ErrorCase{"TextAfterEnd", "object A: TA\nend\nx\n", "Line 3: unexpected text after the end of the form"},
        ErrorCase{"BadNumber", "object A: TA\n  Left = 12x\nend\n", "Line 2: invalid number 12x"},
        ErrorCase{"BadExponent", "object A: TA\n  Left = 1.5e+\nend\n", "Line 2: invalid number 1.5e+"},
        ErrorCase{"PointWithoutDigits", "object A: TA\n  Left = 1.\nend\n", "Line 2: invalid number 1."},
        ErrorCase{"LoneMinus", "object A: TA\n  Left = -\nend\n", "Line 2: invalid number -"},
        ErrorCase{"IntegerOutOfRange", "object A: TA\n  Left = 9223372036854775808\nend\n",
                  "Line 2: the number is out of range"},
        ErrorCase{"FloatOutOfRange", "object A: TA\n  A = 1E5000\nend\n", "Line 2: the number is out of range"},
        ErrorCase{"SingleOutOfRange", "object A: TA\n  A = 1E39s\nend\n", "Line 2: the number is out of range"},
        ErrorCase{"CurrencyOutOfRange", "object A: TA\n  A = 922337203685477.5808c\nend\n",
                  "Line 2: the number is out of range"},
        ErrorCase{"PositionOutOfRange", "object A: TA [2147483648]\nend\n", "Line 1: the number is out of range"},
        ErrorCase{"UnterminatedString", "object A: TA\n  Caption = 'abc\nend\n", "Line 2: unterminated string"},
        ErrorCase{"StringAtEndOfText", "object A: TA\n  Caption = 'abc", "Line 2: unterminated string"},
        ErrorCase{"PlusWithoutString", "object A: TA\n  Caption = 'a' +\n  5\nend\n",
                  "Line 3: a string is expected after +"},
        ErrorCase{"BadCharacterCode", "object A: TA\n  Caption = #\nend\n", "Line 2: invalid character code"},
        ErrorCase{"CharacterCodeTooLarge", "object A: TA\n  Caption = #1114112\nend\n",
                  "Line 2: invalid character code"},
        ErrorCase{"MissingEquals", "object A: TA\n  Left 1\nend\n", "Line 2: '=' is expected"},
        ErrorCase{"MissingValue", "object A: TA\n  Left =\nend\n", "Line 3: a value is expected"},
        ErrorCase{"ValueAtEndOfText", "object A: TA\n  Left =", "Line 2: the text ends where a value is expected"},
        ErrorCase{"NoValue", "object A: TA\n  Left = ;\nend\n", "Line 2: a value is expected"},
        ErrorCase{"UnclosedSet", "object A: TA\n  S = [a, b\nend\n", "Line 3: ']' is expected"},
        ErrorCase{"UnclosedList", "object A: TA\n  L = (1\n", "Line 3: the text ends where a value is expected"},
        ErrorCase{"CollectionWithoutItem", "object A: TA\n  C = <x>\nend\n", "Line 2: item or > is expected"},
        ErrorCase{"ItemWithoutEnd", "object A: TA\n  C = <item\n A = 1>\nend\n", "Line 3: end is expected"},
        ErrorCase{"OddHexDigits", "object A: TA\n  B = {ABC}\nend\n",
                  "Line 2: binary data with an odd number of hexadecimal digits"},
        ErrorCase{"BadHexDigit", "object A: TA\n  B = {\n  AZ}\nend\n", "Line 3: invalid character in binary data"},
        ErrorCase{"UnterminatedBinary", "object A: TA\n  B = {AB\n", "Line 2: unterminated binary data"},
        ErrorCase{"NameTooLong", "object A: TA\n  " + QByteArray(256, 'n') + " = 1\nend\n",
                  "Line 2: the property name is longer than 255 characters"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Depth is limited in both directions alike.

QByteArray NestedListsText(int depth)
{
    // depth opening brackets are followed at once by depth closing ones, so the list nests depth
    // levels inside the property L.
    return "object A: TA\n  L = " + QByteArray(depth, '(') + QByteArray(depth, ')') + "\nend\n";
}

TEST(FormConvert, NestingIsLimitedAlikeInBothDirections)
{
    // The object counts as one level.
    const QByteArray deepest = NestedListsText(FormMaxNesting - 1);
    // The deepest text the parser accepts must also be readable back from binary. This shows both
    // directions share the limit rather than one being looser.
    const QByteArray resource = FormTextToResource(deepest);
    const QByteArray text = ToText(resource);
    EXPECT_EQ(FormTextToResource(text), resource);

    // One more list level is rejected, and the error points at the line holding the lists.
    EXPECT_EQ(Message([] { FormTextToResource(NestedListsText(FormMaxNesting)); }),
              "Line 2: nesting deeper than 1000 levels");
    // The bare stream here has no properties before L. TPF0, "TA", "A" and "L" take 4+3+2+2 = 11
    // bytes, so list marks start at byte 11, and the mark that exceeds the limit sits at 11 +
    // FormMaxNesting - 1.
    QByteArray tooDeep = "TPF0" + Name("TA") + Name("A") + Name("L");
    for (int i = 0; i < FormMaxNesting; ++i)
        tooDeep += Byte(1);
    TFormFileFormat format = TFormFileFormat::Unknown;
    EXPECT_EQ(Message([&] { FormResourceToText(tooDeep, format); }),
              "Invalid form data at byte " + std::to_string(11 + FormMaxNesting - 1) +
                  ": nesting deeper than 1000 levels");
}

TEST(FormConvert, DeepIndentationCannotBlowUpTheText)
{
    // Every item sits 999 levels deep, so two bytes of input would give two
    // thousand blanks of indentation each.
    QByteArray deep = "TPF0" + Name("TA") + Name("A") + Name("L") + QByteArray(FormMaxNesting - 1, '\x01');
    // 40000 two-byte Int8 values would each print on a line of about 2000 blanks. That is roughly
    // 80 MB of text from 80 KB of input, and the converter must refuse it with an error.
    for (int i = 0; i < 40000; ++i)
        deep += Int8(1);
    TFormFileFormat format = TFormFileFormat::Unknown;
    // 26 is the length of "Invalid form data at byte ". The offset where the limit is hit is not
    // fixed, so only this prefix and the phrase below are checked.
    EXPECT_EQ(Message([&] { FormResourceToText(deep, format); }).substr(0, 26), "Invalid form data at byte ");
    EXPECT_NE(Message([&] { FormResourceToText(deep, format); }).find(": the form's text would be too large"),
              std::string::npos);
}

TEST(FormConvert, VeryLongStringsAndBinaryRoundTrip)
{
    QByteArray bytes;
    // Since 7 is odd, i * 7 cycles through all 256 byte values, so every byte, printable or not,
    // appears in both the long string and the binary data.
    for (int i = 0; i < 100000; ++i)
        bytes += static_cast<char>(i * 7);
    const QByteArray resource = FormResource(Property("S", LongString(bytes)) + Property("B", Binary(bytes)));
    const QByteArray text = ToText(resource);
    EXPECT_EQ(FormTextToResource(text), resource);
    // " +\r\n" ends each string continuation line. More than 1000 of them shows the 100000-byte
    // string was split into many short lines rather than written as one.
    EXPECT_GT(text.count(" +\r\n"), 1000);
}

// ---------------------------------------------------------------------------
// Corrupted input: every damaged form gives an error or a text that converts
// back and forth unchanged; never a crash or a runaway allocation.

QByteArray RichResource()
{
    // Contains one property of each value type, a nested list, a collection with and without an
    // order value, and a child with a position. Corruption anywhere in it therefore reaches every
    // reading path.
    return Resource(
        "TFORM1",
        Stream(Object(
            "TForm1", "Form1",
            Join({Property("A", Int8(1)), Property("B", Int16(300)), Property("C", Int32(70000)),
                  Property("D", Int64(1LL << 40)), Property("E", Extended(0.1L)), Property("F", Single(1.5f)),
                  Property("G", Currency(12345)), Property("H", Date(2.5)), Property("I", Double(3.25)),
                  Property("J", String("ab'c\r")), Property("K", LongString(QByteArray(300, 'z'))),
                  Property("L", WideString(u"\u03bbx")), Property("M", Utf8String("\xc3\xa9")),
                  Property("N", Ident("alClient")), Property("O", True()), Property("P", False()), Property("Q", Nil()),
                  Property("R", Binary(QByteArray(40, '\x5a'))), Property("S", Set({"a", "b"})),
                  Property("T", List({Int8(1), List({String("x")})})),
                  Property("U", Collection({Item(Property("W", Int8(1))), Item({}, Int8(2))}))}),
            Object("TButton", "B", {}, {}, Byte(0xF3) + Int8(1)))));
}

void ExpectStableOrError(const QByteArray& input)
{
    // A failed read must leave the format Unknown. Any other outcome is checked below.
    TFormFileFormat format = TFormFileFormat::Unknown;
    QByteArray text;
    try {
        text = FormResourceToText(input, format);
    } catch (const Exception&) {
        EXPECT_EQ(format, TFormFileFormat::Unknown);
        return;
    }
    // Text input is returned unchanged, so it gives no round trip to check.
    if (format == TFormFileFormat::Text)
        return;
    TFormFileFormat againFormat = TFormFileFormat::Unknown;
    // Text read from damaged binary is written back in the same format and read again. It must
    // give identical text and the same format, so whatever the reader accepted is stable.
    EXPECT_EQ(FormResourceToText(FormTextToFormat(text, format), againFormat), text);
    EXPECT_EQ(againFormat, format);
}

TEST(FormConvertCorruption, TruncatedInputFails)
{
    const QByteArray resource = RichResource();
    // mid(16) skips the 16-byte resource header for the name TFORM1, leaving the bare stream.
    const QByteArray stream = resource.mid(16);
    ASSERT_TRUE(stream.startsWith("TPF0"));
    // Every proper prefix must throw, from length 0 (empty input) to one byte short. Without a
    // complete form nothing may be returned.
    for (qsizetype length = 0; length < resource.size(); ++length) {
        TFormFileFormat format = TFormFileFormat::Unknown;
        EXPECT_THROW(FormResourceToText(resource.left(length), format), Exception) << length;
    }
    for (qsizetype length = 0; length < stream.size(); ++length) {
        TFormFileFormat format = TFormFileFormat::Unknown;
        EXPECT_THROW(FormResourceToText(stream.left(length), format), Exception) << length;
    }
    const QByteArray text = ToText(resource);
    // The last two lengths are excluded: dropping only the final LF, or the final CR LF, still
    // leaves a complete form that ends in end.
    for (qsizetype length = 0; length + 2 < text.size(); ++length)
        EXPECT_THROW(FormTextToResource(text.left(length)), Exception) << length;
}

TEST(FormConvertCorruption, DamagedBytesGiveErrorsOrStableText)
{
    // The resource header is skipped so the damage lands inside the stream, where most reading
    // paths are.
    const QByteArray stream = RichResource().mid(16);
    for (qsizetype offset = 0; offset < stream.size(); ++offset) {
        const auto original = static_cast<unsigned char>(stream[offset]);
        // 0x16 is type 22, which BadTypeByte shows is unknown. 0xF0 resembles a prefix byte. The
        // two XORs flip the lowest and the highest bit of the original byte.
        for (const int value : {0x00, 0xFF, 0x7F, 0xF0, 0x16, original ^ 0x01, original ^ 0x80}) {
            QByteArray damaged = stream;
            damaged[offset] = static_cast<char>(value);
            ExpectStableOrError(damaged);
        }
        QByteArray hugeLength = stream;
        // Overwriting four bytes at each offset with the largest 32-bit value hits every length
        // field. The reader must reject any length past the end instead of allocating for it.
        hugeLength.replace(offset, 4, LittleEndian(quint32(0xFFFFFFFF)));
        ExpectStableOrError(hugeLength);
    }
}

TEST(FormConvertCorruption, RandomDamageGivesErrorsOrStableResults)
{
    // A fixed seed makes every round repeatable, so a failing input can be reproduced.
    std::mt19937 random(20240611);
    const QByteArray resource = RichResource();
    const QByteArray text = ToText(resource);
    for (int round = 0; round < 3000; ++round) {
        // Rounds alternate between the binary resource and its text, so both the binary reader and
        // the text parser get damaged input.
        QByteArray damaged = round % 2 ? resource : text;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int change = 0; change < changes; ++change) {
            const auto offset = static_cast<qsizetype>(random() % static_cast<unsigned>(damaged.size()));
            // Each change overwrites one byte, removes 1 to 8 bytes, or inserts up to 8 bytes
            // copied from elsewhere in the input.
            switch (random() % 3) {
            case 0: damaged[offset] = static_cast<char>(random()); break;
            case 1: damaged.remove(offset, 1 + static_cast<qsizetype>(random() % 8)); break;
            default: damaged.insert(offset, damaged.mid(static_cast<qsizetype>(random() % static_cast<unsigned>(damaged.size())), 8));
            }
            // Keeping at least one byte stops the next modulo by damaged.size() from dividing by
            // zero.
            if (damaged.isEmpty())
                damaged = "x";
        }
        ExpectStableOrError(damaged);
        try {
            // The damaged input is also parsed as text. When that succeeds, the binary must
            // survive a further trip through text unchanged.
            const QByteArray binary = FormTextToResource(damaged);
            EXPECT_EQ(FormTextToResource(ToText(binary)), binary);
        } catch (const Exception&) {
        }
    }
}

} // namespace
