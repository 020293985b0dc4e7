#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// Where the lines of a large text start, without keeping a number per line:
// the start of every Spacing()-th line is kept (a checkpoint), and a line
// between two checkpoints is found by walking its few line ends from the one
// before. Forty million lines cost a few megabytes.
//
// One thread scans (Scan, again and again as the text grows); any thread may
// ask about the lines found so far while it does. The questions take the
// text's bytes (the caller's mapping of the same file), and read no further
// than what was scanned.
//
// Lines end at LF, CR LF or CR, as the editor counts them. A text of N line
// ends has N + 1 lines (the last one may be empty), so an empty text has one.
class TLineIndex {
public:
    // The part of a line's bytes: [Start, End) is its text, [End, Next) its
    // line end (empty for the last line).
    struct TLineSpan {
        std::uint64_t Start = 0;
        std::uint64_t End = 0;
        std::uint64_t Next = 0;
        friend bool operator==(const TLineSpan&, const TLineSpan&) = default;
    };

    // Called after each slice of a scan, on the scanning thread, with the
    // bytes scanned so far (a reader of a mapping may let go of their pages).
    using TProgress = std::function<void(std::uint64_t indexed)>;

    explicit TLineIndex(std::uint32_t spacing = 256);

    // Scans the bytes after IndexedBytes() up to `size` in `data`, the same
    // text as before, grown (a file that is appended to). Stops early, and
    // returns false, when `cancel` is set; what was scanned until then stays.
    // `progress` runs after each slice of about `sliceBytes`.
    bool Scan(const char* data, std::uint64_t size, const std::atomic<bool>* cancel = nullptr,
              const TProgress& progress = {}, std::uint64_t sliceBytes = 16u << 20);
    // Forgets everything, for a text that was replaced or cut short.
    void Reset();

    std::uint32_t Spacing() const { return FSpacing; }
    // Lines whose start is known: the line ends scanned so far, plus one.
    std::uint64_t LineCount() const;
    // Bytes scanned so far.
    std::uint64_t IndexedBytes() const;

    // The bytes of `line` (counting from 0) in `data`, the text scanned;
    // nothing when the line's start has not been found yet. The last line
    // found ends at IndexedBytes(); it may go on in bytes not scanned yet.
    std::optional<TLineSpan> Line(std::uint64_t line, const char* data) const;
    // The line that holds byte `offset` (a line end belongs to its line); an
    // offset at or after IndexedBytes() is in the last line found.
    std::uint64_t LineOf(std::uint64_t offset, const char* data) const;

private:
    struct TState {
        std::uint64_t Lines = 1;
        std::uint64_t Indexed = 0;
        std::uint64_t LastStart = 0;  // where the last line found starts
        bool LastEndIsCR = false;     // ...after a CR at the end of the scanned bytes
    };

    TState Snapshot() const;
    std::uint64_t Checkpoint(std::uint64_t index) const;
    // Walks `count` line ends from `from`, no further than `limit`.
    static std::uint64_t SkipLines(const char* data, std::uint64_t from, std::uint64_t limit, std::uint64_t count);

    const std::uint32_t FSpacing;
    mutable std::mutex FLock; // guards FCheckpoints and FState
    std::vector<std::uint64_t> FCheckpoints; // [i] = start of line i * FSpacing
    TState FState;
};
