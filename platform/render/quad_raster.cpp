// Textured quads. Vertices are snapped to 1/256 pixel and coverage comes
// from integer edge functions: a pixel is drawn when its centre lies inside,
// or exactly on a top or left edge. Quads that are parallelograms (all that
// corners and rotations produce) are drawn as one convex polygon, others as
// their two triangles; edges are walked down the rows exactly, without a
// division per row. Each row's run is then shaded by a source (point samples
// read straight from the texture, bilinear samples from a cache of
// vertically blended columns or a fetch buffer) feeding an SSE2 blend loop
// (copy, alpha or additive; key-colour pixels are left alone). Where the
// processor has AVX2, the fetch buffer is filled eight pixels at a time, and
// keyed cached runs that are copied (magnified pictures) take an AVX2 loop.
#include "platform/render/quad_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/render/avx2_lerp.h"
#include "platform/render/avx2_target.h"
#include "platform/render/raster2d.h"
#include "platform/render/raster_math.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kalv {
namespace {

constexpr Pixel kRgbMask = 0x00FFFFFFu;
// Bilinear sampling marks transparent (key-colour) pixels by setting the top
// byte, which real colours keep at 0.
constexpr Pixel kMark = 0xFF000000u;
// Bilinear runs that cannot use a cache are sampled this many at a time.
constexpr int kChunk = 128;
// Bilinear runs with constant texture rows are blended vertically into a
// cache of at most this many texel columns (see RunBilinear): enough for a
// whole row of pictures up to 1024 texels wide, however far magnified, in
// 32 kB of stack for keyed caches.
constexpr int kCacheMax = 8 * kChunk + 16;

constexpr int kSubBits = 8;  // vertex precision: 1/256 pixel
constexpr int64_t kSub = int64_t{1} << kSubBits;
constexpr int64_t kHalfSub = kSub / 2;
// Vertices farther out than this are not drawn: it keeps every edge function
// product inside 64 bits (coordinates < 2^29, differences < 2^30).
constexpr double kMaxCoordinate = 2097152.0;  // 2^21 pixels

struct QuadTexture {
  const Pixel* pixels = nullptr;
  int w = 0, h = 0;
  const Pixel* Row(int y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(w); }
};

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Coordinates step in wrapping unsigned arithmetic: every value that is used
// lies inside the texture's range, but the step after a run's last pixel may
// leave the int32 range.
inline uint32_t Step(int32_t v) { return static_cast<uint32_t>(v); }
inline int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

using raster::Lerp;

// floor((x + 127) / 255) for x in 0..65025, i.e. x / 255 rounded to nearest.
inline uint32_t Div255(uint32_t x) {
  const uint32_t t = x + 128;
  return (t + (t >> 8)) >> 8;
}

inline Pixel BlendAlphaPixel(Pixel s, Pixel d, uint32_t a) {
  const uint32_t ia = 255 - a;
  Pixel out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sc = (s >> shift) & 0xFFu, dc = (d >> shift) & 0xFFu;
    out |= Div255(sc * a + dc * ia) << shift;
  }
  return out;
}

inline Pixel BlendAddPixel(Pixel s, Pixel d, uint32_t a) {
  Pixel out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sc = (s >> shift) & 0xFFu, dc = (d >> shift) & 0xFFu;
    out |= std::min<uint32_t>(255, dc + Div255(sc * a)) << shift;
  }
  return out;
}

// --- Bilinear sampling -------------------------------------------------------
// QuadTexture coordinates are 16.16 fixed point in texels; (u, v) is the sample
// point of the first pixel and (du, dv) the step to the next one.

struct FetchArgs {
  QuadTexture tex;
  int32_t u = 0, v = 0, du = 0, dv = 0;
  int n = 0;
  Pixel key = 0;  // low 24 bits only
};

#if KALV_HAVE_AVX2 && defined(__SSE2__)
// FetchBilinearGeneric eight pixels at a time: the same clamps, choices and
// sums, so the same bytes. Fills whole groups of eight from out on and
// returns how many pixels it did; the caller does the rest.
template <bool kKey>
KALV_AVX2 int FetchBilinearAvx2(const FetchArgs& a, Pixel* out) {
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
#endif

// Bilinear filtering weighs the four texel centres around the sample point,
// clamped to the edge. With a key colour the nearest of the four decides:
// when it is the key the pixel is transparent (so the outline is exactly the
// point-sampled one), otherwise any key neighbour counts as the nearest texel
// instead, so the key colour never bleeds into the edges as a dark fringe and
// no weights need renormalising. Transparent pixels are marked (kMark).
template <bool kKey>
void FetchBilinearGeneric(const FetchArgs& a, Pixel* out) {
  const QuadTexture& t = a.tex;
  const int32_t wmax = t.w - 1, hmax = t.h - 1;
  int i = 0;
#if KALV_HAVE_AVX2 && defined(__SSE2__)
  // The vector loop's gathers index texels with 32-bit numbers.
  if (a.n >= 8 && static_cast<int64_t>(t.w) * t.h <= INT32_MAX && CpuHasAvx2()) i = FetchBilinearAvx2<kKey>(a, out);
#endif
  const uint32_t du = Step(a.du), dv = Step(a.dv);
  uint32_t u = Step(a.u) + du * static_cast<uint32_t>(i), v = Step(a.v) + dv * static_cast<uint32_t>(i);
  for (; i < a.n; ++i, u += du, v += dv) {
    const int32_t su = Signed(u) - 32768, sv = Signed(v) - 32768;
    const uint32_t fx = static_cast<uint32_t>(su >> 8) & 0xFFu;
    const uint32_t fy = static_cast<uint32_t>(sv >> 8) & 0xFFu;
    const int32_t x0 = ClampInt(su >> 16, 0, wmax), x1 = ClampInt((su >> 16) + 1, 0, wmax);
    const Pixel* r0 = t.Row(ClampInt(sv >> 16, 0, hmax));
    const Pixel* r1 = t.Row(ClampInt((sv >> 16) + 1, 0, hmax));
    Pixel t00 = r0[x0], t01 = r0[x1], t10 = r1[x0], t11 = r1[x1];
    if (kKey) {
      t00 &= kRgbMask;
      t01 &= kRgbMask;
      t10 &= kRgbMask;
      t11 &= kRgbMask;
      const Pixel nearest = fy >= 128 ? (fx >= 128 ? t11 : t10) : (fx >= 128 ? t01 : t00);
      if (nearest == a.key) {
        out[i] = kMark;
        continue;
      }
      if (t00 == a.key) t00 = nearest;
      if (t01 == a.key) t01 = nearest;
      if (t10 == a.key) t10 = nearest;
      if (t11 == a.key) t11 = nearest;
    }
    out[i] = Lerp(Lerp(t00, t10, fy), Lerp(t01, t11, fy), fx);
  }
}

// A bilinear run whose texture rows do not change (dv = 0: every
// axis-aligned quad) blends the two rows vertically once per texel column
// into a small cache; each pixel then only blends two neighbouring cache
// entries horizontally. Columns are "virtual": k may lie outside the texture
// and stands for the clamped column. The results equal FetchBilinearGeneric's
// exactly.
struct RowSetup {
  const Pixel* r0 = nullptr;  // upper and lower texture rows
  const Pixel* r1 = nullptr;
  uint32_t fy = 0;
  int32_t s_first = 0;  // u of the first pixel, minus half a texel
  int32_t kmin = 0;     // left neighbour columns lie in [kmin, kmax)
  int32_t kmax = 0;
};

RowSetup SetUpRow(const FetchArgs& a) {
  RowSetup r;
  const QuadTexture& t = a.tex;
  const int32_t sv = a.v - 32768;
  r.fy = static_cast<uint32_t>(sv >> 8) & 0xFFu;
  r.r0 = t.Row(ClampInt(sv >> 16, 0, t.h - 1));
  r.r1 = t.Row(ClampInt((sv >> 16) + 1, 0, t.h - 1));
  r.s_first = a.u - 32768;
  const int32_t s_last = static_cast<int32_t>(int64_t{r.s_first} + int64_t{a.du} * (a.n - 1));
  r.kmin = std::min(r.s_first, s_last) >> 16;
  r.kmax = (std::max(r.s_first, s_last) >> 16) + 1;
  return r;
}

// The horizontal pass reads one cache entry per pixel: the pixel's left and
// right neighbour columns, each already blended vertically. Under SSE2 an
// entry holds them as eight 16-bit lanes, interleaved per channel so that a
// single madd weighs them.
//
// With a key colour the value of a column depends on which texel is nearest
// (it replaces key texels), and that is column k or k + 1 for a pixel whose
// left neighbour is k. So keyed caches hold two entries per k: entries[2j]
// for "nearest lies in column k", entries[2j + 1] for "in column k + 1", each
// marked when that nearest texel is the key itself.
#ifdef __SSE2__
using CacheEntry = __m128i;

// Virtual columns k .. k + 3 of a texture row (clamped), top byte cleared.
inline __m128i LoadColumns(const Pixel* row, int32_t k, int32_t w) {
  const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRgbMask));
  if (k >= 0 && k + 3 < w) return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k)), rgb);
  auto at = [&](int32_t c) { return static_cast<int>(row[ClampInt(c, 0, w - 1)]); };
  return _mm_and_si128(_mm_set_epi32(at(k + 3), at(k + 2), at(k + 1), at(k)), rgb);
}

// Four columns blended vertically: (a * (256 - fy) + b * fy + 128) >> 8, as
// Lerp does.
struct VerticalWeights {
  __m128i w0, w1;
  explicit VerticalWeights(uint32_t fy)
      : w0(_mm_set1_epi16(static_cast<short>(256 - fy))), w1(_mm_set1_epi16(static_cast<short>(fy))) {}
  __m128i Blend(__m128i a, __m128i b) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi16(128);
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), w0),
                                                                  _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), w1)),
                                                    round),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), w0),
                                                                  _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), w1)),
                                                    round),
                                      8);
    return _mm_packus_epi16(lo, hi);
  }
};

// Entries for the pairs (left[i], right[i]), i = 0..3, at out[i * stride].
inline void StoreEntries(__m128i left, __m128i right, CacheEntry* out, int stride) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi8(left, right), hi = _mm_unpackhi_epi8(left, right);
  out[0] = _mm_unpacklo_epi8(lo, zero);
  out[stride] = _mm_unpackhi_epi8(lo, zero);
  out[2 * stride] = _mm_unpacklo_epi8(hi, zero);
  out[3 * stride] = _mm_unpackhi_epi8(hi, zero);
}

// Both builders fill whole groups of four, so the arrays need room for
// (kmax - kmin) rounded up to 4 columns.
void BuildPlainEntries(const QuadTexture& t, const RowSetup& r, CacheEntry* entries) {
  const VerticalWeights vw(r.fy);
  const int32_t count = r.kmax - r.kmin;
  // Each group of four columns is blended once; the right neighbours are the
  // same columns moved by one, the last one taken from the next group.
  __m128i left = vw.Blend(LoadColumns(r.r0, r.kmin, t.w), LoadColumns(r.r1, r.kmin, t.w));
  for (int32_t j = 0; j < count; j += 4) {
    const int32_t k = r.kmin + j + 4;
    const __m128i next = vw.Blend(LoadColumns(r.r0, k, t.w), LoadColumns(r.r1, k, t.w));
    StoreEntries(left, _mm_or_si128(_mm_srli_si128(left, 4), _mm_slli_si128(next, 12)), entries + j, 1);
    left = next;
  }
}

void BuildKeyedEntries(const QuadTexture& t, const RowSetup& r, Pixel key, CacheEntry* entries) {
  const VerticalWeights vw(r.fy);
  const bool near_bottom = r.fy >= 128;
  const __m128i kv = _mm_set1_epi32(static_cast<int>(key));
  const __m128i top = _mm_set1_epi32(static_cast<int>(kMark));
  // An entry of two marked pixels: 255 in both top-byte lanes.
  const __m128i marked = _mm_set_epi16(255, 255, 0, 0, 0, 0, 0, 0);
  auto pick = [](__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
  };
  const int32_t count = r.kmax - r.kmin;
  // Bits of the columns holding a key texel, four per column.
  auto key_bits = [&](__m128i top_row, __m128i bottom_row) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(top_row, kv), _mm_cmpeq_epi32(bottom_row, kv)));
  };
  auto next_column = [](__m128i group, __m128i next) {
    return _mm_or_si128(_mm_srli_si128(group, 4), _mm_slli_si128(next, 12));
  };
  // Each group of columns is loaded and blended once, as in BuildPlainEntries.
  __m128i t0 = LoadColumns(r.r0, r.kmin, t.w), b0 = LoadColumns(r.r1, r.kmin, t.w);
  __m128i plain = vw.Blend(t0, b0);
  int keys = key_bits(t0, b0);
  for (int32_t j = 0; j < count; j += 4) {
    const int32_t k = r.kmin + j;
    const __m128i t_next = LoadColumns(r.r0, k + 4, t.w), b_next = LoadColumns(r.r1, k + 4, t.w);
    const __m128i plain_next = vw.Blend(t_next, b_next);
    const int keys_next = key_bits(t_next, b_next);
    CacheEntry* e = entries + 2 * j;
    if (keys == 0 && (keys_next & 0xF) == 0) {
      // No key texel in columns k .. k + 4: both cases are the plain blend.
      const __m128i zero = _mm_setzero_si128();
      const __m128i right = next_column(plain, plain_next);
      const __m128i lo = _mm_unpacklo_epi8(plain, right), hi = _mm_unpackhi_epi8(plain, right);
      e[0] = e[1] = _mm_unpacklo_epi8(lo, zero);
      e[2] = e[3] = _mm_unpackhi_epi8(lo, zero);
      e[4] = e[5] = _mm_unpacklo_epi8(hi, zero);
      e[6] = e[7] = _mm_unpackhi_epi8(hi, zero);
    } else {
      const __m128i t1 = next_column(t0, t_next), b1 = next_column(b0, b_next);
      const __m128i n0 = near_bottom ? b0 : t0, n1 = near_bottom ? b1 : t1;
      const __m128i m0 = _mm_cmpeq_epi32(n0, kv), m1 = _mm_cmpeq_epi32(n1, kv);
      if (_mm_movemask_epi8(_mm_and_si128(m0, m1)) == 0xFFFF) {
        for (int i = 0; i < 8; ++i) e[i] = marked;  // inside a key area
      } else {
        const __m128i kt0 = _mm_cmpeq_epi32(t0, kv), kb0 = _mm_cmpeq_epi32(b0, kv);
        const __m128i kt1 = _mm_cmpeq_epi32(t1, kv), kb1 = _mm_cmpeq_epi32(b1, kv);
        const __m128i mark0 = _mm_and_si128(m0, top), mark1 = _mm_and_si128(m1, top);
        // Nearest texel in column k: key texels of both columns become n0.
        StoreEntries(_mm_or_si128(vw.Blend(pick(kt0, n0, t0), pick(kb0, n0, b0)), mark0),
                     _mm_or_si128(vw.Blend(pick(kt1, n0, t1), pick(kb1, n0, b1)), mark0), e, 2);
        // Nearest texel in column k + 1: they become n1.
        StoreEntries(_mm_or_si128(vw.Blend(pick(kt0, n1, t0), pick(kb0, n1, b0)), mark1),
                     _mm_or_si128(vw.Blend(pick(kt1, n1, t1), pick(kb1, n1, b1)), mark1), e + 1, 2);
      }
    }
    t0 = t_next;
    b0 = b_next;
    plain = plain_next;
    keys = keys_next;
  }
}
#else
struct CacheEntry {
  Pixel left, right;
};

// Texel of virtual column k, top byte cleared.
inline Pixel ColumnTexel(const Pixel* row, int32_t k, int32_t w) { return row[ClampInt(k, 0, w - 1)] & kRgbMask; }

void BuildPlainEntries(const QuadTexture& t, const RowSetup& r, CacheEntry* entries) {
  for (int32_t k = r.kmin; k < r.kmax; ++k) {
    entries[k - r.kmin].left = Lerp(ColumnTexel(r.r0, k, t.w), ColumnTexel(r.r1, k, t.w), r.fy);
    entries[k - r.kmin].right = Lerp(ColumnTexel(r.r0, k + 1, t.w), ColumnTexel(r.r1, k + 1, t.w), r.fy);
  }
}

void BuildKeyedEntries(const QuadTexture& t, const RowSetup& r, Pixel key, CacheEntry* entries) {
  const Pixel* near_row = r.fy >= 128 ? r.r1 : r.r0;
  // Column k blended with its key texels replaced by `sub`.
  auto with = [&](int32_t k, Pixel sub) {
    const Pixel top = ColumnTexel(r.r0, k, t.w), bottom = ColumnTexel(r.r1, k, t.w);
    return Lerp(top == key ? sub : top, bottom == key ? sub : bottom, r.fy);
  };
  for (int32_t k = r.kmin; k < r.kmax; ++k) {
    CacheEntry* e = entries + 2 * (k - r.kmin);
    for (int half = 0; half < 2; ++half) {
      const Pixel n = ColumnTexel(near_row, k + half, t.w);
      e[half].left = n == key ? kMark : with(k, n);
      e[half].right = n == key ? kMark : with(k + 1, n);
    }
  }
}
#endif

// Hands out the horizontally blended pixels of a run from a cache; kPairs
// selects BuildKeyedEntries' layout. A mark in both neighbours survives the
// blend, since 255 blended with 255 stays 255.
template <bool kPairs>
struct AcrossSource {
  const CacheEntry* entries;
  int32_t kmin;
  uint32_t s, du;

  // Plain: entry k - kmin. Pairs: entry 2 (k - kmin) + (f >= 128), which is
  // (u >> 15) - 2 kmin, since bit 15 of u is the top bit of f.
  const CacheEntry& Entry(uint32_t step) const {
    return kPairs ? entries[(Signed(step) >> 15) - 2 * kmin] : entries[(Signed(step) >> 16) - kmin];
  }
#ifdef __SSE2__
  static __m128i Weigh(const CacheEntry& e, __m128i w) {
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(e, w), _mm_set1_epi32(128)), 8);
  }
  [[gnu::always_inline]] __m128i Four() {
    const __m128i steps = _mm_set_epi32(static_cast<int>(3 * du), static_cast<int>(2 * du), static_cast<int>(du), 0);
    const __m128i sv = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(s)), steps);
    // The four entry offsets in bytes, worked out side by side.
    const __m128i index = _mm_sub_epi32(kPairs ? _mm_srai_epi32(sv, 15) : _mm_srai_epi32(sv, 16),
                                        _mm_set1_epi32(kPairs ? 2 * kmin : kmin));
    const __m128i bytes = _mm_slli_epi32(index, 4);
    const char* base = reinterpret_cast<const char*>(entries);
    auto at = [&](__m128i v) { return *reinterpret_cast<const CacheEntry*>(base + _mm_cvtsi128_si32(v)); };
    const __m128i e0 = at(bytes), e1 = at(_mm_shuffle_epi32(bytes, 0x55)), e2 = at(_mm_shuffle_epi32(bytes, 0xAA)),
                  e3 = at(_mm_shuffle_epi32(bytes, 0xFF));
    s += 4 * du;
    if (kPairs) {
      // Four marked entries (a key area): skip the weighing.
      const __m128i all = _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3));
      if (_mm_extract_epi16(all, 7) != 0) return _mm_set1_epi32(static_cast<int>(kMark));
    }
    // Weight pairs (256 - f, f) of the four pixels at once.
    const __m128i f = _mm_and_si128(_mm_srli_epi32(sv, 8), _mm_set1_epi32(0xFF));
    const __m128i w = _mm_or_si128(_mm_slli_epi32(f, 16), _mm_sub_epi32(_mm_set1_epi32(256), f));
    const __m128i p0 = Weigh(e0, _mm_shuffle_epi32(w, 0x00));
    const __m128i p1 = Weigh(e1, _mm_shuffle_epi32(w, 0x55));
    const __m128i p2 = Weigh(e2, _mm_shuffle_epi32(w, 0xAA));
    const __m128i p3 = Weigh(e3, _mm_shuffle_epi32(w, 0xFF));
    return _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
  }
  Pixel One() {
    const uint32_t f = (s >> 8) & 0xFFu;
    const __m128i p = Weigh(Entry(s), _mm_set1_epi32(static_cast<int>((f << 16) | (256 - f))));
    s += du;
    return static_cast<Pixel>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(p, p), p)));
  }
#else
  Pixel One() {
    const CacheEntry& e = Entry(s);
    const uint32_t f = (s >> 8) & 0xFFu;
    s += du;
    return (kPairs && (e.left & kMark) != 0) ? kMark : Lerp(e.left, e.right, f);
  }
#endif
};

// --- Sources and the blend loop -----------------------------------------------
// A source hands out the run's source pixels in order, four (Four) or one
// (One) at a time.

// Consecutive pixels in memory: a fetch buffer or a texture row.
struct BufferSource {
  const Pixel* p;
#ifdef __SSE2__
  [[gnu::always_inline]] __m128i Four() {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    p += 4;
    return v;
  }
#endif
  Pixel One() { return *p++; }
};

// Consecutive pixels backwards: a texture row drawn mirrored at its own size.
struct ReversedSource {
  const Pixel* p;
#ifdef __SSE2__
  [[gnu::always_inline]] __m128i Four() {
    const __m128i v = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 3)), 0x1B);
    p -= 4;
    return v;
  }
#endif
  Pixel One() { return *p--; }
};

// Point sampling takes the texel that contains the sample point, clamped to
// the texture; it is read straight into the blend. kRow: the texture row is
// constant (dv = 0); kClamp: u may leave the texture.
template <bool kRow, bool kClamp>
struct PointSource {
  QuadTexture tex;
  const Pixel* row;
  uint32_t u, v, du, dv;
  Pixel Texel() {
    const int32_t x = kClamp ? ClampInt(Signed(u) >> 16, 0, tex.w - 1) : static_cast<int32_t>(u >> 16);
    const Pixel* r = kRow ? row : tex.Row(ClampInt(Signed(v) >> 16, 0, tex.h - 1));
    u += du;
    if (!kRow) v += dv;
    return r[x];
  }
#ifdef __SSE2__
  [[gnu::always_inline]] __m128i Four() {
    const Pixel a = Texel(), b = Texel(), c = Texel(), d = Texel();
    return _mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b), static_cast<int>(a));
  }
#endif
  Pixel One() { return Texel(); }
};

enum class Blend { kCopy, kAlpha, kAdd };
// How transparent pixels are found: not at all, by comparing with the key
// (point sampling), or by the mark bilinear sampling left.
enum class KeyTest { kNone, kCompare, kMarks };

template <Blend kBlend, KeyTest kTest, typename Source>
[[gnu::always_inline]] inline void BlendRun(Pixel* d, int n, Source& src, uint32_t alpha, Pixel key) {
  int i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_cmpeq_epi32(zero, zero);
  const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRgbMask));
  const __m128i top = _mm_set1_epi32(static_cast<int>(kMark));
  const __m128i kv = _mm_set1_epi32(static_cast<int>(key));
  const __m128i va = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i vna = _mm_set1_epi16(static_cast<short>(255 - alpha));
  const __m128i c128 = _mm_set1_epi16(128);
  const __m128i c257 = _mm_set1_epi16(257);
  // (x + 128) * 257 >> 16 equals Div255(x) for every x up to 255 * 255.
  auto div255 = [&](__m128i x) { return _mm_mulhi_epu16(_mm_add_epi16(x, c128), c257); };
  for (; i + 4 <= n; i += 4) {
    const __m128i raw = src.Four();
    const __m128i sv = _mm_and_si128(raw, rgb);
    __m128i keep = ones;
    if (kTest == KeyTest::kCompare) keep = _mm_xor_si128(_mm_cmpeq_epi32(sv, kv), ones);
    if (kTest == KeyTest::kMarks) keep = _mm_cmpeq_epi32(_mm_and_si128(raw, top), zero);
    // Groups of four transparent pixels are common (sprite backgrounds).
    if (kTest != KeyTest::kNone && _mm_movemask_epi8(keep) == 0) continue;
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i r;
    if (kBlend == Blend::kCopy) {
      r = sv;
    } else if (kBlend == Blend::kAlpha) {
      const __m128i lo = div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), va),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), vna)));
      const __m128i hi = div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), va),
                                              _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), vna)));
      r = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
    } else {
      __m128i add = sv;
      if (alpha != 255) {
        const __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), va));
        const __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), va));
        add = _mm_packus_epi16(lo, hi);
      }
      r = _mm_and_si128(_mm_adds_epu8(dv, add), rgb);
    }
    if (kTest != KeyTest::kNone) r = _mm_or_si128(_mm_and_si128(keep, r), _mm_andnot_si128(keep, dv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r);
  }
#endif
  for (; i < n; ++i) {
    const Pixel raw = src.One();
    const Pixel sp = raw & kRgbMask;
    if (kTest == KeyTest::kCompare && sp == key) continue;
    if (kTest == KeyTest::kMarks && (raw & kMark) != 0) continue;
    if (kBlend == Blend::kCopy) {
      d[i] = sp;
    } else if (kBlend == Blend::kAlpha) {
      d[i] = BlendAlphaPixel(sp, d[i], alpha);
    } else {
      d[i] = BlendAddPixel(sp, d[i], alpha);
    }
  }
}

// --- Runs ----------------------------------------------------------------------

struct Vertex;
struct TextureMap;
struct Shader;
// Shades n pixels from dst on; (u, v) is the 16.16 texel position of the
// first pixel's centre and (du, dv) the step to the next pixel.
using RunFn = void (*)(const Shader&, Pixel* dst, int n, int32_t u, int32_t v, int32_t du, int32_t dv);
// Draws a convex polygon (see DrawConvex).
using DrawFn = void (*)(Surface&, const Vertex*, int, const TextureMap&, const Rect&, const Shader&);

struct Shader {
  QuadTexture tex;
  Pixel key = 0;
  uint32_t alpha = 0;
  DrawFn draw = nullptr;  // DrawConvex with the run for this texture and state
};

// A point-sampled run along one texture row: u starts at u and steps du.
// `inside`: every sample lies inside the row, so no clamping is needed.
template <Blend kBlend, KeyTest kTest>
[[gnu::always_inline]] inline void PointRow(const Shader& sh, Pixel* dst, int n, const Pixel* row, int32_t u,
                                            int32_t du, bool inside) {
  if (inside) {
    if (du == 65536) {
      // 1:1 across (sprites and glyphs at their own size): texels in a row.
      BufferSource src{row + (u >> 16)};
      BlendRun<kBlend, kTest>(dst, n, src, sh.alpha, sh.key);
    } else if (du == -65536) {
      ReversedSource src{row + (u >> 16)};  // the same, mirrored
      BlendRun<kBlend, kTest>(dst, n, src, sh.alpha, sh.key);
    } else {
      PointSource<true, false> src{sh.tex, row, Step(u), 0, Step(du), 0};
      BlendRun<kBlend, kTest>(dst, n, src, sh.alpha, sh.key);
    }
  } else {
    PointSource<true, true> src{sh.tex, row, Step(u), 0, Step(du), 0};
    BlendRun<kBlend, kTest>(dst, n, src, sh.alpha, sh.key);
  }
}

// Whether the n samples from u stepping du all lie inside [0, w) texels.
inline bool RunInside(int32_t u, int32_t du, int n, int w) {
  const int64_t u_last = int64_t{u} + int64_t{du} * (n - 1);
  const int64_t lo = std::min<int64_t>(u, u_last), hi = std::max<int64_t>(u, u_last);
  return lo >= 0 && (hi >> 16) < w;
}

template <Blend kBlend, KeyTest kTest>
[[gnu::always_inline]] inline void RunPoint(const Shader& sh, Pixel* dst, int n, int32_t u, int32_t v, int32_t du,
                                            int32_t dv) {
  const QuadTexture& t = sh.tex;
  if (dv == 0) {
    const Pixel* row = t.Row(ClampInt(v >> 16, 0, t.h - 1));
    PointRow<kBlend, kTest>(sh, dst, n, row, u, du, RunInside(u, du, n, t.w));
    return;
  }
  PointSource<false, true> src{t, nullptr, Step(u), Step(v), Step(du), Step(dv)};
  BlendRun<kBlend, kTest>(dst, n, src, sh.alpha, sh.key);
}

#if KALV_HAVE_AVX2 && defined(__SSE2__)
// The copy of a keyed cached run (AcrossSource<true> into BlendRun's copy
// with marks), eight pixels a step instead of four: the same sums in the
// same widths, so the same bytes. Shades whole groups of eight from d on
// and returns how many pixels it did; the caller does the rest.
KALV_AVX2 int CopyMarkedAcrossAvx2(Pixel* d, int n, const CacheEntry* entries, int32_t kmin, uint32_t s,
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
#endif

// Shades a bilinear run whose texture rows are constant through a cache of
// vertically blended columns; false when the run spans too many columns.
template <Blend kBlend, KeyTest kTest>
bool RunCached(const Shader& sh, const FetchArgs& a, Pixel* dst) {
  constexpr bool kKey = kTest == KeyTest::kMarks;
  const RowSetup r = SetUpRow(a);
  if (r.kmax - r.kmin + 1 > kCacheMax) return false;
  CacheEntry entries[(kKey ? 2 : 1) * (kCacheMax + 4)];
  if (kKey) {
    BuildKeyedEntries(a.tex, r, a.key, entries);
  } else {
    BuildPlainEntries(a.tex, r, entries);
  }
  AcrossSource<kKey> src{entries, r.kmin, Step(r.s_first), Step(a.du)};
  int done = 0;
#if KALV_HAVE_AVX2 && defined(__SSE2__)
  if constexpr (kBlend == Blend::kCopy && kKey) {
    if (a.n >= 8 && CpuHasAvx2()) {
      done = CopyMarkedAcrossAvx2(dst, a.n, entries, r.kmin, src.s, src.du);
      src.s += static_cast<uint32_t>(done) * src.du;
    }
  }
#endif
  BlendRun<kBlend, kTest>(dst + done, a.n - done, src, sh.alpha, sh.key);
  return true;
}

// Bilinear runs with constant texture rows (dv = 0) go through a cache, as a
// whole or a chunk at a time when magnified less; other runs are sampled into
// a buffer a chunk at a time, then blended.
template <Blend kBlend, KeyTest kTest>
void RunBilinear(const Shader& sh, Pixel* dst, int n, int32_t u, int32_t v, int32_t du, int32_t dv) {
  FetchArgs a;
  a.tex = sh.tex;
  a.u = u;
  a.v = v;
  a.du = du;
  a.dv = dv;
  a.key = sh.key;
  a.n = n;
  if (dv == 0 && RunCached<kBlend, kTest>(sh, a, dst)) return;
  for (int done = 0; done < n; done += kChunk) {
    a.n = std::min(kChunk, n - done);
    a.u = Signed(Step(u) + Step(du) * static_cast<uint32_t>(done));
    a.v = Signed(Step(v) + Step(dv) * static_cast<uint32_t>(done));
    if (dv == 0 && RunCached<kBlend, kTest>(sh, a, dst + done)) continue;
    Pixel buffer[kChunk];
    FetchBilinearGeneric<kTest == KeyTest::kMarks>(a, buffer);
    BufferSource src{buffer};
    BlendRun<kBlend, kTest>(dst + done, a.n, src, sh.alpha, sh.key);
  }
}

// --- Triangle set-up and traversal ------------------------------------------

struct Vertex {
  int64_t x = 0, y = 0;  // 1/256 pixel
  double u = 0, v = 0;   // texels
  bool valid = false;
};

using raster::CeilDiv;
using raster::FloorDiv;

// Rounds to nearest, ties to even (the default rounding mode).
inline int64_t RoundToInt(double x) {
#if defined(__SSE2__) && defined(__x86_64__)
  return _mm_cvtsd_si64(_mm_set_sd(x));
#else
  return static_cast<int64_t>(std::nearbyint(x));
#endif
}

// E(p) = a * p.x + b * p.y + c is positive inside; pixels on the edge
// (E = 0) belong to it only when it is a top or left edge, so `min` is 0 for
// those and 1 for the others. This is the same as sampling a point moved by
// an infinitely small (e, e^2) right and down, so convex polygons that tile
// the plane, at edges and at shared corners alike, own every pixel once.
struct Edge {
  int64_t a = 0, b = 0, c = 0, min = 0;
};

Edge MakeEdge(const Vertex& p, const Vertex& q) {
  Edge e;
  e.a = -(q.y - p.y);
  e.b = q.x - p.x;
  e.c = -(e.a * p.x + e.b * p.y);
  const bool left = e.a > 0;               // inside lies to the right
  const bool top = e.a == 0 && e.b > 0;    // horizontal, inside lies below
  e.min = (left || top) ? 0 : 1;
  return e;
}

int64_t Cross(const Vertex& o, const Vertex& p, const Vertex& q) {
  return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
}

// 16.16 texel coordinates are kept a little beyond the texture, inside
// [FixedLow, FixedHigh(size)], so that stepping along a run cannot overflow.
constexpr double kFixedLow = -65536.0;
double FixedHigh(int size) { return (static_cast<double>(size) + 1.0) * 65536.0; }
// Runs may step this far past the range and still stay inside int32.
constexpr int64_t kStepSlack = int64_t{1} << 29;

int32_t ToFixed(double t, int size) {
  const double f = t * 65536.0;
  if (!(f > kFixedLow)) return static_cast<int32_t>(kFixedLow);  // also NaN
  if (f > FixedHigh(size)) return static_cast<int32_t>(FixedHigh(size));
  return static_cast<int32_t>(RoundToInt(f));
}

// The affine map from pixels to texels through three vertices.
struct TextureMap {
  double ax = 0, ay = 0, au = 0, av = 0;  // a vertex and its texel position
  double dudx = 0, dudy = 0, dvdx = 0, dvdy = 0;
  int32_t du = 0, dv = 0;  // per-pixel steps in 16.16, when step_fits
  bool step_fits = false;
};

TextureMap MakeMap(const Vertex& a, const Vertex& b, const Vertex& c) {
  TextureMap m;
  m.ax = static_cast<double>(a.x) / kSub;
  m.ay = static_cast<double>(a.y) / kSub;
  m.au = a.u;
  m.av = a.v;
  const double bx = static_cast<double>(b.x) / kSub - m.ax, by = static_cast<double>(b.y) / kSub - m.ay;
  const double cx = static_cast<double>(c.x) / kSub - m.ax, cy = static_cast<double>(c.y) / kSub - m.ay;
  const double inv = 1.0 / (bx * cy - by * cx);  // not 0: callers skip flat triangles
  const double bu = b.u - a.u, cu = c.u - a.u, bv = b.v - a.v, cv = c.v - a.v;
  m.dudx = (bu * cy - cu * by) * inv;
  m.dudy = (cu * bx - bu * cx) * inv;
  m.dvdx = (bv * cy - cv * by) * inv;
  m.dvdy = (cv * bx - bv * cx) * inv;
  const double fdu = m.dudx * 65536.0, fdv = m.dvdx * 65536.0;
  m.step_fits = std::fabs(fdu) <= 1073741824.0 && std::fabs(fdv) <= 1073741824.0;
  if (m.step_fits) {
    m.du = static_cast<int32_t>(RoundToInt(fdu));
    m.dv = static_cast<int32_t>(RoundToInt(fdv));
  }
  return m;
}

// Whether start + step * (n - 1) stays near the coordinate range.
bool StepStaysNear(int32_t start, int32_t step, int n, int size) {
  const int64_t end = int64_t{start} + int64_t{step} * (n - 1);
  return end >= static_cast<int64_t>(kFixedLow) - kStepSlack &&
         end <= static_cast<int64_t>(FixedHigh(size)) + kStepSlack;
}

// Walks one edge down the rows: the pixels X of row y with E >= min at
// their centres form X >= ceil(N / k) (left edges, k > 0) or X <= floor(M /
// K) (right edges, K = -k > 0), where N and M change by a constant per row.
// Quotient and remainder are stepped exactly, so no row needs a division.
struct EdgeWalk {
  enum Kind { kLeft, kRight, kFlat } kind = kFlat;
  int64_t q = 0, r = 0;      // current bound and remainder
  int64_t dq = 0, dr = 0;    // per-row step of the numerator, divided
  int64_t den = 1;
  int64_t e0 = 0, de0 = 0;   // flat edges: E at the row, and its step
  int64_t min = 0;

  EdgeWalk() = default;
  EdgeWalk(const Edge& e, int64_t row) {
    const int64_t k = e.a * kSub;
    const int64_t e_row = e.a * kHalfSub + e.b * (row * kSub + kHalfSub) + e.c;  // E at X = 0
    const int64_t step = e.b * kSub;                                          // E per row
    min = e.min;
    if (k == 0) {
      kind = kFlat;
      e0 = e_row;
      de0 = step;
      return;
    }
    // Left: N = min - E, q = ceil(N / k), N = q k - r. Right: M = E - min,
    // q = floor(M / K), M = q K + r. Both with 0 <= r < den.
    kind = k > 0 ? kLeft : kRight;
    den = k > 0 ? k : -k;
    const int64_t numerator = k > 0 ? min - e_row : e_row - min;
    const int64_t numerator_step = k > 0 ? -step : step;
    if (kind == kLeft) {
      q = CeilDiv(numerator, den);
      r = q * den - numerator;
    } else {
      q = FloorDiv(numerator, den);
      r = numerator - q * den;
    }
    if (numerator_step != 0) {  // vertical edges keep their bound
      dq = FloorDiv(numerator_step, den);
      dr = numerator_step - dq * den;
    }
  }

  // Narrows [xl, xr] to this edge's side for the current row, then steps to
  // the next row.
  void Bound(int64_t& xl, int64_t& xr) {
    switch (kind) {
      case kFlat:
        if (e0 < min) xr = xl - 1;
        e0 += de0;
        return;
      case kLeft:
        xl = std::max(xl, q);
        q += dq;
        r -= dr;
        if (r < 0) {
          r += den;
          ++q;
        }
        return;
      case kRight:
        xr = std::min(xr, q);
        q += dq;
        r += dr;
        if (r >= den) {
          r -= den;
          ++q;
        }
        return;
    }
  }
};

// v of the run starting at pixel centre column px (relative to the map's
// vertex) in row y, as the general row loop works it out.
inline int32_t RowV(const TextureMap& map, double px, int64_t y, int th) {
  const double pyc = static_cast<double>(y) + 0.5 - map.ay;
  return ToFixed(map.av + map.dvdx * px + map.dvdy * pyc, th);
}

// The rows [first, last] of an upright rectangle: each runs n pixels from
// column xl with u = us stepping du, and v from RowV.
using RectFn = void (*)(const Shader&, Surface&, int64_t first, int64_t last, int64_t xl, int n, int32_t us,
                        int32_t du, const TextureMap&, double px);

// Point sampling: u does not change from row to row, so the kind of source
// is chosen once (as RunPoint would choose it on every row).
template <Blend kBlend, KeyTest kTest>
void RectRowsPoint(const Shader& sh, Surface& dst, int64_t first, int64_t last, int64_t xl, int n, int32_t us,
                   int32_t du, const TextureMap& map, double px) {
  const QuadTexture& t = sh.tex;
  const bool inside = RunInside(us, du, n, t.w);
  for (int64_t y = first; y <= last; ++y) {
    const Pixel* row = t.Row(ClampInt(RowV(map, px, y, t.h) >> 16, 0, t.h - 1));
    PointRow<kBlend, kTest>(sh, dst.Row(static_cast<int>(y)) + xl, n, row, us, du, inside);
  }
}

// Bilinear sampling at texel centres weighs the nearest texel by 256 and the
// others by 0, and the nearest decides transparency, so the result is the
// point sample exactly. Quads at their own size (or mirrored) on whole pixels
// sample every texel centre: such rows are point-sampled rows, with the key
// compared instead of marked. Other rows are filtered.
template <Blend kBlend, KeyTest kTest>
void RectRowsBilinear(const Shader& sh, Surface& dst, int64_t first, int64_t last, int64_t xl, int n, int32_t us,
                      int32_t du, const TextureMap& map, double px) {
  constexpr KeyTest kPointTest = kTest == KeyTest::kMarks ? KeyTest::kCompare : kTest;
  const QuadTexture& t = sh.tex;
  const bool centres = (du == 65536 || du == -65536) && (us & 0xFFFF) == 0x8000;
  const bool inside = RunInside(us, du, n, t.w);
  for (int64_t y = first; y <= last; ++y) {
    Pixel* d = dst.Row(static_cast<int>(y)) + xl;
    const int32_t v = RowV(map, px, y, t.h);
    if (centres && (v & 0xFFFF) == 0x8000) {
      PointRow<kBlend, kPointTest>(sh, d, n, t.Row(ClampInt(v >> 16, 0, t.h - 1)), us, du, inside);
    } else {
      RunBilinear<kBlend, kTest>(sh, d, n, us, v, du, 0);
    }
  }
}

// Draws the convex polygon v[0 .. count) (3 or 4 vertices, either winding,
// not flat) textured through `map`, shading each row's run with kRun (a
// template argument, so that the run inlines into the row loop).
template <RunFn kRun, RectFn kRect>
void DrawConvex(Surface& dst, const Vertex* v, int count, const TextureMap& map, const Rect& clip, const Shader& sh) {
  int64_t area = 0;
  for (int i = 0; i < count; ++i) {
    const Vertex& p = v[i];
    const Vertex& q = v[(i + 1) % count];
    area += p.x * q.y - p.y * q.x;
  }
  // Mirrored quads wind the other way: same pixels, so walk them reversed.
  Edge edges[4];
  for (int i = 0; i < count; ++i) {
    edges[i] = area > 0 ? MakeEdge(v[i], v[(i + 1) % count]) : MakeEdge(v[(i + 1) % count], v[i]);
  }

  // Rows whose pixel centres lie within the polygon's vertical extent.
  int64_t ymin = v[0].y, ymax = v[0].y;
  for (int i = 1; i < count; ++i) {
    ymin = std::min(ymin, v[i].y);
    ymax = std::max(ymax, v[i].y);
  }
  const int64_t row_begin = std::max<int64_t>(CeilDiv(ymin - kHalfSub, kSub), clip.y);
  const int64_t row_end = std::min<int64_t>(FloorDiv(ymax - kHalfSub, kSub) + 1, int64_t{clip.y} + clip.h);
  if (row_begin >= row_end) return;
  EdgeWalk walks[4];
  for (int i = 0; i < count; ++i) walks[i] = EdgeWalk(edges[i], row_begin);
  // Runs start inside the coordinate range; when no run is long enough to
  // step out by kStepSlack, the per-run check can go.
  const int64_t longest = clip.w - 1;
  const bool steps_safe = map.step_fits && std::abs(int64_t{map.du}) * longest <= kStepSlack &&
                          std::abs(int64_t{map.dv}) * longest <= kStepSlack;

  // Upright rectangles with an upright texture (sprites, glyphs, backdrops):
  // every row has the same run and the same u, so only v is worked out per
  // row, exactly as the general loop below would.
  bool upright = count == 4 && map.dudy == 0 && map.dvdx == 0;
  for (int i = 0; i < count; ++i) upright = upright && (edges[i].a == 0 || edges[i].b == 0);
  if (upright) {
    int64_t xl = clip.x, xr = int64_t{clip.x} + clip.w - 1;
    for (int i = 0; i < count; ++i) {
      if (walks[i].kind != EdgeWalk::kFlat) walks[i].Bound(xl, xr);  // constant for vertical edges
    }
    if (xl > xr) return;
    const int n = static_cast<int>(xr - xl + 1);
    const double px = static_cast<double>(xl) + 0.5 - map.ax;
    const double u0 = map.au + map.dudx * px + map.dudy * (0.5 - map.ay);
    const int32_t us = ToFixed(u0, sh.tex.w);
    int32_t du = map.du;
    if (n > 1 && !steps_safe && !(map.step_fits && StepStaysNear(us, du, n, sh.tex.w))) {
      du = static_cast<int32_t>(
          RoundToInt(static_cast<double>(int64_t{ToFixed(u0 + map.dudx * (n - 1), sh.tex.w)} - us) / (n - 1)));
    }
    // The flat (top and bottom) edges leave a contiguous range of rows.
    auto row_inside = [&](int64_t y) {
      for (int i = 0; i < count; ++i) {
        const EdgeWalk& w = walks[i];
        if (w.kind == EdgeWalk::kFlat && w.e0 + w.de0 * (y - row_begin) < w.min) return false;
      }
      return true;
    };
    int64_t first = row_begin, last = row_end - 1;
    while (first <= last && !row_inside(first)) ++first;
    while (last >= first && !row_inside(last)) --last;
    if (first <= last) kRect(sh, dst, first, last, xl, n, us, du, map, px);
    return;
  }

  for (int64_t y = row_begin; y < row_end; ++y) {
    int64_t xl = clip.x, xr = int64_t{clip.x} + clip.w - 1;
    for (int i = 0; i < count; ++i) walks[i].Bound(xl, xr);
    if (xl > xr) continue;
    const int n = static_cast<int>(xr - xl + 1);
    const double px = static_cast<double>(xl) + 0.5 - map.ax, pyc = static_cast<double>(y) + 0.5 - map.ay;
    const double u0 = map.au + map.dudx * px + map.dudy * pyc, v0 = map.av + map.dvdx * px + map.dvdy * pyc;
    const int32_t us = ToFixed(u0, sh.tex.w), vs = ToFixed(v0, sh.tex.h);
    int32_t du = map.du, dv = map.dv;
    if (n > 1 && !steps_safe &&
        !(map.step_fits && StepStaysNear(us, du, n, sh.tex.w) && StepStaysNear(vs, dv, n, sh.tex.h))) {
      // Degenerate slivers: step between the clamped end points instead.
      const int32_t ue = ToFixed(u0 + map.dudx * (n - 1), sh.tex.w);
      const int32_t ve = ToFixed(v0 + map.dvdx * (n - 1), sh.tex.h);
      du = static_cast<int32_t>(RoundToInt(static_cast<double>(int64_t{ue} - us) / (n - 1)));
      dv = static_cast<int32_t>(RoundToInt(static_cast<double>(int64_t{ve} - vs) / (n - 1)));
    }
    kRun(sh, dst.Row(static_cast<int>(y)) + xl, n, us, vs, du, dv);
  }
}

template <Blend kBlend, KeyTest kTest, bool kBilinear>
DrawFn DrawFor() {
  if constexpr (kBilinear) {
    return DrawConvex<RunBilinear<kBlend, kTest>, RectRowsBilinear<kBlend, kTest>>;
  } else {
    return DrawConvex<RunPoint<kBlend, kTest>, RectRowsPoint<kBlend, kTest>>;
  }
}

template <KeyTest kTest, bool kBilinear>
DrawFn PickDraw(bool additive, uint32_t alpha) {
  if (additive) return DrawFor<Blend::kAdd, kTest, kBilinear>();
  if (alpha == 255) return DrawFor<Blend::kCopy, kTest, kBilinear>();
  return DrawFor<Blend::kAlpha, kTest, kBilinear>();
}

void DrawTriangle(Surface& dst, const Vertex& a, const Vertex& b, const Vertex& c, const Rect& clip,
                  const Shader& sh) {
  if (!a.valid || !b.valid || !c.valid || Cross(a, b, c) == 0) return;
  const Vertex v[3] = {a, b, c};
  sh.draw(dst, v, 3, MakeMap(a, b, c), clip, sh);
}

// A quad drawn as one polygon when that gives the same picture as its two
// triangles: it is strictly convex and (up to vertex rounding) a
// parallelogram, so both triangles share one texture map. Every quad placed
// by corners or rotation is one. One polygon halves the runs per row.
bool IsConvexParallelogram(const Vertex* v) {
  constexpr int64_t kSlack = 2;  // 1/128 pixel of rounding
  if (std::llabs(v[0].x + v[2].x - v[1].x - v[3].x) > kSlack) return false;
  if (std::llabs(v[0].y + v[2].y - v[1].y - v[3].y) > kSlack) return false;
  int positive = 0, negative = 0;
  for (int i = 0; i < 4; ++i) {
    const int64_t c = Cross(v[i], v[(i + 1) % 4], v[(i + 2) % 4]);
    positive += c > 0;
    negative += c < 0;
  }
  return positive == 4 || negative == 4;
}

Vertex MakeVertex(float x, float y, float cx, float cy, double u, double v) {
  Vertex out;
  const double px = static_cast<double>(x) + static_cast<double>(cx);
  const double py = static_cast<double>(y) + static_cast<double>(cy);
  out.valid = std::isfinite(px) && std::isfinite(py) && std::fabs(px) <= kMaxCoordinate &&
              std::fabs(py) <= kMaxCoordinate;
  if (!out.valid) return out;
  out.x = RoundToInt(px * kSub);
  out.y = RoundToInt(py * kSub);
  out.u = u;
  out.v = v;
  return out;
}

}  // namespace

int64_t QuadCoverage(float x, float y, const QuadCorners& corners, Rect clip) {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (int i = 0; i < 4; ++i) {
    const double px = static_cast<double>(x) + static_cast<double>(corners.x[i]);
    const double py = static_cast<double>(y) + static_cast<double>(corners.y[i]);
    if (!std::isfinite(px) || !std::isfinite(py)) return 0;
    x0 = i == 0 ? px : std::min(x0, px);
    x1 = i == 0 ? px : std::max(x1, px);
    y0 = i == 0 ? py : std::min(y0, py);
    y1 = i == 0 ? py : std::max(y1, py);
  }
  // Whole pixels that the box touches, cut to the clip rectangle.
  const auto cut = [](double lo, double hi, int from, int size) -> int64_t {
    const double a = std::max(std::floor(lo), static_cast<double>(from));
    const double b = std::min(std::ceil(hi), static_cast<double>(from) + size);
    return b > a ? static_cast<int64_t>(b - a) : 0;
  };
  return cut(x0, x1, clip.x, clip.w) * cut(y0, y1, clip.y, clip.h);
}

void DrawTexturedQuad(Surface& dst, const Surface& texture, float x, float y, const QuadCorners& corners, int alpha,
                      const QuadDrawState& state) {
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == 0 || texture.Empty() || dst.Empty()) return;
  const Rect clip = ClipToSurface(dst, state.clip);
  if (clip.w <= 0 || clip.h <= 0) return;

  Shader sh;
  sh.tex = QuadTexture{texture.pixels.data(), texture.width, texture.height};
  sh.key = state.key & kRgbMask;
  sh.alpha = static_cast<uint32_t>(alpha);
  if (!state.has_key) {
    sh.draw = state.bilinear ? PickDraw<KeyTest::kNone, true>(state.additive, sh.alpha)
                             : PickDraw<KeyTest::kNone, false>(state.additive, sh.alpha);
  } else {
    sh.draw = state.bilinear ? PickDraw<KeyTest::kMarks, true>(state.additive, sh.alpha)
                             : PickDraw<KeyTest::kCompare, false>(state.additive, sh.alpha);
  }

  const double tw = texture.width, th = texture.height;
  const double tu[4] = {0, tw, tw, 0}, tv[4] = {0, 0, th, th};
  Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = MakeVertex(x, y, corners.x[i], corners.y[i], tu[i], tv[i]);
  if (v[0].valid && v[1].valid && v[2].valid && v[3].valid && IsConvexParallelogram(v)) {
    sh.draw(dst, v, 4, MakeMap(v[0], v[1], v[2]), clip, sh);
    return;
  }
  DrawTriangle(dst, v[0], v[1], v[2], clip, sh);
  DrawTriangle(dst, v[0], v[2], v[3], clip, sh);
}

}  // namespace kalv
