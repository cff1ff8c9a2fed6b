// The quad rasteriser's row loops: one row's run of a textured quad, shaded
// by point or bilinear sampling and blended into the target (copy, alpha or
// additive; key-colour pixels are left alone). There is a portable version
// of each loop and a wide one that writes the same bytes: on x86-64 SSE2,
// and AVX2 where the processor has it; in WebAssembly builds with SIMD,
// SIMD128 (quad_rows_simd128.cpp). Internal to the quad
// rasteriser (platform/render/quad_raster.cpp).
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "platform/render/surface.h"

namespace kalv::quad {

struct QuadTexture {
  const Pixel* pixels = nullptr;
  int w = 0, h = 0;
  const Pixel* Row(int y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(w); }
};

// What every run of one quad shares.
struct Shader {
  QuadTexture tex;
  Pixel key = 0;  // low 24 bits only
  uint32_t alpha = 0;
};

// The affine map from pixels to texels through three vertices.
struct TextureMap {
  double ax = 0, ay = 0, au = 0, av = 0;  // a vertex and its texel position
  double dudx = 0, dudy = 0, dvdx = 0, dvdy = 0;
  int32_t du = 0, dv = 0;  // per-pixel steps in 16.16, when step_fits
  bool step_fits = false;
};

enum class Blend { kCopy, kAlpha, kAdd };
// How transparent pixels are found: not at all, by comparing with the key
// (point sampling), or by the mark bilinear sampling left.
enum class KeyTest { kNone, kCompare, kMarks };

// Shades n pixels from dst on; (u, v) is the 16.16 texel position of the
// first pixel's centre and (du, dv) the step to the next pixel.
using RunFn = void (*)(const Shader&, Pixel* dst, int n, int32_t u, int32_t v, int32_t du, int32_t dv);
// The rows [first, last] of an upright rectangle: each runs n pixels from
// column xl with u = us stepping du, and v as the general row loop works it
// out from the map at pixel centre column px (relative to the map's vertex).
using RectFn = void (*)(const Shader&, Surface&, int64_t first, int64_t last, int64_t xl, int n, int32_t us,
                        int32_t du, const TextureMap&, double px);

struct RowLoops {
  RunFn run = nullptr;
  RectFn rect = nullptr;
};

// The loops for one blend, key test and filter; `widest` picks the widest
// the processor runs, else the portable ones.
RowLoops PickRowLoops(Blend blend, KeyTest test, bool bilinear, bool widest);
// The portable loops, and the wide ones (null where the build has none).
RowLoops PortableRowLoops(Blend blend, KeyTest test, bool bilinear);
RowLoops WideRowLoops(Blend blend, KeyTest test, bool bilinear);

// 16.16 texel coordinates are kept a little beyond the texture, inside
// [FixedLow, FixedHigh(size)], so that stepping along a run cannot overflow.
constexpr double kFixedLow = -65536.0;
inline double FixedHigh(int size) { return (static_cast<double>(size) + 1.0) * 65536.0; }

// Rounds to nearest, ties to even (the default rounding mode).
inline int64_t RoundToInt(double x) {
#if defined(__SSE2__) && defined(__x86_64__)
  return _mm_cvtsd_si64(_mm_set_sd(x));
#else
  return static_cast<int64_t>(std::nearbyint(x));
#endif
}

inline int32_t ToFixed(double t, int size) {
  const double f = t * 65536.0;
  if (!(f > kFixedLow)) return static_cast<int32_t>(kFixedLow);  // also NaN
  if (f > FixedHigh(size)) return static_cast<int32_t>(FixedHigh(size));
  return static_cast<int32_t>(RoundToInt(f));
}

// v of the run starting at pixel centre column px (relative to the map's
// vertex) in row y, as the general row loop works it out.
inline int32_t RowV(const TextureMap& map, double px, int64_t y, int th) {
  const double pyc = static_cast<double>(y) + 0.5 - map.ay;
  return ToFixed(map.av + map.dvdx * px + map.dvdy * pyc, th);
}

}  // namespace kalv::quad
