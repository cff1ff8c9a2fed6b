// The blend the bilinear filters and the fog share, eight pixels (32
// 16-bit channels) at a time with AVX2: the same rounding as raster::Lerp,
// so the same bytes. Only for code marked KALV_AVX2 (platform/render/avx2_target.h).
#pragma once

#include "platform/render/avx2_target.h"

#if KALV_HAVE_AVX2
namespace kalv::avx2 {

// Weights of 0..256 are held as 64 w (at most 16384), the form Lerp16
// takes.
constexpr int kWeightShift = 6;

// (a * (256 - w) + b * w + 128) >> 8 per 16-bit channel, from w64 = 64 w.
// That is a + floor(((b - a) w + 128) / 256); _mm256_mulhrs_epi16 gives
// floor((x y + 2^14) / 2^15), which for x = 2 (b - a) and y = 64 w is the
// same floor. a and b are at most 255 and w at most 256, so x, y and the
// result fit 16 bits signed.
KALV_AVX2_INLINE __m256i Lerp16(__m256i a, __m256i b, __m256i w64) {
  const __m256i d = _mm256_sub_epi16(b, a);
  return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_add_epi16(d, d), w64));
}

// Weight pairs: a weight in Lerp16's form in both 16-bit halves of a
// 32-bit lane, one lane a pixel. As a 32-bit number a pair is 65537 times
// its weight's form, so pairs compare as their weights do.
KALV_AVX2_INLINE __m256i WeightPairs(__m256i w) {
  const __m256i w64 = _mm256_slli_epi32(w, kWeightShift);
  return _mm256_or_si256(w64, _mm256_slli_epi32(w64, 16));
}

// Weight pairs spread over the four 16-bit channels of their pixel, in the
// order _mm256_unpack{lo,hi}_epi8 gives the pixels: lo holds pixels 0, 1,
// 4, 5 and hi pixels 2, 3, 6, 7.
struct Weights16 {
  __m256i lo, hi;
};
KALV_AVX2_INLINE Weights16 Spread(__m256i pairs) {
  return Weights16{_mm256_unpacklo_epi32(pairs, pairs), _mm256_unpackhi_epi32(pairs, pairs)};
}

// The four texels around the sample points of eight pixels, one pixel a
// 32-bit lane, top bytes cleared where a key colour is compared.
struct Texels4 {
  __m256i t00, t01, t10, t11;  // top left, top right, bottom left, bottom right
};

// Bilinear filtering with a key colour: the nearest of the four decides
// (`right` and `lower` mark the pixels whose nearest texel is on the right
// or below). Returns the mask of the pixels whose nearest texel is the key,
// which are transparent; for the others every key texel counts as the
// nearest, so the key never bleeds in as a fringe.
KALV_AVX2_INLINE __m256i KeyToNearest(Texels4& t, __m256i right, __m256i lower, __m256i key) {
  const __m256i nearest =
      _mm256_blendv_epi8(_mm256_blendv_epi8(t.t00, t.t01, right), _mm256_blendv_epi8(t.t10, t.t11, right), lower);
  t.t00 = _mm256_blendv_epi8(t.t00, nearest, _mm256_cmpeq_epi32(t.t00, key));
  t.t01 = _mm256_blendv_epi8(t.t01, nearest, _mm256_cmpeq_epi32(t.t01, key));
  t.t10 = _mm256_blendv_epi8(t.t10, nearest, _mm256_cmpeq_epi32(t.t10, key));
  t.t11 = _mm256_blendv_epi8(t.t11, nearest, _mm256_cmpeq_epi32(t.t11, key));
  return _mm256_cmpeq_epi32(nearest, key);
}

// The eight pixels' 16-bit channels, in _mm256_unpack{lo,hi}_epi8 order:
// lo holds pixels 0 1 | 4 5 and hi pixels 2 3 | 6 7.
struct Channels16 {
  __m256i lo, hi;
};

// The four texels blended down their columns by wy, then across by wx.
KALV_AVX2_INLINE Channels16 Bilinear16(const Texels4& t, const Weights16& wx, const Weights16& wy) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i left_lo = Lerp16(_mm256_unpacklo_epi8(t.t00, zero), _mm256_unpacklo_epi8(t.t10, zero), wy.lo);
  const __m256i left_hi = Lerp16(_mm256_unpackhi_epi8(t.t00, zero), _mm256_unpackhi_epi8(t.t10, zero), wy.hi);
  const __m256i right_lo = Lerp16(_mm256_unpacklo_epi8(t.t01, zero), _mm256_unpacklo_epi8(t.t11, zero), wy.lo);
  const __m256i right_hi = Lerp16(_mm256_unpackhi_epi8(t.t01, zero), _mm256_unpackhi_epi8(t.t11, zero), wy.hi);
  return Channels16{Lerp16(left_lo, right_lo, wx.lo), Lerp16(left_hi, right_hi, wx.hi)};
}

}  // namespace kalv::avx2
#endif
