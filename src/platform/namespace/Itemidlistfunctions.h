#pragma once

// Item ID lists: how our shell namespace names an item. A list is a run of
// items, each starting with a 16-bit little-endian byte count that includes
// the count itself, followed by the item's bytes; an item count of 0 ends the
// list. The size of a list is the sum of its item counts plus 2 for the
// terminator; a null list has size 0. An absolute list starts at the desktop,
// which is the empty list (the terminator alone).
//
// Lists handed out here are allocated with SHAlloc and released with ILFree.
// None of these functions takes over or frees its arguments.

#include <cstddef>
#include <cstdint>

using PItemIDList = std::uint8_t*;
using PCItemIDList = const std::uint8_t*;

// The task allocator of the namespace: null when the memory cannot be had.
void* SHAlloc(std::size_t count);
void SHFree(void* pointer);

// Appending one item in place is not offered here: always null, nothing done.
PItemIDList ILAppendID(PItemIDList list, PCItemIDList item, bool append);
// A copy of `list` (ILGetSize bytes); null for a null list or when out of memory.
PItemIDList ILClone(PCItemIDList list);
// A new list: the items of `first`, then those of `second`, one terminator.
// Null when both are null or when out of memory; a null side counts as empty.
PItemIDList ILCombine(PCItemIDList first, PCItemIDList second);
// The last item of `list`; null for a null or an empty list.
PCItemIDList ILFindLastID(PCItemIDList list);
// Releases a list; nothing for null.
void ILFree(PItemIDList list);
// The item after `item`; null for null, for the terminator and for the last item.
PCItemIDList ILGetNext(PCItemIDList item);
// 0 for null, otherwise 2 plus the item counts.
unsigned ILGetSize(PCItemIDList list);
// True when the desktop folder finds that both lists name the same object.
bool ILIsEqual(PCItemIDList first, PCItemIDList second);

// The byte count of the first item of `list` (0 at the terminator or for null).
unsigned ItemCount(PCItemIDList item);
