// Object numbers: one counter hands out numbers that are free in the sprite,
// quad and image tables at once, so a quad can take its sprite's number.
#pragma once

#include <cstdint>

#include "base/shared_helpers.h"
#include "platform/platform.h"

namespace kalv {

// The first number after LastObjectNumber that no sprite, quad or image uses,
// stored in LastObjectNumber. Numbers are never handed back. When every
// number up to 0xFFFFF is taken, kNoObjectNumber (0) is returned and
// LastObjectNumber stays: the platform creates nothing under number 0, so the
// feature that asked is switched off and no live object is overwritten.
constexpr int32_t kNoObjectNumber = 0;
int32_t NewObjectNumber(SharedHelpers& h, const Platform& p);

}  // namespace kalv
