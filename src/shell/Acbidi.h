#pragma once

#include "Autocomplete.h"

#include <Qt>

// Keeps right-to-left reading of the suggestions in step with the control's
// direction.
inline void FollowReadingDirection(TAutoComplete& autoComplete, Qt::LayoutDirection direction)
{
    TACOptions options = autoComplete.Options();
    options.setFlag(acoRtlReading, direction == Qt::RightToLeft);
    autoComplete.SetOptions(options);
}
