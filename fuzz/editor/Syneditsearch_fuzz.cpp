// Checks the plain-text search engine against a naive reference written from
// its documented rules, for every combination of its options (match case,
// whole word, Latin-1), besides "no crash, no hang, no sanitizer report":
// - FindAll reports exactly the reference's matches, in order, with their
//   lines, columns and line starts;
// - FindNext, forwards and backwards, from offsets taken from the input, finds
//   the reference's next match;
// - a sink that returns false stops the search at once.
// Input: one byte for the pattern's length (at most 32), the pattern, then the
// text. A text file makes a fine seed: its first byte is then a length.
#include "editor/Syneditsearch.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Broken(const char* what, std::string_view pattern, int options)
{
    std::fprintf(stderr, "%s: pattern of %zu bytes, options %d\n", what, pattern.size(), options);
    std::abort();
}

unsigned char Fold(unsigned char c, bool latin1)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    if (latin1 && c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    return c;
}

bool WordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

struct TReference {
    std::string_view Text;
    std::string_view Pattern;
    bool MatchCase, WholeWord, Latin1;

    bool MatchesAt(std::size_t at) const
    {
        if (Pattern.empty() || Pattern.find_first_of("\r\n") != std::string_view::npos
            || at + Pattern.size() > Text.size())
            return false;
        for (std::size_t i = 0; i < Pattern.size(); ++i) {
            auto t = static_cast<unsigned char>(Text[at + i]);
            auto p = static_cast<unsigned char>(Pattern[i]);
            if (MatchCase ? t != p : Fold(t, Latin1) != Fold(p, Latin1))
                return false;
        }
        if (WholeWord) {
            if (at > 0 && WordByte(static_cast<unsigned char>(Text[at - 1])))
                return false;
            const std::size_t end = at + Pattern.size();
            if (end < Text.size() && WordByte(static_cast<unsigned char>(Text[end])))
                return false;
        }
        return true;
    }

    std::vector<TSynSearchMatch> All() const
    {
        std::vector<TSynSearchMatch> matches;
        std::size_t line = 0, lineStart = 0;
        for (std::size_t at = 0; at < Text.size();) {
            if (MatchesAt(at)) {
                matches.push_back({at, Pattern.size(), line, at - lineStart, lineStart});
                at += Pattern.size();
                continue;
            }
            const char c = Text[at++];
            if (c == '\n' || (c == '\r' && (at == Text.size() || Text[at] != '\n'))) {
                ++line;
                lineStart = at;
            }
        }
        return matches;
    }

    std::optional<TSynSearchHit> Next(std::size_t from, bool backwards) const
    {
        from = std::min(from, Text.size());
        if (!backwards) {
            for (std::size_t at = from; at < Text.size(); ++at)
                if (MatchesAt(at))
                    return TSynSearchHit{at, Pattern.size()};
            return std::nullopt;
        }
        for (std::size_t at = from + 1; at-- > 0;)
            if (at + Pattern.size() <= from && MatchesAt(at))
                return TSynSearchHit{at, Pattern.size()};
        return std::nullopt;
    }
};

bool SameMatch(const TSynSearchMatch& a, const TSynSearchMatch& b)
{
    return a.offset == b.offset && a.length == b.length && a.line == b.line && a.column == b.column
        && a.lineStart == b.lineStart;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t patternLength = std::min<std::size_t>(data[0] % 33, size - 1);
    const std::string_view pattern(reinterpret_cast<const char*>(data) + 1, patternLength);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1 + patternLength, size - 1 - patternLength);

    static TSynEditSearch engine;
    engine.SetPattern(pattern);
    for (int options = 0; options < 8; ++options) {
        const TReference reference{text, pattern, (options & 1) != 0, (options & 2) != 0, (options & 4) != 0};
        engine.SetMatchCase(reference.MatchCase);
        engine.SetWholeWord(reference.WholeWord);
        engine.SetLatin1(reference.Latin1);

        const std::vector<TSynSearchMatch> expected = reference.All();
        std::vector<TSynSearchMatch> found;
        const std::size_t count = engine.FindAll(text.data(), text.size(), [&found](const TSynSearchMatch& match) {
            found.push_back(match);
            return true;
        });
        if (count != found.size() || found.size() != expected.size())
            Broken("FindAll found another number of matches", pattern, options);
        for (std::size_t i = 0; i < found.size(); ++i)
            if (!SameMatch(found[i], expected[i]))
                Broken("FindAll found another match", pattern, options);
        if (!expected.empty()) {
            std::size_t calls = 0;
            const std::size_t stopped = engine.FindAll(text.data(), text.size(), [&calls](const TSynSearchMatch&) {
                ++calls;
                return false;
            });
            if (calls != 1 || stopped > 1)
                Broken("FindAll went on after the sink said stop", pattern, options);
        }

        // From the start, the end, past the end, each match's edges and a
        // few places in between.
        std::vector<std::size_t> froms = {0, text.size(), text.size() + 5, text.size() / 2, text.size() / 3};
        for (const TSynSearchMatch& match : expected) {
            froms.push_back(match.offset);
            froms.push_back(match.offset + 1);
            froms.push_back(match.offset + match.length);
            if (froms.size() > 20)
                break;
        }
        for (const std::size_t from : froms)
            for (const bool backwards : {false, true})
                if (engine.FindNext(text.data(), text.size(), from, backwards) != reference.Next(from, backwards))
                    Broken(backwards ? "FindNext backwards disagrees" : "FindNext forwards disagrees", pattern, options);
    }
    return 0;
}
