// What the portable and the wide row loops of the quad rasteriser share:
// the per-pixel arithmetic, the one-at-a-time sources, and the drivers that
// pick a source for a run and hand it to a blend loop. The drivers are
// templates over a kit, a type that supplies the parts each set of loops
// does its own way:
//   CacheEntry, BuildPlainEntries, BuildKeyedEntries, Across<kPairs>: the
//     cache of vertically blended columns and its horizontal pass;
//   FetchBilinear<kKey>(args, out): a bilinear run into a buffer;
//   BlendRun<kBlend, kTest>(d, n, source, alpha, key): the blend loop;
//   CopyMarkedAcross(d, n, entries, kmin, s, du): a head start on the copy
//     of a keyed cached run; returns the pixels done (may be 0).
// Internal to the quad row loops.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/render/quad_rows.h"
#include "platform/render/raster_math.h"

namespace kalv::quad {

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

inline int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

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

// Pixels i..n-1 of a blend loop, one at a time: what every loop does after
// its vector steps.
template <Blend kBlend, KeyTest kTest, typename Source>
[[gnu::always_inline]] inline void BlendTail(Pixel* d, int i, int n, Source& src, uint32_t alpha, Pixel key) {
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

// --- Bilinear sampling -------------------------------------------------------
// QuadTexture coordinates are 16.16 fixed point in texels; (u, v) is the sample
// point of the first pixel and (du, dv) the step to the next one.

struct FetchArgs {
  QuadTexture tex;
  int32_t u = 0, v = 0, du = 0, dv = 0;
  int n = 0;
  Pixel key = 0;  // low 24 bits only
};

// Bilinear filtering weighs the four texel centres around the sample point,
// clamped to the edge. With a key colour the nearest of the four decides:
// when it is the key the pixel is transparent (so the outline is exactly the
// point-sampled one), otherwise any key neighbour counts as the nearest texel
// instead, so the key colour never bleeds into the edges as a dark fringe and
// no weights need renormalising. Transparent pixels are marked (kMark).
// Pixels i..n-1 of the run, one at a time.
template <bool kKey>
void FetchBilinearFrom(const FetchArgs& a, Pixel* out, int i) {
  const QuadTexture& t = a.tex;
  const int32_t wmax = t.w - 1, hmax = t.h - 1;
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
// and stands for the clamped column. The results equal FetchBilinearFrom's
// exactly.
//
// With a key colour the value of a column depends on which texel is nearest
// (it replaces key texels), and that is column k or k + 1 for a pixel whose
// left neighbour is k. So keyed caches hold two entries per k: entries[2j]
// for "nearest lies in column k", entries[2j + 1] for "in column k + 1", each
// marked when that nearest texel is the key itself.
struct RowSetup {
  const Pixel* r0 = nullptr;  // upper and lower texture rows
  const Pixel* r1 = nullptr;
  uint32_t fy = 0;
  int32_t s_first = 0;  // u of the first pixel, minus half a texel
  int32_t kmin = 0;     // left neighbour columns lie in [kmin, kmax)
  int32_t kmax = 0;
};

inline RowSetup SetUpRow(const FetchArgs& a) {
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

// The cache entry of the pixel at position s: plain caches hold entry
// k - kmin; keyed ones (kPairs) entry 2 (k - kmin) + (f >= 128), which is
// (s >> 15) - 2 kmin, since bit 15 of s is the top bit of f.
template <bool kPairs, typename Entry>
const Entry& EntryAt(const Entry* entries, int32_t kmin, uint32_t s) {
  return kPairs ? entries[(Signed(s) >> 15) - 2 * kmin] : entries[(Signed(s) >> 16) - kmin];
}

// --- Sources -------------------------------------------------------------------
// A source hands out the run's source pixels in order (One); the wide loops
// also take them four at a time.

// Consecutive pixels in memory: a fetch buffer or a texture row.
struct BufferSource {
  const Pixel* p;
  Pixel One() { return *p++; }
};

// Consecutive pixels backwards: a texture row drawn mirrored at its own size.
struct ReversedSource {
  const Pixel* p;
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
  Pixel One() { return Texel(); }
};

// --- Runs ----------------------------------------------------------------------

template <typename Kit>
struct Runs {
  // A point-sampled run along one texture row: u starts at u and steps du.
  // `inside`: every sample lies inside the row, so no clamping is needed.
  template <Blend kBlend, KeyTest kTest>
  [[gnu::always_inline]] static void PointRow(const Shader& sh, Pixel* dst, int n, const Pixel* row, int32_t u,
                                              int32_t du, bool inside) {
    if (inside) {
      if (du == 65536) {
        // 1:1 across (sprites and glyphs at their own size): texels in a row.
        BufferSource src{row + (u >> 16)};
        Kit::template BlendRun<kBlend, kTest>(dst, n, src, sh.alpha, sh.key);
      } else if (du == -65536) {
        ReversedSource src{row + (u >> 16)};  // the same, mirrored
        Kit::template BlendRun<kBlend, kTest>(dst, n, src, sh.alpha, sh.key);
      } else {
        PointSource<true, false> src{sh.tex, row, Step(u), 0, Step(du), 0};
        Kit::template BlendRun<kBlend, kTest>(dst, n, src, sh.alpha, sh.key);
      }
    } else {
      PointSource<true, true> src{sh.tex, row, Step(u), 0, Step(du), 0};
      Kit::template BlendRun<kBlend, kTest>(dst, n, src, sh.alpha, sh.key);
    }
  }

  // Whether the n samples from u stepping du all lie inside [0, w) texels.
  static bool RunInside(int32_t u, int32_t du, int n, int w) {
    const int64_t u_last = int64_t{u} + int64_t{du} * (n - 1);
    const int64_t lo = std::min<int64_t>(u, u_last), hi = std::max<int64_t>(u, u_last);
    return lo >= 0 && (hi >> 16) < w;
  }

  template <Blend kBlend, KeyTest kTest>
  static void RunPoint(const Shader& sh, Pixel* dst, int n, int32_t u, int32_t v, int32_t du, int32_t dv) {
    const QuadTexture& t = sh.tex;
    if (dv == 0) {
      const Pixel* row = t.Row(ClampInt(v >> 16, 0, t.h - 1));
      PointRow<kBlend, kTest>(sh, dst, n, row, u, du, RunInside(u, du, n, t.w));
      return;
    }
    PointSource<false, true> src{t, nullptr, Step(u), Step(v), Step(du), Step(dv)};
    Kit::template BlendRun<kBlend, kTest>(dst, n, src, sh.alpha, sh.key);
  }

  // Shades a bilinear run whose texture rows are constant through a cache of
  // vertically blended columns; false when the run spans too many columns.
  template <Blend kBlend, KeyTest kTest>
  static bool RunCached(const Shader& sh, const FetchArgs& a, Pixel* dst) {
    constexpr bool kKey = kTest == KeyTest::kMarks;
    const RowSetup r = SetUpRow(a);
    if (r.kmax - r.kmin + 1 > kCacheMax) return false;
    typename Kit::CacheEntry entries[(kKey ? 2 : 1) * (kCacheMax + 4)];
    if (kKey) {
      Kit::BuildKeyedEntries(a.tex, r, a.key, entries);
    } else {
      Kit::BuildPlainEntries(a.tex, r, entries);
    }
    typename Kit::template Across<kKey> src{entries, r.kmin, Step(r.s_first), Step(a.du)};
    int done = 0;
    if constexpr (kBlend == Blend::kCopy && kKey) {
      done = Kit::CopyMarkedAcross(dst, a.n, entries, r.kmin, src.s, src.du);
      src.s += static_cast<uint32_t>(done) * src.du;
    }
    Kit::template BlendRun<kBlend, kTest>(dst + done, a.n - done, src, sh.alpha, sh.key);
    return true;
  }

  // Bilinear runs with constant texture rows (dv = 0) go through a cache, as
  // a whole or a chunk at a time when magnified less; other runs are sampled
  // into a buffer a chunk at a time, then blended.
  template <Blend kBlend, KeyTest kTest>
  static void RunBilinear(const Shader& sh, Pixel* dst, int n, int32_t u, int32_t v, int32_t du, int32_t dv) {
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
      Kit::template FetchBilinear<kTest == KeyTest::kMarks>(a, buffer);
      BufferSource src{buffer};
      Kit::template BlendRun<kBlend, kTest>(dst + done, a.n, src, sh.alpha, sh.key);
    }
  }

  // Point sampling: u does not change from row to row, so the kind of source
  // is chosen once (as RunPoint would choose it on every row).
  template <Blend kBlend, KeyTest kTest>
  static void RectRowsPoint(const Shader& sh, Surface& dst, int64_t first, int64_t last, int64_t xl, int n,
                            int32_t us, int32_t du, const TextureMap& map, double px) {
    const QuadTexture& t = sh.tex;
    const bool inside = RunInside(us, du, n, t.w);
    for (int64_t y = first; y <= last; ++y) {
      const Pixel* row = t.Row(ClampInt(RowV(map, px, y, t.h) >> 16, 0, t.h - 1));
      PointRow<kBlend, kTest>(sh, dst.Row(static_cast<int>(y)) + xl, n, row, us, du, inside);
    }
  }

  // Bilinear sampling at texel centres weighs the nearest texel by 256 and
  // the others by 0, and the nearest decides transparency, so the result is
  // the point sample exactly. Quads at their own size (or mirrored) on whole
  // pixels sample every texel centre: such rows are point-sampled rows, with
  // the key compared instead of marked. Other rows are filtered.
  template <Blend kBlend, KeyTest kTest>
  static void RectRowsBilinear(const Shader& sh, Surface& dst, int64_t first, int64_t last, int64_t xl, int n,
                               int32_t us, int32_t du, const TextureMap& map, double px) {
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

  template <Blend kBlend, KeyTest kTest>
  static RowLoops For(bool bilinear) {
    if (bilinear) return RowLoops{&RunBilinear<kBlend, kTest>, &RectRowsBilinear<kBlend, kTest>};
    return RowLoops{&RunPoint<kBlend, kTest>, &RectRowsPoint<kBlend, kTest>};
  }

  template <KeyTest kTest>
  static RowLoops ForTest(Blend blend, bool bilinear) {
    switch (blend) {
      case Blend::kCopy:
        return For<Blend::kCopy, kTest>(bilinear);
      case Blend::kAlpha:
        return For<Blend::kAlpha, kTest>(bilinear);
      case Blend::kAdd:
        break;
    }
    return For<Blend::kAdd, kTest>(bilinear);
  }

  // The loops of every blend, key test and filter.
  static RowLoops Pick(Blend blend, KeyTest test, bool bilinear) {
    switch (test) {
      case KeyTest::kNone:
        return ForTest<KeyTest::kNone>(blend, bilinear);
      case KeyTest::kCompare:
        return ForTest<KeyTest::kCompare>(blend, bilinear);
      case KeyTest::kMarks:
        break;
    }
    return ForTest<KeyTest::kMarks>(blend, bilinear);
  }
};

}  // namespace kalv::quad
