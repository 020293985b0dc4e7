#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

// The file that rows were found in.
struct TResultFile {
    // Folder with its trailing "/", the subfolder names, the file name.
    QString FileName;
    bool Utf8 = true; // otherwise one character per byte
};

// A matched line as an arena keeps it: the line's bytes follow this header.
struct TResultLine {
    const TResultFile* File = nullptr;
    std::uint32_t Length = 0;
    // 1-based number of the line in its file; 0 when not known. It takes
    // the room the header would leave unused anyway.
    std::uint32_t Number = 0;

    const char* Bytes() const { return reinterpret_cast<const char*>(this + 1); }
};

// One row of the find-in-files results: a match, or the marker that the
// search was cancelled. Rows of one line share it; a line is decoded only
// when its row is shown.
struct ResultInfo {
    // Character index of the match's first byte: every line counts its bytes
    // plus 2 for its line end, whatever line end the file has.
    qint64 Position = 0;
    // The line that holds the match; none in the cancellation row.
    const TResultLine* Line = nullptr;
    // 1-based columns of LineText(): the first matched character and the one
    // just after the match.
    int MatchStart = 0;
    int MatchEnd = 0;

    bool Cancelled() const { return Line == nullptr; }
    QString FileName() const;
    // 1-based number of the match's line in its file; 0 when not known.
    int LineNumber() const { return Line ? static_cast<int>(Line->Number) : 0; }
    // 1-based column of the match as the editor's status bar gives it for a
    // caret at the match: bytes of the line before it, plus 1.
    int Column() const;
    // The bytes the match takes in the file.
    int MatchBytes() const;
    // The whole line that holds the match.
    QString LineText() const;
    QByteArrayView LineBytes() const;
    // The line as the list shows it, cut around the match, with each tab
    // laid out to the next stop as the editor does (every TabWidth columns).
    struct TShownParts {
        QString Before, Match, After;
    };
    TShownParts ShownParts() const;
    static constexpr int TabWidth = 8;
};

class TResultList;

// Where one thread puts the rows it finds, the lines they show and the names
// of their files. A scan may find millions of rows, and a row is written once
// and never moved: rows and lines go into large blocks, and the rows handed
// out are spans of those blocks (TakeRows), which stay valid for as long as
// any list that holds them (or the arena's owner) keeps the arena.
//
// The first block of each kind is small, so that a search with few matches
// costs little memory; the next ones are mapped on their own and asked to be
// backed by huge pages, so that the kernel hands out their memory in 2 MiB
// pages instead of faulting in 4 KiB at a time.
//
// One thread writes; rows taken may be read on any thread once handed over
// under a lock.
class TResultArena : public std::enable_shared_from_this<TResultArena> {
public:
    TResultArena() = default;
    ~TResultArena();
    TResultArena(const TResultArena&) = delete;
    TResultArena& operator=(const TResultArena&) = delete;

    const TResultFile* AddFile(QString fileName, bool utf8);
    // `number`: the line's 1-based number in its file.
    const TResultLine* AddLine(const TResultFile* file, const char* bytes, std::size_t size, std::uint32_t number = 0);
    ResultInfo& AddRow();
    // Appends the rows added since the last call to `rows`, which then keeps
    // this arena alive. The arena must be owned by a shared_ptr.
    void TakeRows(TResultList& rows);

    static constexpr std::size_t FirstBlockSize = std::size_t(256) << 10;
    static constexpr std::size_t BlockSize = std::size_t(2) << 20;

private:
    struct TBlock {
        char* Data;
        std::size_t Size;
        bool Mapped;
    };
    char* NewBlock(std::size_t size);

    std::vector<TBlock> FBlocks;
    std::deque<TResultFile> FFiles; // a deque: adding never moves a file
    // Rows not yet taken that lie in blocks already full.
    std::vector<std::span<const ResultInfo>> FUntaken;
    ResultInfo* FRowsTaken = nullptr; // the first row of the current block not yet taken
    ResultInfo* FRowsEnd = nullptr;
    ResultInfo* FRowsLimit = nullptr;
    std::size_t FNextRowBlock = FirstBlockSize;
    char* FLinesEnd = nullptr;
    char* FLinesLimit = nullptr;
    std::size_t FNextLineBlock = FirstBlockSize;
};

// Rows in order, held as spans of the arenas' blocks: appending and copying a
// list copies no row. The list keeps the arenas of its rows alive.
class TResultList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ResultInfo;
        using difference_type = std::ptrdiff_t;
        using pointer = const ResultInfo*;
        using reference = const ResultInfo&;

        const_iterator() = default;
        reference operator*() const { return (*FSpans)[FSpan][FOffset]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int);
        bool operator==(const const_iterator& other) const = default;

    private:
        friend class TResultList;
        const_iterator(const std::vector<std::span<const ResultInfo>>* spans, std::size_t span)
            : FSpans(spans), FSpan(span) {}
        const std::vector<std::span<const ResultInfo>>* FSpans = nullptr;
        std::size_t FSpan = 0;
        std::size_t FOffset = 0;
    };

    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    const ResultInfo& operator[](std::size_t index) const;
    const ResultInfo& back() const { return FSpans.back().back(); }
    const_iterator begin() const { return {&FSpans, 0}; }
    const_iterator end() const { return {&FSpans, FSpans.size()}; }

    // Appends rows that `owner` keeps in memory (none for rows that stay for
    // as long as the program runs).
    void Append(std::span<const ResultInfo> rows, const std::shared_ptr<const void>& owner);
    // Appends `count` rows of `other`, from its row `first` on.
    void Append(const TResultList& other, std::size_t first, std::size_t count);
    void Append(const TResultList& other) { Append(other, 0, other.size()); }
    // Empties the list and lets go of the arenas; keeps the list's own memory
    // for the next rows.
    void Clear();

private:
    std::size_t SpanOf(std::size_t index) const;
    void KeepOwner(const std::shared_ptr<const void>& owner);

    std::vector<std::span<const ResultInfo>> FSpans;
    std::vector<std::size_t> FStarts; // the index of each span's first row
    std::vector<std::shared_ptr<const void>> FOwners;
    std::size_t FSize = 0;
};
