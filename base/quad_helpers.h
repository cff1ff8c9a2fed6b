// Turning sprites into quads, placing quad corners and choosing how quads
// blend. Corners run clockwise from the texture's top-left: top-left,
// top-right, bottom-right, bottom-left, in pixels relative to the point the
// quad is drawn at (screen y grows downwards).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kalv {

// flags bit 0: blending of later quads (value != 0 additive, 0 alpha);
// bit 1: filtering (value != 0 bilinear, 0 nearest). Both bits take the same
// value; the choice stays until changed.
void SetQuadMode(Platform& p, int32_t flags, int32_t value);

// Makes quad `quad` from texture-capable sprite `sprite` with key colour
// `key` (engine colour; 0 makes black transparent), centred on its point.
void MakeQuad(Platform& p, int32_t quad, int32_t sprite, uint32_t key);

// Unrotated w x h corners with the top-left on the display point. The first
// matching flag wins: bit 1 flips top to bottom, bit 0 left to right, bit 2
// turns by 180 degrees, 0 is plain; any other flags leave the corners alone.
void SetQuadCorners(Platform& p, int32_t quad, int32_t w, int32_t h, int32_t flags);

// Corners of a w x h rectangle centred on the display point and turned by
// `angle` degrees clockwise on screen (single precision throughout).
void SetQuadRotation(Platform& p, int32_t quad, float w, float h, float angle);

}  // namespace kalv
