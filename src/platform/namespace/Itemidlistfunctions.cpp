/*
 * Implements the item ID list primitives over malloc and free. ILGetNext, ILGetSize and
 * ILFindLastID all step through the same chain of 16-bit item counts. ILClone and ILCombine copy
 * whole lists into one allocation. ILIsEqual instead asks the desktop shell folder, so it compares
 * lists as absolute ones.
 */
#include "Itemidlistfunctions.h"

#include "Shellfolder.h"

#include <cstdlib>
#include <cstring>

void* SHAlloc(std::size_t count)
{
    // A zero request still asks for one byte, so null from here means only out of memory.
    return std::malloc(count == 0 ? 1 : count);
}

void SHFree(void* pointer)
{
    std::free(pointer);
}

unsigned ItemCount(PCItemIDList item)
{
    if (item == nullptr)
        return 0;
    return unsigned(item[0]) | (unsigned(item[1]) << 8);
}

PItemIDList ILAppendID(PItemIDList, PCItemIDList, bool)
{
    return nullptr;
}

PItemIDList ILClone(PCItemIDList list)
{
    if (list == nullptr)
        return nullptr;
    const unsigned size = ILGetSize(list);
    auto* copy = static_cast<PItemIDList>(SHAlloc(size));
    if (copy != nullptr)
        std::memcpy(copy, list, size);
    return copy;
}

PItemIDList ILCombine(PCItemIDList first, PCItemIDList second)
{
    if (first == nullptr && second == nullptr)
        return nullptr;
    const unsigned firstSize = ILGetSize(first);
    const unsigned secondSize = ILGetSize(second);
    // The second list's items overwrite the first list's terminator at firstSize - 2 and bring
    // their own terminator. The two zeros written at the end terminate the list when either side
    // is empty, and lie past the terminator otherwise. For example, sizes 7 and 6 allocate 15
    // bytes, and the list fills bytes 0 to 10.
    auto* combined = static_cast<PItemIDList>(SHAlloc(firstSize + secondSize + 2));
    if (combined == nullptr)
        return nullptr;
    if (firstSize > 0) {
        std::memcpy(combined, first, firstSize);
        if (secondSize > 0)
            std::memcpy(combined + firstSize - 2, second, secondSize);
    } else {
        std::memcpy(combined, second, secondSize);
    }
    combined[firstSize + secondSize] = 0;
    combined[firstSize + secondSize + 1] = 0;
    return combined;
}

PCItemIDList ILFindLastID(PCItemIDList list)
{
    if (ItemCount(list) == 0)
        return nullptr;
    PCItemIDList last = list;
    for (PCItemIDList next = ILGetNext(last); next != nullptr; next = ILGetNext(last))
        last = next;
    return last;
}

void ILFree(PItemIDList list)
{
    if (list != nullptr)
        SHFree(list);
}

PCItemIDList ILGetNext(PCItemIDList item)
{
    const unsigned count = ItemCount(item);
    if (count == 0)
        return nullptr;
    PCItemIDList next = item + count;
    // A zero count at the following item means `item` was the last one.
    return ItemCount(next) == 0 ? nullptr : next;
}

unsigned ILGetSize(PCItemIDList list)
{
    if (list == nullptr)
        return 0;
    unsigned size = 2;
    for (PCItemIDList item = ItemCount(list) == 0 ? nullptr : list; item != nullptr; item = ILGetNext(item))
        size += ItemCount(item);
    return size;
}

bool ILIsEqual(PCItemIDList first, PCItemIDList second)
{
    const auto desktop = SHGetDesktopFolder();
    if (!desktop)
        return false;
    // Only the low 16 bits of the comparison count.
    return (desktop->CompareIDs(0, first, second) & 0xFFFF) == 0;
}
