#include "editor/Regexsearch.h"

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using re2::RE2;
using re2::StringPiece;

constexpr std::size_t NoPosition = std::numeric_limits<std::size_t>::max();

// Memory each compiled expression may take, most of it for the cache of its
// automaton: more than RE2's default, so that patterns with many states
// stay on the fast automaton instead of the slower simulation.
constexpr std::int64_t MaxMemory = 64 << 20;

// Literals shorter than this are not worth looking for before the
// expression runs: they would be found on nearly every line.
constexpr int MinAtomLength = 2;

bool IsLineEndByte(char byte)
{
    return byte == '\n' || byte == '\r';
}

// The end of the line that holds `position`: its first CR or LF, or size.
std::size_t LineEndFrom(const char* data, std::size_t size, std::size_t position)
{
    while (position < size && !IsLineEndByte(data[position]))
        ++position;
    return position;
}

// Line ends in [from, to): every LF and every CR not followed by LF (bytes up
// to size decide).
std::size_t CountLineEnds(const char* data, std::size_t size, std::size_t from, std::size_t to)
{
    std::size_t count = static_cast<std::size_t>(std::count(data + from, data + to, '\n'));
    for (const char* at = data + from; (at = static_cast<const char*>(std::memchr(at, '\r', to - (at - data))));) {
        const auto index = static_cast<std::size_t>(at - data);
        if (index + 1 >= size || data[index + 1] != '\n')
            ++count;
        ++at;
        if (at >= data + to)
            break;
    }
    return count;
}

// The alternatives of `pattern` when it is nothing but plain ASCII text
// separated by "|" (no character RE2 gives a meaning, no empty
// alternative); else none.
std::vector<std::string> LiteralAlternatives(std::string_view pattern)
{
    std::vector<std::string> alternatives;
    std::string_view rest = pattern;
    for (;;) {
        const std::size_t bar = rest.find('|');
        const std::string_view alternative = rest.substr(0, bar);
        const bool plain = !alternative.empty() && std::all_of(alternative.begin(), alternative.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 0x20 && byte < 0x7F && !std::strchr("\\^$.?*+()[]{}", c);
        });
        if (!plain)
            return {};
        alternatives.emplace_back(alternative);
        if (bar == std::string_view::npos)
            return alternatives;
        rest.remove_prefix(bar + 1);
    }
}

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// Adapts a callable to TRegexSearch::TMatchHandler.
template <class Function>
class THandler final : public TRegexSearch::TMatchHandler {
public:
    explicit THandler(Function function) : FFunction(std::move(function)) {}
    bool operator()(std::size_t start, std::size_t end, std::size_t lineStart) override
    {
        return FFunction(start, end, lineStart);
    }

private:
    Function FFunction;
};

template <class Function>
THandler<Function> Handler(Function function)
{
    return THandler<Function>(std::move(function));
}

} // namespace

// What a pattern and its options compile to.
struct TRegexSearch::TCompiled {
    std::string Error;
    // For one line as the whole text: "^" and "$" are its ends.
    std::unique_ptr<RE2> Line;
    // For a run of lines that end in LF alone: the same with "^" and "$" at
    // every LF.
    std::unique_ptr<RE2> Lines;
    // Literals one of which every match holds (ignoring case): only lines
    // that hold one are given to the expression. Empty when no such set is
    // known.
    std::vector<TSynEditSearch> Atoms;
    // Whether ignoring case lets an atom's or a literal alternative's "k" or
    // "s" match a character beyond ASCII (the Kelvin and long-s signs), which
    // the literal search would not see.
    bool AtomsMissUnicodeFolds = false;
    // The pattern's alternatives, when each is plain ASCII text: the
    // expression then means "the leftmost of these, the first listed where
    // two start together", which literal searches find without it.
    std::vector<TSynEditSearch> Literals;
};

TRegexSearch::TRegexSearch() = default;
TRegexSearch::~TRegexSearch() = default;

void TRegexSearch::SetPattern(std::string_view pattern)
{
    FPattern.assign(pattern);
    FCompiled.reset();
}

void TRegexSearch::SetMatchCase(bool matchCase)
{
    FMatchCase = matchCase;
    FCompiled.reset();
}

void TRegexSearch::SetWholeWord(bool wholeWord)
{
    FWholeWord = wholeWord;
}

void TRegexSearch::SetLatin1(bool latin1)
{
    FLatin1 = latin1;
    FCompiled.reset();
}

const TRegexSearch::TCompiled* TRegexSearch::Compiled() const
{
    if (FCompiled)
        return FCompiled.get();
    auto compiled = std::make_unique<TCompiled>();
    RE2::Options options;
    options.set_encoding(FLatin1 ? RE2::Options::EncodingLatin1 : RE2::Options::EncodingUTF8);
    options.set_case_sensitive(FMatchCase);
    options.set_never_nl(true); // no match reaches across a line end
    options.set_log_errors(false);
    options.set_max_mem(MaxMemory);
    compiled->Line = std::make_unique<RE2>(StringPiece(FPattern), options);
    if (!compiled->Line->ok()) {
        compiled->Error = compiled->Line->error();
        compiled->Line.reset();
        FCompiled = std::move(compiled);
        return FCompiled.get();
    }
    compiled->Lines = std::make_unique<RE2>("(?m)" + FPattern, options);

    re2::FilteredRE2 filter(MinAtomLength);
    int id = 0;
    filter.Add(StringPiece(FPattern), options, &id);
    std::vector<std::string> atoms;
    filter.Compile(&atoms);
    std::vector<int> unfiltered;
    filter.AllPotentials({}, &unfiltered);
    if (unfiltered.empty() && !atoms.empty() && std::all_of(atoms.begin(), atoms.end(), IsAscii)) {
        for (const std::string& atom : atoms) {
            TSynEditSearch& literal = compiled->Atoms.emplace_back();
            literal.SetPattern(atom);
            literal.SetLatin1(FLatin1);
            if (!FMatchCase && !FLatin1 && atom.find_first_of("ks") != std::string::npos)
                compiled->AtomsMissUnicodeFolds = true;
        }
    }
    for (const std::string& alternative : LiteralAlternatives(FPattern)) {
        TSynEditSearch& literal = compiled->Literals.emplace_back();
        literal.SetPattern(alternative);
        literal.SetMatchCase(FMatchCase);
        literal.SetLatin1(FLatin1);
        if (!FMatchCase && !FLatin1 && alternative.find_first_of("kKsS") != std::string::npos)
            compiled->AtomsMissUnicodeFolds = true;
    }
    FCompiled = std::move(compiled);
    return FCompiled.get();
}

bool TRegexSearch::IsValid() const
{
    return Compiled()->Line != nullptr;
}

std::string TRegexSearch::Error() const
{
    return Compiled()->Error;
}

bool TRegexSearch::IsWholeWord(const char* lineData, std::size_t lineSize, std::size_t start, std::size_t end) const
{
    if (start > 0 && TSynEditSearch::IsWordByte(static_cast<unsigned char>(lineData[start - 1])))
        return false;
    return end >= lineSize || !TSynEditSearch::IsWordByte(static_cast<unsigned char>(lineData[end]));
}

// One past `position`, and past the rest of its character in UTF-8, so that
// a search never starts inside a character.
std::size_t TRegexSearch::NextCharacter(const char* data, std::size_t size, std::size_t position) const
{
    ++position;
    if (!FLatin1)
        while (position < size && (static_cast<unsigned char>(data[position]) & 0xC0) == 0x80)
            ++position;
    return position;
}

// The line [lineStart, lineEnd) alone is the expression's text.
bool TRegexSearch::AtomIn(const char* data, std::size_t size) const
{
    for (const TSynEditSearch& atom : Compiled()->Atoms)
        if (atom.FindNext(data, size, 0, false))
            return true;
    return false;
}

bool TRegexSearch::ScanLine(const char* data, std::size_t lineStart, std::size_t lineEnd,
                            TMatchHandler& onMatch, bool candidate) const
{
    const RE2& expression = *Compiled()->Line;
    const StringPiece line(data + lineStart, lineEnd - lineStart);
    const std::size_t size = line.size();
    std::size_t position = 0;
    bool reported = false;
    while (position <= size) {
        StringPiece match;
        if (!expression.Match(line, position, size, RE2::UNANCHORED, &match, 1))
            return true;
        const auto start = static_cast<std::size_t>(match.data() - line.data());
        const std::size_t end = start + match.size();
        if (FWholeWord && !IsWholeWord(line.data(), size, start, end)) {
            position = NextCharacter(line.data(), size, start);
            continue;
        }
        if (start == end)
            return reported || onMatch(lineStart + start, lineStart + end, lineStart);
        if (!onMatch(lineStart + start, lineStart + end, lineStart))
            return false;
        reported = true;
        position = end;
        // A further match needs an atom of its own (a match holds one),
        // and a look for it costs less than a call of the expression.
        if (candidate && !AtomIn(line.data() + end, size - end))
            return true;
    }
    return true;
}

bool TRegexSearch::ScanEachLine(const char* data, std::size_t size, std::size_t begin, std::size_t end,
                                TMatchHandler& onMatch) const
{
    for (std::size_t lineStart = begin; lineStart < end;) {
        const std::size_t lineEnd = LineEndFrom(data, size, lineStart);
        if (!ScanLine(data, lineStart, lineEnd, onMatch))
            return false;
        if (lineEnd >= size)
            break;
        lineStart = lineEnd + (data[lineEnd] == '\r' && lineEnd + 1 < size && data[lineEnd + 1] == '\n' ? 2 : 1);
    }
    return true;
}

// Lines that end in LF alone are searched as one text with "^" and "$" at
// every LF: one call of the expression per match instead of one per line.
// The matches are those ScanEachLine would find.
bool TRegexSearch::ScanWhole(const char* data, std::size_t size, std::size_t begin, std::size_t end,
                             TMatchHandler& onMatch) const
{
    (void)size;
    const RE2& expression = *Compiled()->Lines;
    const StringPiece text(data + begin, end - begin);
    const std::size_t length = text.size();
    const char* bytes = text.data();
    const auto lineEndFrom = [&](std::size_t position) {
        const void* found = std::memchr(bytes + position, '\n', length - position);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : length;
    };
    std::size_t lineStart = 0;
    std::size_t lineEnd = lineEndFrom(0);
    std::size_t lastReportedLine = NoPosition;
    std::size_t position = 0;
    while (position <= length) {
        StringPiece match;
        if (!expression.Match(text, position, length, RE2::UNANCHORED, &match, 1))
            return true;
        const auto start = static_cast<std::size_t>(match.data() - bytes);
        const std::size_t matchEnd = start + match.size();
        if (start == length && length > 0 && bytes[length - 1] == '\n')
            return true; // the start of the next line, which is not in the range
        if (start > lineEnd) {
            const void* lastLineEnd = memrchr(bytes + lineEnd, '\n', start - lineEnd);
            lineStart = static_cast<std::size_t>(static_cast<const char*>(lastLineEnd) - bytes) + 1;
            lineEnd = lineEndFrom(start);
        }
        if (FWholeWord && !IsWholeWord(bytes + lineStart, lineEnd - lineStart, start - lineStart, matchEnd - lineStart)) {
            position = NextCharacter(bytes, length, start);
            continue;
        }
        if (start == matchEnd) {
            if (lastReportedLine != lineStart && !onMatch(begin + start, begin + matchEnd, begin + lineStart))
                return false;
            position = lineEnd + 1;
            continue;
        }
        if (!onMatch(begin + start, begin + matchEnd, begin + lineStart))
            return false;
        lastReportedLine = lineStart;
        position = matchEnd;
    }
    return true;
}

// Only the lines that hold one of the atoms can hold a match.
bool TRegexSearch::ScanCandidates(const char* data, std::size_t size, std::size_t begin, std::size_t end,
                                  TMatchHandler& onMatch) const
{
    const std::vector<TSynEditSearch>& atoms = Compiled()->Atoms;
    if (atoms.size() == 1) {
        std::size_t searchedTo = begin;
        bool going = true;
        atoms.front().FindAll(data + begin, end - begin, [&](const TSynSearchMatch& found) {
            const std::size_t at = begin + found.offset;
            if (at < searchedTo)
                return true;
            const std::size_t lineEnd = LineEndFrom(data, size, at + found.length);
            going = ScanLine(data, begin + found.lineStart, lineEnd, onMatch, true);
            searchedTo = lineEnd + 1;
            return going;
        });
        return going;
    }
    std::vector<std::size_t> lineStarts;
    for (const TSynEditSearch& atom : atoms) {
        std::size_t searchedTo = begin;
        atom.FindAll(data + begin, end - begin, [&](const TSynSearchMatch& found) {
            const std::size_t at = begin + found.offset;
            if (at >= searchedTo) {
                lineStarts.push_back(begin + found.lineStart);
                searchedTo = LineEndFrom(data, size, at + found.length) + 1;
            }
            return true;
        });
    }
    std::sort(lineStarts.begin(), lineStarts.end());
    lineStarts.erase(std::unique(lineStarts.begin(), lineStarts.end()), lineStarts.end());
    for (const std::size_t lineStart : lineStarts)
        if (!ScanLine(data, lineStart, LineEndFrom(data, size, lineStart), onMatch, true))
            return false;
    return true;
}

// The Kelvin sign is E2 84 AA and the long s C5 BF in UTF-8.
bool TRegexSearch::CandidatesAreSound(const char* data, std::size_t begin, std::size_t end) const
{
    if (!Compiled()->AtomsMissUnicodeFolds)
        return true;
    return !std::memchr(data + begin, '\xE2', end - begin) && !std::memchr(data + begin, '\xC5', end - begin);
}

bool TRegexSearch::ScanLines(const char* data, std::size_t size, std::size_t begin, std::size_t end,
                             TMatchHandler& onMatch) const
{
    end = std::min(end, size);
    if (begin >= end || !IsValid())
        return true;
    if (!Compiled()->Atoms.empty() && CandidatesAreSound(data, begin, end))
        return ScanCandidates(data, size, begin, end, onMatch);
    if (!std::memchr(data + begin, '\r', end - begin))
        return ScanWhole(data, size, begin, end, onMatch);
    return ScanEachLine(data, size, begin, end, onMatch);
}

namespace {

// The occurrences of one plain alternative in a text, in order, as its own
// search finds them: one after the other, never overlapping.
class TLiteralOccurrences {
public:
    TLiteralOccurrences(const TSynEditSearch& literal, const char* data, std::size_t size)
        : FLiteral(literal), FData(data), FSize(size)
    {
        literal.FindAll(data, size, [this](const TSynSearchMatch& match) {
            FMatches.push_back(match);
            return true;
        });
    }

    // The first occurrence that starts at or after `position`, or null.
    const TSynSearchMatch* From(std::size_t position)
    {
        while (FNext < FMatches.size() && FMatches[FNext].offset < position) {
            const TSynSearchMatch passed = FMatches[FNext++];
            const std::size_t passedEnd = passed.offset + passed.length;
            if (passedEnd <= position)
                continue;
            // `position` lies inside an occurrence, so one that overlaps it
            // (which the search passed over) may start from here: it would
            // lie on the same line, before the next occurrence listed.
            const std::size_t limit = std::min(FSize, passedEnd + passed.length - 1);
            const auto hit = FLiteral.FindNext(FData, limit, position, false);
            if (hit && hit->offset < passedEnd) {
                FMatches[--FNext] = TSynSearchMatch{hit->offset, passed.length, passed.line,
                                                    hit->offset - passed.lineStart, passed.lineStart};
                break;
            }
        }
        return FNext < FMatches.size() ? &FMatches[FNext] : nullptr;
    }

private:
    const TSynEditSearch& FLiteral;
    const char* FData;
    std::size_t FSize;
    std::vector<TSynSearchMatch> FMatches;
    std::size_t FNext = 0;
};

} // namespace

// A pattern of plain alternatives: each is found by the plain engine, which
// counts the lines as well, and the expression's choice is made from them,
// the leftmost occurrence and, of two that start together, the one listed
// first.
std::size_t TRegexSearch::FindAllLiterals(const char* data, std::size_t size, const TSynSearchSink& sink) const
{
    std::vector<TLiteralOccurrences> alternatives;
    for (const TSynEditSearch& literal : Compiled()->Literals)
        alternatives.emplace_back(literal, data, size);
    std::size_t count = 0;
    std::size_t position = 0;
    for (;;) {
        const TSynSearchMatch* chosen = nullptr;
        for (TLiteralOccurrences& alternative : alternatives) {
            const TSynSearchMatch* next = alternative.From(position);
            if (next && (!chosen || next->offset < chosen->offset))
                chosen = next;
        }
        if (!chosen)
            return count;
        const std::size_t start = chosen->offset;
        const std::size_t end = start + chosen->length;
        if (FWholeWord && !IsWholeWord(data, size, start, end)) {
            position = NextCharacter(data, size, start);
            continue;
        }
        ++count;
        if (!sink(*chosen))
            return count;
        position = end;
    }
}

std::size_t TRegexSearch::FindAll(const char* data, std::size_t size, const TSynSearchSink& sink) const
{
    if (!Compiled()->Literals.empty() && CandidatesAreSound(data, 0, size))
        return FindAllLiterals(data, size, sink);
    std::size_t count = 0;
    std::size_t line = 0;
    std::size_t countedTo = 0; // line ends before this are in `line`
    auto handler = Handler([&](std::size_t start, std::size_t end, std::size_t lineStart) {
        if (lineStart > countedTo) {
            line += CountLineEnds(data, size, countedTo, lineStart);
            countedTo = lineStart;
        }
        ++count;
        return sink(TSynSearchMatch{start, end - start, line, start - lineStart, lineStart});
    });
    ScanLines(data, size, 0, size, handler);
    return count;
}

std::optional<TSynSearchHit> TRegexSearch::FindNext(const char* data, std::size_t size, std::size_t fromOffset,
                                                    bool backwards) const
{
    TRegexFind find(*this, fromOffset, backwards);
    while (!find.Step(data, size, NoPosition)) {
    }
    return find.Hit();
}

std::string TRegexSearch::Expand(const char* data, std::size_t size, TSynSearchHit hit,
                                 std::string_view replacement) const
{
    const TCompiled* compiled = Compiled();
    if (!compiled->Line)
        return {};
    const std::size_t lineStart = LineStartAt(data, size, hit.offset);
    const std::size_t lineEnd = LineEndFrom(data, size, hit.offset + hit.length);
    const StringPiece line(data + lineStart, lineEnd - lineStart);
    const int groups = std::max(RE2::MaxSubmatch(StringPiece(replacement.data(), replacement.size())), 0) + 1;
    std::vector<StringPiece> submatches(static_cast<std::size_t>(groups));
    // From the match's start the expression finds the same match again, now
    // with its groups.
    if (!compiled->Line->Match(line, hit.offset - lineStart, line.size(), RE2::ANCHOR_START, submatches.data(),
                               groups)
        || submatches[0].size() != hit.length) {
        submatches.assign(static_cast<std::size_t>(groups), StringPiece());
        submatches[0] = StringPiece(data + hit.offset, hit.length);
    }
    std::string result;
    if (!compiled->Line->Rewrite(&result, StringPiece(replacement.data(), replacement.size()), submatches.data(),
                                 groups))
        return std::string(replacement);
    return result;
}

std::optional<std::string> TRegexSearch::ReplacementError(std::string_view replacement) const
{
    const TCompiled* compiled = Compiled();
    if (!compiled->Line)
        return compiled->Error;
    std::string error;
    if (!compiled->Line->CheckRewriteString(StringPiece(replacement.data(), replacement.size()), &error))
        return error;
    return std::nullopt;
}

// --- TRegexFind ------------------------------------------------------------

TRegexFind::TRegexFind(const TRegexSearch& engine, std::size_t fromOffset, bool backwards)
    : FEngine(engine), FFrom(fromOffset), FBackwards(backwards)
{
}

bool TRegexFind::Step(const char* data, std::size_t size, std::size_t bytes)
{
    if (FFinished)
        return true;
    if (!FStarted) {
        FFrom = std::min(FFrom, size);
        FCursor = FBackwards ? NextLineStart(data, size, FFrom) : LineStartAt(data, size, FFrom);
        FStarted = true;
    }
    bytes = std::max<std::size_t>(bytes, 1);
    FFinished = FBackwards ? StepBackwards(data, size, bytes) : StepForwards(data, size, bytes);
    return FFinished;
}

// A match of the caret's line that starts in front of the caret is passed
// over, and so is an empty match at the caret, so that Find Next moves on.
bool TRegexFind::StepForwards(const char* data, std::size_t size, std::size_t bytes)
{
    if (FCursor >= size)
        return true;
    const std::size_t windowEnd = NextLineStart(data, size, FCursor + std::min(bytes, size - FCursor));
    auto handler = Handler([&](std::size_t start, std::size_t end, std::size_t) {
        if (start < FFrom || (start == end && start == FFrom))
            return true;
        FHit = TSynSearchHit{start, end - start};
        return false;
    });
    FEngine.ScanLines(data, size, FCursor, windowEnd, handler);
    FCursor = windowEnd;
    return FHit.has_value() || FCursor >= size;
}

// The windows go back from the caret; in each, the last match that ends at
// or before the caret wins.
bool TRegexFind::StepBackwards(const char* data, std::size_t size, std::size_t bytes)
{
    if (FCursor == 0)
        return true;
    const std::size_t windowStart = LineStartAt(data, size, FCursor - std::min(bytes, FCursor));
    auto handler = Handler([&](std::size_t start, std::size_t end, std::size_t) {
        if (start > FFrom)
            return false; // the later matches start later still
        if (end <= FFrom && !(start == end && start == FFrom))
            FHit = TSynSearchHit{start, end - start};
        return true;
    });
    FEngine.ScanLines(data, size, windowStart, FCursor, handler);
    FCursor = windowStart;
    return FHit.has_value() || FCursor == 0;
}

std::size_t LineStartAt(const char* data, std::size_t size, std::size_t position)
{
    position = std::min(position, size);
    if (position > 0 && position < size && data[position - 1] == '\r' && data[position] == '\n')
        --position;
    while (position > 0 && !IsLineEndByte(data[position - 1]))
        --position;
    return position;
}

std::size_t NextLineStart(const char* data, std::size_t size, std::size_t position)
{
    if (position >= size)
        return size;
    if (position == 0)
        return 0;
    const char previous = data[position - 1];
    if (previous == '\n' || (previous == '\r' && data[position] != '\n'))
        return position;
    const std::size_t lineEnd = LineEndFrom(data, size, position);
    if (lineEnd >= size)
        return size;
    return lineEnd + (data[lineEnd] == '\r' && lineEnd + 1 < size && data[lineEnd + 1] == '\n' ? 2 : 1);
}

std::string RegexPatternError(std::string_view pattern)
{
    TRegexSearch search;
    search.SetPattern(pattern);
    search.SetMatchCase(true);
    if (search.IsValid())
        return {};
    return "Not a valid regular expression: " + search.Error();
}
