#include "editor/Syneditsearch.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t NoMatch = std::numeric_limits<std::size_t>::max();

// Bytes scanned per step by the vector loops.
constexpr std::size_t VectorWidth = 16;

constexpr std::array<bool, 256> MakeWordBytes()
{
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
                      || byte == '_' || byte >= 0x80;
    return table;
}
constexpr std::array<bool, 256> WordBytes = MakeWordBytes();

// Maps every letter to its lower-case form: ASCII always, Latin-1 only when the
// text is shown one character per byte.
constexpr std::array<unsigned char, 256> MakeFoldTable(bool latin1)
{
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        int folded = byte;
        if (byte >= 'A' && byte <= 'Z')
            folded = byte + 0x20;
        else if (latin1 && byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)
            folded = byte + 0x20;
        table[byte] = static_cast<unsigned char>(folded);
    }
    return table;
}
constexpr std::array<unsigned char, 256> AsciiFold = MakeFoldTable(false);
constexpr std::array<unsigned char, 256> Latin1Fold = MakeFoldTable(true);

// The other case of a folded letter, or the byte itself. Every letter this
// engine folds differs from its other case in bit 0x20 alone.
unsigned char OtherCase(const std::array<unsigned char, 256>& fold, unsigned char folded)
{
    const auto other = static_cast<unsigned char>(folded ^ 0x20);
    return (folded != other && fold[other] == folded) ? other : folded;
}

// Rough frequency of each byte in source code (per ten thousand bytes), used
// to pick the pattern bytes the scan looks for first: the rarer, the fewer
// candidates to verify.
constexpr std::array<std::uint16_t, 256> MakeByteFrequency()
{
    std::array<std::uint16_t, 256> table{};
    for (auto& value : table)
        value = 1;
    const char* letters = "etaoinsrlcdupmhfgbywvkxjqz";
    const std::uint16_t letterFrequency[] = {500, 400, 300, 300, 300, 300, 280, 280, 200, 180, 170, 130, 120,
                                             120, 100, 100, 80,  70,  60,  60,  50,  30,  30,  10,  10,  10};
    for (int index = 0; letters[index] != 0; ++index) {
        const auto lower = static_cast<unsigned char>(letters[index]);
        table[lower] = letterFrequency[index];
        table[lower - 0x20] = static_cast<std::uint16_t>(letterFrequency[index] / 6 + 1);
    }
    struct Entry {
        char byte;
        std::uint16_t frequency;
    };
    const Entry others[] = {{' ', 1500}, {'\n', 250}, {'\t', 100}, {'(', 100}, {')', 100}, {';', 80}, {',', 80},
                            {'.', 80},   {'=', 80},   {'_', 70},   {'"', 50},  {'/', 50},  {'*', 40}, {'-', 40},
                            {'>', 40},   {':', 40},   {'0', 80},   {'1', 60},  {'2', 40},  {'3', 25}, {'4', 25},
                            {'5', 25},   {'6', 25},   {'7', 20},   {'8', 25},  {'9', 20},  {'{', 30}, {'}', 30},
                            {'[', 30},   {']', 30},   {'<', 30},   {'&', 20},  {'+', 20},  {'\'', 20}, {'#', 10},
                            {'!', 10},   {'|', 10},   {'\\', 10},  {'\r', 50}, {'%', 5},   {'$', 5},  {'@', 5},
                            {'?', 5},    {'~', 2},    {'^', 2},    {'`', 2}};
    for (const Entry& entry : others)
        table[static_cast<unsigned char>(entry.byte)] = entry.frequency;
    return table;
}
constexpr std::array<std::uint16_t, 256> ByteFrequency = MakeByteFrequency();

// What the scan needs of a prepared search, as raw bytes.
struct Needle {
    const unsigned char* pattern; // folded when ignoring case
    std::size_t length;
    const unsigned char* fold;
    bool wholeWord;
    std::size_t firstIndex;
    std::size_t secondIndex;
    unsigned char first; // pattern[firstIndex], folded
    unsigned char firstOther;
    unsigned char second;
    unsigned char secondOther;
};

// Whether the candidate at `start`, whose filter bytes already agree, is a
// match. A one-byte pattern is settled by the filter except for whole words.
template <bool IgnoreCase, bool OneByte>
bool Verify(const Needle& needle, const unsigned char* data, std::size_t size, std::size_t start)
{
    const unsigned char* candidate = data + start;
    if constexpr (!OneByte) {
        if constexpr (IgnoreCase) {
            for (std::size_t index = 0; index < needle.length; ++index)
                if (needle.fold[candidate[index]] != needle.pattern[index])
                    return false;
        } else {
            if (std::memcmp(candidate, needle.pattern, needle.length) != 0)
                return false;
        }
    }
    if (needle.wholeWord) {
        if (start > 0 && WordBytes[data[start - 1]])
            return false;
        const std::size_t end = start + needle.length;
        if (end < size && WordBytes[data[end]])
            return false;
    }
    return true;
}

template <bool IgnoreCase>
__m128i Equal(__m128i bytes, __m128i wanted, __m128i wantedOther)
{
    if constexpr (IgnoreCase)
        return _mm_or_si128(_mm_cmpeq_epi8(bytes, wanted), _mm_cmpeq_epi8(bytes, wantedOther));
    else
        return _mm_cmpeq_epi8(bytes, wanted);
}

template <bool IgnoreCase>
bool ScalarEqual(unsigned char byte, unsigned char wanted, unsigned char wantedOther)
{
    return byte == wanted || (IgnoreCase && byte == wantedOther);
}

// Calls onMatch(start) for each match that starts at or after `from` and ends
// at or before `limit` (limit <= size), in order; bytes up to `size` decide
// whole words. onMatch returns where the scan goes on (after `start`), or
// NoMatch to stop. Candidates are the positions where the pattern's two rarest
// bytes sit at their offsets, found sixteen positions at a time; only those are
// compared in full.
template <bool IgnoreCase, bool OneByte, class OnMatch>
void ScanMatches(const Needle& needle, const unsigned char* data, std::size_t size, std::size_t from,
                 std::size_t limit, OnMatch&& onMatch)
{
    if (limit < needle.length || from > limit - needle.length)
        return;
    const std::size_t lastStart = limit - needle.length;
    const std::size_t reach = (OneByte ? 0 : std::max(needle.firstIndex, needle.secondIndex)) + VectorWidth;
    const __m128i first = _mm_set1_epi8(static_cast<char>(needle.first));
    const __m128i firstOther = _mm_set1_epi8(static_cast<char>(needle.firstOther));
    const __m128i second = _mm_set1_epi8(static_cast<char>(needle.second));
    const __m128i secondOther = _mm_set1_epi8(static_cast<char>(needle.secondOther));
    std::size_t position = from;
    while (limit - position >= reach) {
        const auto* firstBytes = reinterpret_cast<const __m128i*>(data + position + needle.firstIndex);
        __m128i candidates = Equal<IgnoreCase>(_mm_loadu_si128(firstBytes), first, firstOther);
        if constexpr (!OneByte) {
            const auto* secondBytes = reinterpret_cast<const __m128i*>(data + position + needle.secondIndex);
            candidates =
                _mm_and_si128(candidates, Equal<IgnoreCase>(_mm_loadu_si128(secondBytes), second, secondOther));
        }
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(candidates));
        std::size_t advance = VectorWidth;
        while (mask != 0) {
            const std::size_t candidate = position + static_cast<unsigned>(__builtin_ctz(mask));
            if (candidate > lastStart)
                return;
            if (!Verify<IgnoreCase, OneByte>(needle, data, size, candidate)) {
                mask &= mask - 1;
                continue;
            }
            const std::size_t next = onMatch(candidate);
            if (next == NoMatch)
                return;
            const std::size_t skip = next - position;
            if (skip >= VectorWidth) {
                advance = skip;
                break;
            }
            mask &= ~0u << skip; // candidates in front of `next` are passed over
        }
        position += advance;
    }
    while (position <= lastStart) {
        if (ScalarEqual<IgnoreCase>(data[position + needle.firstIndex], needle.first, needle.firstOther)
            && ScalarEqual<IgnoreCase>(data[position + needle.secondIndex], needle.second, needle.secondOther)
            && Verify<IgnoreCase, OneByte>(needle, data, size, position)) {
            position = onMatch(position);
            if (position == NoMatch)
                return;
        } else {
            ++position;
        }
    }
}

template <class OnMatch>
void ScanMatches(const Needle& needle, bool ignoreCase, const unsigned char* data, std::size_t size,
                 std::size_t from, std::size_t limit, OnMatch&& onMatch)
{
    const bool oneByte = needle.length == 1;
    if (ignoreCase) {
        if (oneByte)
            ScanMatches<true, true>(needle, data, size, from, limit, onMatch);
        else
            ScanMatches<true, false>(needle, data, size, from, limit, onMatch);
    } else {
        if (oneByte)
            ScanMatches<false, true>(needle, data, size, from, limit, onMatch);
        else
            ScanMatches<false, false>(needle, data, size, from, limit, onMatch);
    }
}

// The CR and LF bytes of a vector.
__m128i AnyLineEndByte(__m128i bytes)
{
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
}

bool IsLineEndByte(unsigned char byte)
{
    return byte == '\n' || byte == '\r';
}

// Set bits of a mask (the baseline instruction set has no popcount).
unsigned CountBits(std::uint64_t mask)
{
    mask -= (mask >> 1) & 0x5555555555555555ull;
    mask = (mask & 0x3333333333333333ull) + ((mask >> 2) & 0x3333333333333333ull);
    mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((mask * 0x0101010101010101ull) >> 56);
}

// The bytes of [position, position + 16) that end a line, as a bit mask: every
// LF and every CR not followed by LF (a CR LF ends its line at the LF). Reads
// data[position + 16].
unsigned LineEndingMask(const unsigned char* data, std::size_t position)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + position));
    const __m128i following = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + position + 1));
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i ends =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed),
                     _mm_andnot_si128(_mm_cmpeq_epi8(following, lineFeed), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
    return static_cast<unsigned>(_mm_movemask_epi8(ends));
}

// The start of the line that holds `position`: just after the last CR or LF
// before it, or 0.
std::size_t LineStartOf(const unsigned char* data, std::size_t position)
{
    while (position >= VectorWidth) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + position - VectorWidth));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(AnyLineEndByte(bytes)));
        if (mask != 0)
            return position - VectorWidth + static_cast<unsigned>(31 - __builtin_clz(mask)) + 1;
        position -= VectorWidth;
    }
    while (position > 0 && !IsLineEndByte(data[position - 1]))
        --position;
    return position;
}

// Line ends among the bytes [begin, end) (end < size): every LF, and every CR
// not followed by LF. A CR LF counts at its LF, so that counts of adjacent
// ranges add up.
std::size_t CountLineEnds(const unsigned char* data, std::size_t begin, std::size_t end)
{
    std::size_t count = 0;
    std::size_t position = begin;
    if (end - begin > 4 * VectorWidth) {
        const __m128i lineFeed = _mm_set1_epi8('\n');
        const __m128i carriageReturn = _mm_set1_epi8('\r');
        const __m128i zero = _mm_setzero_si128();
        // Each lane counts up to 255 line ends before the lanes are summed.
        __m128i lanes = zero;
        int steps = 0;
        while (end - position > VectorWidth) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + position));
            const __m128i following = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + position + 1));
            const __m128i ends = _mm_or_si128(
                _mm_cmpeq_epi8(bytes, lineFeed),
                _mm_andnot_si128(_mm_cmpeq_epi8(following, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn)));
            lanes = _mm_sub_epi8(lanes, ends);
            position += VectorWidth;
            if (++steps == 255) {
                const __m128i sums = _mm_sad_epu8(lanes, zero);
                count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
                lanes = zero;
                steps = 0;
            }
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    }
    for (; position < end; ++position) {
        if (data[position] == '\n')
            ++count;
        else if (data[position] == '\r' && data[position + 1] != '\n')
            ++count;
    }
    return count;
}

// Line and line start of match after match, counting only the bytes between
// them. Positions it is moved to lie inside the text (below its size) and do
// not decrease; at a match start, which is never a line-end byte, Line() and
// LineStart() describe the match's line.
class LineTracker {
public:
    explicit LineTracker(const unsigned char* data) : FData(data) {}

    void MoveTo(std::size_t position)
    {
        const std::size_t distance = position - FCounted;
        if (distance <= NearWindow && position >= NearWindow) {
            // The common case of matches close together, without branches
            // that depend on the text (they would be mispredicted): the 64
            // bytes in front of the match, less those counted before.
            const std::size_t window = position - NearWindow;
            std::uint64_t endings = 0;
            for (std::size_t part = 0; part < NearWindow / VectorWidth; ++part)
                endings |= std::uint64_t{LineEndingMask(FData, window + part * VectorWidth)} << (part * VectorWidth);
            // Two shifts: a distance of 64 would shift by 64 at once.
            const std::size_t counted = FCounted - window;
            Take(window, endings & ((~std::uint64_t{0} << (counted / 2)) << (counted - counted / 2)));
        } else if (distance > FarApart) {
            const std::size_t endings = CountLineEnds(FData, FCounted, position);
            if (endings != 0) {
                // The looking back stops at the last of those line ends.
                FLine += endings;
                FLineStart = LineStartOf(FData, position);
            }
        } else if (position < VectorWidth) {
            for (std::size_t index = FCounted; index < position; ++index) {
                const unsigned char byte = FData[index];
                if (byte == '\n' || (byte == '\r' && FData[index + 1] != '\n')) {
                    ++FLine;
                    FLineStart = index + 1;
                }
            }
        } else {
            std::size_t window = FCounted;
            for (; position - window > VectorWidth; window += VectorWidth)
                Take(window, LineEndingMask(FData, window));
            // The last window ends at `position`; bytes counted before are masked off.
            const std::size_t lastWindow = position - VectorWidth;
            Take(lastWindow, LineEndingMask(FData, lastWindow) & (~0u << (window - lastWindow)));
        }
        FCounted = position;
    }

    std::size_t Line() const { return FLine; }
    std::size_t LineStart() const { return FLineStart; }

    // The line and the line start of the byte at window + bit, given the line
    // endings of a 64-byte window that starts at the position last moved to.
    std::size_t LineAt(std::uint64_t endings, unsigned bit) const
    {
        return FLine + CountBits(endings & ((std::uint64_t{1} << bit) - 1));
    }
    std::size_t LineStartAt(std::size_t window, std::uint64_t endings, unsigned bit) const
    {
        const std::uint64_t before = endings & ((std::uint64_t{1} << bit) - 1);
        const std::size_t afterLast = window + static_cast<std::size_t>(64 - __builtin_clzll(before | 1));
        return before != 0 ? afterLast : FLineStart;
    }
    // Counts a window of 64 bytes at the position last moved to.
    void PassWindow(std::size_t window, std::uint64_t endings)
    {
        Take(window, endings);
        FCounted = window + 64;
    }

private:
    // Beyond this distance line ends are counted in bulk and the line start is
    // found by looking back from the match.
    static constexpr std::size_t FarApart = 256;
    static constexpr std::size_t NearWindow = 64;

    // Counts the line ends marked in `endings` (bit i = byte window + i) and
    // moves the line start after the last of them.
    void Take(std::size_t window, std::uint64_t endings)
    {
        FLine += CountBits(endings);
        const std::size_t afterLast = window + static_cast<std::size_t>(64 - __builtin_clzll(endings | 1));
        FLineStart = endings != 0 ? afterLast : FLineStart;
    }

    const unsigned char* FData;
    std::size_t FLine = 0;
    std::size_t FLineStart = 0;
    std::size_t FCounted = 0; // line ends in front of this are counted
};

} // namespace

TSynEditSearch::TSynEditSearch()
{
    Prepare();
}

void TSynEditSearch::SetPattern(std::string_view pattern)
{
    FPattern.assign(pattern);
    Prepare();
}

void TSynEditSearch::SetMatchCase(bool matchCase)
{
    FMatchCase = matchCase;
    Prepare();
}

void TSynEditSearch::SetLatin1(bool latin1)
{
    FLatin1 = latin1;
    Prepare();
}

bool TSynEditSearch::IsWordByte(unsigned char byte)
{
    return WordBytes[byte];
}

void TSynEditSearch::Prepare()
{
    if (FMatchCase) {
        for (int byte = 0; byte < 256; ++byte)
            FFold[byte] = static_cast<unsigned char>(byte);
    } else {
        FFold = FLatin1 ? Latin1Fold : AsciiFold;
    }
    FFoldedPattern.resize(FPattern.size());
    for (std::size_t index = 0; index < FPattern.size(); ++index)
        FFoldedPattern[index] = static_cast<char>(FFold[static_cast<unsigned char>(FPattern[index])]);
    FSearchable = !FPattern.empty() && FPattern.find_first_of("\r\n") == std::string::npos;

    // The rarest byte, then the rarest at another position (the same one for a
    // pattern of one byte). A letter counts with both its cases when folding.
    auto frequency = [this](std::size_t index) {
        const auto byte = static_cast<unsigned char>(FFoldedPattern[index]);
        const unsigned char other = OtherCase(FFold, byte);
        return ByteFrequency[byte] + (other != byte ? ByteFrequency[other] : 0);
    };
    FFirstIndex = 0;
    FSecondIndex = 0;
    for (std::size_t index = 1; index < FFoldedPattern.size(); ++index)
        if (frequency(index) < frequency(FFirstIndex))
            FFirstIndex = index;
    if (FFoldedPattern.size() > 1) {
        FSecondIndex = FFirstIndex == 0 ? 1 : 0;
        for (std::size_t index = 0; index < FFoldedPattern.size(); ++index)
            if (index != FFirstIndex && frequency(index) < frequency(FSecondIndex))
                FSecondIndex = index;
    }
}

namespace {

Needle MakeNeedle(const std::string& foldedPattern, const std::array<unsigned char, 256>& fold, bool wholeWord,
                  std::size_t firstIndex, std::size_t secondIndex)
{
    const auto* pattern = reinterpret_cast<const unsigned char*>(foldedPattern.data());
    Needle needle{};
    needle.pattern = pattern;
    needle.length = foldedPattern.size();
    needle.fold = fold.data();
    needle.wholeWord = wholeWord;
    needle.firstIndex = firstIndex;
    needle.secondIndex = secondIndex;
    needle.first = pattern[firstIndex];
    needle.firstOther = OtherCase(fold, needle.first);
    needle.second = pattern[secondIndex];
    needle.secondOther = OtherCase(fold, needle.second);
    return needle;
}

} // namespace

namespace {

constexpr std::size_t BlockWidth = 64;

// The line endings among the 64 bytes at `position`, bit i for byte
// position + i (see LineEndingMask). Reads data[position + 64].
std::uint64_t LineEndingMask64(const unsigned char* data, std::size_t position)
{
    std::uint64_t endings = 0;
    for (std::size_t part = 0; part < BlockWidth / VectorWidth; ++part)
        endings |= std::uint64_t{LineEndingMask(data, position + part * VectorWidth)} << (part * VectorWidth);
    return endings;
}

// The candidate starts among the 64 positions from `position` (see
// ScanMatches). Reads up to data[position + 63 + the larger filter index].
template <bool IgnoreCase, bool OneByte>
std::uint64_t CandidateMask64(const Needle& needle, const unsigned char* data, std::size_t position)
{
    const __m128i first = _mm_set1_epi8(static_cast<char>(needle.first));
    const __m128i firstOther = _mm_set1_epi8(static_cast<char>(needle.firstOther));
    const __m128i second = _mm_set1_epi8(static_cast<char>(needle.second));
    const __m128i secondOther = _mm_set1_epi8(static_cast<char>(needle.secondOther));
    std::uint64_t mask = 0;
    for (std::size_t part = 0; part < BlockWidth / VectorWidth; ++part) {
        const std::size_t at = position + part * VectorWidth;
        __m128i candidates = Equal<IgnoreCase>(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + needle.firstIndex)), first, firstOther);
        if constexpr (!OneByte)
            candidates = _mm_and_si128(
                candidates,
                Equal<IgnoreCase>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + needle.secondIndex)),
                                  second, secondOther));
        mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(candidates))} << (part * VectorWidth);
    }
    return mask;
}

// FindAll's scan: 64 positions at a time, and for a block that holds a match
// the line endings of the whole block at once, so that every match gets its
// line and column without a branch that depends on the text. The end of the
// text, where a block does not fit, goes through ScanMatches.
template <bool IgnoreCase, bool OneByte>
std::size_t FindAllMatches(const Needle& needle, const unsigned char* data, std::size_t size,
                           const TSynSearchSink& sink)
{
    LineTracker lines(data);
    std::size_t count = 0;
    // A block reads its candidates up to the larger filter index beyond it, its
    // line endings one byte beyond it, and a candidate at its last position
    // needs the whole pattern.
    const std::size_t reach =
        std::max(std::max(needle.firstIndex, needle.secondIndex) + 1, needle.length) + BlockWidth;
    std::size_t position = 0;
    while (size - position >= reach) {
        std::uint64_t candidates = CandidateMask64<IgnoreCase, OneByte>(needle, data, position);
        if (candidates == 0) {
            position += BlockWidth;
            continue;
        }
        std::uint64_t endings = 0;
        bool endingsKnown = false;
        std::size_t advance = BlockWidth;
        while (candidates != 0) {
            const auto bit = static_cast<unsigned>(__builtin_ctzll(candidates));
            const std::size_t start = position + bit;
            if (!Verify<IgnoreCase, OneByte>(needle, data, size, start)) {
                candidates &= candidates - 1;
                continue;
            }
            if (!endingsKnown) {
                lines.MoveTo(position);
                endings = LineEndingMask64(data, position);
                endingsKnown = true;
            }
            ++count;
            const std::size_t lineStart = lines.LineStartAt(position, endings, bit);
            if (!sink(TSynSearchMatch{start, needle.length, lines.LineAt(endings, bit), start - lineStart, lineStart}))
                return count;
            const std::size_t skip = bit + needle.length;
            if (skip >= BlockWidth) {
                advance = skip;
                break;
            }
            candidates &= ~std::uint64_t{0} << skip; // no overlap: candidates inside the match are passed over
        }
        if (endingsKnown)
            lines.PassWindow(position, endings); // a match running past the block holds no line end
        position += advance;
    }
    ScanMatches<IgnoreCase, OneByte>(needle, data, size, position, size, [&](std::size_t start) {
        lines.MoveTo(start);
        ++count;
        const std::size_t lineStart = lines.LineStart();
        if (!sink(TSynSearchMatch{start, needle.length, lines.Line(), start - lineStart, lineStart}))
            return NoMatch;
        return start + needle.length;
    });
    return count;
}

} // namespace

std::size_t TSynEditSearch::FindAll(const char* data, std::size_t size, const TSynSearchSink& sink) const
{
    if (!FSearchable || size < FPattern.size())
        return 0;
    const Needle needle = MakeNeedle(FFoldedPattern, FFold, FWholeWord, FFirstIndex, FSecondIndex);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const bool oneByte = needle.length == 1;
    if (FMatchCase)
        return oneByte ? FindAllMatches<false, true>(needle, bytes, size, sink)
                       : FindAllMatches<false, false>(needle, bytes, size, sink);
    return oneByte ? FindAllMatches<true, true>(needle, bytes, size, sink)
                   : FindAllMatches<true, false>(needle, bytes, size, sink);
}

std::optional<TSynSearchHit> TSynEditSearch::FindNext(const char* data, std::size_t size, std::size_t fromOffset,
                                                      bool backwards) const
{
    if (!FSearchable || size < FPattern.size())
        return std::nullopt;
    const Needle needle = MakeNeedle(FFoldedPattern, FFold, FWholeWord, FFirstIndex, FSecondIndex);
    const bool ignoreCase = !FMatchCase;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    fromOffset = std::min(fromOffset, size);

    std::size_t found = NoMatch;
    if (!backwards) {
        ScanMatches(needle, ignoreCase, bytes, size, fromOffset, size, [&](std::size_t start) {
            found = start;
            return NoMatch;
        });
        if (found == NoMatch)
            return std::nullopt;
        return TSynSearchHit{found, needle.length};
    }

    // Backwards: scan blocks of growing size in front of fromOffset forwards and
    // keep the last match of the first block that has one. Matches may overlap
    // here: the nearest occurrence wins.
    if (fromOffset < needle.length)
        return std::nullopt;
    std::size_t limit = fromOffset;                      // matches end at or before this
    std::size_t blockStart = fromOffset - needle.length; // and start at or after this
    std::size_t blockSize = 4096;
    const std::size_t largestBlock = std::size_t{1} << 20;
    while (true) {
        blockStart = blockStart > blockSize ? blockStart - blockSize : 0;
        ScanMatches(needle, ignoreCase, bytes, size, blockStart, limit, [&](std::size_t start) {
            found = start;
            return start + 1;
        });
        if (found != NoMatch)
            return TSynSearchHit{found, needle.length};
        if (blockStart == 0)
            return std::nullopt;
        // The next block holds the starts in front of this one.
        limit = blockStart - 1 + needle.length;
        blockSize = std::min(blockSize * 2, largestBlock);
    }
}
