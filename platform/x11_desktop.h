// Reading the desktop's pixels on the X window system.
#pragma once

#include "platform/surface.h"

namespace kalv {

// Copies the root window's pixels at (x, y), as large as `out`, into it
// (black where the rectangle leaves the screen). False, with `out`
// untouched, when no X display can be opened or read.
bool CaptureX11Desktop(int x, int y, Surface& out);

}  // namespace kalv
