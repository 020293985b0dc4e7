#pragma once

#include "editor/Lineindex.h"
#include "editor/highlighters/Synhighlighter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Colours for the lines on screen of a text too large to colour from its
// start for every screen. A highlighter's state at the start of a line
// depends on every line above it (a block comment may open a million lines
// up), so the state at the start of every Step-th line is kept: a walk
// through the text (on a worker, as far as the lines are indexed) finds them
// in order, and the lines on screen are coloured from the nearest kept state
// at most Step - 1 lines above them.
//
// Lines longer than LongestColoured bytes are not tokenised: they are shown
// plain and leave the state as they found it, so that one line of gigabytes
// costs neither time nor a token list of its size.
//
// Walk runs on one thread at a time; Colour on another (the window's), while
// a walk goes on: each uses its own copy of the highlighter.
class TLineStates {
public:
    static constexpr std::uint64_t Step = 256;
    static constexpr std::uint64_t LongestColoured = 64 * 1024;
    // Bytes Colour tokenises at most, so that a screen of long lines costs
    // the window a few milliseconds; lines beyond it are shown plain.
    static constexpr std::uint64_t ColourBudget = 2u << 20;

    explicit TLineStates(const TSynCustomHighlighter& highlighter);

    // Finds the states of the first `lines` lines (found by `index` in
    // `data`, the text it scanned), from the last one known, until done or
    // `cancel` is set.
    void Walk(const char* data, const TLineIndex& index, std::uint64_t lines, const std::atomic<bool>& cancel);
    // Lines whose starting state is known: every line below this.
    std::uint64_t KnownLines() const;
    // Forgets the states, for a text that was replaced or cut short.
    void Reset();

    // The tokens of lines [first, first + tokens.size()) (positions within
    // each line; empty for a line shown plain). True when they start from a
    // known state; false when the walk has not come so far yet and the lines
    // are coloured as if the nearest kept line above started outside any
    // comment or string (to be coloured again once the walk passes them),
    // or the budget ran out before the last of them.
    bool Colour(const char* data, const TLineIndex& index, std::uint64_t first,
                std::vector<std::vector<TSynToken>>& tokens) const;

private:
    // Tokenises line `span` of `data` from `state` (appending to `tokens`
    // when not null); returns the state after it.
    static TSynRangeState Tokenize(const TSynCustomHighlighter& highlighter, const char* data,
                                   const TLineIndex::TLineSpan& span, TSynRangeState state,
                                   std::vector<TSynToken>* tokens);

    std::unique_ptr<TSynCustomHighlighter> FWalker;  // used by Walk only
    std::unique_ptr<TSynCustomHighlighter> FPainter; // used by Colour only
    mutable std::mutex FLock;                        // guards FStates
    std::vector<TSynRangeState> FStates;             // [k] = the state at the start of line k * Step
    mutable std::vector<TSynToken> FScratch;         // Colour's tokens of lines not shown
};
