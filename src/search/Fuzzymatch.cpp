#include "Fuzzymatch.h"

#include <algorithm>
#include <climits>

namespace {

// The weights of the score, in points per letter. A letter at the file
// name's start is worth most, a folder's or a word's start a little less; a
// run of letters beats the same letters scattered, each skipped byte costs a
// little, and the length of the text a little more, to break ties towards
// short paths.
constexpr int MatchPoints = 16;
constexpr int NameStartPoints = 40;
constexpr int FolderStartPoints = 26;
constexpr int WordStartPoints = 22;
constexpr int InNamePoints = 8;
constexpr int RunPoints = 24;
constexpr int GapOpenCost = 3;
constexpr int GapExtendCost = 1;
constexpr int LengthDivisor = 4;

constexpr int Never = INT_MIN / 4;

char Fold(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsAlnum(char c)
{
    return IsLower(c) || IsUpper(c) || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
}

// What a letter at `j` is worth beyond MatchPoints.
int PlacePoints(std::string_view text, int j, int nameStart)
{
    const char here = text[size_t(j)];
    const char before = j > 0 ? text[size_t(j) - 1] : '/';
    int points = j >= nameStart ? InNamePoints : 0;
    if (j == nameStart)
        points += NameStartPoints;
    else if (before == '/')
        points += FolderStartPoints;
    else if ((!IsAlnum(before) && IsAlnum(here)) || (IsLower(before) && IsUpper(here)))
        points += WordStartPoints;
    return points;
}

} // namespace

std::uint64_t LetterMask(std::string_view text)
{
    std::uint64_t mask = 0;
    for (const char c : text) {
        const char folded = Fold(c);
        if (folded >= 'a' && folded <= 'z')
            mask |= std::uint64_t(1) << (folded - 'a');
        else if (folded >= '0' && folded <= '9')
            mask |= std::uint64_t(1) << (26 + folded - '0');
        else if (folded == '/')
            mask |= std::uint64_t(1) << 36;
        else
            mask |= std::uint64_t(1) << 37;
    }
    return mask;
}

TFuzzyQuery::TFuzzyQuery(const QString& text)
    : TFuzzyQuery(std::string_view(text.toUtf8().toStdString()))
{
}

TFuzzyQuery::TFuzzyQuery(std::string_view bytes)
{
    for (const char c : bytes)
        if (c != ' ')
            FFolded += Fold(c);
    FMask = LetterMask(FFolded);
}

int TFuzzyQuery::Score(std::string_view text, int nameStart) const
{
    return Score(text, nameStart, nullptr);
}

std::vector<int> TFuzzyQuery::MatchedPositions(std::string_view text) const
{
    std::vector<int> positions;
    Score(text, -1, &positions);
    return positions;
}

int TFuzzyQuery::Score(std::string_view text, int nameStart, std::vector<int>* positions) const
{
    const int lengthCost = int(std::min<size_t>(text.size(), 1 << 20)) / LengthDivisor;
    const int m = int(FFolded.size());
    if (m == 0)
        return -lengthCost;
    int offset = 0;
    if (text.size() > size_t(LongestScored)) {
        offset = int(text.size()) - LongestScored;
        text = text.substr(size_t(offset));
    }
    const int n = int(text.size());
    if (nameStart < 0) {
        const size_t slash = text.rfind('/');
        nameStart = slash == std::string_view::npos ? 0 : int(slash) + 1;
    } else {
        nameStart = std::max(nameStart - offset, 0);
    }

    // The earliest and latest place each letter can take: the table is
    // filled between them only.
    thread_local std::vector<int> first, last;
    first.resize(size_t(m));
    last.resize(size_t(m));
    for (int i = 0, j = 0; i < m; ++i, ++j) {
        while (j < n && Fold(text[size_t(j)]) != FFolded[size_t(i)])
            ++j;
        if (j >= n)
            return NoMatch;
        first[size_t(i)] = j;
    }
    for (int i = m - 1, j = n - 1; i >= 0; --i, --j) {
        while (Fold(text[size_t(j)]) != FFolded[size_t(i)])
            --j;
        last[size_t(i)] = j;
    }

    // One letter: its best place alone decides, no table needed (the first
    // key of every query, over every path, so worth its own way).
    if (m == 1 && !positions) {
        int best = Never;
        for (int j = first[0]; j <= last[0]; ++j)
            if (Fold(text[size_t(j)]) == FFolded[0])
                best = std::max(best, MatchPoints + PlacePoints(text, j, nameStart));
        return best - lengthCost;
    }

    // best[i][j]: the best score of the query's first i+1 letters with the
    // last of them at j. Rows kept whole only when the places are wanted.
    thread_local std::vector<int> table;
    const bool keepRows = positions != nullptr;
    const size_t cells = keepRows ? size_t(m) * size_t(n) : size_t(2) * size_t(n);
    if (table.size() < cells)
        table.resize(cells);
    if (keepRows)
        std::fill(table.begin(), table.begin() + std::ptrdiff_t(cells), Never);
    const auto row = [&](int i) { return table.data() + size_t(keepRows ? i : i % 2) * size_t(n); };

    for (int i = 0; i < m; ++i) {
        int* current = row(i);
        const int* previous = i > 0 ? row(i - 1) : nullptr;
        // Only what this row writes and the next one reads is cleared.
        if (!keepRows)
            std::fill(current + first[size_t(i)], current + n, Never);
        int gapBest = Never;
        int k = i > 0 ? first[size_t(i) - 1] : 0;
        for (int j = first[size_t(i)]; j <= last[size_t(i)]; ++j) {
            if (previous) {
                // Ends of the shorter query at least one byte before j - 1.
                for (; k <= j - 2; ++k) {
                    const int from = k <= last[size_t(i) - 1] ? previous[k] : Never;
                    gapBest = std::max(gapBest - GapExtendCost, from > Never ? from - GapOpenCost : Never);
                }
            }
            if (Fold(text[size_t(j)]) != FFolded[size_t(i)])
                continue;
            int best = Never;
            if (!previous) {
                best = 0;
            } else {
                if (previous[j - 1] > Never)
                    best = previous[j - 1] + RunPoints;
                if (gapBest > Never / 2)
                    best = std::max(best, gapBest);
            }
            if (best > Never / 2)
                current[j] = best + MatchPoints + PlacePoints(text, j, nameStart);
        }
    }

    const int* final = row(m - 1);
    int end = -1;
    for (int j = first[size_t(m) - 1]; j <= last[size_t(m) - 1]; ++j)
        if (final[j] > Never / 2 && (end < 0 || final[j] > final[end]))
            end = j;
    if (end < 0)
        return NoMatch;
    if (positions) {
        // Back from the end: the letter before came from the run or from a gap.
        positions->assign(size_t(m), 0);
        int j = end;
        for (int i = m - 1; i >= 0; --i) {
            (*positions)[size_t(i)] = j + offset;
            if (i == 0)
                break;
            const int* previous = row(i - 1);
            const int gained = row(i)[j] - MatchPoints - PlacePoints(text, j, nameStart);
            if (previous[j - 1] > Never && previous[j - 1] + RunPoints == gained) {
                --j;
                continue;
            }
            int from = j - 2;
            while (from >= 0 && (previous[from] <= Never / 2
                                 || previous[from] - GapOpenCost - GapExtendCost * (j - 2 - from) != gained))
                --from;
            j = std::max(from, 0);
        }
    }
    return final[end] - lengthCost;
}
