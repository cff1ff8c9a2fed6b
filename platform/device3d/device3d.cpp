// The software 3D device's geometry stage: vertices go through world, view
// and projection (row vectors, as Direct3D), each triangle is clipped in
// homogeneous space, divided by w, mapped through the viewport, culled by its
// winding on screen and handed to the rasteriser.
//
// Clipping keeps 0 <= z <= w (the near and the far plane of the projection)
// and, so that no screen coordinate can grow without bound, the four planes
// one pixel outside the scissor rectangle (the viewport within the target).
// Attributes are interpolated linearly in clip space, which is exact for the
// perspective-correct values the rasteriser steps. Intersections are always
// computed from the inside vertex towards the outside one, so two triangles
// that share a clipped edge get bit-identical new vertices.
#include "platform/device3d/device3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/device3d/tri_raster.h"

namespace kalv {

Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  }
  return r;
}

Rect EffectiveViewport(const Device3D& device, int target_w, int target_h) {
  if (target_w <= 0 || target_h <= 0) return Rect{};
  if (!device.viewport_set) return Rect{0, 0, target_w, target_h};
  const Viewport3D& vp = device.viewport;
  const int64_t x0 = std::max<int64_t>(vp.x, 0), y0 = std::max<int64_t>(vp.y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{vp.x} + vp.width, target_w);
  const int64_t y1 = std::min<int64_t>(int64_t{vp.y} + vp.height, target_h);
  if (x1 <= x0 || y1 <= y0) return Rect{};
  return Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

namespace {

struct Matrix4d {
  double m[4][4];
};

Matrix4d ToDouble(const Matrix4& a) {
  Matrix4d r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[i][j];
  }
  return r;
}

Matrix4d Multiply(const Matrix4d& a, const Matrix4d& b) {
  Matrix4d r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  }
  return r;
}

// A vertex in clip space with what the rasteriser interpolates.
struct ClipVertex {
  double x, y, z, w;
  double u, v;
  double eye_z;  // view-space depth, for fog
};

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, double t) {
  return ClipVertex{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t,
                    a.eye_z + (b.eye_z - a.eye_z) * t};
}

// Plane a*x + b*y + c*z + d*w + e >= 0.
struct ClipPlane {
  double a, b, c, d, e;
  double Distance(const ClipVertex& p) const { return a * p.x + b * p.y + c * p.z + d * p.w + e; }
};

// 3 vertices plus at most one more per plane.
constexpr int kMaxPolygon = 16;
// w stays above this, so the perspective divide is always defined.
constexpr double kMinW = 1e-6;

struct Polygon {
  ClipVertex v[kMaxPolygon];
  int n = 0;
};

// Sutherland-Hodgman against one plane.
void ClipAgainst(const Polygon& in, const ClipPlane& plane, Polygon& out) {
  out.n = 0;
  if (in.n == 0) return;
  double dist[kMaxPolygon];
  for (int i = 0; i < in.n; ++i) dist[i] = plane.Distance(in.v[i]);
  for (int i = 0; i < in.n; ++i) {
    const int prev = (i + in.n - 1) % in.n;
    const bool cur_in = dist[i] >= 0, prev_in = dist[prev] >= 0;
    if (cur_in != prev_in) {
      const int inside = cur_in ? i : prev, outside = cur_in ? prev : i;
      const double t = dist[inside] / (dist[inside] - dist[outside]);
      out.v[out.n++] = Lerp(in.v[inside], in.v[outside], t);
    }
    if (cur_in) out.v[out.n++] = in.v[i];
  }
}

bool Finite(const ClipVertex& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w) &&
         std::isfinite(p.u) && std::isfinite(p.v) && std::isfinite(p.eye_z);
}

}  // namespace

void DrawTriangleList(Device3D& device, Surface& target, std::span<const Vertex3D> vertices) {
  const Rect clip = EffectiveViewport(device, target.width, target.height);
  if (clip.w <= 0 || clip.h <= 0 || vertices.size() < 3) return;

  // Viewport mapping: the viewport as set (it may reach past the target),
  // else the whole target.
  double vx = 0, vy = 0, vw = target.width, vh = target.height;
  if (device.viewport_set) {
    vx = device.viewport.x;
    vy = device.viewport.y;
    vw = device.viewport.width;
    vh = device.viewport.height;
  }
  const double half_w = vw * 0.5, half_h = vh * 0.5;

  // Planes one pixel outside the scissor rectangle, as multiples of w:
  // screen x = vx + (x / w + 1) * half_w, screen y = vy + (1 - y / w) * half_h.
  const double left = (clip.x - 1 - vx) / half_w - 1.0;
  const double right = (clip.x + clip.w + 1 - vx) / half_w - 1.0;
  const double top = 1.0 - (clip.y - 1 - vy) / half_h;
  const double bottom = 1.0 - (clip.y + clip.h + 1 - vy) / half_h;
  const ClipPlane planes[] = {
      {0, 0, 1, 0, 0},           // near: z >= 0
      {0, 0, -1, 1, 0},          // far: z <= w
      {0, 0, 0, 1, -kMinW},      // w > 0
      {1, 0, 0, -left, 0},       // x >= left * w
      {-1, 0, 0, right, 0},      // x <= right * w
      {0, -1, 0, top, 0},        // y <= top * w
      {0, 1, 0, -bottom, 0},     // y >= bottom * w
  };

  const Matrix4d world_view = Multiply(ToDouble(device.world), ToDouble(device.view));
  const Matrix4d all = Multiply(world_view, ToDouble(device.projection));
  const Matrix4d tex = ToDouble(device.texture_matrix);

  TriangleShading shading;
  shading.texture = device.texture.get();
  shading.fog = device.fog_enable && device.fog_linear;
  shading.fog_start = device.fog_start;
  shading.fog_end = device.fog_end;
  shading.fog_colour = device.fog_colour;
  shading.mag_linear = device.mag_linear;
  shading.min_linear = device.min_linear;
  shading.additive = device.additive;
  shading.clip = clip;

  const size_t triangles = vertices.size() / 3;
  for (size_t t = 0; t < triangles; ++t) {
    Polygon poly;
    poly.n = 3;
    bool finite = true;
    for (int i = 0; i < 3; ++i) {
      const Vertex3D& in = vertices[t * 3 + static_cast<size_t>(i)];
      const double p[4] = {in.x, in.y, in.z, 1.0};
      ClipVertex& c = poly.v[i];
      double out[4];
      for (int j = 0; j < 4; ++j) {
        out[j] = p[0] * all.m[0][j] + p[1] * all.m[1][j] + p[2] * all.m[2][j] + p[3] * all.m[3][j];
      }
      c.x = out[0];
      c.y = out[1];
      c.z = out[2];
      c.w = out[3];
      c.eye_z = p[0] * world_view.m[0][2] + p[1] * world_view.m[1][2] + p[2] * world_view.m[2][2] +
                world_view.m[3][2];
      c.u = in.u;
      c.v = in.v;
      if (device.texture_transform) {
        // (u, v, 1) times the matrix: the third row carries the offset.
        c.u = in.u * tex.m[0][0] + in.v * tex.m[1][0] + tex.m[2][0];
        c.v = in.u * tex.m[0][1] + in.v * tex.m[1][1] + tex.m[2][1];
      }
      finite = finite && Finite(c);
    }
    if (!finite) continue;  // garbage in: the triangle is dropped

    Polygon scratch;
    Polygon* cur = &poly;
    Polygon* next = &scratch;
    for (const ClipPlane& plane : planes) {
      ClipAgainst(*cur, plane, *next);
      std::swap(cur, next);
      if (cur->n < 3) break;
    }
    if (cur->n < 3) continue;

    RasterVertex screen[kMaxPolygon];
    for (int i = 0; i < cur->n; ++i) {
      const ClipVertex& c = cur->v[i];
      const double q = 1.0 / c.w;
      RasterVertex& r = screen[i];
      // Rounding can leave a vertex a hair outside the clipped range.
      r.x = std::clamp(vx + (c.x * q + 1.0) * half_w, clip.x - 2.0, clip.x + clip.w + 2.0);
      r.y = std::clamp(vy + (1.0 - c.y * q) * half_h, clip.y - 2.0, clip.y + clip.h + 2.0);
      r.q = q;
      r.uq = c.u * q;
      r.vq = c.v * q;
      r.eq = c.eye_z * q;
    }

    // Winding on screen (y down): a positive area is clockwise.
    double area = 0;
    for (int i = 0; i < cur->n; ++i) {
      const RasterVertex& a = screen[i];
      const RasterVertex& b = screen[(i + 1) % cur->n];
      area += a.x * b.y - b.x * a.y;
    }
    if (!(area != 0)) continue;
    if (device.cull_mode == kCullClockwise && area > 0) continue;
    if (device.cull_mode == kCullCounterClockwise && area < 0) continue;

    const int orientation = area > 0 ? 1 : -1;
    for (int i = 1; i + 1 < cur->n; ++i) {
      RasterTriangle(target, screen[0], screen[i], screen[i + 1], orientation, shading);
    }
  }
}

}  // namespace kalv
