#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/surface.h"
#include "platform/texture.h"
#include "platform/tri_raster.h"

namespace kalv {
namespace {

// A wall receding from left to right across a 200 x 1 target: 1/w falls from
// 1 to 0.1 and u from 0 to 1, so u changes ever faster along the row and a
// mapping affine over the whole row would be far off. The triangle (0, 0),
// (200, 0), (200, 2) covers pixels 50..199 of the row, one run.
// Texel i of the 256 x 1 texture has red i, so a pixel's red is the texel
// it sampled.
constexpr int kWidth = 200;
constexpr int kRunStart = 50;
constexpr int kSpan = 16;  // pixels between the rasteriser's exact samples
constexpr double kQLeft = 1.0, kQRight = 0.1;
constexpr double kDepthLeft = 1.0, kDepthRight = 10.0;

RasterVertex WallVertex(double x, double y) {
  const double t = x / kWidth;
  RasterVertex v;
  v.x = x;
  v.y = y;
  v.q = kQLeft + t * (kQRight - kQLeft);
  v.uq = t * kQRight;  // u runs from 0 at the left to 1 at the right
  v.eq = v.q * (t == 0 ? kDepthLeft : kDepthRight);
  return v;
}

// Exact u and depth at the centre of pixel column x.
double ExactU(double x) {
  const double t = (x + 0.5) / kWidth;
  return t * kQRight / (kQLeft + t * (kQRight - kQLeft));
}
double ExactDepth(double x) {
  const double t = (x + 0.5) / kWidth;
  return (kQLeft * kDepthLeft * (1 - t) + t * kQRight * kDepthRight) / (kQLeft + t * (kQRight - kQLeft));
}

Surface DrawWall(const TriangleShading& shading) {
  Surface s(kWidth, 1);
  RasterTriangle(s, WallVertex(0, 0), WallVertex(kWidth, 0), WallVertex(kWidth, 2), 1, shading);
  return s;
}

// Checks every pixel of the run: pixels at span starts and the run's last
// pixel must show `exact` of their own column; pixels between must show,
// within one step, `exact` interpolated linearly between their span's ends.
template <typename Exact, typename Expected>
void CheckRun(const Surface& s, Exact exact, Expected expected_red) {
  for (int x = 0; x < kRunStart; ++x) EXPECT_EQ(s.At(x, 0), 0u) << "x " << x;
  for (int x = kRunStart; x < kWidth; ++x) {
    const int a = kRunStart + (x - kRunStart) / kSpan * kSpan;
    const int b = std::min(a + kSpan, kWidth - 1);
    const int got = static_cast<int>(PixelRed(s.At(x, 0)));
    if (x == a || x == kWidth - 1) {
      EXPECT_EQ(got, expected_red(exact(x))) << "x " << x;
    } else {
      const double t = static_cast<double>(x - a) / (b - a);
      const double between = exact(a) + (exact(b) - exact(a)) * t;
      EXPECT_LE(std::abs(got - expected_red(between)), 1) << "x " << x;
    }
  }
}

TEST(TriRaster, PerspectiveIsExactAtSpanStartsAndRunEndAndStepsLinearlyBetween) {
  Texture texture;
  texture.surface = Surface(256, 1);
  for (int i = 0; i < 256; ++i) texture.surface.Row(0)[i] = PixelRGB(static_cast<uint32_t>(i), 0, 0);
  TriangleShading shading;
  shading.texture = &texture;
  shading.clip = Rect{0, 0, kWidth, 1};
  const Surface s = DrawWall(shading);
  CheckRun(s, [](double x) { return ExactU(x); },
           [](double u) { return static_cast<int>(std::floor(u * 256)); });
  // The far end really is compressed: u moves by many texels per pixel.
  EXPECT_GT(PixelRed(s.At(kWidth - 1, 0)) - PixelRed(s.At(kWidth - 2, 0)), 8u);
}

TEST(TriRaster, FogIsExactAtSpanStartsAndRunEndAndStepsLinearlyBetween) {
  Texture white;
  white.surface = Surface(1, 1);
  white.surface.Row(0)[0] = PixelRGB(255, 255, 255);
  TriangleShading shading;  // white, fogged to black from depth 2 to 8
  shading.texture = &white;
  shading.fog = true;
  shading.fog_start = 2;
  shading.fog_end = 8;
  shading.clip = Rect{0, 0, kWidth, 1};
  const Surface s = DrawWall(shading);
  CheckRun(s, [](double x) { return (8.0 - ExactDepth(x)) / 6.0; },
           [](double f) {
             const uint32_t weight = static_cast<uint32_t>(std::clamp(f, 0.0, 1.0) * 256.0 + 0.5);
             return static_cast<int>((255 * weight + 128) >> 8);
           });
  // Depth runs from 3.3 to 10 along the run: partly fogged near, all fog far.
  EXPECT_GT(PixelRed(s.At(kRunStart, 0)), 100u);
  EXPECT_EQ(PixelRed(s.At(kWidth - 1, 0)), 0u);
}

TEST(TriRaster, KeyTexelsStayTransparentWhereFogCoversEverything) {
  // Texel 0 is the key, texel 1 white; fog ends nearer than the wall, so
  // every drawn pixel is all fog colour, yet key pixels keep what was there.
  const Pixel key = PixelRGB(255, 0, 255), fog = PixelRGB(10, 20, 30), before = PixelRGB(1, 2, 3);
  Texture texture;
  texture.surface = Surface(2, 1);
  texture.surface.Row(0)[0] = key;
  texture.surface.Row(0)[1] = PixelRGB(255, 255, 255);
  texture.has_key = true;
  texture.key = key;
  TriangleShading shading;
  shading.texture = &texture;
  shading.fog = true;
  shading.fog_start = 0.1;
  shading.fog_end = 0.5;
  shading.fog_colour = fog;
  shading.clip = Rect{0, 0, kWidth, 1};
  Surface s(kWidth, 1);
  for (Pixel& p : s.pixels) p = before;
  RasterTriangle(s, WallVertex(0, 0), WallVertex(kWidth, 0), WallVertex(kWidth, 2), 1, shading);
  for (int x = kRunStart; x < kWidth; ++x) {
    const double u = ExactU(x);
    if (u < 0.49) {
      EXPECT_EQ(s.At(x, 0), before) << "x " << x;
    } else if (u > 0.51) {
      EXPECT_EQ(s.At(x, 0), fog) << "x " << x;
    }
  }
  EXPECT_EQ(s.At(kRunStart, 0), before);
  EXPECT_EQ(s.At(kWidth - 1, 0), fog);
}

}  // namespace
}  // namespace kalv
