/*
 * Converts forms between three encodings: a binary stream (the TPF0 signature, then nested objects
 * with tagged property values), that stream inside an RCDATA resource header, and an indented text
 * notation. BinaryToText walks the bytes recursively and appends text to one buffer. TextToBinary
 * is a recursive-descent parser that appends stream bytes as it reads. Both throw Exception on
 * malformed input, giving a byte offset or a line number, and both use a scoped guard that bounds
 * nesting by FormMaxNesting. The public functions pick the direction from the first byte or from
 * the requested format.
 */
#include "platform/Formconvert.h"

#include "platform/Exception.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <utility>

namespace {

// The 10-byte extended format is decoded into long double; that is exact only
// with the x87 80-bit type.
static_assert(std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::min_exponent <= -16381,
              "extended values need the x87 80-bit long double");

// The one-byte tag written before every value in the stream; the reader and the writer depend on
// these exact numbers.
enum class FormValue : std::uint8_t {
    Null = 0,
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,
    String = 6,
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    Set = 11,
    LongString = 12,
    Nil = 13,
    Collection = 14,
    Single = 15,
    Currency = 16,
    Date = 17,
    WideString = 18,
    Int64 = 19,
    Utf8String = 20,
    Double = 21,
};

constexpr std::uint16_t ResourceTypeRcData = 10;
// Written as is into every resource header this file produces; the reader reads the same field and
// ignores it.
constexpr std::uint16_t ResourceFlags = 0x1030;
constexpr char Signature[] = "TPF0";
// An object may start with a byte whose high nibble is 0xF0; its low nibble holds flags, and only
// the three bits below are accepted.
constexpr std::uint8_t PrefixMark = 0xF0;
constexpr std::uint8_t FlagInherited = 1;
constexpr std::uint8_t FlagChildPosition = 2;
constexpr std::uint8_t FlagInline = 4;
// A length that fits the single length byte of short strings and names.
constexpr int MaxShortLength = 255;
constexpr int StringUnitsPerLine = 64;
constexpr int BinaryBytesPerLine = 32;
// Currency is stored as a 64-bit count of ten-thousandths, so 1.5c is 15000.
constexpr qint64 CurrencyScale = 10000;
// Text is at most a few times larger than the binary it comes from; only deep
// nesting (indentation on every line) can blow a small input up a thousandfold.
// This bound keeps a crafted file from exhausting memory and is far above what
// real forms need.
constexpr qsizetype MinTextLimit = qsizetype(64) * 1024 * 1024;
// The text may grow to eight times the input or to MinTextLimit, whichever is larger.
constexpr qsizetype TextGrowthLimit = 8;

using Units = std::u16string;

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Valid only for hex digits; OR-ing 0x20 lowercases A..F, so 'B' becomes 'b' and gives 11.
int HexValue(unsigned char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// Names are identifiers, dotted for nested properties; bytes above 127 count
// as letters so that names in 8-bit code pages survive.
bool IsNameStart(unsigned char c) { return IsAsciiLetter(c) || c == '_' || c >= 0x80; }
// A dot may appear inside a name but not start it, so "Font.Size" reads as one name.
bool IsNamePart(unsigned char c) { return IsNameStart(c) || IsDigit(c) || c == '.'; }

bool IsValidName(QByteArrayView name)
{
    if (name.isEmpty() || !IsNameStart(static_cast<unsigned char>(name[0])))
        return false;
    for (const char c : name)
        if (!IsNamePart(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Only ASCII letters compare without case, so "END" and "End" match "end", while other bytes must
// be equal.
bool SameAscii(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((IsAsciiLetter(x) ? (x | 0x20) : x) != (IsAsciiLetter(y) ? (y | 0x20) : y))
            return false;
    }
    return true;
}

// Words that end a property list in the text, so no property may bear them.
bool IsBlockWord(QByteArrayView name)
{
    return SameAscii(name, "object") || SameAscii(name, "inherited") || SameAscii(name, "inline") ||
           SameAscii(name, "end");
}

// Words that the text reads as values of their own or as the end of a block,
// so no identifier value may bear them.
bool IsValueWord(QByteArrayView name)
{
    return SameAscii(name, "True") || SameAscii(name, "False") || SameAscii(name, "nil") || IsBlockWord(name);
}

// Used for the resource name; bytes outside a..z stay as they are.
QByteArray ToAsciiUpper(QByteArray text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The C locale for number conversions, whatever locale the application runs in.
locale_t CLocale()
{
    // Created once on first use and kept. The _l conversions use it so a locale with a comma as
    // decimal separator cannot change how numbers are read.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// ---------------------------------------------------------------------------
// Numbers in text

// Lays out the decimal digits d1 d2 ... dn of d1.d2...dn x 10^exponent as the
// text notation writes a floating-point number: fixed notation for moderate
// exponents, otherwise mantissa and "E"; always with a point or an exponent so
// that it never reads as an integer.
QByteArray LayoutDecimal(bool negative, const std::string& digits, int exponent)
{
    std::string text = negative ? "-" : "";
    // Fixed notation covers exponents -5..14. Example: digits "15" with exponent 2 gives "150.0";
    // digits "125" with exponent -3 gives "0.00125".
    if (exponent >= -5 && exponent < 15) {
        std::string whole;
        std::string fraction;
        if (exponent >= 0) {
            // The whole part takes at most exponent+1 digits, padded with zeros; the digits left
            // over form the fraction.
            whole = digits.substr(0, std::min<std::size_t>(digits.size(), static_cast<std::size_t>(exponent) + 1));
            whole.resize(static_cast<std::size_t>(exponent) + 1, '0');
            if (digits.size() > whole.size())
                fraction = digits.substr(whole.size());
        } else {
            whole = "0";
            fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        text += whole + "." + (fraction.empty() ? "0" : fraction);
    } else {
        // Scientific notation puts the point after the first digit. A single digit gets no point,
        // as in "1E20", and the E alone marks it as a float for the parser.
        text += digits[0];
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        text += "E" + std::to_string(exponent);
    }
    return QByteArray::fromStdString(text);
}

// The shortest decimal that reads back as exactly this value.
template <typename Float> QByteArray FormatFloat(Float value)
{
    char buffer[64];
    // std::to_chars in scientific format without a precision gives the shortest digits that read
    // back exactly. Example: 0.1 gives "1e-01", so the digits are "1", the exponent is -1, and the
    // layout is "0.1".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const bool negative = text[0] == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t exponentMark = text.find('e');
    std::string digits;
    for (std::size_t i = mantissaStart; i < exponentMark; ++i)
        if (text[i] != '.')
            digits += text[i];
    return LayoutDecimal(negative, digits, std::atoi(text.c_str() + exponentMark + 1));
}

QByteArray FormatCurrency(qint64 scaled)
{
    const bool negative = scaled < 0;
    // The magnitude is negated in unsigned arithmetic, so the smallest qint64 does not overflow.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    // The fraction is padded to four digits and its trailing zeros are dropped. Example: 15000
    // gives 5000, then "5", so the text is "1.5". 30000 gives an empty fraction and so "3.0".
    std::string fraction = std::to_string(magnitude % CurrencyScale);
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    QByteArray text = negative ? "-" : "";
    text += QByteArray::number(magnitude / CurrencyScale);
    text += '.';
    text += fraction.empty() ? QByteArray("0") : QByteArray::fromStdString(fraction);
    return text;
}

// The x87 80-bit layout: 64-bit mantissa with explicit integer bit, then sign
// and 15-bit exponent biased by 16383. False for NaN, infinity and the
// encodings the x87 itself rejects (unnormals).
bool DecodeExtended(const unsigned char* bytes, long double& value)
{
    // The 64-bit mantissa is read as an integer and scaled by 2 to the power (exponent - 16383 -
    // 63). Example: 1.0 has mantissa 2^63 and exponent 16383, so the scale is -63.
    const auto mantissa = qFromLittleEndian<quint64>(bytes);
    const auto signAndExponent = qFromLittleEndian<quint16>(bytes + 8);
    const int exponent = signAndExponent & 0x7FFF;
    if (exponent == 0x7FFF)
        return false;
    if (exponent != 0 && (mantissa >> 63) == 0)
        return false;
    // Exponent 0 is a denormal. It uses the scale of exponent 1, matching the x87, where the
    // integer bit is stored rather than implied.
    const int scale = (exponent == 0 ? 1 : exponent) - 16383 - 63;
    value = std::ldexp(static_cast<long double>(mantissa), scale);
    if (signAndExponent & 0x8000)
        value = -value;
    return true;
}

void EncodeExtended(long double value, unsigned char* bytes)
{
    quint64 mantissa = 0;
    int exponent = 0;
    const long double magnitude = std::fabs(value);
    if (magnitude != 0) {
        int binaryExponent = 0;
        // frexp gives a fraction in [0.5, 1), so fraction times 2^64 puts the leading 1 at bit 63.
        // The exponent is one less than frexp's because the x87 integer bit stands for 2^0.
        // Example: 1.0 gives 0.5 and 1, which becomes exponent 16383 and mantissa 2^63.
        const long double fraction = std::frexp(magnitude, &binaryExponent);
        exponent = binaryExponent - 1 + 16383;
        if (exponent >= 1) {
            mantissa = static_cast<quint64>(std::ldexp(fraction, 64));
        } else {
            exponent = 0;
            // Below the normal range the value is stored as a denormal, at the same fixed scale of
            // 2^-16445 that DecodeExtended uses for exponent 0.
            mantissa = static_cast<quint64>(std::ldexp(magnitude, 16382 + 63));
        }
    }
    qToLittleEndian<quint64>(mantissa, bytes);
    // signbit also carries the sign of -0.0, which the magnitude test would lose.
    qToLittleEndian<quint16>(static_cast<quint16>(exponent | (std::signbit(value) ? 0x8000 : 0)), bytes + 8);
}

// ---------------------------------------------------------------------------
// Binary form stream -> text

class BinaryToText {
public:
    // FData points into input, which must outlive the converter. FEnd starts at the input size,
    // and ConvertResource narrows it to the resource body.
    explicit BinaryToText(const QByteArray& input)
        : FData(reinterpret_cast<const unsigned char*>(input.constData())), FEnd(input.size()),
          FTextLimit(std::max(MinTextLimit, input.size() * TextGrowthLimit))
    {
    }

    QByteArray ConvertResource()
    {
        ReadResourceHeader();
        return ConvertStream();
    }

    // Reads exactly one root object after the signature and ends the text with a line break.
    QByteArray ConvertStream()
    {
        const qsizetype at = FPosition;
        if (Remaining() < 4 || std::memcmp(FData + FPosition, Signature, 4) != 0)
            Fail(at, QStringLiteral("the form stream does not start with TPF0"));
        FPosition += 4;
        ReadObject(0);
        FText += "\r\n";
        return FText;
    }

private:
    const unsigned char* FData;
    qsizetype FPosition = 0;
    qsizetype FEnd;
    qsizetype FTextLimit;
    // Counts the objects, lists and collections currently open in the recursion.
    int FDepth = 0;
    QByteArray FText;

    // A scoped depth counter. Its constructor fails past FormMaxNesting, and its destructor undoes
    // the increment, so crafted deep nesting stops before it can exhaust the stack.
    class Nesting {
    public:
        Nesting(BinaryToText& owner, qsizetype at) : FOwner(owner)
        {
            if (++FOwner.FDepth > FormMaxNesting)
                FOwner.Fail(at, QStringLiteral("nesting deeper than %1 levels").arg(FormMaxNesting));
        }
        ~Nesting() { --FOwner.FDepth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        BinaryToText& FOwner;
    };

    [[noreturn]] void Fail(qsizetype at, const QString& what) const
    {
        throw Exception(QStringLiteral("Invalid form data at byte %1: %2").arg(at).arg(what));
    }

    qsizetype Remaining() const { return FEnd - FPosition; }

    // Every fixed-size read passes through here, so no read goes past FEnd; comparing with
    // Remaining avoids adding to FPosition.
    void Need(qsizetype count, qsizetype at) const
    {
        if (count > Remaining())
            Fail(at, QStringLiteral("the data ends too early"));
    }

    unsigned char PeekByte() const
    {
        Need(1, FPosition);
        return FData[FPosition];
    }

    unsigned char ReadByte()
    {
        const unsigned char value = PeekByte();
        ++FPosition;
        return value;
    }

    template <typename T> T ReadLittleEndian()
    {
        Need(sizeof(T), FPosition);
        const T value = qFromLittleEndian<T>(FData + FPosition);
        FPosition += sizeof(T);
        return value;
    }

    // Reads a 32-bit length and makes sure that many items of itemSize bytes
    // follow, before anyone allocates for them.
    qsizetype ReadLength(qsizetype itemSize)
    {
        const qsizetype at = FPosition;
        const qsizetype count = ReadLittleEndian<quint32>();
        // Dividing instead of multiplying keeps count times itemSize from overflowing. Example: a
        // wide string of count 3 needs 6 bytes.
        if (count > Remaining() / itemSize)
            Fail(at, QStringLiteral("length %1 runs past the end of the data").arg(count));
        return count;
    }

    QByteArrayView ReadBytes(qsizetype count)
    {
        // No check is done here; callers get count from ReadLength or ReadShortBytes, which
        // already confirmed the bytes exist. The view points into the input and copies nothing.
        const QByteArrayView bytes(reinterpret_cast<const char*>(FData + FPosition), count);
        FPosition += count;
        return bytes;
    }

    QByteArrayView ReadShortBytes()
    {
        const qsizetype at = FPosition;
        const qsizetype count = ReadByte();
        if (count > Remaining())
            Fail(at, QStringLiteral("length %1 runs past the end of the data").arg(count));
        return ReadBytes(count);
    }

    // A name that the text must be able to read back as one token.
    QByteArrayView ReadName(const QString& what, bool allowEmpty = false)
    {
        const qsizetype at = FPosition;
        const QByteArrayView name = ReadShortBytes();
        // An empty name passes only when allowEmpty is set. Any other name must be a valid
        // identifier, so the parser reads it back as one token.
        if (name.isEmpty() ? !allowEmpty : !IsValidName(name))
            Fail(at, QStringLiteral("the %1 is not a valid name").arg(what));
        return name;
    }

    void ReadResourceHeader()
    {
        // Skips the leading 0xFF, which the caller already used to choose this path.
        ReadByte();
        const qsizetype typeAt = FPosition;
        const quint16 type = ReadLittleEndian<quint16>();
        if (type != ResourceTypeRcData)
            Fail(typeAt, QStringLiteral("resource type %1 is not a form (RCDATA)").arg(type));
        // After the type, 0xFF marks a numbered resource with a 16-bit id. Anything else is a name
        // ending in a zero byte, and the search for it stays within FEnd.
        if (PeekByte() == 0xFF) {
            ++FPosition;
            ReadLittleEndian<quint16>();
        } else {
            const qsizetype nameAt = FPosition;
            const void* terminator = std::memchr(FData + FPosition, 0, static_cast<std::size_t>(Remaining()));
            if (terminator == nullptr)
                Fail(nameAt, QStringLiteral("the resource name is not terminated"));
            FPosition = static_cast<const unsigned char*>(terminator) - FData + 1;
        }
        // The flags field; its value is not used.
        ReadLittleEndian<quint16>();
        const qsizetype sizeAt = FPosition;
        const qsizetype size = ReadLittleEndian<quint32>();
        if (size > Remaining())
            Fail(sizeAt, QStringLiteral("resource size %1 runs past the end of the data (%2 bytes follow)")
                             .arg(size)
                             .arg(Remaining()));
        // Later reads stop at the end of the resource body, so any bytes after it are never read.
        FEnd = FPosition + size;
    }

    // The size limit is checked at every line break, before the next line is appended. Each level
    // indents by two spaces.
    void NewLine(int level)
    {
        if (FText.size() > FTextLimit)
            Fail(FPosition, QStringLiteral("the form's text would be too large"));
        FText += "\r\n";
        FText.append(2 * level, ' ');
    }

    qint32 ReadIntegerValue()
    {
        const qsizetype at = FPosition;
        // Only the three narrower integer tags qualify. Int8 is signed, so byte 0xFF reads as -1.
        switch (static_cast<FormValue>(ReadByte())) {
        case FormValue::Int8: return static_cast<qint8>(ReadByte());
        case FormValue::Int16: return ReadLittleEndian<qint16>();
        case FormValue::Int32: return ReadLittleEndian<qint32>();
        default: Fail(at, QStringLiteral("an integer is expected"));
        }
    }

    void ReadObject(int level)
    {
        const qsizetype at = FPosition;
        const Nesting nesting(*this, at);
        std::uint8_t flags = 0;
        // A prefix is recognised by its high nibble alone. A class name whose length byte has that
        // nibble is therefore always written with a prefix, as TextToBinary::ParseObject does.
        if ((PeekByte() & 0xF0) == PrefixMark) {
            flags = ReadByte() & 0x0F;
            if (flags & ~(FlagInherited | FlagChildPosition | FlagInline))
                Fail(at, QStringLiteral("unknown object flags %1").arg(flags));
        }
        QByteArray position;
        if (flags & FlagChildPosition)
            position = " [" + QByteArray::number(ReadIntegerValue()) + "]";
        const QByteArrayView className = ReadName(QStringLiteral("class name"));
        // The object name may be empty, and then the text shows only the class.
        const QByteArrayView objectName = ReadName(QStringLiteral("object name"), true);

        // When both flags are set, inherited is used rather than inline.
        FText += (flags & FlagInherited) ? "inherited " : (flags & FlagInline) ? "inline " : "object ";
        if (!objectName.isEmpty()) {
            FText += objectName;
            FText += ": ";
        }
        FText += className;
        FText += position;
        ReadProperties(level + 1);
        // Child objects follow the zero that ends the properties. The loop stops at the object's
        // own terminating zero, which is skipped next.
        while (PeekByte() != 0) {
            NewLine(level + 1);
            ReadObject(level + 1);
        }
        ++FPosition;
        NewLine(level);
        FText += "end";
    }

    // Properties up to their terminating zero, each on a new line at level.
    void ReadProperties(int level)
    {
        while (PeekByte() != 0) {
            const qsizetype at = FPosition;
            const QByteArrayView name = ReadName(QStringLiteral("property name"));
            // The text parser would read such a name as the end of the property list, so it cannot
            // be written.
            if (IsBlockWord(name))
                Fail(at, QStringLiteral("the property name %1 is a reserved word").arg(QString::fromLatin1(name)));
            NewLine(level);
            FText += name;
            FText += " =";
            ReadValue(level, true);
        }
        ++FPosition;
    }

    // Writes one value. level is the indentation of the line the value starts
    // on; afterEquals says it follows "Name =" (and so needs a blank) rather
    // than starting a list item's line.
    void ReadValue(int level, bool afterEquals)
    {
        const qsizetype at = FPosition;
        const auto type = static_cast<FormValue>(ReadByte());
        // Strings manage their own spacing in WriteString, because a long string starts on the
        // next line and needs no blank after "=".
        if (afterEquals && type != FormValue::String && type != FormValue::LongString &&
            type != FormValue::WideString && type != FormValue::Utf8String)
            FText += ' ';
        switch (type) {
        case FormValue::List: {
            const Nesting nesting(*this, at);
            FText += '(';
            while (PeekByte() != 0) {
                NewLine(level + 1);
                ReadValue(level + 1, false);
            }
            ++FPosition;
            FText += ')';
            break;
        }
        // Read as signed, so byte 0xFE gives -2.
        case FormValue::Int8: FText += QByteArray::number(static_cast<qint8>(ReadByte())); break;
        case FormValue::Int16: FText += QByteArray::number(ReadLittleEndian<qint16>()); break;
        case FormValue::Int32: FText += QByteArray::number(ReadLittleEndian<qint32>()); break;
        case FormValue::Int64: FText += QByteArray::number(ReadLittleEndian<qint64>()); break;
        case FormValue::Extended: {
            Need(10, FPosition);
            long double value = 0;
            if (!DecodeExtended(FData + FPosition, value))
                Fail(at, QStringLiteral("the number is not finite"));
            FPosition += 10;
            FText += FormatFloat(value);
            break;
        }
        case FormValue::Single: {
            // The little-endian bits are reinterpreted as an IEEE float. NaN and infinity are
            // refused because the text has no notation for them.
            const float value = std::bit_cast<float>(ReadLittleEndian<quint32>());
            if (!std::isfinite(value))
                Fail(at, QStringLiteral("the number is not finite"));
            // The suffixes s, d and c mark Single, Date and Currency; a float with no suffix is
            // read back as Extended.
            FText += FormatFloat(value) + 's';
            break;
        }
        case FormValue::Double:
        case FormValue::Date: {
            const double value = std::bit_cast<double>(ReadLittleEndian<quint64>());
            if (!std::isfinite(value))
                Fail(at, QStringLiteral("the number is not finite"));
            FText += FormatFloat(value);
            if (type == FormValue::Date)
                FText += 'd';
            break;
        }
        case FormValue::Currency: FText += FormatCurrency(ReadLittleEndian<qint64>()) + 'c'; break;
        // Short and long strings are Latin-1, so each byte becomes the UTF-16 unit of the same
        // value.
        case FormValue::String: WriteString(Latin1Units(ReadShortBytes()), level, afterEquals); break;
        case FormValue::LongString: WriteString(Latin1Units(ReadBytes(ReadLength(1))), level, afterEquals); break;
        case FormValue::Utf8String: {
            // Decoded to UTF-16 and written like any other string. The parser writes it back under
            // the same rule as all strings, by unit range and length.
            const QString text = QString::fromUtf8(ReadBytes(ReadLength(1)));
            WriteString(Units(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())),
                        level, afterEquals);
            break;
        }
        case FormValue::WideString: {
            // ReadLength(2) has confirmed that 2 times count bytes follow before the buffer is
            // allocated.
            const qsizetype count = ReadLength(2);
            Units units(static_cast<std::size_t>(count), u'\0');
            for (char16_t& unit : units)
                unit = ReadLittleEndian<quint16>();
            WriteString(units, level, afterEquals);
            break;
        }
        case FormValue::Ident: {
            const QByteArrayView name = ReadName(QStringLiteral("identifier"));
            // True, False, nil and the block words would read back as something else, so no
            // identifier may be one of them.
            if (IsValueWord(name))
                Fail(at, QStringLiteral("the identifier %1 is a reserved word").arg(QString::fromLatin1(name)));
            FText += name;
            break;
        }
        case FormValue::False: FText += "False"; break;
        case FormValue::True: FText += "True"; break;
        case FormValue::Nil: FText += "nil"; break;
        case FormValue::Binary: {
            const QByteArrayView bytes = ReadBytes(ReadLength(1));
            FText += '{';
            // 32 bytes per line as uppercase hex, one level deeper. Empty data gives "{}".
            for (qsizetype start = 0; start < bytes.size(); start += BinaryBytesPerLine) {
                NewLine(level + 1);
                FText += bytes.sliced(start, std::min<qsizetype>(BinaryBytesPerLine, bytes.size() - start)).toByteArray().toHex().toUpper();
            }
            FText += '}';
            break;
        }
        case FormValue::Set: {
            FText += '[';
            // The elements end at an empty name, which is a zero length byte. An empty set gives
            // "[]", and elements are joined with ", ".
            for (bool first = true;; first = false) {
                const QByteArrayView element = ReadName(QStringLiteral("set element"), true);
                if (element.isEmpty())
                    break;
                if (!first)
                    FText += ", ";
                FText += element;
            }
            FText += ']';
            break;
        }
        case FormValue::Collection: ReadCollection(level, at); break;
        // A zero tag where a value should start.
        case FormValue::Null: Fail(at, QStringLiteral("a value is missing"));
        default: Fail(at, QStringLiteral("unknown value type %1").arg(static_cast<int>(type)));
        }
    }

    void ReadCollection(int level, qsizetype at)
    {
        const Nesting nesting(*this, at);
        FText += '<';
        while (PeekByte() != 0) {
            QByteArray order;
            const unsigned char next = PeekByte();
            // An item may be preceded by an integer order value, shown as "item [n]".
            if (next == static_cast<unsigned char>(FormValue::Int8) ||
                next == static_cast<unsigned char>(FormValue::Int16) ||
                next == static_cast<unsigned char>(FormValue::Int32))
                order = " [" + QByteArray::number(ReadIntegerValue()) + "]";
            const qsizetype itemAt = FPosition;
            // Each item is a List tag followed by properties that end in zero.
            if (ReadByte() != static_cast<unsigned char>(FormValue::List))
                Fail(itemAt, QStringLiteral("a collection item is expected"));
            NewLine(level + 1);
            FText += "item" + order;
            // Properties go two levels deeper than the collection's line, and the item's end goes
            // one level deeper.
            ReadProperties(level + 2);
            NewLine(level + 1);
            FText += "end";
        }
        // Skips the zero that ends the collection.
        ++FPosition;
        FText += '>';
    }

    static Units Latin1Units(QByteArrayView bytes)
    {
        Units units(static_cast<std::size_t>(bytes.size()), u'\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            units[static_cast<std::size_t>(i)] = static_cast<unsigned char>(bytes[i]);
        return units;
    }

    // A string in quotes, with #n for every character outside printable
    // ASCII; a long one goes over several lines joined with " +".
    void WriteString(const Units& units, int level, bool afterEquals)
    {
        // Up to 64 units stay on the line where the value starts.
        if (units.size() <= static_cast<std::size_t>(StringUnitsPerLine)) {
            if (afterEquals)
                FText += ' ';
            WriteQuoted(units, 0, units.size());
            return;
        }
        // After "=" the chunks start on the next line, one level deeper. In a list item the first
        // chunk continues the item's own line. Example: 130 units give chunks of 64, 64 and 2,
        // joined with " +".
        const int continuationLevel = afterEquals ? level + 1 : level;
        for (std::size_t start = 0; start < units.size(); start += StringUnitsPerLine) {
            if (start > 0)
                FText += " +";
            if (start > 0 || afterEquals)
                NewLine(continuationLevel);
            WriteQuoted(units, start, std::min(units.size(), start + StringUnitsPerLine));
        }
    }

    void WriteQuoted(const Units& units, std::size_t begin, std::size_t end)
    {
        bool quoted = false;
        for (std::size_t i = begin; i < end; ++i) {
            const char16_t unit = units[i];
            // Printable ASCII goes inside quotes, with a quote doubled. Other units become #code
            // outside quotes, so "a", tab, "b" is written 'a'#9'b'.
            if (unit >= 32 && unit <= 126) {
                if (!quoted)
                    FText += '\'';
                quoted = true;
                FText += static_cast<char>(unit);
                if (unit == '\'')
                    FText += '\'';
            } else {
                if (quoted)
                    FText += '\'';
                quoted = false;
                FText += '#';
                FText += QByteArray::number(static_cast<int>(unit));
            }
        }
        // An empty range still writes '', so the value reads back as an empty string.
        if (quoted)
            FText += '\'';
        else if (begin == end)
            FText += "''";
    }
};

// ---------------------------------------------------------------------------
// Text -> binary form stream

class TextToBinary {
public:
    // FText points into text, which must outlive the converter.
    explicit TextToBinary(const QByteArray& text)
        : FText(reinterpret_cast<const unsigned char*>(text.constData())), FSize(text.size())
    {
    }

    // The form stream alone; its root class in `rootClass`.
    QByteArray ConvertStream(QByteArray& rootClass)
    {
        // The signature comes first and ParseObject appends the rest. Only blanks may follow the
        // root's end.
        FStream += Signature;
        SkipBlanks();
        rootClass = ParseObject();
        SkipBlanks();
        if (FPosition < FSize)
            Fail(FPosition, QStringLiteral("unexpected text after the end of the form"));
        return FStream;
    }

    // Writes the header in the order ReadResourceHeader reads it: 0xFF, type, name, flags and
    // size. The name is the root class in ASCII uppercase, ended by a zero byte.
    QByteArray Convert()
    {
        QByteArray rootClass;
        ConvertStream(rootClass);

        QByteArray resource;
        resource += '\xFF';
        AppendLittleEndian<quint16>(resource, ResourceTypeRcData);
        // A resource name cannot start with 0xFF, the mark of a numbered resource.
        qsizetype nameStart = 0;
        while (nameStart < rootClass.size() && static_cast<unsigned char>(rootClass[nameStart]) == 0xFF)
            ++nameStart;
        resource += ToAsciiUpper(rootClass.mid(nameStart));
        resource += '\0';
        AppendLittleEndian<quint16>(resource, ResourceFlags);
        // The header stores the size in 32 bits.
        if (FStream.size() > std::numeric_limits<quint32>::max())
            Fail(FPosition, QStringLiteral("the form is too large"));
        AppendLittleEndian<quint32>(resource, static_cast<quint32>(FStream.size()));
        return resource + FStream;
    }

private:
    const unsigned char* FText;
    qsizetype FSize;
    qsizetype FPosition = 0;
    int FDepth = 0;
    QByteArray FStream;

    class Nesting {
    public:
        Nesting(TextToBinary& owner, qsizetype at) : FOwner(owner)
        {
            if (++FOwner.FDepth > FormMaxNesting)
                FOwner.Fail(at, QStringLiteral("nesting deeper than %1 levels").arg(FormMaxNesting));
        }
        ~Nesting() { --FOwner.FDepth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        TextToBinary& FOwner;
    };

    // Lines count from 1; CR LF, LF and a lone CR each end one.
    [[noreturn]] void Fail(qsizetype at, const QString& what) const
    {
        int line = 1;
        // Counts line ends before `at`. A CR counts only when no LF follows, so CR LF counts once.
        for (qsizetype i = 0; i < at && i < FSize; ++i)
            if (FText[i] == '\n' || (FText[i] == '\r' && (i + 1 >= FSize || FText[i + 1] != '\n')))
                ++line;
        throw Exception(QStringLiteral("Line %1: %2").arg(line).arg(what));
    }

    template <typename T> static void AppendLittleEndian(QByteArray& target, T value)
    {
        unsigned char bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        target.append(reinterpret_cast<const char*>(bytes), sizeof(T));
    }

    void WriteType(FormValue type) { FStream += static_cast<char>(type); }

    void WriteShortBytes(QByteArrayView bytes)
    {
        // The length goes in one byte. ReadName limits names to 255, and ParseString picks this
        // form only for strings of 255 units or fewer.
        FStream += static_cast<char>(bytes.size());
        FStream += bytes;
    }

    void WriteInteger(qint64 value)
    {
        // Uses the smallest tag that holds the value. Example: 100 gives Int8, 200 gives Int16,
        // 70000 gives Int32, and 2^40 gives Int64.
        if (value >= std::numeric_limits<qint8>::min() && value <= std::numeric_limits<qint8>::max()) {
            WriteType(FormValue::Int8);
            FStream += static_cast<char>(value);
        } else if (value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max()) {
            WriteType(FormValue::Int16);
            AppendLittleEndian<qint16>(FStream, static_cast<qint16>(value));
        } else if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
            WriteType(FormValue::Int32);
            AppendLittleEndian<qint32>(FStream, static_cast<qint32>(value));
        } else {
            WriteType(FormValue::Int64);
            AppendLittleEndian<qint64>(FStream, value);
        }
    }

    bool AtEnd() const { return FPosition >= FSize; }
    // Returns 0 at the end, so callers test AtEnd wherever a real zero byte could be confused with
    // it.
    unsigned char Current() const { return AtEnd() ? 0 : FText[FPosition]; }

    void SkipBlanks()
    {
        // Every byte up to and including space counts as a blank, control characters included.
        while (!AtEnd() && FText[FPosition] <= ' ')
            ++FPosition;
    }

    // The name at the current position, without consuming it; empty if none.
    QByteArrayView PeekName() const
    {
        if (AtEnd() || !IsNameStart(Current()))
            return {};
        qsizetype end = FPosition + 1;
        while (end < FSize && IsNamePart(FText[end]))
            ++end;
        // The view points into the text and nothing is consumed.
        return QByteArrayView(reinterpret_cast<const char*>(FText + FPosition), end - FPosition);
    }

    QByteArray ReadName(const QString& what)
    {
        SkipBlanks();
        const QByteArrayView name = PeekName();
        if (name.isEmpty())
            Fail(FPosition, AtEnd() ? QStringLiteral("the text ends where a %1 is expected").arg(what)
                                    : QStringLiteral("a %1 is expected").arg(what));
        // The stream stores a name's length in one byte.
        if (name.size() > MaxShortLength)
            Fail(FPosition, QStringLiteral("the %1 is longer than %2 characters").arg(what).arg(MaxShortLength));
        FPosition += name.size();
        return name.toByteArray();
    }

    bool NextIsWord(const char* word)
    {
        SkipBlanks();
        // Compares the whole next name without case, so "Objects" does not match "object".
        return SameAscii(PeekName(), word);
    }

    void Expect(char symbol)
    {
        SkipBlanks();
        // The AtEnd test is needed because Current returns 0 at the end.
        if (Current() != static_cast<unsigned char>(symbol) || AtEnd())
            Fail(FPosition, AtEnd() ? QStringLiteral("the text ends where '%1' is expected").arg(QLatin1Char(symbol))
                                    : QStringLiteral("'%1' is expected").arg(QLatin1Char(symbol)));
        ++FPosition;
    }

    bool Accept(char symbol)
    {
        SkipBlanks();
        if (AtEnd() || Current() != static_cast<unsigned char>(symbol))
            return false;
        ++FPosition;
        return true;
    }

    // Returns the class name.
    QByteArray ParseObject()
    {
        const qsizetype at = FPosition;
        const Nesting nesting(*this, at);
        std::uint8_t flags = 0;
        // The keyword only chooses the flags here; ReadName below consumes it.
        if (NextIsWord("inherited"))
            flags |= FlagInherited;
        else if (NextIsWord("inline"))
            flags |= FlagInline;
        else if (!NextIsWord("object"))
            Fail(at, QStringLiteral("object, inherited or inline is expected"));
        ReadName(QStringLiteral("keyword"));

        // "object Name: Class" gives both names. Without a colon the single name is the class and
        // the object name stays empty.
        QByteArray objectName = ReadName(QStringLiteral("object name"));
        QByteArray className;
        if (Accept(':'))
            className = ReadName(QStringLiteral("class name"));
        else
            className = std::exchange(objectName, QByteArray());
        qint32 position = 0;
        if (Accept('[')) {
            position = ParseInt32();
            Expect(']');
            flags |= FlagChildPosition;
        }

        // A class name's length byte of 0xF0 or more would read as a prefix, so
        // such a name always gets one, if need be without flags.
        if (flags != 0 || (static_cast<unsigned char>(className.size()) & 0xF0) == PrefixMark)
            FStream += static_cast<char>(PrefixMark | flags);
        // The integer is written before the class name, where the reader expects it after the
        // prefix.
        if (flags & FlagChildPosition)
            WriteInteger(position);
        WriteShortBytes(className);
        WriteShortBytes(objectName);
        ParseProperties();
        // Properties stop at a block word, so an object keyword here starts a child.
        while (NextIsWord("object") || NextIsWord("inherited") || NextIsWord("inline"))
            ParseObject();
        // This zero closes the child list; "end" is checked only after it is written.
        FStream += '\0';
        if (!NextIsWord("end"))
            Fail(FPosition, AtEnd() ? QStringLiteral("the text ends before the end of %1")
                                          .arg(QString::fromLatin1(objectName.isEmpty() ? className : objectName))
                                    : QStringLiteral("end is expected"));
        ReadName(QStringLiteral("keyword"));
        return className;
    }

    // Properties up to "end" or a child object, then the terminating zero.
    void ParseProperties()
    {
        // Stops at anything that is not a name, or at a block word; the caller then checks for
        // "end".
        for (;;) {
            SkipBlanks();
            const QByteArrayView next = PeekName();
            if (next.isEmpty() || IsBlockWord(next))
                break;
            WriteShortBytes(ReadName(QStringLiteral("property name")));
            Expect('=');
            ParseValue();
        }
        FStream += '\0';
    }

    qint32 ParseInt32()
    {
        SkipBlanks();
        const qsizetype at = FPosition;
        // ParseInteger reads a 64-bit value; it is narrowed only after the range check.
        const qint64 value = ParseInteger();
        if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
            Fail(at, QStringLiteral("the number is out of range"));
        return static_cast<qint32>(value);
    }

    // An integer literal: decimal or $hexadecimal, optionally negative.
    qint64 ParseInteger()
    {
        const qsizetype at = FPosition;
        const bool negative = Current() == '-';
        if (negative)
            ++FPosition;
        const bool hexadecimal = Current() == '$';
        if (hexadecimal)
            ++FPosition;
        const int radix = hexadecimal ? 16 : 10;
        // The limit allows a magnitude of 2^63 only for negative numbers, so -9223372036854775808
        // parses.
        const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
        std::uint64_t magnitude = 0;
        const qsizetype digitsAt = FPosition;
        bool overflow = false;
        while (!AtEnd() && (hexadecimal ? IsHexDigit(Current()) : IsDigit(Current()))) {
            const unsigned digit = static_cast<unsigned>(HexValue(Current()));
            // Tests magnitude*radix + digit <= limit without overflowing. After an overflow the
            // digits are still consumed, so a trailing letter is reported as an invalid number.
            if (magnitude > (limit - digit) / radix)
                overflow = true;
            else
                magnitude = magnitude * radix + digit;
            ++FPosition;
        }
        // Rejects a literal with no digits, such as "$" or "-", and one followed by a name
        // character, such as "12ab".
        if (FPosition == digitsAt || (!AtEnd() && IsNamePart(Current())))
            FailNumber(at);
        if (overflow)
            Fail(at, QStringLiteral("the number is out of range"));
        // Negated in unsigned arithmetic and then cast, which also covers the smallest value.
        return negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    }

    [[noreturn]] void FailNumber(qsizetype at)
    {
        qsizetype end = FPosition;
        // The message quotes the literal with its name characters and signs, up to 40 bytes, for
        // example "1e+5x".
        while (end < FSize && (IsNamePart(FText[end]) || FText[end] == '-' || FText[end] == '+') && end - at < 40)
            ++end;
        Fail(at, QStringLiteral("invalid number %1")
                     .arg(QString::fromLatin1(reinterpret_cast<const char*>(FText + at), end - at)));
    }

    void ParseValue()
    {
        SkipBlanks();
        const qsizetype at = FPosition;
        const unsigned char c = Current();
        if (AtEnd())
            Fail(at, QStringLiteral("the text ends where a value is expected"));
        // The first character chooses the kind of value.
        if (c == '\'' || c == '#')
            ParseString();
        else if (c == '-' || c == '$' || IsDigit(c))
            ParseNumber();
        else if (c == '[')
            ParseSet();
        else if (c == '(')
            ParseList();
        else if (c == '<')
            ParseCollection();
        else if (c == '{')
            ParseBinary();
        else if (IsNameStart(c)) {
            const QByteArray name = ReadName(QStringLiteral("value"));
            // A block word where a value should be, as in "Caption = end", is refused.
            if (IsBlockWord(name))
                Fail(at, QStringLiteral("a value is expected"));
            if (SameAscii(name, "True"))
                WriteType(FormValue::True);
            else if (SameAscii(name, "False"))
                WriteType(FormValue::False);
            else if (SameAscii(name, "nil"))
                WriteType(FormValue::Nil);
            else {
                WriteType(FormValue::Ident);
                WriteShortBytes(name);
            }
        } else
            Fail(at, QStringLiteral("a value is expected"));
    }

    void ParseNumber()
    {
        const qsizetype at = FPosition;
        qsizetype scan = FPosition;
        if (FText[scan] == '-')
            ++scan;
        // Hex literals have no fraction or suffix, so they go straight to the integer reader.
        if (scan < FSize && FText[scan] == '$') {
            WriteInteger(ParseInteger());
            return;
        }
        // Decimal: digits [. digits] [e [sign] digits] [suffix s, c or d].
        const auto digitsFrom = [&](qsizetype from) {
            while (from < FSize && IsDigit(FText[from]))
                ++from;
            return from;
        };
        const qsizetype wholeEnd = digitsFrom(scan);
        if (wholeEnd == scan)
            FailNumberAt(at, scan);
        scan = wholeEnd;
        bool isFloat = false;
        // A point counts only when a digit follows. In "1." the point is a name character, so the
        // check below rejects it.
        if (scan + 1 < FSize && FText[scan] == '.' && IsDigit(FText[scan + 1])) {
            scan = digitsFrom(scan + 1);
            isFloat = true;
        }
        if (scan < FSize && (FText[scan] | 0x20) == 'e') {
            qsizetype exponent = scan + 1;
            if (exponent < FSize && (FText[exponent] == '+' || FText[exponent] == '-'))
                ++exponent;
            const qsizetype exponentEnd = digitsFrom(exponent);
            // An exponent needs digits, so "1e" and "1e+" fail.
            if (exponentEnd == exponent)
                FailNumberAt(at, exponentEnd);
            scan = exponentEnd;
            isFloat = true;
        }
        const qsizetype numberEnd = scan;
        char suffix = 0;
        // The suffix may be upper or lower case and is not part of the converted text.
        if (scan < FSize && ((FText[scan] | 0x20) == 's' || (FText[scan] | 0x20) == 'c' || (FText[scan] | 0x20) == 'd')) {
            suffix = static_cast<char>(FText[scan] | 0x20);
            ++scan;
        }
        // For example "12px" fails here.
        if (scan < FSize && IsNamePart(FText[scan]))
            FailNumberAt(at, scan);
        const std::string number(reinterpret_cast<const char*>(FText + at), static_cast<std::size_t>(numberEnd - at));
        FPosition = scan;

        // A plain integer is read again from its start by ParseInteger for the range check; "42"
        // becomes Int8.
        if (!isFloat && suffix == 0) {
            FPosition = at;
            WriteInteger(ParseInteger());
            return;
        }
        const auto outOfRange = [&] { Fail(at, QStringLiteral("the number is out of range")); };
        switch (suffix) {
        case 's': {
            // Overflow yields infinity, which is refused, as with "1e39s".
            const float value = strtof_l(number.c_str(), nullptr, CLocale());
            if (!std::isfinite(value))
                outOfRange();
            WriteType(FormValue::Single);
            AppendLittleEndian<quint32>(FStream, std::bit_cast<quint32>(value));
            break;
        }
        case 'd': {
            const double value = strtod_l(number.c_str(), nullptr, CLocale());
            if (!std::isfinite(value))
                outOfRange();
            WriteType(FormValue::Date);
            AppendLittleEndian<quint64>(FStream, std::bit_cast<quint64>(value));
            break;
        }
        case 'c': {
            qint64 scaled = 0;
            if (!ParseCurrency(number, scaled))
                outOfRange();
            WriteType(FormValue::Currency);
            AppendLittleEndian<qint64>(FStream, scaled);
            break;
        }
        default: {
            // A float without a suffix becomes the 10-byte extended value.
            const long double value = strtold_l(number.c_str(), nullptr, CLocale());
            if (!std::isfinite(value))
                outOfRange();
            WriteType(FormValue::Extended);
            unsigned char bytes[10];
            EncodeExtended(value, bytes);
            FStream.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
        }
        }
    }

    [[noreturn]] void FailNumberAt(qsizetype at, qsizetype where)
    {
        FPosition = where;
        FailNumber(at);
    }

    // Exact decimal to currency (value x 10000), rounding half away from zero
    // below the fourth decimal. number is already checked to be
    // [-]digits[.digits][e[sign]digits].
    static bool ParseCurrency(const std::string& number, qint64& scaled)
    {
        // Collects the digits and records where the point falls among them; an exponent moves that
        // place, and +4 scales by 10000.
        const bool negative = number[0] == '-';
        std::string digits;
        long long pointPosition = -1;
        std::size_t index = negative ? 1 : 0;
        for (; index < number.size() && (IsDigit(number[index]) || number[index] == '.'); ++index) {
            if (number[index] == '.')
                pointPosition = static_cast<long long>(digits.size());
            else
                digits += number[index];
        }
        if (pointPosition < 0)
            pointPosition = static_cast<long long>(digits.size());
        if (index < number.size()) {
            // Clamped: an exponent this large overflows or rounds to zero anyway.
            long long exponent = 0;
            // index is at the 'e', so index+1 is either the sign or the first exponent digit.
            const bool exponentNegative = number[index + 1] == '-';
            for (std::size_t i = index + 1; i < number.size(); ++i)
                if (IsDigit(number[i]))
                    exponent = std::min(exponent * 10 + (number[i] - '0'), 1000000LL);
            pointPosition += exponentNegative ? -exponent : exponent;
        }
        pointPosition += 4;
        // Leading zeros are removed and the point moves with them. All zeros give 0.
        const std::size_t leadingZeros = digits.find_first_not_of('0');
        if (leadingZeros == std::string::npos) {
            scaled = 0;
            return true;
        }
        digits.erase(0, leadingZeros);
        pointPosition -= static_cast<long long>(leadingZeros);
        // With more than 19 integer digits the scaled value cannot fit in 64 bits.
        if (pointPosition > 19)
            return false;
        const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
        std::uint64_t magnitude = 0;
        // The first pointPosition digits form the scaled integer, with zeros past the last digit.
        // Example: "1.23456" has digits "123456" and point 1+4=5, so the integer is 12345; the
        // next digit 6 rounds it to 12346.
        for (long long i = 0; i < pointPosition; ++i) {
            const unsigned digit = i < static_cast<long long>(digits.size()) ? static_cast<unsigned>(digits[static_cast<std::size_t>(i)] - '0') : 0;
            if (magnitude > (limit - digit) / 10)
                return false;
            magnitude = magnitude * 10 + digit;
        }
        // A negative pointPosition means the value is below half a unit and stays 0. Example:
        // "-0.00005" ends with digits "5" at point 0, so it rounds to -1.
        if (pointPosition >= 0 && pointPosition < static_cast<long long>(digits.size()) &&
            digits[static_cast<std::size_t>(pointPosition)] >= '5') {
            // Rounding up would pass the limit.
            if (magnitude == limit)
                return false;
            ++magnitude;
        }
        scaled = negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
        return true;
    }

    // One or more parts of quoted text and #n codes, written next to each
    // other, parts joined by "+".
    void ParseString()
    {
        Units units;
        // Within one part, quoted pieces and #codes sit next to each other without blanks, as in
        // 'a'#9'b'. A "+" joins parts, which may sit on different lines.
        for (;;) {
            const qsizetype partAt = FPosition;
            if (Current() != '\'' && Current() != '#')
                Fail(partAt, QStringLiteral("a string is expected after +"));
            while (!AtEnd() && (Current() == '\'' || Current() == '#')) {
                if (Current() == '\'')
                    ParseQuoted(units);
                else
                    ParseCharacterCode(units);
            }
            if (!Accept('+'))
                break;
            SkipBlanks();
        }

        bool wide = false;
        // Any unit above 255 makes a WideString. Otherwise each unit is one Latin-1 byte: String
        // up to 255 units, LongString beyond.
        for (const char16_t unit : units)
            wide = wide || unit > 255;
        if (units.size() > std::numeric_limits<quint32>::max())
            Fail(FPosition, QStringLiteral("the string is too long"));
        if (wide) {
            WriteType(FormValue::WideString);
            AppendLittleEndian<quint32>(FStream, static_cast<quint32>(units.size()));
            for (const char16_t unit : units)
                AppendLittleEndian<quint16>(FStream, unit);
            return;
        }
        if (units.size() <= static_cast<std::size_t>(MaxShortLength)) {
            WriteType(FormValue::String);
            FStream += static_cast<char>(units.size());
        } else {
            WriteType(FormValue::LongString);
            AppendLittleEndian<quint32>(FStream, static_cast<quint32>(units.size()));
        }
        for (const char16_t unit : units)
            FStream += static_cast<char>(unit);
    }

    void ParseQuoted(Units& units)
    {
        const qsizetype at = FPosition;
        ++FPosition;
        for (;;) {
            // A quoted piece may not cross a line end.
            if (AtEnd() || Current() == '\n' || Current() == '\r')
                Fail(at, QStringLiteral("unterminated string"));
            if (Current() == '\'') {
                if (FPosition + 1 < FSize && FText[FPosition + 1] == '\'') {
                    units += u'\'';
                    FPosition += 2;
                    continue;
                }
                ++FPosition;
                return;
            }
            // Each byte becomes the unit of the same value, so UTF-8 inside quotes is kept as one
            // unit per byte.
            units += static_cast<char16_t>(Current());
            ++FPosition;
        }
    }

    // #n or #$h: a UTF-16 unit; a code above 0xFFFF becomes a surrogate pair.
    void ParseCharacterCode(Units& units)
    {
        const qsizetype at = FPosition;
        ++FPosition;
        const bool hexadecimal = Current() == '$';
        if (hexadecimal)
            ++FPosition;
        const qsizetype digitsAt = FPosition;
        std::uint32_t code = 0;
        while (!AtEnd() && (hexadecimal ? IsHexDigit(Current()) : IsDigit(Current()))) {
            // The code is clamped to 0x110000, so a long run of digits cannot overflow and is
            // still refused below.
            code = std::min<std::uint32_t>(code * (hexadecimal ? 16 : 10) + static_cast<std::uint32_t>(HexValue(Current())),
                                           0x110000);
            ++FPosition;
        }
        if (FPosition == digitsAt || code > 0x10FFFF)
            Fail(at, QStringLiteral("invalid character code"));
        // Example: #65536 (0x10000) becomes 0xD800 followed by 0xDC00.
        if (code > 0xFFFF) {
            code -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (code >> 10));
            units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else
            units += static_cast<char16_t>(code);
    }

    void ParseSet()
    {
        ++FPosition;
        WriteType(FormValue::Set);
        // "[]" gives the Set tag followed directly by the terminating zero.
        if (!Accept(']')) {
            do
                WriteShortBytes(ReadName(QStringLiteral("set element")));
            while (Accept(','));
            Expect(']');
        }
        FStream += '\0';
    }

    void ParseList()
    {
        const Nesting nesting(*this, FPosition);
        ++FPosition;
        WriteType(FormValue::List);
        // Each ParseValue skips its own leading blanks, so values may be spread over lines.
        while (!Accept(')'))
            ParseValue();
        FStream += '\0';
    }

    void ParseCollection()
    {
        const Nesting nesting(*this, FPosition);
        ++FPosition;
        WriteType(FormValue::Collection);
        while (!Accept('>')) {
            // Each item is "item", an optional "[n]" order, properties, then "end".
            if (!NextIsWord("item"))
                Fail(FPosition, AtEnd() ? QStringLiteral("the text ends inside a collection")
                                        : QStringLiteral("item or > is expected"));
            ReadName(QStringLiteral("keyword"));
            if (Accept('[')) {
                WriteInteger(ParseInt32());
                Expect(']');
            }
            WriteType(FormValue::List);
            ParseProperties();
            if (!NextIsWord("end"))
                Fail(FPosition, AtEnd() ? QStringLiteral("the text ends inside a collection item")
                                        : QStringLiteral("end is expected"));
            ReadName(QStringLiteral("keyword"));
        }
        FStream += '\0';
    }

    void ParseBinary()
    {
        const qsizetype at = FPosition;
        ++FPosition;
        QByteArray bytes;
        // high holds the first digit of a pair until its second arrives. Blanks may appear between
        // any two digits.
        int high = -1;
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                Fail(at, QStringLiteral("unterminated binary data"));
            const unsigned char c = Current();
            if (c == '}')
                break;
            if (!IsHexDigit(c))
                Fail(FPosition, QStringLiteral("invalid character in binary data"));
            if (high < 0)
                high = HexValue(c);
            else {
                bytes += static_cast<char>(high * 16 + HexValue(c));
                high = -1;
            }
            ++FPosition;
        }
        if (high >= 0)
            Fail(FPosition, QStringLiteral("binary data with an odd number of hexadecimal digits"));
        ++FPosition;
        if (bytes.size() > std::numeric_limits<quint32>::max())
            Fail(at, QStringLiteral("the binary data is too long"));
        WriteType(FormValue::Binary);
        AppendLittleEndian<quint32>(FStream, static_cast<quint32>(bytes.size()));
        FStream += bytes;
    }
};

bool StartsText(unsigned char first)
{
    // A text form starts with object, inherited or inline, or with a blank. A resource starts with
    // 0xFF and a stream with 'T', neither of which is listed.
    switch (first) {
    case 'o':
    case 'O':
    case 'i':
    case 'I':
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\r': return true;
    default: return false;
    }
}

} // namespace

QByteArray FormResourceToText(const QByteArray& input, TFormFileFormat& format)
{
    format = TFormFileFormat::Unknown;
    if (input.isEmpty())
        throw Exception(QStringLiteral("Invalid form data at byte 0: the file is empty"));
    const auto first = static_cast<unsigned char>(input[0]);
    if (StartsText(first)) {
        format = TFormFileFormat::Text;
        // Text is returned unchanged and is not parsed here.
        return input;
    }
    BinaryToText converter(input);
    // 0xFF marks a resource; anything else is read as a bare stream.
    QByteArray text = first == 0xFF ? converter.ConvertResource() : converter.ConvertStream();
    format = first == 0xFF ? TFormFileFormat::Binary : TFormFileFormat::Stream;
    return text;
}

QByteArray FormTextToResource(const QByteArray& text)
{
    return TextToBinary(text).Convert();
}

QByteArray FormTextToStream(const QByteArray& text)
{
    QByteArray rootClass;
    return TextToBinary(text).ConvertStream(rootClass);
}

QByteArray FormTextToFormat(const QByteArray& text, TFormFileFormat format)
{
    switch (format) {
    case TFormFileFormat::Text: return text;
    case TFormFileFormat::Stream: return FormTextToStream(text);
    // Binary and Unknown both produce a full resource.
    case TFormFileFormat::Binary:
    case TFormFileFormat::Unknown: break;
    }
    return FormTextToResource(text);
}
