/*
 * Keeps the highlighter's state at the start of every Step-th line and colours screens from those
 * states. Walk runs on a worker and tokenises one group of Step lines at a time with its own
 * highlighter copy, then appends the state the group ends in. Colour runs on the window's thread
 * with the other copy and restarts from the kept state at or above the first line shown. The two
 * share only FStates, under FLock.
 */
#include "editor/Linestates.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The line that starts at `start`, which the index has found to end before
// `limit` (so a CR at limit - 1 is never the first half of a CR LF beyond).
TLineIndex::TLineSpan LineFrom(const char* data, std::uint64_t start, std::uint64_t limit)
{
    const char* from = data + start;
    const auto* lf = static_cast<const char*>(std::memchr(from, '\n', limit - start));
    const std::uint64_t lfAt = lf ? std::uint64_t(lf - data) : limit;
    const auto* cr = static_cast<const char*>(std::memchr(from, '\r', lfAt - start));
    if (cr) {
        const auto crAt = std::uint64_t(cr - data);
        // A CR ends the line even when an LF comes later: for "ab\r\ncd" from 0, the LF at 3 is
        // found first, then the CR at 2 before it, giving {0, 2, 4}.
        return {start, crAt, crAt + 1 < limit && data[crAt + 1] == '\n' ? crAt + 2 : crAt + 1};
    }
    return {start, lfAt, lf ? lfAt + 1 : limit};
}

} // namespace

TLineStates::TLineStates(const TSynCustomHighlighter& highlighter)
    : FWalker(highlighter.Clone()), FPainter(highlighter.Clone()), FStates{0}
{
}

TSynRangeState TLineStates::Tokenize(const TSynCustomHighlighter& highlighter, const char* data,
                                     const TLineIndex::TLineSpan& span, TSynRangeState state,
                                     std::vector<TSynToken>* tokens)
{
    const std::uint64_t length = span.End - span.Start;
    if (length > LongestColoured)
        return state;
    std::vector<TSynToken> discarded;
    std::vector<TSynToken>& out = tokens ? *tokens : discarded;
    return highlighter.TokenizeLine(std::string_view(data + span.Start, length), state, out);
}

void TLineStates::Walk(const char* data, const TLineIndex& index, std::uint64_t lines,
                       const std::atomic<bool>& cancel)
{
    std::vector<TSynToken> tokens;
    for (;;) {
        std::uint64_t group = 0;
        TSynRangeState state = 0;
        {
            const std::lock_guard lock(FLock);
            group = FStates.size() - 1;
            state = FStates.back();
        }
        // The group's lines are all whole once the line after them is found.
        const std::uint64_t first = group * Step;
        // A group is whole only once line first + Step has been found, so group 0 needs at least
        // 257 lines with Step 256; `lines` lowers that ceiling further.
        if (first + Step >= std::min(lines, index.LineCount()) || cancel.load(std::memory_order_relaxed))
            return;
        const std::optional<TLineIndex::TLineSpan> start = index.Line(first, data);
        const std::optional<TLineIndex::TLineSpan> after = index.Line(first + Step, data);
        if (!start || !after)
            return;
        TLineIndex::TLineSpan span = *start;
        for (std::uint64_t line = 0; line < Step; ++line) {
            tokens.clear();
            state = Tokenize(*FWalker, data, span, state, &tokens);
            // Each next line is cut from the previous one's Next, up to the start of the line
            // after the group.
            if (line + 1 < Step)
                span = LineFrom(data, span.Next, after->Start);
        }
        const std::lock_guard lock(FLock);
        FStates.push_back(state);
    }
}

std::uint64_t TLineStates::KnownLines() const
{
    const std::lock_guard lock(FLock);
    return (FStates.size() - 1) * Step + 1;
}

void TLineStates::Reset()
{
    const std::lock_guard lock(FLock);
    FStates.assign(1, 0);
}

bool TLineStates::Colour(const char* data, const TLineIndex& index, std::uint64_t first,
                         std::vector<std::vector<TSynToken>>& tokens) const
{
    std::uint64_t group = first / Step;
    TSynRangeState state = 0;
    bool known = false;
    {
        const std::lock_guard lock(FLock);
        known = group < FStates.size();
        if (known)
            state = FStates[group];
    }
    const std::uint64_t lines = index.LineCount();
    const std::uint64_t limit = index.IndexedBytes();
    std::uint64_t line = group * Step;
    std::optional<TLineIndex::TLineSpan> span = index.Line(line, data);
    for (std::vector<TSynToken>& lineTokens : tokens)
        lineTokens.clear();
    std::uint64_t spent = 0;
    for (; span && line < first + tokens.size() && line < lines; ++line) {
        // The last line found may go on past the bytes scanned: it is
        // coloured as far as they go.
        const std::uint64_t length = span->End - span->Start;
        // Only bytes actually tokenised count. When the budget runs out, the lines not reached
        // keep the empty lists cleared above.
        spent += length <= LongestColoured ? length : 0;
        if (spent > ColourBudget)
            return false;
        std::vector<TSynToken>* out = line >= first ? &tokens[line - first] : &FScratch;
        FScratch.clear();
        state = Tokenize(*FPainter, data, *span, state, out);
        // The walk stops once the next line would start at or past IndexedBytes(), the end of the
        // bytes scanned.
        if (span->Next >= limit)
            break;
        span = LineFrom(data, span->Next, limit);
    }
    return known;
}
