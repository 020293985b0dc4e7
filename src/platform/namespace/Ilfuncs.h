#pragma once

// The two list functions the auto-complete objects use, kept apart from the
// rest so they can be replaced on their own; here they are the namespace's own.

#include "Itemidlistfunctions.h"

namespace Ilfuncs {

// A copy of `list`; null for a null list or when out of memory.
PItemIDList ILClone(PCItemIDList list);
// Releases a list; nothing for null.
void ILFree(PItemIDList list);

} // namespace Ilfuncs
