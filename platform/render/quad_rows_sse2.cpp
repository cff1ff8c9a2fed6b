// The wide row loops of the quad rasteriser: SSE2, four pixels a step (and
// AVX2 parts, eight a step, where the processor has it), in the same
// integer arithmetic as the portable loops, so the same bytes. The cache of
// vertically blended columns holds each entry as eight 16-bit lanes,
// interleaved per channel so that a single madd weighs a pixel's two
// neighbour columns.
#include "platform/render/quad_rows.h"

#include "platform/render/quad_row_kit.h"
#include "platform/render/quad_rows_avx2.h"
#include "platform/render/simd128_target.h"

#if defined(__SSE2__) && !defined(KALV_NO_WIDE_LOOPS)
#include <emmintrin.h>

namespace kalv::quad {
namespace {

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

// Hands out the horizontally blended pixels of a run from a cache; kPairs
// selects BuildKeyedEntries' layout. A mark in both neighbours survives the
// blend, since 255 blended with 255 stays 255.
template <bool kPairs>
struct AcrossSource {
  const CacheEntry* entries;
  int32_t kmin;
  uint32_t s, du;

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
    const __m128i p = Weigh(EntryAt<kPairs>(entries, kmin, s), _mm_set1_epi32(static_cast<int>((f << 16) | (256 - f))));
    s += du;
    return static_cast<Pixel>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(p, p), p)));
  }
};

// Four source pixels at a time.
template <bool kPairs>
[[gnu::always_inline]] inline __m128i Four(AcrossSource<kPairs>& src) {
  return src.Four();
}

[[gnu::always_inline]] inline __m128i Four(BufferSource& src) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.p));
  src.p += 4;
  return v;
}

[[gnu::always_inline]] inline __m128i Four(ReversedSource& src) {
  const __m128i v = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src.p - 3)), 0x1B);
  src.p -= 4;
  return v;
}

template <bool kRow, bool kClamp>
[[gnu::always_inline]] inline __m128i Four(PointSource<kRow, kClamp>& src) {
  const Pixel a = src.Texel(), b = src.Texel(), c = src.Texel(), d = src.Texel();
  return _mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b), static_cast<int>(a));
}

template <Blend kBlend, KeyTest kTest, typename Source>
[[gnu::always_inline]] inline void BlendRunSse2(Pixel* d, int n, Source& src, uint32_t alpha, Pixel key) {
  int i = 0;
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
    const __m128i raw = Four(src);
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
  BlendTail<kBlend, kTest>(d, i, n, src, alpha, key);
}

struct Sse2Kit {
  using CacheEntry = quad::CacheEntry;
  static void BuildPlainEntries(const QuadTexture& t, const RowSetup& r, CacheEntry* entries) {
    quad::BuildPlainEntries(t, r, entries);
  }
  static void BuildKeyedEntries(const QuadTexture& t, const RowSetup& r, Pixel key, CacheEntry* entries) {
    quad::BuildKeyedEntries(t, r, key, entries);
  }
  template <bool kPairs>
  using Across = AcrossSource<kPairs>;
  template <bool kKey>
  static void FetchBilinear(const FetchArgs& a, Pixel* out) {
    FetchBilinearFrom<kKey>(a, out, FetchBilinearAvx2(kKey, a, out));
  }
  template <Blend kBlend, KeyTest kTest, typename Source>
  static void BlendRun(Pixel* d, int n, Source& src, uint32_t alpha, Pixel key) {
    BlendRunSse2<kBlend, kTest>(d, n, src, alpha, key);
  }
  static int CopyMarkedAcross(Pixel* d, int n, const CacheEntry* entries, int32_t kmin, uint32_t s, uint32_t du) {
    return CopyMarkedAcrossAvx2(d, n, entries, kmin, s, du);
  }
};

}  // namespace

RowLoops WideRowLoops(Blend blend, KeyTest test, bool bilinear) { return Runs<Sse2Kit>::Pick(blend, test, bilinear); }

}  // namespace kalv::quad

#elif !KALV_HAVE_SIMD128  // else quad_rows_simd128.cpp has them

namespace kalv::quad {

RowLoops WideRowLoops(Blend, KeyTest, bool) { return RowLoops{}; }

}  // namespace kalv::quad

#endif
