#include "search/Resultstore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

// The size of the kernel's huge pages on the machines we run on (x86-64, and
// arm64 with 4 KiB pages); elsewhere the advice is only a hint that fails.
constexpr std::size_t HugePageSize = std::size_t(2) << 20;
// A line longer than this gets a block of its own, so that one long line
// does not leave most of a block unused.
constexpr std::size_t OwnBlockLine = TResultArena::FirstBlockSize / 2;

std::size_t RoundUp(std::size_t size, std::size_t step)
{
    return (size + step - 1) / step * step;
}

// Maps `size` bytes that start at a huge-page boundary: only such memory can
// be backed by huge pages.
char* MapAligned(std::size_t size)
{
    const std::size_t mapped = size + HugePageSize;
    void* area = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = RoundUp(start, HugePageSize);
    if (aligned > start)
        ::munmap(area, aligned - start);
    if (const std::uintptr_t tail = start + mapped - (aligned + size); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    // One call that fills in the whole block costs far less than a page
    // fault for each page as it is first written (most where huge pages are
    // off). Kernels older than 5.14 refuse it; the pages then come on use.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_POPULATE_WRITE);
    return reinterpret_cast<char*>(aligned);
}

// Replaces each tab of `text` with the spaces up to the next stop; `column`
// is where the text starts, and moves to where it ends.
QString ExpandTabs(const QString& text, int& column)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar character : text) {
        if (character == u'\t') {
            const int spaces = ResultInfo::TabWidth - column % ResultInfo::TabWidth;
            shown.append(QString(spaces, u' '));
            column += spaces;
        } else {
            shown.append(character);
            ++column;
        }
    }
    return shown;
}

// The bytes of `line` that the first `units` UTF-16 code units of its text
// take: the inverse of how the scan counts columns.
int BytesOfUnits(QByteArrayView line, bool utf8, int units)
{
    if (!utf8)
        return static_cast<int>(std::clamp<qsizetype>(units, 0, line.size()));
    qsizetype index = 0;
    for (int counted = 0; index < line.size() && counted < units;) {
        const auto byte = static_cast<unsigned char>(line[index]);
        counted += byte >= 0xF0 ? 2 : 1; // beyond the basic plane: a surrogate pair
        ++index;
        while (index < line.size() && (static_cast<unsigned char>(line[index]) & 0xC0) == 0x80)
            ++index;
    }
    return static_cast<int>(index);
}

} // namespace

// --- ResultInfo ------------------------------------------------------------

QByteArrayView ResultInfo::LineBytes() const
{
    if (!Line)
        return {};
    return QByteArrayView(Line->Bytes(), static_cast<qsizetype>(Line->Length));
}

QString ResultInfo::FileName() const
{
    return Line ? Line->File->FileName : QString();
}

QString ResultInfo::LineText() const
{
    if (!Line)
        return {};
    return Line->File->Utf8 ? QString::fromUtf8(LineBytes()) : QString::fromLatin1(LineBytes());
}

int ResultInfo::Column() const
{
    if (!Line)
        return 0;
    return BytesOfUnits(LineBytes(), Line->File->Utf8, MatchStart - 1) + 1;
}

int ResultInfo::MatchBytes() const
{
    if (!Line)
        return 0;
    return BytesOfUnits(LineBytes(), Line->File->Utf8, MatchEnd - 1) -
           BytesOfUnits(LineBytes(), Line->File->Utf8, MatchStart - 1);
}

ResultInfo::TShownParts ResultInfo::ShownParts() const
{
    const QString line = LineText();
    const qsizetype before = std::clamp<qsizetype>(MatchStart - 1, 0, line.size());
    const qsizetype matched = std::clamp<qsizetype>(MatchEnd - MatchStart, 0, line.size() - before);
    int column = 0;
    TShownParts parts;
    parts.Before = ExpandTabs(line.left(before), column);
    parts.Match = ExpandTabs(line.mid(before, matched), column);
    parts.After = ExpandTabs(line.mid(before + matched), column);
    return parts;
}

// --- TResultArena ----------------------------------------------------------

TResultArena::~TResultArena()
{
    for (const TBlock& block : FBlocks) {
        if (block.Mapped)
            ::munmap(block.Data, block.Size);
        else
            ::operator delete(block.Data);
    }
}

char* TResultArena::NewBlock(std::size_t size)
{
    FBlocks.reserve(FBlocks.size() + 1);
    const bool mapped = size >= HugePageSize;
    char* data = mapped ? MapAligned(size) : static_cast<char*>(::operator new(size));
    FBlocks.push_back({data, size, mapped});
    return data;
}

const TResultFile* TResultArena::AddFile(QString fileName, bool utf8)
{
    return &FFiles.emplace_back(TResultFile{std::move(fileName), utf8});
}

const TResultLine* TResultArena::AddLine(const TResultFile* file, const char* bytes, std::size_t size,
                                         std::uint32_t number)
{
    const std::size_t record = RoundUp(sizeof(TResultLine) + size, alignof(TResultLine));
    char* place = nullptr;
    if (record > OwnBlockLine) {
        place = NewBlock(record);
    } else {
        if (static_cast<std::size_t>(FLinesLimit - FLinesEnd) < record) {
            FLinesEnd = NewBlock(FNextLineBlock);
            FLinesLimit = FLinesEnd + FNextLineBlock;
            FNextLineBlock = BlockSize;
        }
        place = FLinesEnd;
        FLinesEnd += record;
    }
    auto* line = new (place) TResultLine{file, static_cast<std::uint32_t>(size), number};
    std::memcpy(place + sizeof(TResultLine), bytes, size);
    return line;
}

ResultInfo& TResultArena::AddRow()
{
    if (FRowsEnd == FRowsLimit) {
        if (FRowsEnd != FRowsTaken)
            FUntaken.emplace_back(FRowsTaken, FRowsEnd);
        FRowsTaken = FRowsEnd = reinterpret_cast<ResultInfo*>(NewBlock(FNextRowBlock));
        FRowsLimit = FRowsEnd + FNextRowBlock / sizeof(ResultInfo);
        FNextRowBlock = BlockSize;
    }
    return *new (FRowsEnd++) ResultInfo;
}

void TResultArena::TakeRows(TResultList& rows)
{
    if (FUntaken.empty() && FRowsEnd == FRowsTaken)
        return;
    const std::shared_ptr<const void> self = shared_from_this();
    for (const std::span<const ResultInfo> span : FUntaken)
        rows.Append(span, self);
    FUntaken.clear();
    if (FRowsEnd != FRowsTaken)
        rows.Append(std::span<const ResultInfo>(FRowsTaken, FRowsEnd), self);
    FRowsTaken = FRowsEnd;
}

// --- TResultList -----------------------------------------------------------

TResultList::const_iterator& TResultList::const_iterator::operator++()
{
    if (++FOffset == (*FSpans)[FSpan].size()) {
        ++FSpan;
        FOffset = 0;
    }
    return *this;
}

TResultList::const_iterator TResultList::const_iterator::operator++(int)
{
    const const_iterator before = *this;
    ++*this;
    return before;
}

std::size_t TResultList::SpanOf(std::size_t index) const
{
    return static_cast<std::size_t>(std::upper_bound(FStarts.begin(), FStarts.end(), index) - FStarts.begin()) - 1;
}

const ResultInfo& TResultList::operator[](std::size_t index) const
{
    const std::size_t span = SpanOf(index);
    return FSpans[span][index - FStarts[span]];
}

void TResultList::Append(std::span<const ResultInfo> rows, const std::shared_ptr<const void>& owner)
{
    if (rows.empty())
        return;
    KeepOwner(owner);
    // Rows that go on where the last span ends (the next rows of the same
    // block) extend it.
    if (!FSpans.empty() && FSpans.back().data() + FSpans.back().size() == rows.data()) {
        FSpans.back() = std::span(FSpans.back().data(), FSpans.back().size() + rows.size());
    } else {
        FSpans.push_back(rows);
        FStarts.push_back(FSize);
    }
    FSize += rows.size();
}

void TResultList::Append(const TResultList& other, std::size_t first, std::size_t count)
{
    count = std::min(count, other.size() - std::min(first, other.size()));
    if (count == 0)
        return;
    for (const std::shared_ptr<const void>& owner : other.FOwners)
        KeepOwner(owner);
    for (std::size_t span = other.SpanOf(first); count > 0; ++span) {
        const std::span<const ResultInfo> rows = other.FSpans[span].subspan(first - other.FStarts[span]);
        const std::size_t taken = std::min(count, rows.size());
        Append(rows.first(taken), nullptr);
        first += taken;
        count -= taken;
    }
}

// A list holds rows of a few arenas (one per worker of a scan): a look
// through them all is cheaper than any set.
void TResultList::KeepOwner(const std::shared_ptr<const void>& owner)
{
    if (owner && std::find(FOwners.begin(), FOwners.end(), owner) == FOwners.end())
        FOwners.push_back(owner);
}

void TResultList::Clear()
{
    FSpans.clear();
    FStarts.clear();
    FOwners.clear();
    FSize = 0;
}
