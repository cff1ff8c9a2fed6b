#pragma once
// What the desktop shows around a window with an overlay over it: the part of
// the desktop that holds both, the show's frame in its window, the overlay's
// picture over it with its see-through colour left out.
#include "platform/backend/backend.h"

namespace kalv {

// Where a window of w x h lands on a desktop of desktop_w x desktop_h when
// centred: ((desktop_w - w) / 2, (desktop_h - h) / 2), rounded down.
Rect CentredOn(int desktop_w, int desktop_h, int w, int h);

// The smallest rectangle holding both the window and the overlay, filled from
// the desktop; the frame is stretched to the window's size.
Surface CompositeOverlay(const DesktopPicture& desktop, Rect window, const Surface& frame, Rect overlay,
                         const Surface& picture, Pixel key);

}  // namespace kalv
