// The 2D pixel loops. Every entry point first reduces its arguments to a
// rectangle inside the surfaces (computed in 64-bit so that any int
// coordinates and sizes are safe), then runs a loop over row pointers with no
// per-pixel bounds checks.
#include "platform/render/raster2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/render/pixel_rows.h"

namespace kalv {
namespace {

// Written pixels keep the unused top byte at 0.
constexpr Pixel kRgbMask = 0x00FFFFFFu;

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

struct Span64 {
  int64_t begin = 0, end = 0;  // half-open
};

// Intersection of [a, a + len) with [0, limit).
Span64 ClipSpan(int64_t a, int64_t len, int64_t limit) {
  Span64 s;
  s.begin = std::max<int64_t>(a, 0);
  s.end = std::min<int64_t>(a + len, limit);
  if (len <= 0 || s.end < s.begin) s.end = s.begin;
  return s;
}

void FillRow(Pixel* p, int n, Pixel c) {
  if (n <= 0) return;
  if constexpr (sizeof(wchar_t) == sizeof(Pixel)) {
    // The C library's wide-character fill is a vectorised 32-bit fill that
    // picks the best stores for the size (including non-temporal ones).
    std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(c), static_cast<size_t>(n));
  } else {
#ifdef __SSE2__
    // Scalar head up to 16-byte alignment, then aligned 64-byte groups.
    while (n > 0 && (reinterpret_cast<uintptr_t>(p) & 15u) != 0) {
      *p++ = c;
      --n;
    }
    const __m128i v = _mm_set1_epi32(static_cast<int>(c));
    for (; n >= 16; n -= 16, p += 16) {
      _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
      _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), v);
      _mm_store_si128(reinterpret_cast<__m128i*>(p + 8), v);
      _mm_store_si128(reinterpret_cast<__m128i*>(p + 12), v);
    }
    for (; n >= 4; n -= 4, p += 4) _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
#endif
    for (int i = 0; i < n; ++i) p[i] = c;
  }
}

// Copies n pixels between rows that do not overlap. Aligned 16-byte stores
// in groups of 64 bytes beat the library copy on rows of a few kilobytes.
void CopyRow(Pixel* d, const Pixel* s, int n) {
#ifdef __SSE2__
  while (n > 0 && (reinterpret_cast<uintptr_t>(d) & 15u) != 0) {
    *d++ = *s++;
    --n;
  }
  for (; n >= 16; n -= 16, d += 16, s += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12));
    _mm_store_si128(reinterpret_cast<__m128i*>(d), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 4), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 8), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 12), e);
  }
  for (; n >= 4; n -= 4, d += 4, s += 4) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
  }
  for (int i = 0; i < n; ++i) d[i] = s[i];
#else
  std::memcpy(d, s, static_cast<size_t>(n) * sizeof(Pixel));
#endif
}

// Destination and source rectangles of a clipped 1:1 copy.
struct CopyRegion {
  int dx = 0, dy = 0, sx = 0, sy = 0, w = 0, h = 0;
};

CopyRegion ClipCopy(const Surface& dst, int x, int y, const Surface& src, Rect src_rect) {
  CopyRegion region;
  const Span64 sxs = ClipSpan(src_rect.x, src_rect.w, src.width);
  const Span64 sys = ClipSpan(src_rect.y, src_rect.h, src.height);
  if (sxs.end <= sxs.begin || sys.end <= sys.begin) return region;
  // Where the clipped source part lands; source pixel (sx, sy) goes to
  // (x + sx - src_rect.x, y + sy - src_rect.y).
  const int64_t dx0 = int64_t{x} + sxs.begin - src_rect.x;
  const int64_t dy0 = int64_t{y} + sys.begin - src_rect.y;
  const Span64 dxs = ClipSpan(dx0, sxs.end - sxs.begin, dst.width);
  const Span64 dys = ClipSpan(dy0, sys.end - sys.begin, dst.height);
  if (dxs.end <= dxs.begin || dys.end <= dys.begin) return region;
  region.dx = static_cast<int>(dxs.begin);
  region.dy = static_cast<int>(dys.begin);
  region.sx = static_cast<int>(sxs.begin + (dxs.begin - dx0));
  region.sy = static_cast<int>(sys.begin + (dys.begin - dy0));
  region.w = static_cast<int>(dxs.end - dxs.begin);
  region.h = static_cast<int>(dys.end - dys.begin);
  return region;
}

void KeyedRow(Pixel* d, const Pixel* s, int n, Pixel key) { CopyTexelRow(d, s, n, true, key); }

// Nearest-sample source index for step i of an n-step axis over a source of
// `size` pixels: floor((2i + 1) * size / (2n)), i.e. sampled at the centre of
// each destination pixel. Walked incrementally, exact for any n.
struct NearestWalk {
  int64_t q = 0, r = 0, q_step = 0, r_step = 0, den = 1;
  NearestWalk(int64_t first, int64_t size, int64_t n) {
    den = 2 * n;
    const Int128 num = static_cast<Int128>(2 * first + 1) * size;
    q = static_cast<int64_t>(num / den);
    r = static_cast<int64_t>(num % den);
    q_step = (2 * size) / den;
    r_step = (2 * size) % den;
  }
  void Next() {
    q += q_step;
    r += r_step;
    if (r >= den) {
      r -= den;
      ++q;
    }
  }
};

// Destination columns [begin, end) of a stretched axis and the step index of
// `begin` (steps run rightwards or, when mirrored, leftwards from `origin`).
struct StretchAxis {
  int begin = 0, end = 0;
  int64_t first_step = 0;
  bool mirrored = false;
};

StretchAxis ClipStretchAxis(int origin, int extent, int limit) {
  StretchAxis a;
  const int64_t n = extent < 0 ? -int64_t{extent} : int64_t{extent};
  a.mirrored = extent < 0;
  // Pixels covered: [origin, origin + n) or (origin - n, origin].
  const int64_t lo = a.mirrored ? int64_t{origin} - n + 1 : origin;
  const Span64 s = ClipSpan(lo, n, limit);
  a.begin = static_cast<int>(s.begin);
  a.end = static_cast<int>(s.end);
  if (a.end > a.begin) a.first_step = a.mirrored ? int64_t{origin} - (a.end - 1) : a.begin - int64_t{origin};
  return a;
}

void PlotUnchecked(Surface& dst, int64_t x, int64_t y, Pixel c) {
  if (x >= 0 && y >= 0 && x < dst.width && y < dst.height) dst.Row(static_cast<int>(y))[x] = c;
}

// Draws a line along its major axis: the major coordinate runs from a to
// a + len (len >= 1) and the minor one moves by `minor_len` (>= 0, <= len) in
// direction `minor_dir`. Pixel i has minor offset round(i * minor_len / len),
// halves rounding towards the start point as in Bresenham's algorithm. Only
// steps whose major coordinate lies in [0, major_limit) are walked, so huge
// lines cost at most one surface width or height.
template <bool kXMajor>
void DrawMajorLine(Surface& dst, int64_t a_major, int64_t a_minor, int64_t len, int64_t minor_len, int64_t minor_dir,
                   Pixel c) {
  const int64_t major_limit = kXMajor ? dst.width : dst.height;
  const int64_t i0 = std::max<int64_t>(0, -a_major);
  const int64_t i1 = std::min<int64_t>(len, major_limit - 1 - a_major);
  if (i0 > i1) return;
  const int64_t den = 2 * len;
  const Int128 num = static_cast<Int128>(2 * i0) * minor_len + len - 1;
  int64_t q = static_cast<int64_t>(num / den);
  int64_t r = static_cast<int64_t>(num % den);
  for (int64_t i = i0; i <= i1; ++i) {
    const int64_t major = a_major + i;
    const int64_t minor = a_minor + minor_dir * q;
    if (kXMajor) {
      PlotUnchecked(dst, major, minor, c);
    } else {
      PlotUnchecked(dst, minor, major, c);
    }
    r += 2 * minor_len;
    if (r >= den) {
      r -= den;
      ++q;
    }
  }
}

// Half width of row v of a circle of radius r around a pixel corner: the row
// covers columns [-e, e) relative to the centre. A pixel centre (u + 1/2,
// v + 1/2) lies inside when (2u + 1)^2 + (2v + 1)^2 <= 4r^2.
int64_t CircleHalfWidth(int64_t r, int64_t v) {
  if (v < -r || v > r - 1) return 0;
  const uint64_t odd = static_cast<uint64_t>(v < 0 ? -(2 * v + 1) : 2 * v + 1);
  const uint64_t t = 4 * static_cast<uint64_t>(r) * static_cast<uint64_t>(r) - odd * odd;
  if (t < 1) return 0;
  uint64_t m = static_cast<uint64_t>(std::sqrt(static_cast<double>(t)));
  while (static_cast<UInt128>(m) * m > t) --m;
  while (static_cast<UInt128>(m + 1) * (m + 1) <= t) ++m;
  if ((m & 1u) == 0) --m;  // the largest odd 2u + 1 that fits
  return static_cast<int64_t>((m + 1) / 2);
}

void FillSpan(Surface& dst, int y, int64_t x0, int64_t x1, Pixel c) {
  const Span64 s = ClipSpan(x0, x1 - x0, dst.width);
  if (s.end > s.begin) FillRow(dst.Row(y) + s.begin, static_cast<int>(s.end - s.begin), c);
}

}  // namespace

Rect ClipToSurface(const Surface& s, Rect r) {
  const Span64 xs = ClipSpan(r.x, r.w, s.width);
  const Span64 ys = ClipSpan(r.y, r.h, s.height);
  // An empty intersection is reported as the all-zero rectangle.
  if (xs.end <= xs.begin || ys.end <= ys.begin) return Rect{};
  return Rect{static_cast<int>(xs.begin), static_cast<int>(ys.begin), static_cast<int>(xs.end - xs.begin),
              static_cast<int>(ys.end - ys.begin)};
}

void FillRect(Surface& dst, Rect r, Pixel colour) {
  const Rect c = ClipToSurface(dst, r);
  if (c.w <= 0) return;
  if (c.w == dst.width) {
    // Full-width rows are contiguous: one fill (at most kMaxSurfaceSide^2
    // pixels, well inside int), so large ones can stream.
    FillRow(dst.Row(c.y), c.w * c.h, colour & kRgbMask);
    return;
  }
  for (int y = c.y; y < c.y + c.h; ++y) FillRow(dst.Row(y) + c.x, c.w, colour & kRgbMask);
}

void BlitOpaque(Surface& dst, int x, int y, const Surface& src, Rect src_rect) {
  const CopyRegion r = ClipCopy(dst, x, y, src, src_rect);
  if (r.w <= 0 || r.h <= 0) return;
  const size_t bytes = static_cast<size_t>(r.w) * sizeof(Pixel);
  if (&dst == &src) {
    // Overlapping copy within one surface: walk rows away from the overlap.
    if (r.dy > r.sy) {
      for (int j = r.h - 1; j >= 0; --j) std::memmove(dst.Row(r.dy + j) + r.dx, dst.Row(r.sy + j) + r.sx, bytes);
    } else {
      for (int j = 0; j < r.h; ++j) std::memmove(dst.Row(r.dy + j) + r.dx, dst.Row(r.sy + j) + r.sx, bytes);
    }
    return;
  }
  for (int j = 0; j < r.h; ++j) CopyRow(dst.Row(r.dy + j) + r.dx, src.Row(r.sy + j) + r.sx, r.w);
}

void BlitKeyed(Surface& dst, int x, int y, const Surface& src, Rect src_rect, Pixel key) {
  const CopyRegion r = ClipCopy(dst, x, y, src, src_rect);
  if (r.w <= 0 || r.h <= 0) return;
  if (&dst == &src) {
    // Copy the source part first so that overlapping rows read old pixels.
    Surface part(r.w, r.h);
    BlitOpaque(part, 0, 0, src, Rect{r.sx, r.sy, r.w, r.h});
    for (int j = 0; j < r.h; ++j) KeyedRow(dst.Row(r.dy + j) + r.dx, part.Row(j), r.w, key);
    return;
  }
  if (r.w < 4) {
    // Narrow columns (wave slices are one pixel wide): no row setup at all.
    key &= kRgbMask;
    Pixel* d = dst.Row(r.dy) + r.dx;
    const Pixel* s = src.Row(r.sy) + r.sx;
    const size_t d_stride = static_cast<size_t>(dst.width), s_stride = static_cast<size_t>(src.width);
    if (r.w == 1) {
      for (int j = 0; j < r.h; ++j, d += d_stride, s += s_stride) {
        const Pixel p = *s & kRgbMask;
        if (p != key) *d = p;
      }
      return;
    }
    for (int j = 0; j < r.h; ++j, d += d_stride, s += s_stride) {
      for (int i = 0; i < r.w; ++i) {
        const Pixel p = s[i] & kRgbMask;
        if (p != key) d[i] = p;
      }
    }
    return;
  }
  for (int j = 0; j < r.h; ++j) KeyedRow(dst.Row(r.dy + j) + r.dx, src.Row(r.sy + j) + r.sx, r.w, key);
}

void StretchBlit(Surface& dst, int x, int y, int w, int h, const Surface& src) {
  if (src.Empty() || dst.Empty() || w == 0 || h == 0) return;
  const StretchAxis ax = ClipStretchAxis(x, w, dst.width);
  const StretchAxis ay = ClipStretchAxis(y, h, dst.height);
  if (ax.end <= ax.begin || ay.end <= ay.begin) return;
  const Surface* from = &src;
  Surface copy;
  if (&src == &dst) {
    copy = src;  // in-place flips read the picture as it was
    from = &copy;
  }
  const int64_t nw = w < 0 ? -int64_t{w} : w;
  const int64_t nh = h < 0 ? -int64_t{h} : h;
  const int cols = ax.end - ax.begin;

  // Source column of each destination column, left to right.
  std::vector<int32_t> column(static_cast<size_t>(cols));
  NearestWalk cx(ax.first_step, from->width, nw);
  for (int i = 0; i < cols; ++i) {
    column[ax.mirrored ? static_cast<size_t>(cols - 1 - i) : static_cast<size_t>(i)] = static_cast<int32_t>(cx.q);
    cx.Next();
  }
  const bool identity = !ax.mirrored && nw == from->width;

  NearestWalk ry(ay.first_step, from->height, nh);
  const int rows = ay.end - ay.begin;
  int64_t previous = -1;
  int previous_y = 0;
  for (int j = 0; j < rows; ++j) {
    const int dy = ay.mirrored ? ay.end - 1 - j : ay.begin + j;
    Pixel* d = dst.Row(dy) + ax.begin;
    if (ry.q == previous) {
      // Magnified rows repeat: copy the row just made.
      std::memcpy(d, dst.Row(previous_y) + ax.begin, static_cast<size_t>(cols) * sizeof(Pixel));
    } else if (identity) {
      std::memcpy(d, from->Row(static_cast<int>(ry.q)) + column[0], static_cast<size_t>(cols) * sizeof(Pixel));
    } else {
      const Pixel* s = from->Row(static_cast<int>(ry.q));
      const int32_t* c = column.data();
      for (int i = 0; i < cols; ++i) d[i] = s[c[i]];
    }
    previous = ry.q;
    previous_y = dy;
    ry.Next();
  }
}

void DrawLine(Surface& dst, int x1, int y1, int x2, int y2, Pixel colour) {
  if (dst.Empty()) return;
  const Pixel c = colour & kRgbMask;
  int64_t ax = x1, ay = y1, bx = x2, by = y2;
  const int64_t adx = ax < bx ? bx - ax : ax - bx;
  const int64_t ady = ay < by ? by - ay : ay - by;
  if (adx == 0 && ady == 0) {
    PlotUnchecked(dst, ax, ay, c);
    return;
  }
  // Always walk from the end with the smaller major coordinate, so a line
  // and its reverse cover the same pixels.
  if (adx >= ady) {
    if (ax > bx) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    DrawMajorLine<true>(dst, ax, ay, adx, ady, by >= ay ? 1 : -1, c);
  } else {
    if (ay > by) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    DrawMajorLine<false>(dst, ay, ax, ady, adx, bx >= ax ? 1 : -1, c);
  }
}

void DrawCircle(Surface& dst, int cx, int cy, int r, Pixel colour, bool filled) {
  if (dst.Empty() || r <= 0) return;
  const Pixel c = colour & kRgbMask;
  const int64_t rr = r;
  const Span64 rows = ClipSpan(int64_t{cy} - rr, 2 * rr, dst.height);
  for (int64_t y = rows.begin; y < rows.end; ++y) {
    const int64_t v = y - cy;
    const int64_t e = CircleHalfWidth(rr, v);
    if (e <= 0) continue;
    const int row = static_cast<int>(y);
    if (filled) {
      FillSpan(dst, row, int64_t{cx} - e, int64_t{cx} + e, c);
      continue;
    }
    // A pixel of the set lies on the outline when one of its four
    // neighbours is outside; the inner part of the row is [-inner, inner).
    const int64_t above = CircleHalfWidth(rr, v - 1);
    const int64_t below = CircleHalfWidth(rr, v + 1);
    const int64_t inner = std::min({e - 1, above, below});
    FillSpan(dst, row, int64_t{cx} - e, int64_t{cx} - inner, c);
    FillSpan(dst, row, int64_t{cx} + inner, int64_t{cx} + e, c);
  }
}

void Plot(Surface& dst, int x, int y, Pixel colour) {
  if (dst.Contains(x, y)) dst.Row(y)[x] = colour & kRgbMask;
}

}  // namespace kalv
