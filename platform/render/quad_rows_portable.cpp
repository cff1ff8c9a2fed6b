// The portable row loops of the quad rasteriser, one pixel at a time, and
// the choice between them and the wide ones.
#include "platform/render/quad_rows.h"

#include "platform/render/quad_row_kit.h"

namespace kalv::quad {
namespace {

struct PortableKit {
  // A cache entry: a pixel's left and right neighbour columns, each blended
  // vertically.
  struct CacheEntry {
    Pixel left, right;
  };

  // Texel of virtual column k, top byte cleared.
  static Pixel ColumnTexel(const Pixel* row, int32_t k, int32_t w) { return row[ClampInt(k, 0, w - 1)] & kRgbMask; }

  static void BuildPlainEntries(const QuadTexture& t, const RowSetup& r, CacheEntry* entries) {
    for (int32_t k = r.kmin; k < r.kmax; ++k) {
      entries[k - r.kmin].left = Lerp(ColumnTexel(r.r0, k, t.w), ColumnTexel(r.r1, k, t.w), r.fy);
      entries[k - r.kmin].right = Lerp(ColumnTexel(r.r0, k + 1, t.w), ColumnTexel(r.r1, k + 1, t.w), r.fy);
    }
  }

  static void BuildKeyedEntries(const QuadTexture& t, const RowSetup& r, Pixel key, CacheEntry* entries) {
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

  // Hands out the horizontally blended pixels of a run from a cache; kPairs
  // selects BuildKeyedEntries' layout.
  template <bool kPairs>
  struct Across {
    const CacheEntry* entries;
    int32_t kmin;
    uint32_t s, du;
    Pixel One() {
      const CacheEntry& e = EntryAt<kPairs>(entries, kmin, s);
      const uint32_t f = (s >> 8) & 0xFFu;
      s += du;
      return (kPairs && (e.left & kMark) != 0) ? kMark : Lerp(e.left, e.right, f);
    }
  };

  template <bool kKey>
  static void FetchBilinear(const FetchArgs& a, Pixel* out) {
    FetchBilinearFrom<kKey>(a, out, 0);
  }

  template <Blend kBlend, KeyTest kTest, typename Source>
  static void BlendRun(Pixel* d, int n, Source& src, uint32_t alpha, Pixel key) {
    BlendTail<kBlend, kTest>(d, 0, n, src, alpha, key);
  }

  static int CopyMarkedAcross(Pixel*, int, const CacheEntry*, int32_t, uint32_t, uint32_t) { return 0; }
};

}  // namespace

RowLoops PortableRowLoops(Blend blend, KeyTest test, bool bilinear) {
  return Runs<PortableKit>::Pick(blend, test, bilinear);
}

RowLoops PickRowLoops(Blend blend, KeyTest test, bool bilinear, bool widest) {
  if (widest) {
    const RowLoops wide = WideRowLoops(blend, test, bilinear);
    if (wide.run != nullptr) return wide;
  }
  return PortableRowLoops(blend, test, bilinear);
}

}  // namespace kalv::quad
