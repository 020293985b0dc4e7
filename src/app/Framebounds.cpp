/*
 * Keeps the stored frame rectangle only when some screen passes Reachable, else centres a frame on
 * the primary screen; a divider keeps its stored position only when it fits its room.
 */
#include "Framebounds.h"

#include <algorithm>

namespace {

// Wide and tall enough to grab the caption with the mouse.
constexpr qint64 Grip = 64;

bool Reachable(const qint64 (&bounds)[4], const QRect& screen)
{
    const auto [left, top, width, height] = bounds;
    if (width <= 0 || height <= 0 || width > screen.width() || height > screen.height())
        return false;
    // The top edge must lie on the screen and at least half a grip above its bottom.
    if (top < screen.top() || top > qint64(screen.bottom()) - Grip / 2)
        return false;
    // The horizontal overlap of window and screen. For example, left -1000 and width 1100 on a
    // screen spanning 0 to 1919 leave 100 pixels visible, enough because 100 >= 64.
    const qint64 visible = std::min<qint64>(left + width, qint64(screen.right()) + 1) - std::max<qint64>(left, screen.left());
    return visible >= std::min(width, Grip);
}

QRect Centred(const QRect& screen)
{
    // For example, a 1920 by 1080 primary at the origin gives a frame of 1900 by 1060 at (10, 10).
    const int width = screen.width() - 20;
    const int height = screen.height() - 20;
    return {screen.left() + screen.width() / 2 - width / 2, screen.top() + screen.height() / 2 - height / 2, width,
            height};
}

} // namespace

QRect FrameBounds(const int (&stored)[4], bool valid, const QList<QRect>& screens, const QRect& primary)
{
    // In 64 bits: the extreme stored values must not overflow the checks.
    const qint64 bounds[4] = {stored[0], stored[1], stored[2], stored[3]};
    if (valid && std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) { return Reachable(bounds, screen); }))
        return {stored[0], stored[1], stored[2], stored[3]};
    return Centred(primary);
}

int FittingDivider(int stored, int room, int fallback)
{
    return stored <= room ? stored : fallback;
}
