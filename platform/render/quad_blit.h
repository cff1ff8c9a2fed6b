// A shortcut for the most common quad: drawn at its texture's own size,
// axis-aligned (plain or mirrored left to right), at whole-pixel corners,
// fully opaque with alpha blending. Every sample then falls on a texel
// centre, so point and bilinear sampling both give the texel itself and the
// quad is a keyed row copy.
#pragma once

#include "platform/render/quad_raster.h"

namespace kalv {

// Draws the quad and returns true when it is such a case; otherwise draws
// nothing and returns false (the caller rasterizes it).
bool TryDrawQuadAsBlit(Surface& dst, const Surface& texture, float x, float y, const QuadCorners& corners,
                       int alpha, const QuadDrawState& state);

}  // namespace kalv
