// The AVX2 parts of the quad rasteriser's wide row loops: the same clamps,
// choices and sums as the loops they stand in for, in the same widths, so
// the same bytes. The functions carry their own target attribute and only
// run after the processor was asked.
#include "platform/render/quad_rows_avx2.h"

#include <cstdint>

#include "platform/render/avx2_lerp.h"
#include "platform/render/avx2_target.h"

namespace kalv::quad {

#if KALV_HAVE_AVX2 && defined(__SSE2__)
namespace {

// A bilinear run eight pixels at a time.
template <bool kKey>
KALV_AVX2 int FetchBilinearEights(const FetchArgs& a, Pixel* out) {
  const QuadTexture& t = a.tex;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i du = _mm256_mullo_epi32(lane, _mm256_set1_epi32(a.du));
  const __m256i dv = _mm256_mullo_epi32(lane, _mm256_set1_epi32(a.dv));
  const __m256i half = _mm256_set1_epi32(32768), low = _mm256_set1_epi32(0xFF), one = _mm256_set1_epi32(1);
  const __m256i zero = _mm256_setzero_si256(), wmax = _mm256_set1_epi32(t.w - 1), hmax = _mm256_set1_epi32(t.h - 1);
  const __m256i width = _mm256_set1_epi32(t.w), c127 = _mm256_set1_epi32(127);
  const __m256i rgb = _mm256_set1_epi32(static_cast<int>(kRgbMask)), key = _mm256_set1_epi32(static_cast<int>(a.key));
  const __m256i mark = _mm256_set1_epi32(static_cast<int>(kMark));
  const int* const texels = reinterpret_cast<const int*>(t.pixels);
  const auto clamp = [&](__m256i v, __m256i hi) KALV_AVX2_LAMBDA {
    return _mm256_min_epi32(_mm256_max_epi32(v, zero), hi);
  };
  uint32_t u = Step(a.u), v = Step(a.v);
  int i = 0;
  for (; i + 8 <= a.n; i += 8, u += 8 * Step(a.du), v += 8 * Step(a.dv)) {
    const __m256i su = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(Signed(u)), du), half);
    const __m256i sv = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(Signed(v)), dv), half);
    const __m256i fx = _mm256_and_si256(_mm256_srai_epi32(su, 8), low);
    const __m256i fy = _mm256_and_si256(_mm256_srai_epi32(sv, 8), low);
    const __m256i xi = _mm256_srai_epi32(su, 16), yi = _mm256_srai_epi32(sv, 16);
    const __m256i x0 = clamp(xi, wmax), x1 = clamp(_mm256_add_epi32(xi, one), wmax);
    const __m256i r0 = _mm256_mullo_epi32(clamp(yi, hmax), width);
    const __m256i r1 = _mm256_mullo_epi32(clamp(_mm256_add_epi32(yi, one), hmax), width);
    avx2::Texels4 q;
    q.t00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r0, x0), 4);
    q.t01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r0, x1), 4);
    q.t10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r1, x0), 4);
    q.t11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r1, x1), 4);
    __m256i transparent = zero;
    if constexpr (kKey) {
      q.t00 = _mm256_and_si256(q.t00, rgb);
      q.t01 = _mm256_and_si256(q.t01, rgb);
      q.t10 = _mm256_and_si256(q.t10, rgb);
      q.t11 = _mm256_and_si256(q.t11, rgb);
      transparent = avx2::KeyToNearest(q, _mm256_cmpgt_epi32(fx, c127), _mm256_cmpgt_epi32(fy, c127), key);
    }
    // The top bytes, blended as a channel of their own, are cleared after.
    const avx2::Channels16 mixed =
        avx2::Bilinear16(q, avx2::Spread(avx2::WeightPairs(fx)), avx2::Spread(avx2::WeightPairs(fy)));
    __m256i pixels = _mm256_and_si256(_mm256_packus_epi16(mixed.lo, mixed.hi), rgb);
    if constexpr (kKey) pixels = _mm256_blendv_epi8(pixels, mark, transparent);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pixels);
  }
  return i;
}

// The copy of a keyed cached run, eight pixels a step instead of the
// SSE2 loop's four.
KALV_AVX2 int CopyMarkedAcrossEights(Pixel* d, int n, const __m128i* entries, int32_t kmin, uint32_t s,
                                     uint32_t du) {
  const __m256i steps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(Signed(du)));
  const __m256i first = _mm256_set1_epi32(2 * kmin);
  const __m256i c128 = _mm256_set1_epi32(128), c256 = _mm256_set1_epi32(256), low = _mm256_set1_epi32(0xFF);
  const __m256i rgb = _mm256_set1_epi32(static_cast<int>(kRgbMask)), top = _mm256_set1_epi32(static_cast<int>(kMark));
  const char* const base = reinterpret_cast<const char*>(entries);
  const auto entry = [&](int32_t at) { return _mm_load_si128(reinterpret_cast<const __m128i*>(base + at)); };
  int i = 0;
  for (; i + 8 <= n; i += 8, s += 8 * du) {
    const __m256i sv = _mm256_add_epi32(_mm256_set1_epi32(Signed(s)), steps);
    // Entry 2 (k - kmin) + (f >= 128) of each pixel, as a byte offset.
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_slli_epi32(_mm256_sub_epi32(_mm256_srai_epi32(sv, 15), first), 4));
    // Weight pairs (256 - f, f), each pixel's spread over its 128-bit lane.
    const __m256i f = _mm256_and_si256(_mm256_srli_epi32(sv, 8), low);
    const __m256i w = _mm256_or_si256(_mm256_slli_epi32(f, 16), _mm256_sub_epi32(c256, f));
    // Pixels a and b: a's channels in the low lane, b's in the high one.
    const auto weigh = [&](int a, int b) KALV_AVX2_LAMBDA {
      const __m256i e = _mm256_inserti128_si256(_mm256_castsi128_si256(entry(at[a])), entry(at[b]), 1);
      const __m256i wab = _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(a, a, a, a, b, b, b, b));
      return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(e, wab), c128), 8);
    };
    // Packing gives pixels 0 2 4 6 | 1 3 5 7.
    const __m256i even_odd = _mm256_packus_epi16(_mm256_packs_epi32(weigh(0, 1), weigh(2, 3)),
                                                 _mm256_packs_epi32(weigh(4, 5), weigh(6, 7)));
    const __m256i raw = _mm256_permutevar8x32_epi32(even_odd, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i keep = _mm256_cmpeq_epi32(_mm256_and_si256(raw, top), _mm256_setzero_si256());
    if (_mm256_testz_si256(keep, keep)) continue;  // all transparent
    __m256i* const out = reinterpret_cast<__m256i*>(d + i);
    _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), _mm256_and_si256(raw, rgb), keep));
  }
  return i;
}

}  // namespace

int FetchBilinearAvx2(bool key, const FetchArgs& a, Pixel* out) {
  // The vector loop's gathers index texels with 32-bit numbers.
  if (a.n < 8 || static_cast<int64_t>(a.tex.w) * a.tex.h > INT32_MAX || !CpuHasAvx2()) return 0;
  return key ? FetchBilinearEights<true>(a, out) : FetchBilinearEights<false>(a, out);
}

int CopyMarkedAcrossAvx2(Pixel* d, int n, const __m128i* entries, int32_t kmin, uint32_t s, uint32_t du) {
  if (n < 8 || !CpuHasAvx2()) return 0;
  return CopyMarkedAcrossEights(d, n, entries, kmin, s, du);
}

#elif defined(__SSE2__)

int FetchBilinearAvx2(bool, const FetchArgs&, Pixel*) { return 0; }
int CopyMarkedAcrossAvx2(Pixel*, int, const __m128i*, int32_t, uint32_t, uint32_t) { return 0; }

#endif

}  // namespace kalv::quad
