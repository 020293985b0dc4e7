#include "Lineindex.h"

#include <algorithm>
#include <cstring>

namespace {

// The first CR or LF in [from, limit), or limit. Two memchr calls rather
// than a loop over bytes: a line of gigabytes is crossed at memory speed.
const char* FindLineEnd(const char* from, const char* limit)
{
    const auto* lf = static_cast<const char*>(std::memchr(from, '\n', std::size_t(limit - from)));
    const char* until = lf ? lf : limit;
    const auto* cr = static_cast<const char*>(std::memchr(from, '\r', std::size_t(until - from)));
    return cr ? cr : until;
}

// Where the line after the line end at `end` starts: a CR followed by an LF
// before `limit` is one line end. At `limit` there is no line end to pass
// (and no byte to read: the mapping may end there).
const char* AfterLineEnd(const char* end, const char* limit)
{
    if (end == limit)
        return limit;
    return (*end == '\r' && end + 1 < limit && end[1] == '\n') ? end + 2 : end + 1;
}

} // namespace

TLineIndex::TLineIndex(std::uint32_t spacing) : FSpacing(std::max<std::uint32_t>(spacing, 1))
{
    FCheckpoints.push_back(0);
}

void TLineIndex::Reset()
{
    std::lock_guard lock(FLock);
    FCheckpoints.assign(1, 0);
    FState = {};
}

TLineIndex::TState TLineIndex::Snapshot() const
{
    std::lock_guard lock(FLock);
    return FState;
}

std::uint64_t TLineIndex::LineCount() const
{
    return Snapshot().Lines;
}

std::uint64_t TLineIndex::IndexedBytes() const
{
    return Snapshot().Indexed;
}

std::uint64_t TLineIndex::Checkpoint(std::uint64_t index) const
{
    std::lock_guard lock(FLock);
    return FCheckpoints[index];
}

bool TLineIndex::Scan(const char* data, std::uint64_t size, const std::atomic<bool>* cancel,
                      const TProgress& progress, std::uint64_t sliceBytes)
{
    // Only this thread changes the state, so it may work on a copy and
    // publish it with each slice.
    TState state = Snapshot();
    if (size <= state.Indexed)
        return true;
    const char* const text = data;
    const char* const limit = data + size;
    const char* position = text + state.Indexed;
    if (state.LastEndIsCR && *position == '\n') {
        // The CR that ended the bytes scanned before and this LF are one
        // line end: the line after it starts one byte later.
        ++position;
        state.LastStart = state.Indexed = std::uint64_t(position - text);
        state.LastEndIsCR = false;
        std::lock_guard lock(FLock);
        if ((state.Lines - 1) % FSpacing == 0)
            FCheckpoints.back() = state.LastStart;
        FState = state;
    }
    std::vector<std::uint64_t> found;
    while (position < limit) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        const char* const sliceEnd = limit - position > std::int64_t(sliceBytes) ? position + sliceBytes : limit;
        found.clear();
        for (;;) {
            const char* end = FindLineEnd(position, sliceEnd);
            if (end == sliceEnd) {
                // Bytes after a CR that ended the scanned text: a later LF
                // no longer joins it.
                state.LastEndIsCR = state.LastEndIsCR && position == sliceEnd;
                position = sliceEnd;
                break;
            }
            position = AfterLineEnd(end, limit);
            state.LastEndIsCR = *end == '\r' && end + 1 == limit;
            state.LastStart = std::uint64_t(position - text);
            if (state.Lines++ % FSpacing == 0)
                found.push_back(state.LastStart);
            if (position >= sliceEnd)
                break;
        }
        state.Indexed = std::uint64_t(position - text);
        {
            std::lock_guard lock(FLock);
            FCheckpoints.insert(FCheckpoints.end(), found.begin(), found.end());
            FState = state;
        }
        if (progress)
            progress(state.Indexed);
    }
    return true;
}

std::uint64_t TLineIndex::SkipLines(const char* data, std::uint64_t from, std::uint64_t limit, std::uint64_t count)
{
    const char* position = data + from;
    const char* const end = data + limit;
    for (; count > 0 && position < end; --count)
        position = AfterLineEnd(FindLineEnd(position, end), end);
    return std::uint64_t(position - data);
}

std::optional<TLineIndex::TLineSpan> TLineIndex::Line(std::uint64_t line, const char* data) const
{
    const TState state = Snapshot();
    if (line >= state.Lines)
        return std::nullopt;
    TLineSpan span;
    if (line + 1 == state.Lines) {
        span.Start = state.LastStart;
        span.End = span.Next = state.Indexed;
        return span;
    }
    span.Start = SkipLines(data, Checkpoint(line / FSpacing), state.Indexed, line % FSpacing);
    const char* const limit = data + state.Indexed;
    const char* end = FindLineEnd(data + span.Start, limit);
    span.End = std::uint64_t(end - data);
    span.Next = std::uint64_t(AfterLineEnd(end, limit) - data);
    return span;
}

std::uint64_t TLineIndex::LineOf(std::uint64_t offset, const char* data) const
{
    const TState state = Snapshot();
    if (offset >= state.LastStart)
        return state.Lines - 1;
    std::uint64_t line = 0;
    std::uint64_t start = 0;
    {
        std::lock_guard lock(FLock);
        const auto after = std::upper_bound(FCheckpoints.begin(), FCheckpoints.end(), offset);
        const auto index = std::uint64_t(after - FCheckpoints.begin()) - 1;
        line = index * FSpacing;
        start = FCheckpoints[index];
    }
    const char* const limit = data + state.Indexed;
    for (;;) {
        const std::uint64_t next = std::uint64_t(AfterLineEnd(FindLineEnd(data + start, limit), limit) - data);
        if (next > offset)
            return line;
        ++line;
        start = next;
    }
}
