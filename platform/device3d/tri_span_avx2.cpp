// The span loops for CPUs with AVX2: eight pixels at a time, in the same
// integer arithmetic as the portable loops, so the bytes are the same. The
// functions carry their own target attribute and are only called after the
// CPU was asked, so the rest of the program keeps the x86-64 baseline.
#include <cstdint>

#include "platform/device3d/tri_span.h"
#include "platform/device3d/tri_texel.h"
#include "platform/render/avx2_lerp.h"
#include "platform/render/avx2_target.h"

namespace kalv::tri {

#if KALV_HAVE_AVX2
namespace {

using avx2::kWeightShift;
using avx2::Lerp16;
using avx2::Spread;
using avx2::Weights16;

// The filter weights (f + 128) >> 8 of the fractions f, the low 16 bits of
// the 32-bit positions p. _mm256_avg_epu16(f, 127) is (f + 128) >> 1
// without overflow; the high halves are not used.
KALV_AVX2_INLINE __m256i FractionWeightPairs(__m256i p) {
  const __m256i halved = _mm256_avg_epu16(p, _mm256_set1_epi32(127));
  const __m256i w64 = _mm256_slli_epi16(_mm256_srli_epi16(halved, 7), kWeightShift);
  const __m256i low_twice = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5, 4,
                                             5, 8, 9, 8, 9, 12, 13, 12, 13);
  return _mm256_shuffle_epi8(w64, low_twice);
}

// Whether a filter weight is at least 128 (the right or the lower texel is
// the nearest), from its pair.
KALV_AVX2_INLINE __m256i NearerTheFar(__m256i pairs) {
  return _mm256_cmpgt_epi32(pairs, _mm256_set1_epi32((128 << kWeightShift) * 65537 - 1));
}

// The fog weights clamp(pf >> 16, 0, 256) of the 32-bit fog positions pf:
// their high 16 bits, taken as signed numbers.
KALV_AVX2_INLINE __m256i FogWeightPairs(__m256i pf) {
  const __m256i clamped =
      _mm256_min_epi16(_mm256_max_epi16(pf, _mm256_setzero_si256()), _mm256_set1_epi16(256));
  const __m256i w64 = _mm256_slli_epi16(clamped, kWeightShift);
  const __m256i high_twice = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2, 3, 6, 7,
                                              6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
  return _mm256_shuffle_epi8(w64, high_twice);
}

// Whole texel coordinates of eight pixels wrapped into 0..side-1, from the
// 32-bit positions p. A power-of-two side wraps by its mask, which only
// needs the low bits, so p may have wrapped around 2^32; another side adds
// the small offset p >> 16 to the wrapped start and folds it back once.
struct Axis {
  bool pow2;
  __m256i side, last, mask, start;  // last: side - 1
};
KALV_AVX2_INLINE __m256i Whole(const Axis& a, __m256i p) {
  if (a.pow2) return _mm256_and_si256(_mm256_add_epi32(a.start, _mm256_srli_epi32(p, 16)), a.mask);
  __m256i i = _mm256_add_epi32(a.start, _mm256_srai_epi32(p, 16));
  i = _mm256_sub_epi32(i, _mm256_andnot_si256(_mm256_cmpgt_epi32(a.side, i), a.side));
  return _mm256_add_epi32(i, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), i), a.side));
}
KALV_AVX2_INLINE __m256i Next(const Axis& a, __m256i i) {
  const __m256i n = _mm256_add_epi32(i, _mm256_set1_epi32(1));
  return _mm256_andnot_si256(_mm256_cmpeq_epi32(i, a.last), n);
}

// Sets up one axis for n pixels, rounded up to whole groups of eight (the
// lanes past the span's end are computed too, and must stay inside the
// texture); false when a side that is not a power of two would step
// further than the single fold handles, or out of 32 bits.
KALV_AVX2_INLINE bool MakeAxis(int side, int mask, int64_t base, int64_t p, int64_t d, int64_t n, Axis& a,
                               int32_t& p0) {
  LaneAxis lanes;
  if (!MakeLaneAxis(side, mask, base, p, d, (n + 7) / 8 * 8, lanes)) return false;
  a.pow2 = lanes.pow2;
  a.start = _mm256_set1_epi32(lanes.start);
  a.mask = _mm256_set1_epi32(lanes.pow2 ? mask : 0);
  a.side = _mm256_set1_epi32(side);
  a.last = _mm256_set1_epi32(side - 1);
  p0 = lanes.p0;
  return true;
}

// Eight shaded pixels, 16 bits a channel: a holds pixels 0 1 | 2 3 and b
// pixels 4 5 | 6 7 (the halves are the 128-bit lanes).
struct Pixels16 {
  __m256i a, b;
};

KALV_AVX2_INLINE __m256i Rgb(__m256i v) { return _mm256_and_si256(v, _mm256_set1_epi32(static_cast<int>(kRgbMask))); }

// Bilinear filtering of eight pixels from four gathers, for groups where a
// column wraps. With a key colour the nearest of the four decides: when it
// is the key the pixel is transparent (its lane in `opaque` cleared),
// otherwise key neighbours count as the nearest texel.
template <bool kKeyed>
KALV_AVX2_INLINE Pixels16 BilinearGathered(const int* texels, __m256i x0, __m256i x1, __m256i row0, __m256i row1,
                                           __m256i px, __m256i py, __m256i key, __m256i& opaque) {
  avx2::Texels4 t;
  t.t00 = Rgb(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x0), 4));
  t.t01 = Rgb(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x1), 4));
  t.t10 = Rgb(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x0), 4));
  t.t11 = Rgb(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x1), 4));
  if constexpr (kKeyed) {
    opaque = _mm256_xor_si256(avx2::KeyToNearest(t, NearerTheFar(px), NearerTheFar(py), key), opaque);
  }
  const avx2::Channels16 mixed = avx2::Bilinear16(t, Spread(px), Spread(py));
  return Pixels16{_mm256_permute2x128_si256(mixed.lo, mixed.hi, 0x20),
                  _mm256_permute2x128_si256(mixed.lo, mixed.hi, 0x31)};
}

// The texels at eight indices, by plain loads (cheaper than a gather).
KALV_AVX2_INLINE __m256i EightTexels(const int* texels, const int32_t* at) {
  __m128i lo = _mm_cvtsi32_si128(texels[at[0]]), hi = _mm_cvtsi32_si128(texels[at[4]]);
  lo = _mm_insert_epi32(lo, texels[at[1]], 1);
  hi = _mm_insert_epi32(hi, texels[at[5]], 1);
  lo = _mm_insert_epi32(lo, texels[at[2]], 2);
  hi = _mm_insert_epi32(hi, texels[at[6]], 2);
  lo = _mm_insert_epi32(lo, texels[at[3]], 3);
  hi = _mm_insert_epi32(hi, texels[at[7]], 3);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// The two texels side by side at index i, as one 64-bit load.
KALV_AVX2_INLINE __m128i TexelPair(const int* texels, int32_t i) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i));
}

// The pairs at indices at[0..3]: pixels 0 1 | 2 3, two texels each.
KALV_AVX2_INLINE __m256i FourPairs(const int* texels, const int32_t* at) {
  const __m128i lo = _mm_castpd_si128(
      _mm_loadh_pd(_mm_castsi128_pd(TexelPair(texels, at[0])), reinterpret_cast<const double*>(texels + at[1])));
  const __m128i hi = _mm_castpd_si128(
      _mm_loadh_pd(_mm_castsi128_pd(TexelPair(texels, at[2])), reinterpret_cast<const double*>(texels + at[3])));
  return Rgb(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1));
}

// The weight pairs of the pixels `pick` names, spread over the 16-bit lanes.
KALV_AVX2_INLINE __m256i PerLane(__m256i pairs, __m256i pick) { return _mm256_permutevar8x32_epi32(pairs, pick); }

// Four pixels from their top pairs (t) and bottom pairs (b), pixels
// 0 1 | 2 3: the vertical weights spread by PerLane for pixels 0 | 2
// (even) and 1 | 3 (odd), the horizontal ones for pixels 0 1 | 2 3.
KALV_AVX2_INLINE __m256i BlendPairs(__m256i t, __m256i b, __m256i wy_even, __m256i wy_odd, __m256i wx) {
  const __m256i zero = _mm256_setzero_si256();
  // Columns: the left texel's channels, then the right one's.
  const __m256i even = Lerp16(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(b, zero), wy_even);
  const __m256i odd = Lerp16(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(b, zero), wy_odd);
  // Left columns of pixels 0 1 | 2 3, and their right columns.
  return Lerp16(_mm256_unpacklo_epi64(even, odd), _mm256_unpackhi_epi64(even, odd), wx);
}

// In the pair layout [a b] per pixel, each pixel's texel a or b as chosen
// by `right` (per pixel, spread the same way), in both places.
KALV_AVX2_INLINE __m256i PickInPair(__m256i pairs, __m256i right) {
  const __m256i left_both = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(2, 2, 0, 0));
  const __m256i right_both = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(3, 3, 1, 1));
  return _mm256_blendv_epi8(left_both, right_both, right);
}

// Bilinear filtering of eight pixels whose right neighbours lie next to
// their texels and whose rows below follow their rows: two 64-bit loads a
// pixel (the top pair at i0, the bottom pair one row of `width` texels
// further on) instead of four gathers. Keyed as BilinearGathered.
template <bool kKeyed>
KALV_AVX2_INLINE Pixels16 BilinearPaired(const int* texels, int width, const int32_t* at, __m256i px, __m256i py,
                                         __m256i key, __m256i& opaque) {
  const int* const below = texels + width;
  __m256i t0 = FourPairs(texels, at), t1 = FourPairs(texels, at + 4);
  __m256i b0 = FourPairs(below, at), b1 = FourPairs(below, at + 4);
  const __m256i in_pairs0 = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i in_pairs1 = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  // Without a key texel among the four, the key changes nothing.
  const __m256i keys = kKeyed
                           ? _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(t0, key), _mm256_cmpeq_epi32(t1, key)),
                                             _mm256_or_si256(_mm256_cmpeq_epi32(b0, key), _mm256_cmpeq_epi32(b1, key)))
                           : _mm256_setzero_si256();
  if (kKeyed && !_mm256_testz_si256(keys, keys)) {
    const __m256i right = NearerTheFar(px), lower = NearerTheFar(py);
    const __m256i n0 = PickInPair(_mm256_blendv_epi8(t0, b0, _mm256_permutevar8x32_epi32(lower, in_pairs0)),
                                  _mm256_permutevar8x32_epi32(right, in_pairs0));
    const __m256i n1 = PickInPair(_mm256_blendv_epi8(t1, b1, _mm256_permutevar8x32_epi32(lower, in_pairs1)),
                                  _mm256_permutevar8x32_epi32(right, in_pairs1));
    const __m256i k0 = _mm256_cmpeq_epi32(n0, key), k1 = _mm256_cmpeq_epi32(n1, key);
    // Each pixel's flag is in both halves of its pair; packing to 16 bits
    // leaves one 32-bit flag a pixel, in the order 0 1 4 5 | 2 3 6 7.
    opaque = _mm256_xor_si256(_mm256_permute4x64_epi64(_mm256_packs_epi32(k0, k1), 0xD8), opaque);
    t0 = _mm256_blendv_epi8(t0, n0, _mm256_cmpeq_epi32(t0, key));
    b0 = _mm256_blendv_epi8(b0, n0, _mm256_cmpeq_epi32(b0, key));
    t1 = _mm256_blendv_epi8(t1, n1, _mm256_cmpeq_epi32(t1, key));
    b1 = _mm256_blendv_epi8(b1, n1, _mm256_cmpeq_epi32(b1, key));
  }
  const __m256i p02 = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2), p13 = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
  const __m256i p46 = _mm256_setr_epi32(4, 4, 4, 4, 6, 6, 6, 6), p57 = _mm256_setr_epi32(5, 5, 5, 5, 7, 7, 7, 7);
  Pixels16 out;
  out.a = BlendPairs(t0, b0, PerLane(py, p02), PerLane(py, p13), PerLane(px, in_pairs0));
  out.b = BlendPairs(t1, b1, PerLane(py, p46), PerLane(py, p57), PerLane(px, in_pairs1));
  return out;
}

template <unsigned kMode>
KALV_AVX2_INLINE void ShadeSpan(Pixel* out, int64_t n, const SpanTexels& t, const SpanSteps& s, Pixel fog_colour) {
  constexpr bool kLinear = (kMode & kSpanLinear) != 0, kFog = (kMode & kSpanFog) != 0;
  constexpr bool kAdditive = (kMode & kSpanAdditive) != 0, kKeyed = (kMode & kSpanKeyed) != 0;
  Axis ax, ay;
  int32_t pu0 = 0, pv0 = 0;
  bool fits = MakeAxis(t.width, t.mask_x, s.base_u, s.pu, s.du, n, ax, pu0) &&
              MakeAxis(t.height, t.mask_y, s.base_v, s.pv, s.dv, n, ay, pv0);
  if (kFog) fits = fits && FogFitsLanes(s, n);
  if (!fits) {
    PortableSpan(kMode)(out, n, t, s, fog_colour);
    return;
  }
  const int* const texels = reinterpret_cast<const int*>(t.texels);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i key = _mm256_set1_epi32(static_cast<int>(t.key));
  const __m256i width = _mm256_set1_epi32(t.width);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fog = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(fog_colour)), zero);
  // 32-bit steps wrap around 2^32 exactly as the low bits of the 64-bit
  // ones do; only the low bits matter where they may wrap.
  const uint32_t du = static_cast<uint32_t>(s.du), dv = static_cast<uint32_t>(s.dv);
  const uint32_t df = static_cast<uint32_t>(s.df);
  __m256i next_u =
      _mm256_add_epi32(_mm256_set1_epi32(pu0), _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(du))));
  __m256i next_v =
      _mm256_add_epi32(_mm256_set1_epi32(pv0), _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(dv))));
  __m256i next_f = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(s.pf + 32768)),
                                    _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(df))));
  const __m256i du8 = _mm256_set1_epi32(static_cast<int>(du * 8u)), dv8 = _mm256_set1_epi32(static_cast<int>(dv * 8u));
  const __m256i df8 = _mm256_set1_epi32(static_cast<int>(df * 8u));
  // Eight pixels at offset k, their texel coordinates and row indices
  // stored at `index` beforehand.
  const auto chunk = [&](int64_t k, __m256i pu, __m256i pv, __m256i pf, __m256i x0, __m256i y0, __m256i row0,
                         const int32_t* index) KALV_AVX2_LAMBDA {
    __m256i opaque = _mm256_set1_epi32(-1);
    Pixels16 shaded16;
    if constexpr (kLinear) {
      const __m256i px = FractionWeightPairs(pu), py = FractionWeightPairs(pv);
      // A texel's right neighbour lies next to it in memory and the one
      // below it one row further on, unless the column or the row wraps
      // (x0 or y0 is the last).
      const __m256i wraps = _mm256_or_si256(_mm256_cmpeq_epi32(x0, ax.last), _mm256_cmpeq_epi32(y0, ay.last));
      if (_mm256_testz_si256(wraps, wraps)) {
        shaded16 = BilinearPaired<kKeyed>(texels, t.width, index, px, py, key, opaque);
      } else {
        const __m256i x1 = Next(ax, x0), y1 = Next(ay, y0);
        const __m256i row1 = _mm256_mullo_epi32(y1, width);
        shaded16 = BilinearGathered<kKeyed>(texels, x0, x1, row0, row1, px, py, key, opaque);
      }
    } else {
      const __m256i texel = Rgb(EightTexels(texels, index));
      if constexpr (kKeyed) opaque = _mm256_xor_si256(_mm256_cmpeq_epi32(texel, key), opaque);
      shaded16.a = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(texel));
      shaded16.b = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(texel, 1));
    }
    if constexpr (kFog) {
      const __m256i pair = FogWeightPairs(pf);
      const __m256i wa = _mm256_permutevar8x32_epi32(pair, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
      const __m256i wb = _mm256_permutevar8x32_epi32(pair, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
      shaded16.a = Lerp16(fog, shaded16.a, wa);
      shaded16.b = Lerp16(fog, shaded16.b, wb);
    }
    // Packing gives pixels 0 1 4 5 | 2 3 6 7.
    __m256i shaded = _mm256_permute4x64_epi64(_mm256_packus_epi16(shaded16.a, shaded16.b), 0xD8);
    Pixel* const at = out + k;
    const int64_t left = n - k;
    if (left >= 8) {
      if constexpr (kAdditive) {
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        shaded = Rgb(_mm256_adds_epu8(shaded, dst));
        if constexpr (kKeyed) shaded = _mm256_blendv_epi8(dst, shaded, opaque);
      } else if constexpr (kKeyed) {
        // Most groups hold no key texel: the target is then only written,
        // and reading it first would wait on memory for nothing.
        if (!_mm256_testc_si256(opaque, _mm256_set1_epi32(-1))) {
          shaded = _mm256_blendv_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), shaded, opaque);
        }
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), shaded);
    } else {
      const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(left)), lane);
      if constexpr (kAdditive) {
        const __m256i dst = _mm256_maskload_epi32(reinterpret_cast<const int*>(at), inside);
        shaded = Rgb(_mm256_adds_epu8(shaded, dst));
      }
      _mm256_maskstore_epi32(reinterpret_cast<int*>(at), _mm256_and_si256(inside, opaque), shaded);
    }
  };
  // Two groups at a time: both groups' indices are stored before either
  // group's texels are loaded, so the second group's loads need not wait.
  for (int64_t k = 0; k < n; k += 16) {
    alignas(32) int32_t index[16];
    const __m256i pu1 = _mm256_add_epi32(next_u, du8), pv1 = _mm256_add_epi32(next_v, dv8);
    const __m256i pf1 = _mm256_add_epi32(next_f, df8);
    const __m256i x0 = Whole(ax, next_u), y0 = Whole(ay, next_v), x1 = Whole(ax, pu1), y1 = Whole(ay, pv1);
    const __m256i row0 = _mm256_mullo_epi32(y0, width), row1 = _mm256_mullo_epi32(y1, width);
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_add_epi32(row0, x0));
    _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8), _mm256_add_epi32(row1, x1));
    // Plain loads of the indices back from memory are cheaper than
    // extracting them from the vectors, which the compiler would do.
    __asm__ volatile("" : "+m"(index));
    chunk(k, next_u, next_v, next_f, x0, y0, row0, index);
    if (k + 8 < n) chunk(k + 8, pu1, pv1, pf1, x1, y1, row1, index + 8);
    next_u = _mm256_add_epi32(pu1, du8);
    next_v = _mm256_add_epi32(pv1, dv8);
    next_f = _mm256_add_epi32(pf1, df8);
  }
}

template <unsigned kMode>
KALV_AVX2 void Avx2Loop(Pixel* out, int64_t n, const SpanTexels& t, const SpanSteps& s, Pixel fog_colour) {
  ShadeSpan<kMode>(out, n, t, s, fog_colour);
}

// Consecutive spans in one call: the call, its saved registers and the
// loop's constants are paid once a row instead of once every 16 pixels.
template <unsigned kMode>
KALV_AVX2 void Avx2SpanRow(Pixel* out, int count, const SpanBatch& b, int first, const SpanTexels& t, Pixel fog_colour) {
  for (int i = first; i < first + count; ++i, out += kSpanPixels) {
    SpanSteps s;
    s.base_u = b.base_u[i];
    s.base_v = b.base_v[i];
    s.pu = b.pu[i];
    s.pv = b.pv[i];
    s.du = b.du[i];
    s.dv = b.dv[i];
    if constexpr ((kMode & kSpanFog) != 0) {
      s.pf = b.pf[i];
      s.df = b.df[i];
    }
    ShadeSpan<kMode>(out, kSpanPixels, t, s, fog_colour);
  }
}

}  // namespace

SpanFn Avx2Span(unsigned mode) {
  static constexpr std::array<SpanFn, kSpanModes> table = SpanTable([](auto m) { return &Avx2Loop<decltype(m)::value>; });
  return CpuHasAvx2() ? table[mode % kSpanModes] : nullptr;
}

SpanRowFn Avx2Spans(unsigned mode) {
  static constexpr std::array<SpanRowFn, kSpanModes> table = [] {
    std::array<SpanRowFn, kSpanModes> t{};
    [&]<unsigned... kModes>(std::integer_sequence<unsigned, kModes...>) {
      ((t[kModes] = &Avx2SpanRow<kModes>), ...);
    }(std::make_integer_sequence<unsigned, kSpanModes>());
    return t;
  }();
  return CpuHasAvx2() ? table[mode % kSpanModes] : nullptr;
}

#else

SpanFn Avx2Span(unsigned) { return nullptr; }
SpanRowFn Avx2Spans(unsigned) { return nullptr; }

#endif

}  // namespace kalv::tri
