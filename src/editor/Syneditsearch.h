#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One occurrence of the search text. Offsets and columns count bytes from 0;
// lines count from 0 and end at CR LF, LF or CR (a CR LF is one line end).
struct TSynSearchMatch {
    std::size_t offset;    // first byte of the match
    std::size_t length;    // bytes matched (always the pattern's length)
    std::size_t line;      // line that holds the match
    std::size_t column;    // offset - lineStart
    std::size_t lineStart; // first byte of that line
};

// A match found by FindNext: bytes [offset, offset + length).
struct TSynSearchHit {
    std::size_t offset;
    std::size_t length;
    friend bool operator==(const TSynSearchHit&, const TSynSearchHit&) = default;
};

// Receives each match in text order; returning false stops the search.
using TSynSearchSink = std::function<bool(const TSynSearchMatch&)>;

// What Find and Find in Files ask of a search engine, plain text or regular
// expression: every match of a text with its line, or the one next to an
// offset. Both engines keep matches inside one line.
class TSearchEngine {
public:
    virtual ~TSearchEngine() = default;
    // Reports every match in [data, data + size) from the start, in order, to
    // `sink` until it returns false. Returns the number of matches reported.
    virtual std::size_t FindAll(const char* data, std::size_t size, const TSynSearchSink& sink) const = 0;
    // Forwards: the first match that starts at or after fromOffset.
    // Backwards: the match with the greatest start that ends at or before
    // fromOffset. fromOffset is clamped to size.
    virtual std::optional<TSynSearchHit> FindNext(const char* data, std::size_t size, std::size_t fromOffset,
                                                  bool backwards) const = 0;
};

// The editor's plain-text search engine over a text's bytes, shared by Find
// and Find in Files so that both agree on what a match is.
//
// - A match is a run of bytes equal to the pattern, ignoring letter case unless
//   MatchCase is set. Ignoring case folds ASCII letters; with Latin1 set (the
//   text is shown one character per byte because it is not valid UTF-8) it also
//   folds the Latin-1 letters 0xC0-0xDE with 0xE0-0xFE, except 0xD7 and 0xF7.
//   Without Latin1 no byte of 0x80 and above is folded, so a UTF-8 sequence is
//   never changed.
// - With WholeWord set, a match is rejected when the byte just before it or just
//   after it is a word character: an ASCII letter or digit, "_", or any byte of
//   0x80 and above. The pattern itself may hold any characters.
// - A match lies inside one line: a pattern that holds CR or LF matches nothing.
//   An empty pattern matches nothing.
// - Matches found one after the other never overlap: the next search starts at
//   the end of the previous match.
//
// The object keeps no state between searches besides its pattern and options,
// and no global state; one object must not be used by two threads at once, but
// separate objects may search on separate threads.
class TSynEditSearch final : public TSearchEngine {
public:
    TSynEditSearch();

    void SetPattern(std::string_view pattern);
    const std::string& Pattern() const { return FPattern; }
    void SetMatchCase(bool matchCase);
    bool MatchCase() const { return FMatchCase; }
    void SetWholeWord(bool wholeWord) { FWholeWord = wholeWord; }
    bool WholeWord() const { return FWholeWord; }
    // True when the text is shown one character per byte (not valid UTF-8);
    // off by default.
    void SetLatin1(bool latin1);
    bool Latin1() const { return FLatin1; }

    // Reports every match in [data, data + size) from the start, in order, to
    // `sink` until it returns false. Returns the number of matches reported.
    std::size_t FindAll(const char* data, std::size_t size, const TSynSearchSink& sink) const override;

    // Forwards: the first match that starts at or after fromOffset.
    // Backwards: the match with the greatest start that ends at or before
    // fromOffset (from a caret, the occurrence in front of it). The bytes around
    // the match decide whole words even when they lie beyond fromOffset.
    // fromOffset is clamped to size.
    std::optional<TSynSearchHit> FindNext(const char* data, std::size_t size, std::size_t fromOffset,
                                          bool backwards) const override;

    // Whether `byte` counts as part of a word for WholeWord.
    static bool IsWordByte(unsigned char byte);

private:
    void Prepare();

    std::string FPattern;
    bool FMatchCase = false;
    bool FWholeWord = false;
    bool FLatin1 = false;

    // Derived from the above by Prepare().
    std::array<unsigned char, 256> FFold{}; // byte -> its case-folded form
    std::string FFoldedPattern;
    bool FSearchable = false;               // non-empty, no line end
    std::size_t FFirstIndex = 0;            // positions of the two rarest pattern bytes,
    std::size_t FSecondIndex = 0;           // scanned for before verifying a candidate
};
