#include "search/Filescan.h"

#include "config/Utilfunctions.h"
#include "editor/Regexsearch.h"
#include "editor/Textmodel.h"
#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"
#include "platform/Stringlists.h"

#include <QStringList>

#include <emmintrin.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only this many bytes at a file's start decide whether it is text.
constexpr std::size_t BinaryProbeSize = 1024;
// Below this many bytes a file is always taken as text.
constexpr std::size_t ExecutableMinimumSize = 64;
// Files the walk may number ahead of the workers, and files a worker may
// finish ahead of the next one in order: both keep memory flat on big trees.
constexpr std::size_t MaxQueuedJobs = 4096;
constexpr std::uint64_t MaxFilesAhead = 4096;

// The sum of the 16 byte lanes of a counter.
std::size_t LaneSum(__m128i counter)
{
    const __m128i sums = _mm_sad_epu8(counter, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

struct TLineEnds {
    // Lone LFs and lone CRs: each counts 2 in a character index, one more
    // than its bytes.
    qint64 OneByte = 0;
    // Every line end, a CR LF as one: what line numbers count.
    qint64 All = 0;
};

// The line ends in [data, data + size), where no CR LF is cut by either
// edge. Counted in byte lanes, emptied before they can overflow (a
// comparison gives -1 per hit, so subtracting it adds 1).
TLineEnds CountLineEnds(const char* data, std::size_t size)
{
    std::size_t lineFeeds = 0;
    std::size_t returns = 0;
    std::size_t pairs = 0;
    std::size_t index = 0;
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    while (index + 17 <= size) {
        __m128i lf = _mm_setzero_si128();
        __m128i cr = _mm_setzero_si128();
        __m128i crLf = _mm_setzero_si128();
        for (int round = 0; round < 255 && index + 17 <= size; ++round, index += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + index));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + index + 1));
            const __m128i isReturn = _mm_cmpeq_epi8(bytes, carriageReturn);
            lf = _mm_sub_epi8(lf, _mm_cmpeq_epi8(bytes, lineFeed));
            cr = _mm_sub_epi8(cr, isReturn);
            crLf = _mm_sub_epi8(crLf, _mm_and_si128(isReturn, _mm_cmpeq_epi8(next, lineFeed)));
        }
        lineFeeds += LaneSum(lf);
        returns += LaneSum(cr);
        pairs += LaneSum(crLf);
    }
    for (; index < size; ++index) {
        if (data[index] == '\n') {
            ++lineFeeds;
        } else if (data[index] == '\r') {
            ++returns;
            if (index + 1 < size && data[index + 1] == '\n')
                ++pairs;
        }
    }
    return {static_cast<qint64>(lineFeeds + returns - 2 * pairs), static_cast<qint64>(lineFeeds + returns - pairs)};
}

bool IsLineEnd(char byte)
{
    return byte == '\n' || byte == '\r';
}

// Where the text of a piece may be cut so that it holds only whole lines: just
// after its last line end, but not after a CR that is the piece's last byte
// (the LF of its CR LF may follow). 0 when there is no such place.
std::size_t WholeLinesEnd(const char* data, std::size_t size)
{
    for (std::size_t index = size; index-- > 0;) {
        if (data[index] == '\n' || (data[index] == '\r' && index + 1 < size))
            return index + 1;
    }
    return 0;
}

// UTF-16 code units that `size` bytes of the line take once decoded.
int CodeUnits(const char* data, std::size_t size, bool utf8)
{
    if (!utf8)
        return static_cast<int>(size);
    int units = 0;
    for (std::size_t index = 0; index < size; ++index) {
        const auto byte = static_cast<unsigned char>(data[index]);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0; // beyond the basic plane: a surrogate pair
    }
    return units;
}

bool IsAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// Whether a file's first piece is UTF-8 (`whole`: the piece is the whole
// file; otherwise a sequence its end cuts may be completed by the next).
bool StartsAsUtf8(QByteArrayView piece, bool whole)
{
    TTextScanner scanner;
    scanner.Add(piece);
    return whole ? scanner.IsUtf8() : scanner.IsUtf8SoFar();
}

// Reads the rest of a file, at most `left` bytes, after `content`; false when
// a read fails (what was read stays).
bool ReadRest(int descriptor, QByteArray& content, qint64 left)
{
    while (left > 0) {
        const qsizetype had = content.size();
        const auto wanted = static_cast<qsizetype>(std::min<qint64>(left, 4 << 20));
        content.resize(had + wanted);
        const ssize_t got = ::read(descriptor, content.data() + had, static_cast<size_t>(wanted));
        if (got < 0 && errno == EINTR) {
            content.resize(had);
            continue;
        }
        content.resize(had + std::max<qsizetype>(got, 0));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        left -= got;
    }
    return true;
}

bool IsValidUtf8(const char* data, std::size_t size)
{
    TTextScanner scanner;
    scanner.Add(QByteArrayView(data, static_cast<qsizetype>(size)));
    return scanner.IsUtf8();
}

// An entry that went away between the listing of its folder and its reading
// (or a link that leads nowhere) is not one that could not be read.
bool Vanished(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// The positions of a folder's entries in the order of their names ignoring
// case, as the file list shows them.
std::vector<qsizetype> NameOrder(const std::vector<std::pair<std::string, unsigned char>>& entries,
                                 const TNameOrder& order)
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& entry : entries)
        names.push_back(DecodeFileName(QByteArrayView(entry.first.data(), static_cast<qsizetype>(entry.first.size()))));
    return order.Order(names);
}

} // namespace

bool LooksBinary(const char* data, std::size_t size)
{
    size = std::min(size, BinaryProbeSize);
    if (size < ExecutableMinimumSize)
        return false;
    return (data[0] == 'M' && data[1] == 'Z') || std::memchr(data, 0, size) != nullptr;
}

QString UnreadableSummary(std::uint64_t folders, std::uint64_t files)
{
    const auto count = [](std::uint64_t number, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(number).arg(QLatin1String(number == 1 ? one : many));
    };
    QStringList parts;
    if (folders > 0)
        parts << count(folders, "folder", "folders");
    if (files > 0)
        parts << count(files, "file", "files");
    if (parts.isEmpty())
        return {};
    return parts.join(QLatin1String(" and ")) + QLatin1String(" could not be read");
}

// --- TFileSearcher ---------------------------------------------------------

// Where a piece stands in its file, for the character index of its matches.
struct TFileSearcher::Counts {
    qint64 Base = 0;           // file offset of the piece's first byte
    qint64 OneByteEnds = 0;    // one-byte line ends before CountedTo
    qint64 LineEnds = 0;       // all line ends before CountedTo
    std::size_t CountedTo = 0; // offset in the piece
    bool DecidedUtf8 = false;
    bool Utf8 = true;
    const std::string* Path = nullptr;
    const TResultFile* File = nullptr; // made at the first match

    void Add(TLineEnds ends)
    {
        OneByteEnds += ends.OneByte;
        LineEnds += ends.All;
    }
};

namespace {

std::unique_ptr<TSearchEngine> MakeEngine(const QByteArray& pattern, bool matchCase, bool wholeWord, bool latin1,
                                          bool regularExpression)
{
    const std::string_view bytes(pattern.constData(), static_cast<std::size_t>(pattern.size()));
    if (regularExpression) {
        auto engine = std::make_unique<TRegexSearch>();
        engine->SetPattern(bytes);
        engine->SetMatchCase(matchCase);
        engine->SetWholeWord(wholeWord);
        engine->SetLatin1(latin1);
        return engine;
    }
    auto engine = std::make_unique<TSynEditSearch>();
    engine->SetPattern(bytes);
    engine->SetMatchCase(matchCase);
    engine->SetWholeWord(wholeWord);
    engine->SetLatin1(latin1);
    return engine;
}

} // namespace

TFileSearcher::TFileSearcher(const QString& searchText, bool matchCase, bool wholeWord, bool regularExpression)
{
    const QByteArray utf8 = *EncodeSearchText(searchText, true);
    FAsciiPattern = !regularExpression && IsAscii(utf8);
    FPatternBytes = static_cast<std::size_t>(utf8.size());
    FUtf8Engine = MakeEngine(utf8, matchCase, wholeWord, false, regularExpression);
    if (const std::optional<QByteArray> latin1 = EncodeSearchText(searchText, false)) {
        FLatin1Engine = MakeEngine(*latin1, matchCase, wholeWord, true, regularExpression);
        FPatternBytes = std::max(FPatternBytes, static_cast<std::size_t>(latin1->size()));
    }
}

// Reads the file in pieces of whole lines into the reused buffer. A file that
// grows while it is read is searched up to the size it had when opened; one
// that shrinks, up to where it ends.
TFileSearcher::TOutcome TFileSearcher::Search(const std::string& path, const std::atomic<bool>& cancel,
                                              TResultArena& arena, const std::function<void()>& onPiece)
{
    // Non-blocking, so that a pipe put in place of the file after the walk
    // saw it cannot hold the worker; it is refused below anyway.
    const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return Vanished(errno) ? TOutcome::Skipped : TOutcome::Unreadable;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return TOutcome::Unreadable;
    if (!S_ISREG(status.st_mode))
        return TOutcome::Skipped;

    if (FBuffer.size() < PieceSize)
        FBuffer.resize(PieceSize);
    Counts counts;
    counts.Path = &path;
    const auto limit = static_cast<qint64>(status.st_size);
    qint64 total = 0;
    std::size_t have = 0;
    bool first = true;
    bool atEnd = false;
    bool failed = false;
    while (!atEnd && !cancel.load(std::memory_order_relaxed)) {
        if (have == FBuffer.size() && FBuffer.size() < MaxBufferSize)
            FBuffer.resize(FBuffer.size() * 2); // a line longer than the buffer
        while (have < FBuffer.size() && total < limit) {
            const auto wanted = static_cast<std::size_t>(std::min<qint64>(static_cast<qint64>(FBuffer.size() - have),
                                                                          limit - total));
            const ssize_t got = ::read(file.get(), FBuffer.data() + have, wanted);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                // Shrunk, or a read error: what was read is all there is.
                failed = got < 0;
                total = limit;
                break;
            }
            have += static_cast<std::size_t>(got);
            total += got;
        }
        atEnd = total >= limit;
        if (first) {
            if (failed && have == 0)
                return TOutcome::Unreadable;
            if (have == 0)
                return TOutcome::Skipped;
            const QByteArrayView start(FBuffer.data(), static_cast<qsizetype>(have));
            const TByteOrderMark mark = LeadingByteOrderMark(start);
            // UTF-16 and UTF-32 hold NULs; only their mark tells them apart
            // from binary files.
            const bool wideText = mark != TByteOrderMark::None && mark != TByteOrderMark::Utf8;
            if (!wideText && LooksBinary(FBuffer.data(), have))
                return TOutcome::Skipped;
            if (wideText || (mark == TByteOrderMark::None && !StartsAsUtf8(start, atEnd))) {
                QByteArray content(FBuffer.data(), static_cast<qsizetype>(have));
                if (!atEnd && !ReadRest(file.get(), content, limit - total))
                    failed = true;
                SearchDecoded(content, counts, cancel, arena);
                return failed ? TOutcome::Unreadable : TOutcome::Searched;
            }
            first = false;
            have = DropByteOrderMark(FBuffer.data(), have, atEnd, counts);
        }
        std::size_t end = atEnd ? have : WholeLinesEnd(FBuffer.data(), have);
        std::size_t searched = end;
        if (end == 0 && have == FBuffer.size() && FBuffer.size() >= MaxBufferSize && have > FPatternBytes) {
            // One line fills the largest buffer: search all of it for matches
            // that start before its last bytes, and keep those bytes for the
            // next window, where the matches that start in them are found.
            end = have - std::max<std::size_t>(FPatternBytes, 1) + 1;
            searched = have;
        }
        if (end == 0)
            continue;
        SearchPiece(FBuffer.data(), searched, end, counts, FAsciiPattern, cancel, arena);
        if (atEnd)
            break;
        counts.Add(CountLineEnds(FBuffer.data() + counts.CountedTo, end - counts.CountedTo));
        counts.Base += static_cast<qint64>(end);
        counts.CountedTo = 0;
        std::memmove(FBuffer.data(), FBuffer.data() + end, have - end);
        have -= end;
        if (onPiece)
            onPiece();
    }
    return failed ? TOutcome::Unreadable : TOutcome::Searched;
}

// A file that is not UTF-8 is searched as the editor shows it: decoded
// whole by the same rules (a mark decides, else a few bad bytes leave it
// UTF-8, else the detector's code page or the fallback), its rows holding
// the decoded lines and counting in the decoded text, as the editor does.
void TFileSearcher::SearchDecoded(const QByteArray& content, Counts& counts, const std::atomic<bool>& cancel,
                                  TResultArena& arena)
{
    const TFileEncoding encoding = DetectFileEncoding(content, FallbackEncoding());
    const QByteArrayView body = QByteArrayView(content).sliced(ByteOrderMarkBytes(encoding.Mark).size());
    const QByteArray text = encoding.Name == Utf8Encoding ? body.toByteArray() : DecodeText(body, encoding.Name);
    counts.Utf8 = true;
    counts.DecidedUtf8 = true;
    SearchPiece(text.constData(), static_cast<std::size_t>(text.size()), static_cast<std::size_t>(text.size()), counts,
                FAsciiPattern, cancel, arena);
}

// A byte-order mark is no part of the text that the editor shows, so the
// positions and columns of matches count from just after it. A UTF-8 mark
// decides the file's encoding. Returns the bytes left in the piece.
std::size_t TFileSearcher::DropByteOrderMark(char* data, std::size_t size, bool /*atEnd*/, Counts& counts)
{
    const QByteArrayView piece(data, static_cast<qsizetype>(size));
    if (LeadingByteOrderMark(piece) != TByteOrderMark::Utf8)
        return size;
    // The mark decides: UTF-8, its bad bytes shown as such.
    counts.Utf8 = true;
    counts.DecidedUtf8 = true;
    const auto markLength = static_cast<std::size_t>(ByteOrderMarkBytes(TByteOrderMark::Utf8).size());
    std::memmove(data, data + markLength, size - markLength);
    return size - markLength;
}

// Whether the text is UTF-8 decides how the search text is encoded (when it
// is not ASCII) and how lines are decoded; like the editor, a text that is
// not valid UTF-8 is one character per byte. The piece that first needs to
// know decides for the whole file.
void TFileSearcher::SearchPiece(const char* data, std::size_t size, std::size_t before, Counts& counts,
                                bool asciiPattern, const std::atomic<bool>& cancel, TResultArena& arena)
{
    const auto decide = [&] {
        if (!counts.DecidedUtf8) {
            counts.Utf8 = IsValidUtf8(data, size);
            counts.DecidedUtf8 = true;
        }
    };
    if (!asciiPattern)
        decide();
    const TSearchEngine* engine = FUtf8Engine.get();
    if (!asciiPattern && !counts.Utf8) {
        if (!FLatin1Engine)
            return;
        engine = FLatin1Engine.get();
    }

    const TResultLine* line = nullptr;
    std::size_t lineStart = 0;
    std::size_t columnBytes = 0; // bytes of the line before the last match
    int columnUnits = 0;         // the same, as UTF-16 code units
    engine->FindAll(data, size, [&](const TSynSearchMatch& match) {
        if (cancel.load(std::memory_order_relaxed) || match.offset >= before)
            return false;
        decide();
        if (!counts.File)
            counts.File = arena.AddFile(DecodeFileName(*counts.Path), counts.Utf8);
        if (!line || match.lineStart != lineStart) {
            lineStart = match.lineStart;
            counts.Add(CountLineEnds(data + counts.CountedTo, lineStart - counts.CountedTo));
            counts.CountedTo = lineStart;
            const char* lineEnd = std::find_if(data + match.offset + match.length, data + size, IsLineEnd);
            line = arena.AddLine(counts.File, data + lineStart, static_cast<std::size_t>(lineEnd - (data + lineStart)),
                                 static_cast<std::uint32_t>(counts.LineEnds + 1));
            columnBytes = 0;
            columnUnits = 0;
        }
        const std::size_t column = match.offset - lineStart;
        columnUnits += CodeUnits(data + lineStart + columnBytes, column - columnBytes, counts.Utf8);
        columnBytes = column;
        ResultInfo& row = arena.AddRow();
        row.Position = counts.Base + static_cast<qint64>(match.offset) + counts.OneByteEnds;
        row.Line = line;
        row.MatchStart = columnUnits + 1;
        row.MatchEnd = row.MatchStart + CodeUnits(data + match.offset, match.length, counts.Utf8);
        return true;
    });
}

// The scan's threads keep their full share of the processors, but as work
// that nobody watches from moment to moment: they do not take a processor
// from the window's thread when they wake, so the window answers at once
// while a build keeps every processor busy.
namespace {

void MarkAsBatchWork()
{
    const sched_param parameters{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
}

} // namespace

// --- TFileScan -------------------------------------------------------------

TFileScan::TFileScan(TScanRequest request, std::function<void()> onRowsReady, int workers)
    : FRequest(std::move(request)), FOnRowsReady(std::move(onRowsReady)),
      FWorkerCount(workers > 0 ? workers : std::max(1, static_cast<int>(std::thread::hardware_concurrency())))
{
}

TFileScan::~TFileScan()
{
    Cancel();
    Wait();
}

void TFileScan::Start()
{
    FWorkersRunning = FWorkerCount;
    FThreads.emplace_back([this] { Walk(); });
    for (int index = 0; index < FWorkerCount; ++index)
        FThreads.emplace_back([this] { Work(); });
}

void TFileScan::Cancel()
{
    {
        const std::lock_guard lock(FLock);
        if (!FFinished && !FThreads.empty())
            FWasCancelled = true;
        FCancel = true;
    }
    FJobsChanged.notify_all();
    FOrderAdvanced.notify_all();
}

bool TFileScan::WasCancelled() const
{
    const std::lock_guard lock(FLock);
    return FWasCancelled;
}

void TFileScan::Wait()
{
    for (std::thread& thread : FThreads)
        if (thread.joinable())
            thread.join();
}

TResultList TFileScan::TakeRows(bool& finished)
{
    const std::lock_guard lock(FLock);
    FNotified = false;
    finished = FFinished;
    return std::exchange(FReady, {});
}

bool TFileScan::TryTakeRows(TResultList& rows, bool& finished)
{
    const std::unique_lock lock(FLock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    FNotified = false;
    finished = FFinished;
    rows = std::exchange(FReady, {});
    return true;
}

// Runs on the walking thread.
void TFileScan::Walk()
{
    MarkAsBatchWork();
    const std::string root = EncodeFileName(IncludeTrailingPathDelimiter(FRequest.Folder)).toStdString();
    TSearchScope scope(FRequest.Scope, root);
    const bool excluded = scope.ExcludesRoot();
    if (!excluded) {
        const TNameOrder order;
        WalkFolder(root, scope, order);
    }
    {
        const std::lock_guard lock(FLock);
        FFolderExcluded = excluded;
        FIgnoreFileProblems = scope.IgnoreFileProblems();
        FWalkDone = true;
    }
    FJobsChanged.notify_all();
}

bool TFileScan::FolderExcluded() const
{
    const std::lock_guard lock(FLock);
    return FFolderExcluded;
}

TIgnoreFileProblems TFileScan::IgnoreFileProblems() const
{
    const std::lock_guard lock(FLock);
    return FIgnoreFileProblems;
}

// Reads the whole folder before descending, so that only one folder is open
// at a time however deep the tree is.
void TFileScan::WalkFolder(const std::string& folder, TSearchScope& scope, const TNameOrder& order)
{
    std::vector<std::pair<std::string, unsigned char>> entries;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        if (!Vanished(errno))
            ++FUnreadableFolders;
        return;
    }
    TIgnoreFolderListing listing{false, false, false};
    for (;;) {
        errno = 0; // readdir tells its end from an error only by errno
        const dirent* entry = ::readdir(directory);
        if (!entry) {
            if (errno != 0)
                ++FUnreadableFolders; // the entries listed so far are still searched
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        listing.HasGitignore = listing.HasGitignore || name == ".gitignore";
        listing.HasIgnore = listing.HasIgnore || name == ".ignore";
        listing.HasGit = listing.HasGit || name == ".git";
        entries.emplace_back(name, entry->d_type);
    }
    ::closedir(directory);
    scope.Enter(folder, listing);
    for (const qsizetype index : NameOrder(entries, order)) {
        if (Cancelled())
            break;
        auto& [name, type] = entries[static_cast<std::size_t>(index)];
        std::string path = folder + name;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::lstat(path.c_str(), &status) != 0) {
                if (!Vanished(errno))
                    ++FUnreadableFiles;
                continue;
            }
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : S_ISLNK(status.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        if (scope.Skips(path, name, type == DT_DIR))
            continue;
        if (type == DT_DIR) {
            if (FRequest.IncludeSubfolders)
                WalkFolder(path + '/', scope, order);
        } else if (type == DT_REG) {
            if (scope.FitsMasks(name))
                Enqueue(std::move(path));
        } else if (type == DT_LNK && scope.FitsMasks(name)) {
            // A link to a file is searched; a link to a folder is not followed.
            struct stat status {};
            if (::stat(path.c_str(), &status) == 0) {
                if (S_ISREG(status.st_mode))
                    Enqueue(std::move(path));
            } else if (!Vanished(errno)) {
                ++FUnreadableFiles;
            }
        }
    }
    scope.Leave();
}

bool TFileScan::Enqueue(std::string path)
{
    std::unique_lock lock(FLock);
    // A full queue lets the walk sleep until the workers have taken half of
    // it: waking it for every job taken would cost two thread switches a file.
    if (FJobs.size() >= MaxQueuedJobs)
        FJobsChanged.wait(lock, [this] { return FJobs.size() <= MaxQueuedJobs / 2 || Cancelled(); });
    if (Cancelled())
        return false;
    FJobs.push_back({FFilesFound++, std::move(path)});
    lock.unlock();
    FJobsChanged.notify_all();
    return true;
}

// Runs on each worker thread.
void TFileScan::Work()
{
    MarkAsBatchWork();
    TFileSearcher searcher(FRequest.SearchText, FRequest.MatchCase, FRequest.WholeWord, FRequest.RegularExpression);
    const auto arena = std::make_shared<TResultArena>();
    TResultList rows;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(FLock);
            FJobsChanged.wait(lock, [this] { return !FJobs.empty() || FWalkDone || Cancelled(); });
            if (Cancelled() || FJobs.empty())
                break;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            if (FJobs.size() == MaxQueuedJobs / 2)
                FJobsChanged.notify_all();
            FOrderAdvanced.wait(lock, [&] { return job.Sequence < FNextSequence + MaxFilesAhead || Cancelled(); });
            if (Cancelled())
                break;
        }
        rows.Clear();
        const TFileSearcher::TOutcome outcome = searcher.Search(job.Path, FCancel, *arena, [&] {
            arena->TakeRows(rows);
            Deliver(job.Sequence, rows, false);
        });
        if (outcome == TFileSearcher::TOutcome::Unreadable)
            ++FUnreadableFiles;
        arena->TakeRows(rows);
        Deliver(job.Sequence, rows, true);
    }
    const std::lock_guard lock(FLock);
    if (--FWorkersRunning == 0) {
        FFinished = true;
        NotifyLocked();
    }
}

void TFileScan::Deliver(std::uint64_t sequence, TResultList& rows, bool last)
{
    const std::lock_guard lock(FLock);
    if (Cancelled())
        return;
    if (sequence != FNextSequence) {
        // Not its turn: a piece stays with the worker, a whole file waits here.
        if (last)
            FWaiting[sequence] = std::move(rows);
        return;
    }
    FReady.Append(rows);
    rows.Clear();
    if (last) {
        ++FNextSequence;
        for (auto next = FWaiting.begin(); next != FWaiting.end() && next->first == FNextSequence;
             next = FWaiting.erase(next), ++FNextSequence)
            FReady.Append(next->second);
        FOrderAdvanced.notify_all();
    }
    if (!FReady.empty())
        NotifyLocked();
}

void TFileScan::NotifyLocked()
{
    if (FNotified)
        return;
    FNotified = true;
    if (FOnRowsReady)
        FOnRowsReady();
}
