// The triangle rasteriser's inner loops: one span of a row, between two
// exact samples, where the texel position and the fog weight step linearly
// in 16.16 fixed point. There is a portable version of each loop and, where
// the CPU has AVX2, one that shades eight pixels at a time; both write the
// same bytes. Internal to the triangle rasteriser.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace kalv::tri {

// The texture as the span loops read it, copied out of the surface so that
// stores into the target cannot make the compiler reload it.
struct SpanTexels {
  const Pixel* texels = nullptr;  // width * height, rows without padding
  int width = 1, height = 1;
  int mask_x = 0, mask_y = 0;  // side - 1 for a power-of-two side, else 0
  bool keyed = false;
  Pixel key = 0;  // without its top byte
};

// Where a span starts and how it steps per pixel. Pixel k samples whole
// texel (base_u + ((pu + k * du) >> 16), base_v + ((pv + k * dv) >> 16))
// with 8-bit fractions of the low 16 bits; its fog weight is
// clamp((pf + k * df + 32768) >> 16, 0, 256).
struct SpanSteps {
  int64_t base_u = 0, base_v = 0;
  int64_t pu = 0, pv = 0, du = 0, dv = 0;
  int64_t pf = 0, df = 0;
};

// What a span's loop does besides sampling; the bits combine.
enum SpanMode : unsigned {
  kSpanLinear = 1,    // bilinear filtering, else the nearest texel
  kSpanFog = 2,       // blend with the fog colour by the stepped weight
  kSpanAdditive = 4,  // add to the target, saturated, else replace it
  kSpanKeyed = 8,     // key-coloured texels leave the target as it is
  kSpanModes = 16,
};

// Shades pixels 0..n-1 of `out` (n >= 1).
using SpanFn = void (*)(Pixel* out, int64_t n, const SpanTexels& texels, const SpanSteps& steps, Pixel fog_colour);

// The loops for one mode; `widest` picks the widest the CPU runs, else the
// portable loop.
SpanFn PickSpan(unsigned mode, bool widest);

// The portable loops, and the AVX2 ones (null when the CPU lacks AVX2 or
// the build is not for x86-64).
SpanFn PortableSpan(unsigned mode);
SpanFn Avx2Span(unsigned mode);

}  // namespace kalv::tri
