// The span loops for CPUs with AVX2: eight pixels at a time, in the same
// integer arithmetic as the portable loops, so the bytes are the same. The
// functions carry their own target attribute and are only called after the
// CPU was asked, so the rest of the program keeps the x86-64 baseline.
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/tri_span.h"
#include "platform/tri_texel.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KALV_TRI_AVX2 1
#include <immintrin.h>
#endif

namespace kalv::tri {

#if KALV_TRI_AVX2
namespace {

#define KALV_AVX2 __attribute__((target("avx2")))

// (a * (256 - w) + b * w + 128) >> 8 per 16-bit channel: a and b are at
// most 255 and w at most 256, so every sum fits 16 bits unsigned.
KALV_AVX2 inline __m256i Lerp16(__m256i a, __m256i b, __m256i iw, __m256i w) {
  const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, iw), _mm256_mullo_epi16(b, w));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// Weights (0..256, one per 32-bit lane) spread over the four 16-bit
// channels of their pixel, in the order _mm256_unpack{lo,hi}_epi8 gives
// the pixels: lo holds pixels 0, 1, 4, 5 and hi pixels 2, 3, 6, 7.
struct Weights16 {
  __m256i lo, ilo, hi, ihi;
};
KALV_AVX2 inline Weights16 Spread(__m256i w) {
  const __m256i pair = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  const __m256i full = _mm256_set1_epi16(256);
  Weights16 s;
  s.lo = _mm256_unpacklo_epi32(pair, pair);
  s.hi = _mm256_unpackhi_epi32(pair, pair);
  s.ilo = _mm256_sub_epi16(full, s.lo);
  s.ihi = _mm256_sub_epi16(full, s.hi);
  return s;
}

// Whole texel coordinates of eight pixels wrapped into 0..side-1, from the
// 32-bit positions p. A power-of-two side wraps by its mask, which only
// needs the low bits, so p may have wrapped around 2^32; another side adds
// the small offset p >> 16 to the wrapped start and folds it back once.
struct Axis {
  bool pow2;
  __m256i side, mask, start;
};
KALV_AVX2 inline __m256i Whole(const Axis& a, __m256i p) {
  if (a.pow2) return _mm256_and_si256(_mm256_add_epi32(a.start, _mm256_srli_epi32(p, 16)), a.mask);
  __m256i i = _mm256_add_epi32(a.start, _mm256_srai_epi32(p, 16));
  i = _mm256_sub_epi32(i, _mm256_andnot_si256(_mm256_cmpgt_epi32(a.side, i), a.side));
  return _mm256_add_epi32(i, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), i), a.side));
}
KALV_AVX2 inline __m256i Next(const Axis& a, __m256i i) {
  const __m256i n = _mm256_add_epi32(i, _mm256_set1_epi32(1));
  return _mm256_andnot_si256(_mm256_cmpeq_epi32(n, a.side), n);
}

// Sets up one axis for n pixels, rounded up to whole groups of eight (the
// lanes past the span's end are computed too, and must stay inside the
// texture); false when a side that is not a power of two would step
// further than the single fold handles, or out of 32 bits.
KALV_AVX2 inline bool MakeAxis(int side, int mask, int64_t base, int64_t p, int64_t d, int64_t n, Axis& a, int32_t& p0) {
  if (mask != 0) {
    a.pow2 = true;
    a.start = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(base)));
    a.mask = _mm256_set1_epi32(mask);
    a.side = _mm256_set1_epi32(side);
    p0 = static_cast<int32_t>(static_cast<uint32_t>(p));
    return true;
  }
  const int64_t reach = (d < 0 ? -d : d) * ((n + 7) / 8 * 8) + 65536;
  if (d < -(int64_t{1} << 40) || d > (int64_t{1} << 40) || reach >= int64_t{side} * 65536 || reach >= (int64_t{1} << 31)) {
    return false;
  }
  int64_t start = (base + (p >> 16)) % side;
  if (start < 0) start += side;
  a.pow2 = false;
  a.start = _mm256_set1_epi32(static_cast<int32_t>(start));
  a.mask = _mm256_setzero_si256();
  a.side = _mm256_set1_epi32(side);
  p0 = static_cast<int32_t>(p & 0xFFFF);
  return true;
}

inline bool Fits32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

template <unsigned kMode>
KALV_AVX2 void Avx2Loop(Pixel* out, int64_t n, const SpanTexels& t, const SpanSteps& s, Pixel fog_colour) {
  constexpr bool kLinear = (kMode & kSpanLinear) != 0, kFog = (kMode & kSpanFog) != 0;
  constexpr bool kAdditive = (kMode & kSpanAdditive) != 0, kKeyed = (kMode & kSpanKeyed) != 0;
  Axis ax, ay;
  int32_t pu0 = 0, pv0 = 0;
  bool fits = MakeAxis(t.width, t.mask_x, s.base_u, s.pu, s.du, n, ax, pu0) &&
              MakeAxis(t.height, t.mask_y, s.base_v, s.pv, s.dv, n, ay, pv0);
  if (kFog) fits = fits && Fits32(s.pf + 32768) && Fits32(s.pf + (n - 1) * s.df + 32768);
  if (!fits) {
    PortableSpan(kMode)(out, n, t, s, fog_colour);
    return;
  }
  const int* const texels = reinterpret_cast<const int*>(t.texels);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i rgb = _mm256_set1_epi32(static_cast<int>(kRgbMask));
  const __m256i key = _mm256_set1_epi32(static_cast<int>(t.key));
  const __m256i width = _mm256_set1_epi32(t.width);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fog = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(fog_colour)), zero);
  // 32-bit steps wrap around 2^32 exactly as the low bits of the 64-bit
  // ones do; only the low bits matter where they may wrap.
  const uint32_t du = static_cast<uint32_t>(s.du), dv = static_cast<uint32_t>(s.dv);
  const uint32_t df = static_cast<uint32_t>(s.df);
  __m256i pu = _mm256_add_epi32(_mm256_set1_epi32(pu0), _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(du))));
  __m256i pv = _mm256_add_epi32(_mm256_set1_epi32(pv0), _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(dv))));
  __m256i pf = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(s.pf + 32768)),
                                _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(df))));
  const __m256i du8 = _mm256_set1_epi32(static_cast<int>(du * 8u)), dv8 = _mm256_set1_epi32(static_cast<int>(dv * 8u));
  const __m256i df8 = _mm256_set1_epi32(static_cast<int>(df * 8u));
  const __m256i half = _mm256_set1_epi32(128), frac = _mm256_set1_epi32(0xFFFF);
  for (int64_t k = 0; k < n; k += 8, pu = _mm256_add_epi32(pu, du8), pv = _mm256_add_epi32(pv, dv8),
               pf = _mm256_add_epi32(pf, df8)) {
    const __m256i x0 = Whole(ax, pu), y0 = Whole(ay, pv);
    const __m256i row0 = _mm256_mullo_epi32(y0, width);
    __m256i opaque = _mm256_set1_epi32(-1);
    __m256i lo, hi;  // the shaded pixels, 16 bits a channel
    if constexpr (kLinear) {
      const __m256i fx = _mm256_srli_epi32(_mm256_add_epi32(_mm256_and_si256(pu, frac), half), 8);
      const __m256i fy = _mm256_srli_epi32(_mm256_add_epi32(_mm256_and_si256(pv, frac), half), 8);
      const __m256i x1 = Next(ax, x0);
      const __m256i row1 = _mm256_mullo_epi32(Next(ay, y0), width);
      __m256i t00 = _mm256_and_si256(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x0), 4), rgb);
      __m256i t01 = _mm256_and_si256(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x1), 4), rgb);
      __m256i t10 = _mm256_and_si256(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x0), 4), rgb);
      __m256i t11 = _mm256_and_si256(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x1), 4), rgb);
      if constexpr (kKeyed) {
        const __m256i right = _mm256_cmpgt_epi32(fx, _mm256_set1_epi32(127));
        const __m256i lower = _mm256_cmpgt_epi32(fy, _mm256_set1_epi32(127));
        const __m256i nearest = _mm256_blendv_epi8(_mm256_blendv_epi8(t00, t01, right),
                                                   _mm256_blendv_epi8(t10, t11, right), lower);
        opaque = _mm256_xor_si256(_mm256_cmpeq_epi32(nearest, key), opaque);
        t00 = _mm256_blendv_epi8(t00, nearest, _mm256_cmpeq_epi32(t00, key));
        t01 = _mm256_blendv_epi8(t01, nearest, _mm256_cmpeq_epi32(t01, key));
        t10 = _mm256_blendv_epi8(t10, nearest, _mm256_cmpeq_epi32(t10, key));
        t11 = _mm256_blendv_epi8(t11, nearest, _mm256_cmpeq_epi32(t11, key));
      }
      const Weights16 wx = Spread(fx), wy = Spread(fy);
      const __m256i left_lo = Lerp16(_mm256_unpacklo_epi8(t00, zero), _mm256_unpacklo_epi8(t10, zero), wy.ilo, wy.lo);
      const __m256i left_hi = Lerp16(_mm256_unpackhi_epi8(t00, zero), _mm256_unpackhi_epi8(t10, zero), wy.ihi, wy.hi);
      const __m256i right_lo = Lerp16(_mm256_unpacklo_epi8(t01, zero), _mm256_unpacklo_epi8(t11, zero), wy.ilo, wy.lo);
      const __m256i right_hi = Lerp16(_mm256_unpackhi_epi8(t01, zero), _mm256_unpackhi_epi8(t11, zero), wy.ihi, wy.hi);
      lo = Lerp16(left_lo, right_lo, wx.ilo, wx.lo);
      hi = Lerp16(left_hi, right_hi, wx.ihi, wx.hi);
    } else {
      const __m256i texel = _mm256_and_si256(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x0), 4), rgb);
      if constexpr (kKeyed) opaque = _mm256_xor_si256(_mm256_cmpeq_epi32(texel, key), opaque);
      lo = _mm256_unpacklo_epi8(texel, zero);
      hi = _mm256_unpackhi_epi8(texel, zero);
    }
    if constexpr (kFog) {
      const __m256i weight = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(pf, 16), zero), _mm256_set1_epi32(256));
      const Weights16 wf = Spread(weight);
      lo = Lerp16(fog, lo, wf.ilo, wf.lo);
      hi = Lerp16(fog, hi, wf.ihi, wf.hi);
    }
    __m256i shaded = _mm256_packus_epi16(lo, hi);
    Pixel* const at = out + k;
    const int64_t left = n - k;
    if (left >= 8) {
      if constexpr (kAdditive) {
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        shaded = _mm256_and_si256(_mm256_adds_epu8(shaded, dst), rgb);
        if constexpr (kKeyed) shaded = _mm256_blendv_epi8(dst, shaded, opaque);
      } else if constexpr (kKeyed) {
        shaded = _mm256_blendv_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), shaded, opaque);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), shaded);
    } else {
      const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(left)), lane);
      if constexpr (kAdditive) {
        const __m256i dst = _mm256_maskload_epi32(reinterpret_cast<const int*>(at), inside);
        shaded = _mm256_and_si256(_mm256_adds_epu8(shaded, dst), rgb);
      }
      _mm256_maskstore_epi32(reinterpret_cast<int*>(at), _mm256_and_si256(inside, opaque), shaded);
    }
  }
}

template <unsigned... kModes>
constexpr SpanFn kAvx2[] = {&Avx2Loop<kModes>...};

template <unsigned... kModes>
constexpr const SpanFn* Avx2Table(std::integer_sequence<unsigned, kModes...>) {
  return kAvx2<kModes...>;
}

}  // namespace

SpanFn Avx2Span(unsigned mode) {
  static const bool supported = __builtin_cpu_supports("avx2");
  static constexpr const SpanFn* table = Avx2Table(std::make_integer_sequence<unsigned, kSpanModes>());
  return supported ? table[mode % kSpanModes] : nullptr;
}

#else

SpanFn Avx2Span(unsigned) { return nullptr; }

#endif

}  // namespace kalv::tri
