// The 3D device's triangle rasteriser: screen-space triangles with
// perspective-correct attributes, drawn with a top-left fill rule on vertices
// snapped to 1/256 pixel, textured with wrap addressing, keyed, fogged per
// pixel and written opaque or additively. Internal to the 3D device.
#pragma once

#include "platform/device3d/texture.h"
#include "platform/render/surface.h"

namespace kalv {

// A vertex after projection: screen position in pixels (pixel centres lie at
// +0.5) and the attributes that interpolate linearly in screen space.
struct RasterVertex {
  double x = 0, y = 0;
  double q = 1;   // 1 / w
  double uq = 0;  // u / w
  double vq = 0;  // v / w
  double eq = 0;  // eye-space depth / w (for fog)
};

// Everything a triangle of one draw call shares.
struct TriangleShading {
  const Texture* texture = nullptr;  // null or empty: white
  bool fog = false;
  double fog_start = 0, fog_end = 1;
  Pixel fog_colour = 0;
  bool mag_linear = false;  // bilinear where a texel covers at least a pixel
  bool min_linear = false;  // bilinear where texels are smaller than pixels
  bool additive = false;    // destination + source, saturated, else replace
  Rect clip;                // inside the target; pixels outside are never written
};

// The inner loops RasterTriangle shades with: the widest this CPU runs (eight
// pixels at a time with AVX2), or the portable ones. Both give the same bytes.
enum class SpanKernels { kWidest, kPortable };

// Draws triangle (a, b, c) when its snapped screen area has the sign of
// `orientation` (+1: clockwise on screen, -1: counter-clockwise); slivers that
// snapping turns over or flattens draw nothing. Vertices must lie within a
// couple of pixels of `clip` (the caller clips them).
void RasterTriangle(Surface& dst, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                    int orientation, const TriangleShading& shading, SpanKernels kernels = SpanKernels::kWidest);

}  // namespace kalv
