// The triangle rasteriser's inner loops: one span of a row, between two
// exact samples, where the texel position and the fog weight step linearly
// in 16.16 fixed point. There is a portable version of each loop and, where
// the CPU has AVX2, one that shades eight pixels at a time (in a WebAssembly
// build with SIMD, four at a time); all write the same bytes. Internal to
// the triangle rasteriser.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/render/surface.h"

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

// How the wide loops step one texture axis of a span in 32-bit lanes: the
// wrapped start texel and the first position. A power-of-two side wraps by
// its mask, which only needs the low bits, so positions may wrap around
// 2^32; another side adds the small offset p >> 16 to the wrapped start and
// folds it back once, which `lanes` pixels (the span rounded up to whole
// groups, all computed and all inside the texture) must not step beyond.
struct LaneAxis {
  bool pow2 = false;
  int32_t start = 0, p0 = 0;
};
// False when a side that is not a power of two would step further than the
// single fold handles, or out of 32 bits.
inline bool MakeLaneAxis(int side, int mask, int64_t base, int64_t p, int64_t d, int64_t lanes, LaneAxis& a) {
  if (mask != 0) {
    a.pow2 = true;
    a.start = static_cast<int32_t>(static_cast<uint32_t>(base));
    a.p0 = static_cast<int32_t>(static_cast<uint32_t>(p));
    return true;
  }
  const int64_t reach = (d < 0 ? -d : d) * lanes + 65536;
  if (d < -(int64_t{1} << 40) || d > (int64_t{1} << 40) || reach >= int64_t{side} * 65536 ||
      reach >= (int64_t{1} << 31)) {
    return false;
  }
  int64_t start = (base + (p >> 16)) % side;
  if (start < 0) start += side;
  a.pow2 = false;
  a.start = static_cast<int32_t>(start);
  a.p0 = static_cast<int32_t>(p & 0xFFFF);
  return true;
}

// True when a fogged span's fog level, rounded, stays inside 32-bit lanes
// from its first pixel to its last; the wide loops leave other spans to the
// portable loop.
inline bool FogFitsLanes(const SpanSteps& s, int64_t n) {
  const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  return fits(s.pf + 32768) && fits(s.pf + (n - 1) * s.df + 32768);
}

// The table of a set of loops, one for each mode: `loop` maps a mode (as
// std::integral_constant) to its loop.
template <typename Loop, unsigned... kModes>
constexpr std::array<SpanFn, kSpanModes> SpanTable(Loop loop, std::integer_sequence<unsigned, kModes...>) {
  return {loop(std::integral_constant<unsigned, kModes>{})...};
}
template <typename Loop>
constexpr std::array<SpanFn, kSpanModes> SpanTable(Loop loop) {
  return SpanTable(loop, std::make_integer_sequence<unsigned, kSpanModes>());
}

// The loops for one mode; `widest` picks the widest the CPU runs, else the
// portable loop.
SpanFn PickSpan(unsigned mode, bool widest);

// The portable loops, the AVX2 ones (null when the CPU lacks AVX2 or the
// build is not for x86-64) and the WebAssembly SIMD ones (null unless the
// build is for WebAssembly with SIMD).
SpanFn PortableSpan(unsigned mode);
SpanFn Avx2Span(unsigned mode);
SpanFn Simd128Span(unsigned mode);

// The exact samples a run is split at: at pixel offsets k of a run, the
// texel position (tu, tv), the fog factor f (not yet clamped), the filter the
// texel scale picks and whether the values suit fixed-point stepping. One
// division per sample recovers u, v and the depth from the planes.
struct EndPlanes {
  double q = 0, uq = 0, vq = 0, eq = 0;           // 1/w, u/w, v/w, depth/w at the run's first pixel
  double gqdx = 0, gudx = 0, gvdx = 0, gedx = 0;  // their steps per pixel
  double gqdy = 0, gudy = 0, gvdy = 0;            // and per row
  double tw = 1, th = 1;                          // texture size
  double fog_end = 0, fog_range = 1;
  bool mag_linear = false, min_linear = false;  // filters; the same when not picked by scale
};

constexpr int kSpanPixels = 16;  // pixels from one exact sample to the next
constexpr int kEndBatch = 64;    // samples computed in one go
constexpr int kEndPad = 4;       // room for the vector loops' last group

// A batch of a run's exact samples and of the spans between them: span i
// runs from sample i to sample i + 1, stepping linearly between them.
struct SpanBatch {
  // Samples: texel position, fog factor (not yet clamped), the filter the
  // texel scale picks and whether the values suit fixed-point stepping.
  double at[kEndBatch + kEndPad];  // the pixel offsets
  double tu[kEndBatch + kEndPad], tv[kEndBatch + kEndPad], f[kEndBatch + kEndPad];
  // Flags are -1 for yes and 0 for no, as the vector loops' masks are.
  int64_t linear[kEndBatch + kEndPad], ok[kEndBatch + kEndPad];
  // Spans: exact when the ends disagree on the filter or either is out of
  // range (the span is then shaded pixel by pixel and the steps are not
  // set), else the steps from sample i to sample i + 1 in SpanSteps' terms.
  int64_t exact[kEndBatch + kEndPad];
  int64_t base_u[kEndBatch + kEndPad], base_v[kEndBatch + kEndPad];
  int64_t pu[kEndBatch + kEndPad], pv[kEndBatch + kEndPad], du[kEndBatch + kEndPad], dv[kEndBatch + kEndPad];
  int64_t pf[kEndBatch + kEndPad], df[kEndBatch + kEndPad];
};

// Shades `count` whole spans of kSpanPixels pixels each, batch spans
// first..first+count-1 (none exact) one after the other from `out`: one call
// for a row's worth of spans instead of one a span.
using SpanRowFn = void (*)(Pixel* out, int count, const SpanBatch& batch, int first, const SpanTexels& texels,
                           Pixel fog_colour);
// The AVX2 ones, null when the CPU lacks AVX2 or the build is not for x86-64.
SpanRowFn Avx2Spans(unsigned mode);

// Fills samples 0..count-1 at pixel offsets[0..count-1] (1 <= count <=
// kEndBatch; offsets are whole numbers, increasing) and spans
// 0..count-2. With `by_scale` the filter follows the texel scale, else it is
// mag_linear; without `fog`, f is 1 and the fog steps are 0.
using EndsFn = void (*)(const EndPlanes& planes, const double* offsets, int count, SpanBatch& out);
EndsFn PickEnds(bool by_scale, bool fog, bool widest);
EndsFn PortableEnds(bool by_scale, bool fog);
EndsFn Avx2Ends(bool by_scale, bool fog);

}  // namespace kalv::tri
