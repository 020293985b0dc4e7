#pragma once

#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Ranks paths (or symbol names) by a few letters typed in order: "mfcpp"
// finds "src/app/Mainform.cpp", "src/app/mf" finds it too. Every letter of
// the query must appear in the text in the same order, ignoring the case of
// ASCII letters; the score prefers letters at the start of the file name, at
// the start of a word ("_", "-", ".", a space, a capital after a small
// letter, a folder's start), letters that follow each other, few skipped
// letters and short texts. Window-free; the bytes are the file system's.
class TFuzzyQuery {
public:
    explicit TFuzzyQuery(const QString& text);
    explicit TFuzzyQuery(std::string_view bytes);

    bool Empty() const { return FFolded.empty(); }
    // The query's letters, ASCII folded to small.
    const std::string& Folded() const { return FFolded; }
    // The letters a text must hold (LetterMask): a text whose mask lacks one
    // cannot match, found without reading the text.
    std::uint64_t Mask() const { return FMask; }

    // The score of `text` (higher is better), or NoMatch. `nameStart` is the
    // index where the last part (the file name) begins; -1 finds it.
    int Score(std::string_view text, int nameStart = -1) const;
    // Where the query's letters lie in `text` for the best score (for
    // drawing them); empty when it does not match.
    std::vector<int> MatchedPositions(std::string_view text) const;

    static constexpr int NoMatch = INT32_MIN;
    // Texts longer than this are scored by their last LongestScored bytes
    // (the file name and the folders nearest it).
    static constexpr int LongestScored = 512;

private:
    int Score(std::string_view text, int nameStart, std::vector<int>* positions) const;

    std::string FFolded;
    std::uint64_t FMask = 0;
};

// One bit per ASCII letter (case ignored) and digit, one for "/" and one for
// every other byte, of the bytes in `text`.
std::uint64_t LetterMask(std::string_view text);

// Offers `hit` to `best`, a heap under `better` that holds the `limit` best
// hits offered so far: ranking a whole index costs its size times the log of
// the limit, not a sort of every match.
template <typename T, typename Better>
void KeepBest(std::vector<T>& best, const T& hit, std::size_t limit, Better better)
{
    if (best.size() < limit) {
        best.push_back(hit);
        std::push_heap(best.begin(), best.end(), better);
    } else if (limit > 0 && better(hit, best.front())) {
        std::pop_heap(best.begin(), best.end(), better);
        best.back() = hit;
        std::push_heap(best.begin(), best.end(), better);
    }
}
