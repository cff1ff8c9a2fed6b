// Textured quads: a texture drawn over four corners as two triangles with a
// top-left fill rule and sub-pixel precision, so an axis-aligned w x h quad at
// integer coordinates covers exactly w x h pixels and quads sharing an edge
// neither leave gaps nor draw a pixel twice.
#pragma once

#include "platform/render/quad_corners.h"
#include "platform/render/surface.h"

namespace kalv {

struct QuadDrawState {
  bool additive = false;  // destination + source x alpha, else alpha blending
  bool bilinear = false;  // bilinear texel filtering, else nearest point
  bool has_key = false;   // texels equal to key are transparent
  Pixel key = 0;
  Rect clip;              // pixels outside this rectangle are never written
};

// The pixels of `clip` inside the bounding box of the corners placed at
// (x, y): an upper bound on what DrawTexturedQuad may write (0 for corners
// that are not numbers).
int64_t QuadCoverage(float x, float y, const QuadCorners& corners, Rect clip);

// Which row loops shade the quad: the widest the processor runs, or the
// portable ones (tests hold the two against each other).
enum class QuadLoops { kWidest, kPortable };

// Draws `texture` over the corners placed relative to (x, y) with alpha
// 0-255 (values outside are clamped). Texture corner (0,0) maps to top-left,
// (w,0) to top-right, (w,h) to bottom-right, (0,h) to bottom-left; the
// triangles are (top-left, top-right, bottom-right) and (top-left,
// bottom-right, bottom-left).
void DrawTexturedQuad(Surface& dst, const Surface& texture, float x, float y, const QuadCorners& corners,
                      int alpha, const QuadDrawState& state, QuadLoops loops = QuadLoops::kWidest);

}  // namespace kalv
