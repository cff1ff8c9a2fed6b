// Animation frames cut out of a sheet: fewer than 8 frames lie side by side
// in one row of full height; 8 or more lie in rows of 8.
#pragma once

#include <cstdint>

#include "base/shared_helpers.h"
#include "platform/platform.h"

namespace kalv {

// Cuts frame `index` (from 0) of `count` out of the sheet sprite into a new
// sprite of the given mode and returns its number. Mode 4 (texture-capable)
// also makes a quad of the same number with black transparent. The back
// buffer is the target afterwards.
//
// A count below 1 is taken as 1 (the whole sheet is one frame), so no count
// can divide by zero. A sheet narrower than `count` pixels gives frames of
// width 0: the number is handed out but no sprite is made.
int32_t GrabFrame(SharedHelpers& h, Platform& p, int32_t sheet, int32_t index, int32_t count, int32_t mode);

}  // namespace kalv
