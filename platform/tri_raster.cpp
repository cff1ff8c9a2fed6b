// Triangle rasterising for the 3D device. Vertices are snapped to 1/256
// pixel and tested with integer edge functions, so two triangles sharing an
// edge cover every pixel along it exactly once. Each row's run of pixels is
// found analytically (one division per edge), then shaded left to right:
// 1/w, u/w, v/w and depth/w step linearly across the row, and one division
// per pixel recovers u, v and the depth.
#include "platform/tri_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/raster_math.h"

namespace kalv {
namespace {

constexpr int64_t kSub = 256;  // sub-pixel steps per pixel
constexpr int64_t kHalfSub = kSub / 2;
constexpr Pixel kRgbMask = 0x00FFFFFFu;
constexpr Pixel kWhite = 0x00FFFFFFu;

using raster::CeilDiv;
using raster::FloorDiv;

using raster::Lerp;

inline Pixel AddSaturated(Pixel s, Pixel d) {
  Pixel out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    out |= std::min<uint32_t>(255, ((s >> shift) & 0xFFu) + ((d >> shift) & 0xFFu)) << shift;
  }
  return out;
}

// floor(s) for |s| <= 1e15, without a call into the maths library (the
// sampler needs two per pixel).
inline double FloorOf(double s) {
  const double t = static_cast<double>(static_cast<int64_t>(s));
  return t > s ? t - 1.0 : t;
}

// i wrapped into 0..n-1; `mask` is n - 1 when n is a power of two (a mask
// wraps negative values as well, and costs no division), else 0.
inline int WrapWhole(int64_t i, int n, int mask) {
  if (mask != 0) return static_cast<int>(i & mask);
  i %= n;
  if (i < 0) i += n;
  return static_cast<int>(i);
}

inline int WrapMask(int n) { return n > 1 && (n & (n - 1)) == 0 ? n - 1 : 0; }

// floor(s) wrapped into 0..n-1: wrap addressing repeats the texture in both
// directions. Coordinates that are not finite sample texel 0.
inline int WrapIndex(double s, int n, int mask) {
  if (!std::isfinite(s)) return 0;
  if (std::fabs(s) > 1e15) s = std::fmod(s, static_cast<double>(n));
  return WrapWhole(static_cast<int64_t>(FloorOf(s)), n, mask);
}

// Splits s into a wrapped integer part and an 8-bit fraction.
inline int WrapWithFraction(double s, int n, int mask, uint32_t& fraction) {
  if (!std::isfinite(s)) {
    fraction = 0;
    return 0;
  }
  if (std::fabs(s) > 1e15) s = std::fmod(s, static_cast<double>(n));
  const double whole = FloorOf(s);
  fraction = std::min<uint32_t>(256, static_cast<uint32_t>((s - whole) * 256.0 + 0.5));
  return WrapWhole(static_cast<int64_t>(whole), n, mask);
}

// One texel sample at (u, v); returns false for a transparent (key) texel.
class Sampler {
 public:
  explicit Sampler(const Texture* texture) {
    if (texture && !texture->surface.Empty()) {
      surface_ = &texture->surface;
      mask_x_ = WrapMask(surface_->width);
      mask_y_ = WrapMask(surface_->height);
      has_key_ = texture->has_key;
      key_ = texture->key & kRgbMask;
    }
  }
  bool textured() const { return surface_ != nullptr; }
  int width() const { return surface_ ? surface_->width : 1; }
  int height() const { return surface_ ? surface_->height : 1; }

  bool Point(double u, double v, Pixel& out) const {
    const int x = WrapIndex(u * surface_->width, surface_->width, mask_x_);
    const int y = WrapIndex(v * surface_->height, surface_->height, mask_y_);
    out = surface_->Row(y)[x] & kRgbMask;
    return !(has_key_ && out == key_);
  }

  // Bilinear filtering weighs the four texel centres around the sample point,
  // wrapping at the edges. With a key colour the nearest of the four decides:
  // when it is the key the pixel is transparent, otherwise key neighbours
  // count as the nearest texel, so the key never bleeds in as a fringe.
  bool Bilinear(double u, double v, Pixel& out) const {
    const int w = surface_->width, h = surface_->height;
    uint32_t fx = 0, fy = 0;
    const int x0 = WrapWithFraction(u * w - 0.5, w, mask_x_, fx);
    const int y0 = WrapWithFraction(v * h - 0.5, h, mask_y_, fy);
    const int x1 = x0 + 1 == w ? 0 : x0 + 1;
    const int y1 = y0 + 1 == h ? 0 : y0 + 1;
    const Pixel* r0 = surface_->Row(y0);
    const Pixel* r1 = surface_->Row(y1);
    Pixel t00 = r0[x0] & kRgbMask, t01 = r0[x1] & kRgbMask;
    Pixel t10 = r1[x0] & kRgbMask, t11 = r1[x1] & kRgbMask;
    if (has_key_) {
      const Pixel nearest = fy >= 128 ? (fx >= 128 ? t11 : t10) : (fx >= 128 ? t01 : t00);
      if (nearest == key_) return false;
      if (t00 == key_) t00 = nearest;
      if (t01 == key_) t01 = nearest;
      if (t10 == key_) t10 = nearest;
      if (t11 == key_) t11 = nearest;
    }
    out = Lerp(Lerp(t00, t10, fy), Lerp(t01, t11, fy), fx);
    return true;
  }

 private:
  const Surface* surface_ = nullptr;
  int mask_x_ = 0, mask_y_ = 0;  // WrapMask of the sides
  bool has_key_ = false;
  Pixel key_ = 0;
};

// Screen-space gradient of one attribute over the snapped triangle.
struct Gradient {
  double at0 = 0;  // value at vertex 0
  double dx = 0, dy = 0;
  double At(double x, double y, double x0, double y0) const { return at0 + dx * (x - x0) + dy * (y - y0); }
};

Gradient MakeGradient(double a0, double a1, double a2, double ex1, double ey1, double ex2, double ey2,
                      double area) {
  Gradient g;
  g.at0 = a0;
  g.dx = ((a1 - a0) * ey2 - (a2 - a0) * ey1) / area;
  g.dy = ((a2 - a0) * ex1 - (a1 - a0) * ex2) / area;
  return g;
}

struct Edge {
  int64_t ax = 0, ay = 0, dx = 0, dy = 0;
  int64_t threshold = 0;  // 0 on top and left edges (centres on them count), else 1
};

}  // namespace

void RasterTriangle(Surface& dst, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                    int orientation, const TriangleShading& s) {
  const Rect clip = s.clip;
  if (clip.w <= 0 || clip.h <= 0 || dst.Empty()) return;
  const RasterVertex* v[3] = {&a, &b, &c};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y) || std::fabs(v[i]->x) > 1e6 || std::fabs(v[i]->y) > 1e6) {
      return;  // the caller clips to the viewport; anything else is garbage
    }
    X[i] = std::llround(v[i]->x * kSub);
    Y[i] = std::llround(v[i]->y * kSub);
  }
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0 || (area > 0) != (orientation > 0)) return;
  if (area < 0) {  // make it clockwise on screen: inside is then E > 0
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  Edge edges[3];
  for (int k = 0; k < 3; ++k) {
    Edge& e = edges[k];
    const int n = (k + 1) % 3;
    e.ax = X[k];
    e.ay = Y[k];
    e.dx = X[n] - X[k];
    e.dy = Y[n] - Y[k];
    // With y down and clockwise winding, a top edge runs rightwards and a
    // left edge runs upwards.
    const bool top_left = e.dy < 0 || (e.dy == 0 && e.dx > 0);
    e.threshold = top_left ? 0 : 1;
  }

  const int64_t ymin = std::min({Y[0], Y[1], Y[2]}), ymax = std::max({Y[0], Y[1], Y[2]});
  const int64_t row_begin = std::max<int64_t>(CeilDiv(ymin - kHalfSub, kSub), clip.y);
  const int64_t row_end = std::min<int64_t>(FloorDiv(ymax - kHalfSub, kSub) + 1, int64_t{clip.y} + clip.h);
  if (row_begin >= row_end) return;

  // Attribute planes over the snapped positions, in pixels.
  const double x0 = static_cast<double>(X[0]) / kSub, y0 = static_cast<double>(Y[0]) / kSub;
  const double ex1 = static_cast<double>(X[1] - X[0]) / kSub, ey1 = static_cast<double>(Y[1] - Y[0]) / kSub;
  const double ex2 = static_cast<double>(X[2] - X[0]) / kSub, ey2 = static_cast<double>(Y[2] - Y[0]) / kSub;
  const double farea = ex1 * ey2 - ey1 * ex2;
  const Gradient gq = MakeGradient(v[0]->q, v[1]->q, v[2]->q, ex1, ey1, ex2, ey2, farea);
  const Gradient gu = MakeGradient(v[0]->uq, v[1]->uq, v[2]->uq, ex1, ey1, ex2, ey2, farea);
  const Gradient gv = MakeGradient(v[0]->vq, v[1]->vq, v[2]->vq, ex1, ey1, ex2, ey2, farea);
  const Gradient ge = MakeGradient(v[0]->eq, v[1]->eq, v[2]->eq, ex1, ey1, ex2, ey2, farea);

  const Sampler sampler(s.texture);
  const bool filter_by_scale = sampler.textured() && s.mag_linear != s.min_linear;
  const double tw = sampler.width(), th = sampler.height();
  const double fog_range = s.fog_end - s.fog_start;

  for (int64_t y = row_begin; y < row_end; ++y) {
    const int64_t py = y * kSub + kHalfSub;
    int64_t xl = clip.x, xr = int64_t{clip.x} + clip.w - 1;
    for (const Edge& e : edges) {
      // E(px) = dx * (py - ay) - dy * (px - ax) >= threshold.
      const int64_t k = e.dx * (py - e.ay) + e.dy * e.ax;
      if (e.dy < 0) {
        xl = std::max(xl, CeilDiv(CeilDiv(e.threshold - k, -e.dy) - kHalfSub, kSub));
      } else if (e.dy > 0) {
        xr = std::min(xr, FloorDiv(FloorDiv(k - e.threshold, e.dy) - kHalfSub, kSub));
      } else if (k < e.threshold) {
        xr = xl - 1;
      }
    }
    if (xl > xr) continue;

    Pixel* row = dst.Row(static_cast<int>(y));
    const double fy = static_cast<double>(y) + 0.5;
    const double fx = static_cast<double>(xl) + 0.5;
    double q = gq.At(fx, fy, x0, y0), uq = gu.At(fx, fy, x0, y0);
    double vq = gv.At(fx, fy, x0, y0), eq = ge.At(fx, fy, x0, y0);
    for (int64_t x = xl; x <= xr; ++x, q += gq.dx, uq += gu.dx, vq += gv.dx, eq += ge.dx) {
      const double w = 1.0 / std::max(q, 1e-30);
      const double u = uq * w, vv = vq * w;
      Pixel texel = kWhite;
      if (sampler.textured()) {
        bool linear = s.mag_linear;
        if (filter_by_scale) {
          // Texels per pixel from the derivatives of u = (u/w) / (1/w).
          const double dudx = (gu.dx - u * gq.dx) * w * tw, dvdx = (gv.dx - vv * gq.dx) * w * th;
          const double dudy = (gu.dy - u * gq.dy) * w * tw, dvdy = (gv.dy - vv * gq.dy) * w * th;
          const double rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
          linear = rho2 <= 1.0 ? s.mag_linear : s.min_linear;
        }
        const bool opaque = linear ? sampler.Bilinear(u, vv, texel) : sampler.Point(u, vv, texel);
        if (!opaque) continue;
      }
      if (s.fog) {
        // Linear table fog on the eye-space depth: 1 keeps the texel, 0 is
        // all fog colour.
        const double depth = eq * w;
        double f = fog_range != 0 ? (s.fog_end - depth) / fog_range : (depth < s.fog_end ? 1.0 : 0.0);
        if (!(f >= 0)) f = std::isnan(f) ? 1.0 : 0.0;
        if (f > 1) f = 1;
        texel = Lerp(s.fog_colour & kRgbMask, texel, static_cast<uint32_t>(f * 256.0 + 0.5));
      }
      Pixel& out = row[x];
      out = s.additive ? AddSaturated(texel, out) : texel;
    }
  }
}

}  // namespace kalv
