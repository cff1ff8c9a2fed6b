// Triangle rasterising for the 3D device. Vertices are snapped to 1/256
// pixel and tested with integer edge functions, so two triangles sharing an
// edge cover every pixel along it exactly once. Each row's run of pixels is
// found analytically (one division per edge), then shaded left to right:
// 1/w, u/w, v/w and depth/w step linearly across the row, and one division
// per pixel recovers u, v and the depth.
#include "platform/device3d/tri_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/device3d/tri_span.h"
#include "platform/device3d/tri_texel.h"
#include "platform/render/raster_math.h"

namespace kalv {
namespace {

constexpr int64_t kSub = 256;  // sub-pixel steps per pixel
constexpr int64_t kHalfSub = kSub / 2;
constexpr Pixel kWhite = 0x00FFFFFFu;

using raster::CeilDiv;
using raster::FloorDiv;

using raster::Lerp;
using tri::AddSaturated;
using tri::BilinearMix;
using tri::FloorOf;
using tri::FloorToInt;
using tri::kRgbMask;
using tri::RoundToInt;
using tri::WrapMask;
using tri::WrapWhole;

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
  bool keyed() const { return has_key_; }
  int width() const { return surface_ ? surface_->width : 1; }
  int height() const { return surface_ ? surface_->height : 1; }

  // Bilinear filtering of (u, v) in texels, without the wrap of huge or
  // non-finite coordinates: callers use it when both lie within +-1e15,
  // where it gives exactly what Bilinear gives.
  bool BilinearNear(double su, double sv, Pixel& out) const {
    const int w = surface_->width, h = surface_->height;
    const int64_t ix = FloorToInt(su), iy = FloorToInt(sv);
    const uint32_t fx = std::min<uint32_t>(256, static_cast<uint32_t>((su - static_cast<double>(ix)) * 256.0 + 0.5));
    const uint32_t fy = std::min<uint32_t>(256, static_cast<uint32_t>((sv - static_cast<double>(iy)) * 256.0 + 0.5));
    const int x0 = WrapWhole(ix, w, mask_x_), y0 = WrapWhole(iy, h, mask_y_);
    const int x1 = x0 + 1 == w ? 0 : x0 + 1;
    const int y1 = y0 + 1 == h ? 0 : y0 + 1;
    return Blend(x0, y0, x1, y1, fx, fy, out);
  }

  [[gnu::always_inline]] bool Blend(int x0, int y0, int x1, int y1, uint32_t fx, uint32_t fy, Pixel& out) const {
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
    out = BilinearMix(t00, t01, t10, t11, fx, fy);
    return true;
  }

  // The texture as the span loops read it.
  tri::SpanTexels Texels() const {
    tri::SpanTexels t;
    t.texels = surface_->pixels.data();
    t.width = surface_->width;
    t.height = surface_->height;
    t.mask_x = mask_x_;
    t.mask_y = mask_y_;
    t.keyed = has_key_;
    t.key = key_;
    return t;
  }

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
    return Blend(x0, y0, x1, y1, fx, fy, out);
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

// One row's run of pixels: the attributes at its first pixel and what the
// whole triangle shares.
struct Run {
  double q = 0, uq = 0, vq = 0, eq = 0;
  const Gradient *gq = nullptr, *gu = nullptr, *gv = nullptr, *ge = nullptr;
  const Sampler* sampler = nullptr;
  const TriangleShading* shading = nullptr;
  tri::SpanTexels texels;
  // The span loops of this triangle's blend and key, by filter and fog:
  // index kSpanLinear | kSpanFog.
  tri::SpanFn spans[4] = {};
  tri::EndPlanes planes;  // the gradients, texture size and fog; the run's start filled in per run
  tri::EndsFn ends = nullptr;
};

enum class Filter { kWhite, kPoint, kLinear, kByScale };

// Shades pixels xl..xr of `row`. One instance per filter, fog and blend, so
// the per-pixel loop carries no mode tests; each pixel is computed exactly
// as the general rules say (one division recovers u, v and the depth).
template <Filter kFilter, bool kFog, bool kAdditive>
void ShadeExact(Pixel* row, int64_t xl, int64_t xr, const Run& r) {
  const TriangleShading& s = *r.shading;
  const Sampler& sampler = *r.sampler;
  const double gqdx = r.gq->dx, gudx = r.gu->dx, gvdx = r.gv->dx, gedx = r.ge->dx;
  const double gqdy = r.gq->dy, gudy = r.gu->dy, gvdy = r.gv->dy;
  const double tw = sampler.width(), th = sampler.height();
  const double fog_end = s.fog_end, fog_range = s.fog_end - s.fog_start;
  const Pixel fog_colour = s.fog_colour & kRgbMask;
  double q = r.q, uq = r.uq, vq = r.vq, eq = r.eq;
  for (int64_t x = xl; x <= xr; ++x, q += gqdx, uq += gudx, vq += gvdx, eq += gedx) {
    const double w = 1.0 / std::max(q, 1e-30);
    const double u = uq * w, vv = vq * w;
    Pixel texel = kWhite;
    if constexpr (kFilter != Filter::kWhite) {
      bool linear = kFilter == Filter::kLinear;
      if constexpr (kFilter == Filter::kByScale) {
        // Texels per pixel from the derivatives of u = (u/w) / (1/w).
        const double dudx = (gudx - u * gqdx) * w * tw, dvdx = (gvdx - vv * gqdx) * w * th;
        const double dudy = (gudy - u * gqdy) * w * tw, dvdy = (gvdy - vv * gqdy) * w * th;
        const double rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
        linear = rho2 <= 1.0 ? s.mag_linear : s.min_linear;
      }
      bool opaque;
      if (linear) {
        const double su = u * tw - 0.5, sv = vv * th - 0.5;
        opaque = std::fabs(su) <= 1e15 && std::fabs(sv) <= 1e15 ? sampler.BilinearNear(su, sv, texel)
                                                               : sampler.Bilinear(u, vv, texel);
      } else {
        opaque = sampler.Point(u, vv, texel);
      }
      if (!opaque) continue;
    }
    if constexpr (kFog) {
      // Linear table fog on the eye-space depth: 1 keeps the texel, 0 is
      // all fog colour.
      const double depth = eq * w;
      double f = fog_range != 0 ? (fog_end - depth) / fog_range : (depth < fog_end ? 1.0 : 0.0);
      if (!(f >= 0)) f = std::isnan(f) ? 1.0 : 0.0;
      if (f > 1) f = 1;
      texel = Lerp(fog_colour, texel, static_cast<uint32_t>(f * 256.0 + 0.5));
    }
    Pixel& out = row[x];
    if constexpr (kAdditive) {
      out = AddSaturated(texel, out);
    } else {
      out = texel;
    }
  }
}

constexpr int kSpan = tri::kSpanPixels;  // pixels between exact samples

// Textured runs shaded in spans of kSpan pixels: u, v and the depth are
// recovered exactly (one division) at the start of every span and at the
// last pixel of the run; in between, texel position and fog factor step
// linearly in 16.16 fixed point. A span whose ends disagree on the filter,
// or whose values are out of fixed-point range, is shaded pixel by pixel.
// The exact samples are computed ahead, a batch at a time.
template <Filter kFilter, bool kFog, bool kAdditive>
void ShadeRun(Pixel* row, int64_t xl, int64_t xr, const Run& r) {
  if constexpr (kFilter == Filter::kWhite) {
    ShadeExact<kFilter, kFog, kAdditive>(row, xl, xr, r);
  } else {
    const TriangleShading& s = *r.shading;
    if (kFog && s.fog_end - s.fog_start == 0) {  // a step, not a slope: no stepping
      ShadeExact<kFilter, kFog, kAdditive>(row, xl, xr, r);
      return;
    }
    const Pixel fog_colour = s.fog_colour & kRgbMask;
    const bool keyed = r.texels.keyed;
    tri::EndPlanes planes = r.planes;
    planes.q = r.q;
    planes.uq = r.uq;
    planes.vq = r.vq;
    planes.eq = r.eq;
    // Samples at span starts 0, kSpan, 2 kSpan, ... and at the run's last
    // pixel: span j runs from sample j to sample j + 1 (to itself when it is
    // a single pixel at the run's end).
    const int64_t length = xr - xl + 1;
    const int64_t final_sample = (length + kSpan - 1) / kSpan;
    tri::SpanBatch batch;
    double offsets[tri::kEndBatch];
    int64_t first_sample = 0;  // the sample in the batch's slot 0
    int64_t filled = 0;        // samples in the batch
    for (int64_t j = 0, x = xl; x <= xr; ++j, x += kSpan) {
      if (j + 1 >= first_sample + filled) {  // refill from sample j on
        first_sample = j;
        filled = std::min<int64_t>(tri::kEndBatch, final_sample - j + 1);
        for (int64_t i = 0; i < filled; ++i) offsets[i] = static_cast<double>(std::min((j + i) * kSpan, length - 1));
        r.ends(planes, offsets, static_cast<int>(filled), batch);
      }
      const int64_t last = std::min(x + kSpan - 1, xr);
      const int i = static_cast<int>(j - first_sample);
      if (batch.exact[i] != 0) {
        Run sub = r;
        const double kd = static_cast<double>(x - xl);
        sub.q = r.q + kd * r.gq->dx;
        sub.uq = r.uq + kd * r.gu->dx;
        sub.vq = r.vq + kd * r.gv->dx;
        sub.eq = r.eq + kd * r.ge->dx;
        ShadeExact<kFilter, kFog, kAdditive>(row, x, last, sub);
        continue;
      }
      const bool linear = batch.linear[i] != 0;
      tri::SpanSteps st;
      st.base_u = batch.base_u[i];
      st.base_v = batch.base_v[i];
      st.pu = batch.pu[i];
      st.pv = batch.pv[i];
      st.du = batch.du[i];
      st.dv = batch.dv[i];
      // The weight is linear across the span, so when both ends are clear
      // (or both all fog) every pixel between is too.
      bool vary = false;
      if constexpr (kFog) {
        st.pf = batch.pf[i];
        st.df = batch.df[i];
        const int64_t first = (st.pf + 32768) >> 16, final = (st.pf + (last - x) * st.df + 32768) >> 16;
        vary = !(first >= 256 && final >= 256);
        if (first <= 0 && final <= 0 && !keyed) {  // all fog: no texel shows through
          for (int64_t px = x; px <= last; ++px) {
            Pixel& out = row[px];
            if constexpr (kAdditive) {
              out = AddSaturated(fog_colour, out);
            } else {
              out = fog_colour;
            }
          }
          continue;
        }
      }
      r.spans[(linear ? tri::kSpanLinear : 0u) | (vary ? tri::kSpanFog : 0u)](row + x, last - x + 1, r.texels, st,
                                                                             fog_colour);
    }
  }
}

using ShadeRunFn = void (*)(Pixel*, int64_t, int64_t, const Run&);

template <Filter kFilter>
ShadeRunFn PickBlend(const TriangleShading& s) {
  if (s.fog) return s.additive ? &ShadeRun<kFilter, true, true> : &ShadeRun<kFilter, true, false>;
  return s.additive ? &ShadeRun<kFilter, false, true> : &ShadeRun<kFilter, false, false>;
}

ShadeRunFn PickShadeRun(const Sampler& sampler, const TriangleShading& s) {
  if (!sampler.textured()) return PickBlend<Filter::kWhite>(s);
  if (s.mag_linear != s.min_linear) return PickBlend<Filter::kByScale>(s);
  return s.mag_linear ? PickBlend<Filter::kLinear>(s) : PickBlend<Filter::kPoint>(s);
}

}  // namespace

void RasterTriangle(Surface& dst, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                    int orientation, const TriangleShading& s, SpanKernels kernels) {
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
  Run run;
  run.gq = &gq;
  run.gu = &gu;
  run.gv = &gv;
  run.ge = &ge;
  run.sampler = &sampler;
  run.shading = &s;
  if (sampler.textured()) {
    run.texels = sampler.Texels();
    const unsigned blend = (s.additive ? tri::kSpanAdditive : 0u) | (sampler.keyed() ? tri::kSpanKeyed : 0u);
    const bool widest = kernels == SpanKernels::kWidest;
    for (unsigned mode = 0; mode < 4; ++mode) run.spans[mode] = tri::PickSpan(blend | mode, widest);
    tri::EndPlanes& p = run.planes;
    p.gqdx = gq.dx;
    p.gudx = gu.dx;
    p.gvdx = gv.dx;
    p.gedx = ge.dx;
    p.gqdy = gq.dy;
    p.gudy = gu.dy;
    p.gvdy = gv.dy;
    p.tw = sampler.width();
    p.th = sampler.height();
    p.fog_end = s.fog_end;
    p.fog_range = s.fog_end - s.fog_start;
    p.mag_linear = s.mag_linear;
    p.min_linear = s.min_linear;
    run.ends = tri::PickEnds(s.mag_linear != s.min_linear, s.fog, widest);
  }
  const ShadeRunFn shade = PickShadeRun(sampler, s);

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

    const double fy = static_cast<double>(y) + 0.5;
    const double fx = static_cast<double>(xl) + 0.5;
    run.q = gq.At(fx, fy, x0, y0);
    run.uq = gu.At(fx, fy, x0, y0);
    run.vq = gv.At(fx, fy, x0, y0);
    run.eq = ge.At(fx, fy, x0, y0);
    shade(dst.Row(static_cast<int>(y)), xl, xr, run);
  }
}

}  // namespace kalv
