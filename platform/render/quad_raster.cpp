// Textured quads. Vertices are snapped to 1/256 pixel and coverage comes
// from integer edge functions: a pixel is drawn when its centre lies inside,
// or exactly on a top or left edge. Quads that are parallelograms (all that
// corners and rotations produce) are drawn as one convex polygon, others as
// their two triangles; edges are walked down the rows exactly, without a
// division per row. Each row's run is then shaded by the row loops
// (platform/render/quad_rows.h), the wide ones unless the caller asks for
// the portable ones.
#include "platform/render/quad_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/render/quad_rows.h"
#include "platform/render/raster2d.h"
#include "platform/render/raster_math.h"

namespace kalv {
namespace {

using quad::Blend;
using quad::KeyTest;
using quad::RoundToInt;
using quad::RowLoops;
using quad::Shader;
using quad::TextureMap;
using quad::ToFixed;

constexpr Pixel kRgbMask = 0x00FFFFFFu;

constexpr int kSubBits = 8;  // vertex precision: 1/256 pixel
constexpr int64_t kSub = int64_t{1} << kSubBits;
constexpr int64_t kHalfSub = kSub / 2;
// Vertices farther out than this are not drawn: it keeps every edge function
// product inside 64 bits (coordinates < 2^29, differences < 2^30).
constexpr double kMaxCoordinate = 2097152.0;  // 2^21 pixels

struct Vertex {
  int64_t x = 0, y = 0;  // 1/256 pixel
  double u = 0, v = 0;   // texels
  bool valid = false;
};

using raster::CeilDiv;
using raster::FloorDiv;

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

using quad::FixedHigh;
using quad::kFixedLow;
// Runs may step this far past the range and still stay inside int32.
constexpr int64_t kStepSlack = int64_t{1} << 29;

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

// Draws the convex polygon v[0 .. count) (3 or 4 vertices, either winding,
// not flat) textured through `map`, shading each row's run with the loops.
void DrawConvex(Surface& dst, const Vertex* v, int count, const TextureMap& map, const Rect& clip, const Shader& sh,
                const RowLoops& loops) {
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
    if (first <= last) loops.rect(sh, dst, first, last, xl, n, us, du, map, px);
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
    loops.run(sh, dst.Row(static_cast<int>(y)) + xl, n, us, vs, du, dv);
  }
}

void DrawTriangle(Surface& dst, const Vertex& a, const Vertex& b, const Vertex& c, const Rect& clip,
                  const Shader& sh, const RowLoops& loops) {
  if (!a.valid || !b.valid || !c.valid || Cross(a, b, c) == 0) return;
  const Vertex v[3] = {a, b, c};
  DrawConvex(dst, v, 3, MakeMap(a, b, c), clip, sh, loops);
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
                      const QuadDrawState& state, QuadLoops loops) {
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == 0 || texture.Empty() || dst.Empty()) return;
  const Rect clip = ClipToSurface(dst, state.clip);
  if (clip.w <= 0 || clip.h <= 0) return;

  Shader sh;
  sh.tex = quad::QuadTexture{texture.pixels.data(), texture.width, texture.height};
  sh.key = state.key & kRgbMask;
  sh.alpha = static_cast<uint32_t>(alpha);
  const Blend blend = state.additive ? Blend::kAdd : (sh.alpha == 255 ? Blend::kCopy : Blend::kAlpha);
  // Bilinear sampling marks key texels as it blends; point sampling compares.
  const KeyTest test = !state.has_key ? KeyTest::kNone : (state.bilinear ? KeyTest::kMarks : KeyTest::kCompare);
  const RowLoops rows = quad::PickRowLoops(blend, test, state.bilinear, loops == QuadLoops::kWidest);

  const double tw = texture.width, th = texture.height;
  const double tu[4] = {0, tw, tw, 0}, tv[4] = {0, 0, th, th};
  Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = MakeVertex(x, y, corners.x[i], corners.y[i], tu[i], tv[i]);
  if (v[0].valid && v[1].valid && v[2].valid && v[3].valid && IsConvexParallelogram(v)) {
    DrawConvex(dst, v, 4, MakeMap(v[0], v[1], v[2]), clip, sh, rows);
    return;
  }
  DrawTriangle(dst, v[0], v[1], v[2], clip, sh, rows);
  DrawTriangle(dst, v[0], v[2], v[3], clip, sh, rows);
}

}  // namespace kalv
