#pragma once

// Building blocks shared by the language highlighters: character classes, a
// keyword table, a cursor over one line that emits tokens, and a hash for
// states that must remember a terminator (here-documents, raw strings).
// Everything here is plain C++ and allocation-free while tokenising.

#include "Synhighlighter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace SynChars {

// Character class bits of one byte.
enum : std::uint8_t {
    Space = 1,       // blank, tab and the other control bytes 0x00..0x20
    Digit = 2,       // 0-9
    HexDigit = 4,    // 0-9 a-f A-F
    IdentStart = 8,  // letters, "_", bytes 0x80..0xFF (UTF-8 sequences), plus extras
    IdentPart = 16,  // IdentStart and digits, plus extras
    Letter = 32,     // ASCII letters only
};

using Table = std::array<std::uint8_t, 256>;

// A class table; `extraIdentStart` are further bytes that may start and
// continue an identifier (such as "$" for Java), `extraIdentPart` bytes that
// may only continue one.
constexpr Table MakeTable(std::string_view extraIdentStart = {}, std::string_view extraIdentPart = {})
{
    Table table{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t bits = 0;
        if (c <= 0x20)
            bits |= Space;
        if (c >= '0' && c <= '9')
            bits |= Digit | HexDigit | IdentPart;
        if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            bits |= HexDigit;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            bits |= Letter | IdentStart | IdentPart;
        if (c == '_' || c >= 0x80)
            bits |= IdentStart | IdentPart;
        table[static_cast<std::size_t>(c)] = bits;
    }
    for (char c : extraIdentStart)
        table[static_cast<unsigned char>(c)] |= IdentStart | IdentPart;
    for (char c : extraIdentPart)
        table[static_cast<unsigned char>(c)] |= IdentPart;
    return table;
}

inline constexpr Table Default = MakeTable();

constexpr bool Is(const Table& table, unsigned char c, std::uint8_t bits) { return (table[c] & bits) != 0; }
constexpr bool IsSpace(unsigned char c) { return c <= 0x20; }
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(unsigned char c) { return (Default[c] & HexDigit) != 0; }
constexpr bool IsLetter(unsigned char c) { return (Default[c] & Letter) != 0; }
constexpr unsigned char ToLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
// Blanks inside a line: space, tab, form feed, vertical tab and a stray CR.
constexpr bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r'; }
constexpr bool IsIdentStart(unsigned char c) { return Is(Default, c, IdentStart); }
constexpr bool IsIdentPart(unsigned char c) { return Is(Default, c, IdentPart); }
// The bracket that closes `opening` ("(" -> ")"); any other character closes
// itself, as a quoting delimiter does.
constexpr unsigned char ClosingOf(unsigned char opening)
{
    switch (opening) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    default: return opening;
    }
}
// The bracket that `closing` closes, or 0 when it is no closing bracket.
constexpr unsigned char OpeningOf(unsigned char closing)
{
    switch (closing) {
    case ')': return '(';
    case ']': return '[';
    case '}': return '{';
    case '>': return '<';
    default: return 0;
    }
}

} // namespace SynChars

// A set of words, each with a small positive tag (1 when not given), looked
// up by open addressing over a power-of-two table. Case-insensitive tables
// fold ASCII letters only. Built once, when the highlighter is constructed;
// lookups never allocate.
class TSynKeywordTable {
public:
    explicit TSynKeywordTable(bool caseSensitive = true) : FCaseSensitive(caseSensitive) {}
    TSynKeywordTable(bool caseSensitive, std::initializer_list<std::string_view> words, int tag = 1)
        : FCaseSensitive(caseSensitive)
    {
        Add(words, tag);
    }

    // Adds the words with `tag` (1..255). A word already present keeps its
    // first tag.
    void Add(std::initializer_list<std::string_view> words, int tag = 1)
    {
        for (std::string_view word : words)
            Add(word, tag);
    }

    void Add(std::string_view word, int tag = 1)
    {
        if (word.empty() || word.size() > 255 || Find(word) != 0)
            return;
        if ((FCount + 1) * 2 > FSlots.size())
            Grow();
        FStorage.append(word);
        Insert({HashOf(word), static_cast<std::uint32_t>(FStorage.size() - word.size()),
                static_cast<std::uint8_t>(word.size()), static_cast<std::uint8_t>(tag)});
        ++FCount;
        if (word.size() > FLongest)
            FLongest = word.size();
    }

    // The tag of `word`, or 0 when it is not in the table.
    int Find(std::string_view word) const
    {
        if (word.empty() || word.size() > FLongest || FSlots.empty())
            return 0;
        const std::uint32_t hash = HashOf(word);
        const std::size_t mask = FSlots.size() - 1;
        for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
            const Slot& slot = FSlots[index];
            if (slot.tag == 0)
                return 0;
            if (slot.hash == hash && slot.length == word.size() && Equal(FStorage.data() + slot.offset, word))
                return slot.tag;
        }
    }

    bool Contains(std::string_view word) const { return Find(word) != 0; }
    bool CaseSensitive() const { return FCaseSensitive; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t offset = 0;
        std::uint8_t length = 0;
        std::uint8_t tag = 0; // 0 = empty slot
    };

    std::uint32_t HashOf(std::string_view word) const
    {
        std::uint32_t hash = 2166136261u;
        for (char c : word) {
            const unsigned char byte = FCaseSensitive ? static_cast<unsigned char>(c) : SynChars::ToLower(static_cast<unsigned char>(c));
            hash = (hash ^ byte) * 16777619u;
        }
        return hash;
    }

    bool Equal(const char* stored, std::string_view word) const
    {
        if (FCaseSensitive)
            return std::memcmp(stored, word.data(), word.size()) == 0;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (SynChars::ToLower(static_cast<unsigned char>(stored[i])) != SynChars::ToLower(static_cast<unsigned char>(word[i])))
                return false;
        return true;
    }

    void Insert(const Slot& slot)
    {
        const std::size_t mask = FSlots.size() - 1;
        std::size_t index = slot.hash & mask;
        while (FSlots[index].tag != 0)
            index = (index + 1) & mask;
        FSlots[index] = slot;
    }

    void Grow()
    {
        std::vector<Slot> old = std::move(FSlots);
        FSlots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        for (const Slot& slot : old)
            if (slot.tag != 0)
                Insert(slot);
    }

    bool FCaseSensitive;
    std::vector<Slot> FSlots;
    std::string FStorage;
    std::size_t FCount = 0;
    std::size_t FLongest = 0;
};

// A cursor over one line that appends tokens to the caller's vector. The
// token being built runs from TokenStart() to Pos(); Emit ends it with an
// attribute. Emit always consumes at least one byte (when nothing was
// consumed since the last token it takes the next byte), so a loop of the form
// `while (!AtEnd()) { ...; Emit(x); }` always finishes. A token with the same
// attribute as the one before it is merged into that one.
class TSynLineScanner {
public:
    TSynLineScanner(std::string_view line, std::vector<TSynToken>& tokens) : FLine(line), FTokens(tokens) {}

    std::string_view Line() const { return FLine; }
    std::size_t Size() const { return FLine.size(); }
    std::size_t Pos() const { return FPos; }
    std::size_t TokenStart() const { return FStart; }
    bool AtEnd() const { return FPos >= FLine.size(); }
    bool AtLineStart() const { return FPos == 0; }

    // The byte `ahead` places after the cursor, or 0 past the end.
    unsigned char Peek(std::size_t ahead = 0) const
    {
        const std::size_t at = FPos + ahead;
        return at < FLine.size() ? static_cast<unsigned char>(FLine[at]) : 0;
    }
    // The byte `behind` places before the cursor (1 = the previous one), or 0.
    unsigned char PeekBack(std::size_t behind = 1) const
    {
        return behind <= FPos ? static_cast<unsigned char>(FLine[FPos - behind]) : 0;
    }
    bool Is(char c, std::size_t ahead = 0) const { return FPos + ahead < FLine.size() && FLine[FPos + ahead] == c; }
    bool StartsWith(std::string_view text) const { return FLine.substr(FPos).starts_with(text); }
    bool StartsWithNoCase(std::string_view text) const
    {
        if (FLine.size() - FPos < text.size())
            return false;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (SynChars::ToLower(static_cast<unsigned char>(FLine[FPos + i])) != SynChars::ToLower(static_cast<unsigned char>(text[i])))
                return false;
        return true;
    }

    void Advance(std::size_t count = 1) { FPos = (count < FLine.size() - FPos) ? FPos + count : FLine.size(); }
    void AdvanceTo(std::size_t position) { FPos = position < FLine.size() ? (position > FPos ? position : FPos) : FLine.size(); }
    void AdvanceToEnd() { FPos = FLine.size(); }
    // Moves the cursor back (or forward) within the current token: to
    // `position`, but never before TokenStart() nor past the end.
    void MoveTo(std::size_t position) { FPos = position < FStart ? FStart : (position > FLine.size() ? FLine.size() : position); }
    template <typename Predicate> void AdvanceWhile(Predicate predicate)
    {
        while (FPos < FLine.size() && predicate(static_cast<unsigned char>(FLine[FPos])))
            ++FPos;
    }
    void AdvanceWhileClass(const SynChars::Table& table, std::uint8_t bits)
    {
        while (FPos < FLine.size() && (table[static_cast<unsigned char>(FLine[FPos])] & bits) != 0)
            ++FPos;
    }
    void SkipSpaces() { AdvanceWhile(SynChars::IsSpace); }
    // Moves past the next occurrence of `text` and returns true, or to the
    // end of the line and returns false.
    bool AdvancePast(std::string_view text)
    {
        const std::size_t found = FLine.find(text, FPos);
        if (found == std::string_view::npos) {
            FPos = FLine.size();
            return false;
        }
        FPos = found + text.size();
        return true;
    }
    // The position of the next occurrence of `c` at or after the cursor, or Size().
    std::size_t Find(char c) const
    {
        const std::size_t found = FLine.find(c, FPos);
        return found == std::string_view::npos ? FLine.size() : found;
    }

    // The text from the token start to the cursor.
    std::string_view TokenText() const { return FLine.substr(FStart, FPos - FStart); }

    void Emit(int attribute)
    {
        if (FPos == FStart) {
            if (FStart >= FLine.size())
                return;
            ++FPos;
        }
        const auto attributeIndex = static_cast<std::uint32_t>(attribute);
        if (!FTokens.empty() && FHasEmitted && FTokens.back().attribute == attributeIndex
            && FTokens.back().start + FTokens.back().length == FStart)
            FTokens.back().length += static_cast<std::uint32_t>(FPos - FStart);
        else
            FTokens.push_back({static_cast<std::uint32_t>(FStart), static_cast<std::uint32_t>(FPos - FStart), attributeIndex});
        FHasEmitted = true;
        FStart = FPos;
    }
    // Ends the token at the end of the line.
    void EmitToEnd(int attribute)
    {
        FPos = FLine.size();
        if (FStart < FPos)
            Emit(attribute);
    }
    // Emits the bytes up to the cursor, if any, and leaves the cursor there.
    void EmitPending(int attribute)
    {
        if (FPos > FStart)
            Emit(attribute);
    }

private:
    std::string_view FLine;
    std::vector<TSynToken>& FTokens;
    std::size_t FPos = 0;
    std::size_t FStart = 0;
    bool FHasEmitted = false; // tokens of earlier lines in the vector are never merged into
};

// A hash of a terminator (here-document word, raw-string delimiter) folded
// into `bits` bits, never 0, for keeping in a line state. A line ends the
// construct when the hash of its candidate text equals the stored one; with 20
// or more bits a false match is practically impossible.
constexpr std::uint32_t SynTerminatorHash(std::string_view text, int bits)
{
    std::uint32_t hash = 2166136261u;
    for (char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    hash = (hash ^ (hash >> 16)) & mask;
    return hash == 0 ? 1 : hash;
}

enum class TSynNumberKind { Decimal, Float, Hexadecimal, Octal, Binary };

// Scans the body of a C-style quoted literal (after its opening quote, or
// from the start of a continued line) up to and including the closing quote;
// a backslash escapes the next byte. True when a final backslash continues
// the literal on the next line.
inline bool SynScanQuoted(TSynLineScanner& scanner, char quote)
{
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (c == '\\') {
            if (scanner.Pos() + 1 >= scanner.Size()) {
                scanner.Advance();
                return true;
            }
            scanner.Advance(2);
            continue;
        }
        scanner.Advance();
        if (c == static_cast<unsigned char>(quote))
            return false;
    }
    return false;
}

// Scans a number of the C family (C, C++, C#, Java, JavaScript, Python-like)
// starting at the cursor, which stands on a digit or on a "." followed by a
// digit: 0x/0X hexadecimal, 0b/0B binary, 0o/0O and leading-zero octal,
// decimals with fraction and exponent (hexadecimal floats with "p" too), any
// letter or digit suffix (u, l, f, m, n, ...) and the digit separator
// `separator` ("'" for C++, "_" for Java, C#, JavaScript; 0 for none). The
// cursor ends after the number and its suffix.
inline TSynNumberKind SynScanCNumber(TSynLineScanner& scanner, char separator)
{
    auto isDigitOrSeparator = [separator](unsigned char c, bool hex) {
        return (hex ? SynChars::IsHexDigit(c) : SynChars::IsDigit(c)) || (separator != 0 && c == static_cast<unsigned char>(separator));
    };
    auto skipSuffix = [&scanner]() { scanner.AdvanceWhileClass(SynChars::Default, SynChars::IdentPart); };
    TSynNumberKind kind = TSynNumberKind::Decimal;
    if (scanner.Peek() == '0') {
        const unsigned char prefix = SynChars::ToLower(scanner.Peek(1));
        if (prefix == 'x' && (SynChars::IsHexDigit(scanner.Peek(2)) || scanner.Peek(2) == '.')) {
            scanner.Advance(2);
            scanner.AdvanceWhile([&](unsigned char c) { return isDigitOrSeparator(c, true); });
            if (scanner.Peek() == '.') {
                scanner.Advance();
                scanner.AdvanceWhile([&](unsigned char c) { return isDigitOrSeparator(c, true); });
            }
            if (SynChars::ToLower(scanner.Peek()) == 'p'
                && (SynChars::IsDigit(scanner.Peek(1)) || ((scanner.Peek(1) == '+' || scanner.Peek(1) == '-') && SynChars::IsDigit(scanner.Peek(2))))) {
                scanner.Advance(2);
                scanner.AdvanceWhile(SynChars::IsDigit);
                skipSuffix();
                return TSynNumberKind::Float;
            }
            skipSuffix();
            return TSynNumberKind::Hexadecimal;
        }
        if ((prefix == 'b' || prefix == 'o') && SynChars::IsDigit(scanner.Peek(2))) {
            scanner.Advance(2);
            scanner.AdvanceWhile([&](unsigned char c) { return isDigitOrSeparator(c, false); });
            skipSuffix();
            return prefix == 'b' ? TSynNumberKind::Binary : TSynNumberKind::Octal;
        }
        if (SynChars::IsDigit(scanner.Peek(1)))
            kind = TSynNumberKind::Octal;
    }
    scanner.AdvanceWhile([&](unsigned char c) { return isDigitOrSeparator(c, false); });
    if (scanner.Peek() == '.' && SynChars::IsDigit(scanner.Peek(1))) {
        kind = TSynNumberKind::Float;
        scanner.Advance();
        scanner.AdvanceWhile([&](unsigned char c) { return isDigitOrSeparator(c, false); });
    } else if (scanner.Peek() == '.' && scanner.TokenText().size() > 0 && !SynChars::Is(SynChars::Default, scanner.Peek(1), SynChars::IdentStart)
               && scanner.Peek(1) != '.') {
        // "1." is a float; "1.." (a range) and "1.e" (a member) are not.
        kind = TSynNumberKind::Float;
        scanner.Advance();
    }
    const unsigned char exponent = SynChars::ToLower(scanner.Peek());
    if (exponent == 'e'
        && (SynChars::IsDigit(scanner.Peek(1)) || ((scanner.Peek(1) == '+' || scanner.Peek(1) == '-') && SynChars::IsDigit(scanner.Peek(2))))) {
        kind = TSynNumberKind::Float;
        scanner.Advance(2);
        scanner.AdvanceWhile(SynChars::IsDigit);
    }
    if (kind == TSynNumberKind::Octal) {
        // 08 or 09 is not octal; leave it a plain number.
        for (char c : scanner.TokenText())
            if (c == '8' || c == '9')
                kind = TSynNumberKind::Decimal;
    }
    const unsigned char suffix = SynChars::ToLower(scanner.Peek());
    if (kind == TSynNumberKind::Decimal && (suffix == 'f' || suffix == 'd' || suffix == 'm'))
        kind = TSynNumberKind::Float;
    skipSuffix();
    return kind;
}
