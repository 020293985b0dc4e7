/*
 * Parses ctags output into a compact index and answers lookups from it. Names and scopes are
 * appended to one byte string, and entries hold offsets and lengths into it; file names and kinds
 * are stored once and numbered. ReadFile feeds whole lines to Read, which passes each one to
 * ReadLine. Finish must then be called to build the by-name order that Definitions searches, and
 * WithFile builds a new index by copying entries one by one. Every query turns entries back into
 * TTag values through TagOf.
 */
#include "search/Tagsindex.h"

#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Keys of extension fields that say something other than the scope.
bool IsScopeKey(std::string_view key)
{
    // Any key not on this list counts as a scope, e.g. "class:Shape" or "namespace:io".
    static const std::string_view Others[] = {"line", "kind", "file", "signature", "typeref", "access", "inherits",
                                              "language", "end", "roles", "extras", "implementation", "nth", "epoch"};
    return std::find(std::begin(Others), std::end(Others), key) == std::end(Others);
}

bool ParseNumber(std::string_view text, std::uint32_t& value)
{
    // Nine digits at most, so value * 10 cannot overflow 32 bits.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + std::uint32_t(c - '0');
    }
    // Zero counts as no line number, which ReadLine rejects.
    return value > 0;
}

QString Text(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

std::uint32_t TTagsIndex::Store(std::string_view bytes)
{
    // Offsets are 32 bits; ReadLine stops adding lines once FBytes is past UINT32_MAX / 2.
    const auto offset = std::uint32_t(FBytes.size());
    FBytes.append(bytes);
    return offset;
}

std::uint32_t TTagsIndex::FileNumber(std::string_view file)
{
    // try_emplace adds only a new name, numbered by FFiles's size, so a file's number is its index
    // in FFiles.
    const auto [found, added] = FFileNumbers.try_emplace(std::string(file), std::uint32_t(FFiles.size()));
    if (added)
        FFiles.emplace_back(file);
    return found->second;
}

std::uint16_t TTagsIndex::KindNumber(std::string_view kind)
{
    // A linear search, suited to a short list of kinds.
    const auto found = std::find(FKinds.begin(), FKinds.end(), kind);
    if (found != FKinds.end())
        return std::uint16_t(found - FKinds.begin());
    // Past 65535 kinds, every further kind becomes kind 0.
    if (FKinds.size() >= UINT16_MAX)
        return 0;
    FKinds.emplace_back(kind);
    return std::uint16_t(FKinds.size() - 1);
}

bool TTagsIndex::ReadLine(std::string_view line)
{
    // Lines ending in CR LF are read like lines ending in LF.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string_view fields[3];
    // Splits off the name, file and address; only the address may end the line, so a line with
    // fewer than two tabs is rejected.
    for (std::string_view& field : fields) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos && &field != &fields[2])
            return false;
        field = line.substr(0, tab);
        line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    }
    const std::string_view name = fields[0], file = fields[1];
    // Each length must fit its 16-bit field in TEntry.
    if (name.empty() || name.size() > UINT16_MAX || file.empty() || FBytes.size() > UINT32_MAX / 2)
        return false;
    std::uint32_t number = 0;
    // The address is a line number ("12;\"") or a pattern, then the line
    // comes in a "line:" field.
    std::string_view address = fields[2];
    if (const std::size_t end = address.find(";\""); end != std::string_view::npos)
        address = address.substr(0, end);
    ParseNumber(address, number);
    std::string_view kind, scope;
    while (!line.empty()) {
        const std::size_t tab = line.find('\t');
        const std::string_view field = line.substr(0, tab);
        line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
        const std::size_t colon = field.find(':');
        // A field without a colon is the kind in its short form, and the first such field wins.
        if (colon == std::string_view::npos) {
            if (kind.empty())
                kind = field;
        } else if (field.substr(0, colon) == "line") {
            ParseNumber(field.substr(colon + 1), number);
        } else if (field.substr(0, colon) == "kind") {
            // A "kind:function" field overrides any short kind.
            kind = field.substr(colon + 1);
        } else if (scope.empty() && IsScopeKey(field.substr(0, colon)) && field.size() <= UINT16_MAX) {
            scope = field;
        }
    }
    // With no line number from either the address or "line:", there is no tag.
    if (number == 0)
        return false;
    TEntry entry{};
    // The mask lets Search skip an entry by a bit test before it scores the name.
    entry.Mask = LetterMask(name);
    entry.Name = Store(name);
    entry.NameLength = std::uint16_t(name.size());
    entry.Scope = Store(scope);
    entry.ScopeLength = std::uint16_t(scope.size());
    entry.Line = number;
    entry.File = FileNumber(file);
    entry.Kind = KindNumber(kind);
    FTags.push_back(entry);
    return true;
}

std::uint64_t TTagsIndex::Read(std::string_view text)
{
    std::uint64_t skipped = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Lines starting "!_" are pseudo-tags about the file, not symbols; they are skipped
        // without being counted.
        if (line.empty() || line.starts_with("!_"))
            continue;
        // Lines that are too long or malformed are counted in FSkipped.
        if (line.size() > LongestLine || !ReadLine(line))
            ++skipped;
    }
    FSkipped += skipped;
    return skipped;
}

bool TTagsIndex::ReadFile(const QString& path, QString* error)
{
    // The path is opened by its encoded bytes, and TFileDescriptor closes the descriptor.
    TFileDescriptor file(::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Read in pieces of whole lines; a line longer than a piece is skipped
    // up to its end.
    std::string buffer(1 << 20, '\0');
    // Bytes kept from earlier reads: the unfinished line after the last newline.
    std::size_t held = 0;
    bool skippingLongLine = false;
    for (;;) {
        // Each read appends after the held bytes, and a read of 0 means end of file.
        const ssize_t count = ::read(file.get(), buffer.data() + held, buffer.size() - held);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        held += std::size_t(count);
        std::string_view text(buffer.data(), held);
        // Drops the rest of an over-long line up to its newline; if this piece has no newline and
        // the file goes on, the whole piece is dropped.
        if (skippingLongLine) {
            const std::size_t end = text.find('\n');
            if (end == std::string_view::npos && count > 0) {
                held = 0;
                continue;
            }
            skippingLongLine = false;
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        }
        // At end of file, everything held counts as the last line, even without a newline.
        const std::size_t lastEnd = count == 0 ? text.size() : text.rfind('\n');
        if (lastEnd == std::string_view::npos) {
            // A full buffer with no newline holds a line over 1 MiB: it is counted once, dropped,
            // and skipped up to its end. Otherwise the loop waits for more bytes.
            if (text.size() == buffer.size()) {
                ++FSkipped;
                skippingLongLine = true;
                held = 0;
            }
            continue;
        }
        // Only whole lines reach Read, which skips any that are longer than LongestLine.
        Read(text.substr(0, lastEnd));
        const std::string_view rest = count == 0 ? std::string_view() : text.substr(lastEnd + 1);
        // The unfinished last line moves to the front, to be completed by the next read.
        std::memmove(buffer.data(), rest.data(), rest.size());
        held = rest.size();
        if (count == 0)
            return true;
    }
}

void TTagsIndex::Finish()
{
    // Entry numbers sorted by name bytes; the stable sort keeps reading order among equal names.
    FByName.resize(FTags.size());
    for (std::uint32_t i = 0; i < FByName.size(); ++i)
        FByName[i] = i;
    std::stable_sort(FByName.begin(), FByName.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return NameOf(FTags[a]) < NameOf(FTags[b]); });
}

TTag TTagsIndex::TagOf(const TEntry& entry) const
{
    // A kind number outside FKinds gives an empty kind.
    return {Text(NameOf(entry)), DecodeFileName(QByteArray::fromStdString(FFiles[entry.File])), int(entry.Line),
            entry.Kind < FKinds.size() ? Text(FKinds[entry.Kind]) : QString(),
            Text(std::string_view(FBytes.data() + entry.Scope, entry.ScopeLength))};
}

std::vector<TTag> TTagsIndex::Definitions(const QString& name, const QString& preferredFile) const
{
    const std::string bytes = name.toStdString();
    // equal_range calls the comparator both entry-first and name-first, and the type test picks
    // the side. Bytes are compared, so letter case counts.
    const auto range = std::equal_range(FByName.begin(), FByName.end(), bytes, [this](const auto& a, const auto& b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::uint32_t>)
            return NameOf(FTags[a]) < std::string_view(b);
        else
            return std::string_view(a) < NameOf(FTags[b]);
    });
    std::vector<TTag> tags;
    for (auto entry = range.first; entry != range.second; ++entry)
        tags.push_back(TagOf(FTags[*entry]));
    // When "b.cpp" is preferred, a.cpp:5, b.cpp:9, a.cpp:2 become b.cpp:9, a.cpp:2, a.cpp:5.
    std::stable_sort(tags.begin(), tags.end(), [&](const TTag& a, const TTag& b) {
        const bool aPreferred = a.File == preferredFile, bPreferred = b.File == preferredFile;
        if (aPreferred != bPreferred)
            return aPreferred;
        return a.File != b.File ? a.File < b.File : a.Line < b.Line;
    });
    return tags;
}

std::vector<TTag> TTagsIndex::FileSymbols(const QString& file) const
{
    // The file is looked up by its encoded bytes, as FFiles stores it; an unknown file gives an
    // empty list.
    const auto found = FFileNumbers.find(EncodeFileName(file).toStdString());
    std::vector<TTag> tags;
    if (found == FFileNumbers.end())
        return tags;
    for (const TEntry& entry : FTags)
        if (entry.File == found->second)
            tags.push_back(TagOf(entry));
    std::stable_sort(tags.begin(), tags.end(), [](const TTag& a, const TTag& b) { return a.Line < b.Line; });
    return tags;
}

std::vector<TTag> TTagsIndex::AllSymbols() const
{
    std::vector<TTag> tags;
    tags.reserve(FTags.size());
    for (const TEntry& entry : FTags)
        tags.push_back(TagOf(entry));
    std::stable_sort(tags.begin(), tags.end(),
                     [](const TTag& a, const TTag& b) { return a.File != b.File ? a.File < b.File : a.Line < b.Line; });
    return tags;
}

std::vector<TTag> TTagsIndex::Search(const TFuzzyQuery& query, std::size_t limit) const
{
    struct THit {
        int Score;
        std::uint32_t Entry;
    };
    // Higher score first; equal scores go by name bytes.
    const auto better = [this](const THit& a, const THit& b) {
        if (a.Score != b.Score)
            return a.Score > b.Score;
        return NameOf(FTags[a.Entry]) < NameOf(FTags[b.Entry]);
    };
    std::vector<THit> best;
    const std::uint64_t mask = query.Mask();
    for (std::uint32_t i = 0; i < FTags.size(); ++i) {
        const TEntry& entry = FTags[i];
        // Entries whose mask lacks any bit of the query's mask are skipped without scoring.
        if ((entry.Mask & mask) != mask)
            continue;
        const int score = query.Score(NameOf(entry), 0);
        if (score == TFuzzyQuery::NoMatch)
            continue;
        const THit hit{score, i};
        // KeepBest holds at most limit hits in a heap ordered by better, and sort_heap then puts
        // them best first.
        KeepBest(best, hit, limit, better);
    }
    std::sort_heap(best.begin(), best.end(), better);
    std::vector<TTag> tags;
    for (const THit& hit : best)
        tags.push_back(TagOf(FTags[hit.Entry]));
    return tags;
}

void TTagsIndex::Append(const TTagsIndex& other, std::uint32_t number)
{
    const TEntry& from = other.FTags[number];
    TEntry entry = from;
    // Strings are copied into this index's bytes, and file and kind are numbered again, since the
    // two indexes number them independently.
    entry.Name = Store(other.NameOf(from));
    entry.Scope = Store(std::string_view(other.FBytes.data() + from.Scope, from.ScopeLength));
    entry.File = FileNumber(other.FFiles[from.File]);
    entry.Kind = KindNumber(from.Kind < other.FKinds.size() ? std::string_view(other.FKinds[from.Kind]) : std::string_view());
    FTags.push_back(entry);
}

TTagsIndex TTagsIndex::WithFile(const QString& file, const TTagsIndex& fileTags) const
{
    // Matched by encoded bytes, like FFiles.
    const std::string bytes = EncodeFileName(file).toStdString();
    const auto found = FFileNumbers.find(bytes);
    TTagsIndex result;
    result.FBytes.reserve(FBytes.size());
    result.FTags.reserve(FTags.size() + fileTags.FTags.size());
    // Every entry not in file is copied, in order; a file that is not in the index removes
    // nothing.
    for (std::uint32_t i = 0; i < FTags.size(); ++i)
        if (found == FFileNumbers.end() || FTags[i].File != found->second)
            result.Append(*this, i);
    // The file's new tags go last; Finish sorts by name, and the per-file queries sort by line.
    for (std::uint32_t i = 0; i < fileTags.FTags.size(); ++i)
        result.Append(fileTags, i);
    // The skip count of this index is carried over; fileTags's own skips are not added.
    result.FSkipped = FSkipped;
    result.Finish();
    return result;
}
