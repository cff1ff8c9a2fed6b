// The wide row loops of the quad rasteriser for WebAssembly SIMD: four
// pixels a step, in the same integer arithmetic as the portable loops, so
// the same bytes. The cache of vertically blended columns has the layout of
// the SSE2 loops: each entry eight 16-bit lanes, a pixel's two neighbour
// columns interleaved per channel, so that one dot product weighs both.
// Runs sampled into a buffer (turned quads) keep the portable fetch.
#include "platform/render/quad_rows.h"

#include "platform/render/quad_row_kit.h"
#include "platform/render/simd128_target.h"

#if KALV_HAVE_SIMD128

namespace kalv::quad {
namespace {

using CacheEntry = v128_t;

inline v128_t Splat(Pixel p) { return wasm_i32x4_splat(static_cast<int32_t>(p)); }

// Virtual columns k .. k + 3 of a texture row (clamped), top byte cleared.
inline v128_t LoadColumns(const Pixel* row, int32_t k, int32_t w) {
  const v128_t rgb = Splat(kRgbMask);
  if (k >= 0 && k + 3 < w) return wasm_v128_and(wasm_v128_load(row + k), rgb);
  auto at = [&](int32_t c) { return static_cast<int32_t>(row[ClampInt(c, 0, w - 1)]); };
  return wasm_v128_and(wasm_i32x4_make(at(k), at(k + 1), at(k + 2), at(k + 3)), rgb);
}

// Columns k + 1 .. k + 4 from the groups of k and k + 4.
inline v128_t NextColumns(v128_t group, v128_t next) {
  return wasm_i8x16_shuffle(group, next, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19);
}

// Four columns blended vertically: (a * (256 - fy) + b * fy + 128) >> 8, as
// Lerp does; at most 255 * 256 + 128, so 16-bit lanes hold it.
struct VerticalWeights {
  v128_t w0, w1;
  explicit VerticalWeights(uint32_t fy)
      : w0(wasm_i16x8_splat(static_cast<int16_t>(256 - fy))), w1(wasm_i16x8_splat(static_cast<int16_t>(fy))) {}
  v128_t Half(v128_t a, v128_t b) const {
    const v128_t sum = wasm_i16x8_add(wasm_i16x8_mul(a, w0), wasm_i16x8_mul(b, w1));
    return wasm_u16x8_shr(wasm_i16x8_add(sum, wasm_i16x8_splat(128)), 8);
  }
  v128_t Blend(v128_t a, v128_t b) const {
    return wasm_u8x16_narrow_i16x8(Half(wasm_u16x8_extend_low_u8x16(a), wasm_u16x8_extend_low_u8x16(b)),
                                   Half(wasm_u16x8_extend_high_u8x16(a), wasm_u16x8_extend_high_u8x16(b)));
  }
};

// Entries for the pairs (left[i], right[i]), i = 0..3, at out[i * stride].
inline void StoreEntries(v128_t left, v128_t right, CacheEntry* out, int stride) {
  const v128_t lo = wasm_i8x16_shuffle(left, right, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const v128_t hi = wasm_i8x16_shuffle(left, right, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  out[0] = wasm_u16x8_extend_low_u8x16(lo);
  out[stride] = wasm_u16x8_extend_high_u8x16(lo);
  out[2 * stride] = wasm_u16x8_extend_low_u8x16(hi);
  out[3 * stride] = wasm_u16x8_extend_high_u8x16(hi);
}

// Both builders fill whole groups of four, so the arrays need room for
// (kmax - kmin) rounded up to 4 columns.
void BuildPlainEntries(const QuadTexture& t, const RowSetup& r, CacheEntry* entries) {
  const VerticalWeights vw(r.fy);
  const int32_t count = r.kmax - r.kmin;
  // Each group of four columns is blended once; the right neighbours are the
  // same columns moved by one, the last one taken from the next group.
  v128_t left = vw.Blend(LoadColumns(r.r0, r.kmin, t.w), LoadColumns(r.r1, r.kmin, t.w));
  for (int32_t j = 0; j < count; j += 4) {
    const int32_t k = r.kmin + j + 4;
    const v128_t next = vw.Blend(LoadColumns(r.r0, k, t.w), LoadColumns(r.r1, k, t.w));
    StoreEntries(left, NextColumns(left, next), entries + j, 1);
    left = next;
  }
}

void BuildKeyedEntries(const QuadTexture& t, const RowSetup& r, Pixel key, CacheEntry* entries) {
  const VerticalWeights vw(r.fy);
  const bool near_bottom = r.fy >= 128;
  const v128_t kv = Splat(key);
  const v128_t top = Splat(kMark);
  // An entry of two marked pixels: 255 in both top-byte lanes.
  const v128_t marked = wasm_i16x8_make(0, 0, 0, 0, 0, 0, 255, 255);
  const int32_t count = r.kmax - r.kmin;
  // One bit per column holding a key texel.
  auto key_bits = [&](v128_t top_row, v128_t bottom_row) {
    return wasm_i32x4_bitmask(wasm_v128_or(wasm_i32x4_eq(top_row, kv), wasm_i32x4_eq(bottom_row, kv)));
  };
  // Each group of columns is loaded and blended once, as in BuildPlainEntries.
  v128_t t0 = LoadColumns(r.r0, r.kmin, t.w), b0 = LoadColumns(r.r1, r.kmin, t.w);
  v128_t plain = vw.Blend(t0, b0);
  uint32_t keys = key_bits(t0, b0);
  for (int32_t j = 0; j < count; j += 4) {
    const int32_t k = r.kmin + j;
    const v128_t t_next = LoadColumns(r.r0, k + 4, t.w), b_next = LoadColumns(r.r1, k + 4, t.w);
    const v128_t plain_next = vw.Blend(t_next, b_next);
    const uint32_t keys_next = key_bits(t_next, b_next);
    CacheEntry* e = entries + 2 * j;
    if (keys == 0 && (keys_next & 1u) == 0) {
      // No key texel in columns k .. k + 4: both cases are the plain blend.
      StoreEntries(plain, NextColumns(plain, plain_next), e, 2);
      for (int i = 0; i < 8; i += 2) e[i + 1] = e[i];
    } else {
      const v128_t t1 = NextColumns(t0, t_next), b1 = NextColumns(b0, b_next);
      const v128_t n0 = near_bottom ? b0 : t0, n1 = near_bottom ? b1 : t1;
      const v128_t m0 = wasm_i32x4_eq(n0, kv), m1 = wasm_i32x4_eq(n1, kv);
      if (wasm_i32x4_all_true(wasm_v128_and(m0, m1))) {
        for (int i = 0; i < 8; ++i) e[i] = marked;  // inside a key area
      } else {
        const v128_t kt0 = wasm_i32x4_eq(t0, kv), kb0 = wasm_i32x4_eq(b0, kv);
        const v128_t kt1 = wasm_i32x4_eq(t1, kv), kb1 = wasm_i32x4_eq(b1, kv);
        const v128_t mark0 = wasm_v128_and(m0, top), mark1 = wasm_v128_and(m1, top);
        // Nearest texel in column k: key texels of both columns become n0.
        StoreEntries(wasm_v128_or(vw.Blend(wasm_v128_bitselect(n0, t0, kt0), wasm_v128_bitselect(n0, b0, kb0)), mark0),
                     wasm_v128_or(vw.Blend(wasm_v128_bitselect(n0, t1, kt1), wasm_v128_bitselect(n0, b1, kb1)), mark0),
                     e, 2);
        // Nearest texel in column k + 1: they become n1.
        StoreEntries(wasm_v128_or(vw.Blend(wasm_v128_bitselect(n1, t0, kt0), wasm_v128_bitselect(n1, b0, kb0)), mark1),
                     wasm_v128_or(vw.Blend(wasm_v128_bitselect(n1, t1, kt1), wasm_v128_bitselect(n1, b1, kb1)), mark1),
                     e + 1, 2);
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

  // Each channel's (left (256 - f) + right f + 128) >> 8, w holding the
  // pair (256 - f, f) in every 32-bit lane.
  static v128_t Weigh(const CacheEntry& e, v128_t w) {
    return wasm_u32x4_shr(wasm_i32x4_add(wasm_i32x4_dot_i16x8(e, w), wasm_i32x4_splat(128)), 8);
  }
  static v128_t Pack(v128_t p0, v128_t p1, v128_t p2, v128_t p3) {
    return wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(p0, p1), wasm_i16x8_narrow_i32x4(p2, p3));
  }
  [[gnu::always_inline]] v128_t Four() {
    const CacheEntry& e0 = EntryAt<kPairs>(entries, kmin, s);
    const CacheEntry& e1 = EntryAt<kPairs>(entries, kmin, s + du);
    const CacheEntry& e2 = EntryAt<kPairs>(entries, kmin, s + 2 * du);
    const CacheEntry& e3 = EntryAt<kPairs>(entries, kmin, s + 3 * du);
    const v128_t sv = wasm_i32x4_add(wasm_i32x4_splat(static_cast<int32_t>(s)),
                                     wasm_i32x4_make(0, static_cast<int32_t>(du), static_cast<int32_t>(2 * du),
                                                     static_cast<int32_t>(3 * du)));
    s += 4 * du;
    if (kPairs) {
      // Four marked entries (a key area): skip the weighing.
      const v128_t all = wasm_v128_and(wasm_v128_and(e0, e1), wasm_v128_and(e2, e3));
      if (wasm_u16x8_extract_lane(all, 7) != 0) return Splat(kMark);
    }
    // Weight pairs (256 - f, f) of the four pixels at once.
    const v128_t f = wasm_v128_and(wasm_u32x4_shr(sv, 8), wasm_i32x4_splat(0xFF));
    const v128_t w = wasm_v128_or(wasm_i32x4_shl(f, 16), wasm_i32x4_sub(wasm_i32x4_splat(256), f));
    return Pack(Weigh(e0, wasm_i32x4_shuffle(w, w, 0, 0, 0, 0)), Weigh(e1, wasm_i32x4_shuffle(w, w, 1, 1, 1, 1)),
                Weigh(e2, wasm_i32x4_shuffle(w, w, 2, 2, 2, 2)), Weigh(e3, wasm_i32x4_shuffle(w, w, 3, 3, 3, 3)));
  }
  Pixel One() {
    const uint32_t f = (s >> 8) & 0xFFu;
    const v128_t p = Weigh(EntryAt<kPairs>(entries, kmin, s), wasm_i32x4_splat(static_cast<int32_t>((f << 16) | (256 - f))));
    s += du;
    return static_cast<Pixel>(wasm_i32x4_extract_lane(Pack(p, p, p, p), 0));
  }
};

// Four source pixels at a time.
template <bool kPairs>
[[gnu::always_inline]] inline v128_t Four(AcrossSource<kPairs>& src) {
  return src.Four();
}

[[gnu::always_inline]] inline v128_t Four(BufferSource& src) {
  const v128_t v = wasm_v128_load(src.p);
  src.p += 4;
  return v;
}

[[gnu::always_inline]] inline v128_t Four(ReversedSource& src) {
  const v128_t v = wasm_v128_load(src.p - 3);
  src.p -= 4;
  return wasm_i32x4_shuffle(v, v, 3, 2, 1, 0);
}

template <bool kRow, bool kClamp>
[[gnu::always_inline]] inline v128_t Four(PointSource<kRow, kClamp>& src) {
  const Pixel a = src.Texel(), b = src.Texel(), c = src.Texel(), d = src.Texel();
  return wasm_u32x4_make(a, b, c, d);
}

// Div255 per 16-bit channel: every intermediate stays below 2^16 for x up
// to 255 * 255.
inline v128_t Div255(v128_t x) {
  const v128_t t = wasm_i16x8_add(x, wasm_i16x8_splat(128));
  return wasm_u16x8_shr(wasm_i16x8_add(t, wasm_u16x8_shr(t, 8)), 8);
}

template <Blend kBlend, KeyTest kTest, typename Source>
[[gnu::always_inline]] inline void BlendRunSimd128(Pixel* d, int n, Source& src, uint32_t alpha, Pixel key) {
  int i = 0;
  const v128_t zero = wasm_i32x4_splat(0);
  const v128_t rgb = Splat(kRgbMask);
  const v128_t top = Splat(kMark);
  const v128_t kv = Splat(key);
  const v128_t va = wasm_i16x8_splat(static_cast<int16_t>(alpha));
  const v128_t vna = wasm_i16x8_splat(static_cast<int16_t>(255 - alpha));
  for (; i + 4 <= n; i += 4) {
    const v128_t raw = Four(src);
    const v128_t sv = wasm_v128_and(raw, rgb);
    v128_t keep = wasm_i32x4_splat(-1);
    if (kTest == KeyTest::kCompare) keep = wasm_i32x4_ne(sv, kv);
    if (kTest == KeyTest::kMarks) keep = wasm_i32x4_eq(wasm_v128_and(raw, top), zero);
    // Groups of four transparent pixels are common (sprite backgrounds).
    if (kTest != KeyTest::kNone && !wasm_v128_any_true(keep)) continue;
    const v128_t dv = wasm_v128_load(d + i);
    v128_t r;
    if (kBlend == Blend::kCopy) {
      r = sv;
    } else if (kBlend == Blend::kAlpha) {
      auto mix = [&](v128_t s16, v128_t d16) {
        return Div255(wasm_i16x8_add(wasm_i16x8_mul(s16, va), wasm_i16x8_mul(d16, vna)));
      };
      const v128_t lo = mix(wasm_u16x8_extend_low_u8x16(sv), wasm_u16x8_extend_low_u8x16(dv));
      const v128_t hi = mix(wasm_u16x8_extend_high_u8x16(sv), wasm_u16x8_extend_high_u8x16(dv));
      r = wasm_v128_and(wasm_u8x16_narrow_i16x8(lo, hi), rgb);
    } else {
      v128_t add = sv;
      if (alpha != 255) {
        const v128_t lo = Div255(wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(sv), va));
        const v128_t hi = Div255(wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(sv), va));
        add = wasm_u8x16_narrow_i16x8(lo, hi);
      }
      r = wasm_v128_and(wasm_u8x16_add_sat(dv, add), rgb);
    }
    if (kTest != KeyTest::kNone) r = wasm_v128_bitselect(r, dv, keep);
    wasm_v128_store(d + i, r);
  }
  BlendTail<kBlend, kTest>(d, i, n, src, alpha, key);
}

struct Simd128Kit {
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
    FetchBilinearFrom<kKey>(a, out, 0);
  }
  template <Blend kBlend, KeyTest kTest, typename Source>
  static void BlendRun(Pixel* d, int n, Source& src, uint32_t alpha, Pixel key) {
    BlendRunSimd128<kBlend, kTest>(d, n, src, alpha, key);
  }
  static int CopyMarkedAcross(Pixel*, int, const CacheEntry*, int32_t, uint32_t, uint32_t) { return 0; }
};

}  // namespace

RowLoops WideRowLoops(Blend blend, KeyTest test, bool bilinear) {
  return Runs<Simd128Kit>::Pick(blend, test, bilinear);
}

}  // namespace kalv::quad

#endif
