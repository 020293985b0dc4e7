/*
 * Gives each text a stable number under one mutex. Intern hashes the text outside the lock, then
 * searches the parallel vectors of texts and hashes, appending the text when it is new; Text and
 * Count read the same lists under the same lock.
 */
#include "Synterminatortable.h"

namespace {

std::uint32_t HashOf(std::string_view text)
{
    std::uint32_t hash = 2166136261u;
    for (char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

} // namespace

std::uint32_t TSynTerminatorTable::Intern(std::string_view text)
{
    if (text.size() > MaxLength)
        return 0;
    const std::uint32_t hash = HashOf(text);
    const std::lock_guard<std::mutex> guard(FLock);
    for (std::size_t index = 0; index < FHashes.size(); ++index)
        if (FHashes[index] == hash && FTexts[index] == text)
            return static_cast<std::uint32_t>(index + 1);
    if (FTexts.size() >= Capacity)
        return 0;
    FTexts.emplace_back(text);
    FHashes.push_back(hash);
    return static_cast<std::uint32_t>(FTexts.size());
}

std::string_view TSynTerminatorTable::Text(std::uint32_t number) const
{
    const std::lock_guard<std::mutex> guard(FLock);
    if (number == 0 || number > FTexts.size())
        return {};
    return FTexts[number - 1];
}

std::size_t TSynTerminatorTable::Count() const
{
    const std::lock_guard<std::mutex> guard(FLock);
    return FTexts.size();
}
