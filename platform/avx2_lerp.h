// The blend the bilinear filters and the fog share, eight pixels (32
// 16-bit channels) at a time with AVX2: the same rounding as raster::Lerp,
// so the same bytes. Only for code marked KALV_AVX2 (platform/avx2_target.h).
#pragma once

#include "platform/avx2_target.h"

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

}  // namespace kalv::avx2
#endif
