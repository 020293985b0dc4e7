#pragma once

#include "editor/Syneditsearch.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The regular-expression search of Find and Find in Files, over a text's
// bytes, with the vocabulary of TSynEditSearch (matches, hits, sinks).
//
// The engine is RE2: its time is linear in the text whatever the pattern, so
// no pattern a user types can hang the program. The syntax is RE2's (Perl's
// without back-references and look-around).
//
// - A match lies inside one line: lines end at CR LF, LF or CR, as for the
//   plain engine, and no match holds a line end. "^" and "$" are the line's
//   start and end. The empty rest of a text after its last line end is no
//   line.
// - Within a line, matches are found from its start, each search going on
//   where the previous match ended. A match that is empty is reported only
//   when it is the first on its line, and ends the search of that line, so
//   a pattern that matches the empty string finds each line once.
// - MatchCase off folds letter case as RE2 does (every letter of the text's
//   encoding). WholeWord applies the plain engine's rule around each match
//   (TSynEditSearch::IsWordByte on the bytes just outside it); a match that
//   fails it is passed over and the search goes on one character later.
// - Latin1: the text (and the pattern given) are one character per byte;
//   else both are UTF-8.
//
// A pattern that does not compile matches nothing; Error() tells why.
// Compiling happens on the first use after a change. One object must not be
// used by two threads at once; separate objects may search on separate
// threads.
class TRegexSearch final : public TSearchEngine {
public:
    TRegexSearch();
    ~TRegexSearch() override;
    TRegexSearch(const TRegexSearch&) = delete;
    TRegexSearch& operator=(const TRegexSearch&) = delete;

    void SetPattern(std::string_view pattern);
    const std::string& Pattern() const { return FPattern; }
    void SetMatchCase(bool matchCase);
    void SetWholeWord(bool wholeWord);
    void SetLatin1(bool latin1);

    // Whether the pattern compiles; if not, the engine's message.
    bool IsValid() const;
    std::string Error() const;

    std::size_t FindAll(const char* data, std::size_t size, const TSynSearchSink& sink) const override;
    std::optional<TSynSearchHit> FindNext(const char* data, std::size_t size, std::size_t fromOffset,
                                          bool backwards) const override;

    // The replacement of the match `hit` (found by this engine in the same
    // text): `replacement` with \0 standing for the whole match, \1 to \9 for
    // its groups (empty when a group took no part) and \\ for a backslash.
    std::string Expand(const char* data, std::size_t size, TSynSearchHit hit, std::string_view replacement) const;
    // Why `replacement` cannot be expanded for this pattern (a lone
    // backslash, a group the pattern does not have); nullopt when it can.
    std::optional<std::string> ReplacementError(std::string_view replacement) const;

    // Called for each match with its bytes [start, end) and the start of
    // its line; returning false stops the search.
    class TMatchHandler {
    public:
        virtual bool operator()(std::size_t start, std::size_t end, std::size_t lineStart) = 0;

    protected:
        ~TMatchHandler() = default;
    };
    // Reports the matches of the lines that start in [begin, end) to
    // `onMatch`; `begin` must be the start of a line, `end` the start of a
    // line or the size. Returns false when onMatch stopped it.
    bool ScanLines(const char* data, std::size_t size, std::size_t begin, std::size_t end,
                   TMatchHandler& onMatch) const;

private:
    struct TCompiled;
    const TCompiled* Compiled() const;
    // `candidate`: the line holds an atom; the search of the line stops
    // after a match when the rest of the line holds none.
    bool ScanLine(const char* data, std::size_t lineStart, std::size_t lineEnd, TMatchHandler& onMatch,
                  bool candidate = false) const;
    bool AtomIn(const char* data, std::size_t size) const;
    bool ScanEachLine(const char* data, std::size_t size, std::size_t begin, std::size_t end,
                      TMatchHandler& onMatch) const;
    bool ScanWhole(const char* data, std::size_t size, std::size_t begin, std::size_t end,
                   TMatchHandler& onMatch) const;
    bool ScanCandidates(const char* data, std::size_t size, std::size_t begin, std::size_t end,
                        TMatchHandler& onMatch) const;
    std::size_t FindAllLiterals(const char* data, std::size_t size, const TSynSearchSink& sink) const;
    bool CandidatesAreSound(const char* data, std::size_t begin, std::size_t end) const;
    bool IsWholeWord(const char* lineData, std::size_t lineSize, std::size_t start, std::size_t end) const;
    std::size_t NextCharacter(const char* data, std::size_t size, std::size_t position) const;

    std::string FPattern;
    bool FMatchCase = false;
    bool FWholeWord = false;
    bool FLatin1 = false;
    mutable std::unique_ptr<TCompiled> FCompiled; // made by Compiled() after a change
};

// One FindNext of a TRegexSearch done a slice at a time, so that a caller on
// the user-interface thread can search a large text between turns of its
// event loop. The text must stay the same from the first Step to the last;
// its address may change between them.
class TRegexFind {
public:
    TRegexFind(const TRegexSearch& engine, std::size_t fromOffset, bool backwards);

    // Searches about `bytes` more bytes of the text (whole lines); true when
    // the search is over, with its result in Hit().
    bool Step(const char* data, std::size_t size, std::size_t bytes);
    std::optional<TSynSearchHit> Hit() const { return FHit; }
    bool Finished() const { return FFinished; }

private:
    bool StepForwards(const char* data, std::size_t size, std::size_t bytes);
    bool StepBackwards(const char* data, std::size_t size, std::size_t bytes);

    const TRegexSearch& FEngine;
    std::size_t FFrom;
    bool FBackwards;
    bool FStarted = false;
    bool FFinished = false;
    std::size_t FCursor = 0; // forwards: the next line to search; backwards: the end of what is left
    std::optional<TSynSearchHit> FHit;
};

// The start of the line that holds `position` (a position inside a CR LF
// belongs to the line it ends), and the start of the first line at or after
// `position`; both clamped to size.
std::size_t LineStartAt(const char* data, std::size_t size, std::size_t position);
std::size_t NextLineStart(const char* data, std::size_t size, std::size_t position);

// Why `pattern` (UTF-8) is not a regular expression, as a sentence with the
// engine's own message for the user; empty when it is one.
std::string RegexPatternError(std::string_view pattern);
