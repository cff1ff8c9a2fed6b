// Small operations on a sprite's own pixels and key colour.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kalv {

// Flips the sprite in place, in this order: bit 1 top to bottom, bit 0 left
// to right, bit 2 by 180 degrees; each applies to the previous result.
void MirrorSprite(Platform& p, int32_t sprite, int32_t flags);

// Sets the key colour to the red, green and blue of an engine colour; colour
// 0 leaves the key colour as it was.
void SetKeyColour(Platform& p, int32_t sprite, uint32_t colour);

}  // namespace kalv
