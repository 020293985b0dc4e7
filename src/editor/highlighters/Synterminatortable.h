#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Texts that a line state refers to by number: the terminators of open
// here-documents, which do not fit in a 32-bit state themselves. A number,
// once given, keeps its text for the table's lifetime, so states that editors
// have stored stay valid; texts are never removed. The table holds at most
// Capacity texts of at most MaxLength bytes each; beyond that Intern refuses
// (returns 0) and the caller treats the construct as not started.
// Safe to use from several threads.
class TSynTerminatorTable {
public:
    static constexpr std::uint32_t Capacity = 4095; // numbers 1..4095 fit in 12 bits
    static constexpr std::size_t MaxLength = 256;

    // The number (1..Capacity) of `text`, adding it when it is new; 0 when
    // the text is longer than MaxLength or the table is full.
    std::uint32_t Intern(std::string_view text);
    // The text of `number`; empty for 0 and for numbers never given.
    std::string_view Text(std::uint32_t number) const;
    std::size_t Count() const;

private:
    mutable std::mutex FLock;
    std::deque<std::string> FTexts; // a deque keeps its elements in place as it grows
    std::vector<std::uint32_t> FHashes;
};
