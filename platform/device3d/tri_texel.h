// Per-texel arithmetic the triangle rasteriser's loops share: wrap
// addressing, the bilinear blend of four texels and the saturated add.
// Internal to the triangle rasteriser.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__) && !defined(KALV_NO_WIDE_LOOPS)
#include <emmintrin.h>
#endif

#include "platform/render/raster_math.h"
#include "platform/render/surface.h"

namespace kalv::tri {

constexpr Pixel kRgbMask = 0x00FFFFFFu;

inline Pixel AddSaturated(Pixel s, Pixel d) {
  Pixel out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    out |= std::min<uint32_t>(255, ((s >> shift) & 0xFFu) + ((d >> shift) & 0xFFu)) << shift;
  }
  return out;
}

// floor(s) as an integer for |s| <= 1e15, without a branch: the sign of s
// is anyone's guess along a textured row.
inline int64_t FloorToInt(double s) {
  const int64_t t = static_cast<int64_t>(s);
  return t - static_cast<int64_t>(static_cast<double>(t) > s);
}

// floor(s) for |s| <= 1e15, without a call into the maths library (the
// sampler needs two per pixel); whole numbers below 2^53 are exact doubles.
inline double FloorOf(double s) { return static_cast<double>(FloorToInt(s)); }

// s rounded to the nearest integer (halves upwards) for |s| <= 1e15.
inline int64_t RoundToInt(double s) { return FloorToInt(s + 0.5); }

// i wrapped into 0..n-1; `mask` is n - 1 when n is a power of two (a mask
// wraps negative values as well, and costs no division), else 0.
[[gnu::always_inline]] inline int WrapWhole(int64_t i, int n, int mask) {
  if (mask != 0) return static_cast<int>(i & mask);
  i %= n;
  if (i < 0) i += n;
  return static_cast<int>(i);
}

inline int WrapMask(int n) { return n > 1 && (n & (n - 1)) == 0 ? n - 1 : 0; }

// Lerp(Lerp(t00, t10, fy), Lerp(t01, t11, fy), fx), with the same rounding
// at each step. SSE2 does both vertical blends in one go: every channel
// sum a * (256 - w) + b * w + 128 stays below 65536, so 16-bit lanes hold
// it exactly.
[[gnu::always_inline]] inline Pixel BilinearMix(Pixel t00, Pixel t01, Pixel t10, Pixel t11, uint32_t fx, uint32_t fy) {
#if defined(__SSE2__) && !defined(KALV_NO_WIDE_LOOPS)
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  const __m128i top = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t00)), _mm_cvtsi32_si128(static_cast<int>(t01))), zero);
  const __m128i bottom = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t10)), _mm_cvtsi32_si128(static_cast<int>(t11))), zero);
  const __m128i wy = _mm_set1_epi16(static_cast<int16_t>(fy)), iwy = _mm_set1_epi16(static_cast<int16_t>(256 - fy));
  const __m128i cols =
      _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, iwy), _mm_mullo_epi16(bottom, wy)), half), 8);
  const __m128i right = _mm_srli_si128(cols, 8);
  const __m128i wx = _mm_set1_epi16(static_cast<int16_t>(fx)), iwx = _mm_set1_epi16(static_cast<int16_t>(256 - fx));
  const __m128i mixed =
      _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(cols, iwx), _mm_mullo_epi16(right, wx)), half), 8);
  return static_cast<Pixel>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed))) & kRgbMask;
#else
  using raster::Lerp;
  return Lerp(Lerp(t00, t10, fy), Lerp(t01, t11, fy), fx);
#endif
}

}  // namespace kalv::tri
