#include "Textmodel.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Length of a UTF-8 sequence from its lead byte; 0 for a byte that cannot
// start one.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// How many bytes at the end of `bytes` start a sequence that the next piece
// must complete (0 when the piece ends on a sequence boundary).
qsizetype IncompleteTail(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const int length = SequenceLength(byte);
        return length > back ? back : 0;
    }
    return 0;
}

// Counts the bytes `byte` and the longest run between two of them; `since`
// carries the run that the previous piece left open. Returns how many there
// are; `each` is called with every one found.
template <typename Each>
qint64 CountRuns(const char* begin, const char* end, char byte, qint64& since, qint64& longest, Each each)
{
    qint64 count = 0;
    const char* from = begin;
    while (const auto* found = static_cast<const char*>(std::memchr(from, byte, static_cast<size_t>(end - from)))) {
        longest = std::max(longest, since + (found - from));
        since = 0;
        ++count;
        each(found);
        from = found + 1;
    }
    since += end - from;
    longest = std::max(longest, since);
    return count;
}

} // namespace

void TTextScanner::CountLineEnds(QByteArrayView bytes)
{
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    if (FEndsWithCR && *begin == '\n')
        ++FCRLF;
    FLF += CountRuns(begin, end, '\n', FSinceLF, FLongestLF, [](const char*) {});
    FCR += CountRuns(begin, end, '\r', FSinceCR, FLongestCR, [&](const char* cr) {
        if (cr + 1 < end && cr[1] == '\n')
            ++FCRLF;
    });
    FEndsWithCR = end[-1] == '\r';
}

void TTextScanner::Add(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    CountLineEnds(bytes);
    if (!FValidSoFar)
        return;
    if (FCarryLength > 0) {
        // Complete the cut sequence with the first bytes of this piece.
        const int lead = SequenceLength(static_cast<unsigned char>(FCarry[0]));
        const int needed = lead - FCarryLength;
        if (bytes.size() < needed) {
            std::memcpy(FCarry + FCarryLength, bytes.data(), static_cast<size_t>(bytes.size()));
            FCarryLength += static_cast<int>(bytes.size());
            return;
        }
        QByteArray joined(FCarry, FCarryLength);
        joined.append(bytes.first(needed));
        FCarryLength = 0;
        if (!QByteArrayView(joined).isValidUtf8()) {
            FValidSoFar = false;
            return;
        }
        bytes = bytes.sliced(needed);
    }
    const qsizetype tail = IncompleteTail(bytes);
    if (!bytes.first(bytes.size() - tail).isValidUtf8()) {
        FValidSoFar = false;
        return;
    }
    std::memcpy(FCarry, bytes.data() + bytes.size() - tail, static_cast<size_t>(tail));
    FCarryLength = static_cast<int>(tail);
}

bool TTextScanner::IsUtf8() const
{
    return FValidSoFar && FCarryLength == 0;
}

TLineEndStyle TTextScanner::LineEndStyle() const
{
    // A text without any line end yet takes this platform's, LF.
    if (FCR == 0)
        return TLineEndStyle::LF;
    if (FCR > 0 && FLF == 0)
        return TLineEndStyle::CR;
    return TLineEndStyle::CRLF;
}

int TTextScanner::UniformLineEndLength() const
{
    if (FCR == 0 || FLF == 0)
        return 1;
    return FCR == FLF && FLF == FCRLF ? 2 : 0;
}

qint64 TTextScanner::LongestLine() const
{
    if (FCR == 0)
        return FLongestLF;
    if (FLF == 0)
        return FLongestCR;
    // A line lies within one run between LFs and within one between CRs; in
    // CR LF text both runs hold the other byte of its line end as well.
    return std::min(FLongestLF, FLongestCR);
}

QByteArrayView LineEndBytes(TLineEndStyle style)
{
    switch (style) {
    case TLineEndStyle::LF: return "\n";
    case TLineEndStyle::CR: return "\r";
    case TLineEndStyle::CRLF: break;
    }
    return "\r\n";
}

TMarkedText SplitByteOrderMark(QByteArrayView file)
{
    const TByteOrderMark mark = LeadingByteOrderMark(file);
    return {mark, file.sliced(ByteOrderMarkBytes(mark).size())};
}

void TTextLoader::Add(QByteArrayView bytes)
{
    if (FDecided) {
        Pass(bytes);
        return;
    }
    if (FHeld.isEmpty() && bytes.size() >= MaxByteOrderMarkLength) {
        Decide(bytes);
        return;
    }
    // A file that comes a byte or two at a time: only the few bytes that
    // can hold the mark are held, never a whole piece.
    const qsizetype taken = std::min(bytes.size(), MaxByteOrderMarkLength - FHeld.size());
    FHeld.append(bytes.first(taken));
    if (FHeld.size() < MaxByteOrderMarkLength)
        return;
    const QByteArray start = std::exchange(FHeld, {});
    Decide(start);
    Pass(bytes.sliced(taken));
}

void TTextLoader::Finish()
{
    if (!FDecided) {
        const QByteArray start = std::exchange(FHeld, {});
        Decide(start);
    }
    if (FDecoder) {
        FDecoded.resize(0);
        FDecoder->Finish(FDecoded);
        Hand(FDecoded);
    }
}

// `start` holds the file's first bytes: at least the longest mark's length,
// or the whole file.
void TTextLoader::Decide(QByteArrayView start)
{
    FDecided = true;
    const TByteOrderMark leading = LeadingByteOrderMark(start);
    if (FForced.isEmpty()) {
        FLeading = leading;
        FEncoding = leading == TByteOrderMark::None ? Utf8Encoding.toByteArray() : EncodingOfMark(leading);
    } else {
        FEncoding = KnownEncodingName(FForced);
        if (FEncoding.isEmpty())
            FEncoding = Utf8Encoding.toByteArray();
        // Only the encoding's own mark is one: FF FE is two characters of a
        // code page, and the UTF-16 mark is the start of a UTF-32 one.
        const TByteOrderMark own = MarkOfEncoding(FEncoding);
        FLeading = own != TByteOrderMark::None && start.startsWith(ByteOrderMarkBytes(own)) ? own : TByteOrderMark::None;
    }
    if (FEncoding != Utf8Encoding)
        FDecoder = std::make_unique<TTextDecoder>(FEncoding);
    Pass(start.sliced(ByteOrderMarkBytes(FLeading).size()));
}

void TTextLoader::Pass(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (!FDecoder) {
        Hand(bytes);
        return;
    }
    // Emptied, not freed: the next piece reuses the room.
    FDecoded.resize(0);
    FDecoder->Decode(bytes, FDecoded);
    Hand(FDecoded);
}

void TTextLoader::Hand(QByteArrayView text)
{
    if (text.isEmpty())
        return;
    FScanner.Add(text);
    FAppend(text);
}

std::optional<QByteArray> EncodeSearchText(const QString& search, bool utf8)
{
    if (utf8)
        return search.toUtf8();
    for (const QChar character : search)
        if (character.unicode() > 0xFF)
            return std::nullopt;
    return search.toLatin1();
}
