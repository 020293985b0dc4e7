#pragma once

#include <QList>
#include <QRect>

// The frame's outer bounds (its window-manager frame included) at start:
// `stored` (left, top, width, height) when the window can be reached there on
// one of `screens`, else centred on `primary` at its size less 20 pixels each
// way. Reachable means no larger than that screen, the top edge (where the
// caption is grabbed) on it, and a grip's width of that edge inside it.
QRect FrameBounds(const int (&stored)[4], bool valid, const QList<QRect>& screens, const QRect& primary);

// A stored divider position (pixels) kept when it fits in `room`, else
// `fallback`: a huge stored value must not stretch the window beyond it.
int FittingDivider(int stored, int room, int fallback);
