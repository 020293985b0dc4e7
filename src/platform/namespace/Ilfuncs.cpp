/*
 * Thin forwards to the namespace's own list copy and release.
 */
#include "Ilfuncs.h"

namespace Ilfuncs {

PItemIDList ILClone(PCItemIDList list)
{
    return ::ILClone(list);
}

void ILFree(PItemIDList list)
{
    if (list != nullptr)
        SHFree(list);
}

} // namespace Ilfuncs
