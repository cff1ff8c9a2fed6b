#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/device3d/texture.h"
#include "platform/device3d/tri_raster.h"
#include "platform/device3d/tri_span.h"
#include "platform/render/surface.h"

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


// The widest span loops (AVX2 where the CPU has it) must write exactly the
// bytes the portable loops write. Each case draws a fan of random triangles
// over a patterned target, once with each; a case also checks that it drew
// something, so it cannot pass by drawing nothing.
enum class FogKind { kNone, kPartial, kAll, kStep };

struct WideCase {
  const char* name;
  int tex_w, tex_h;
  bool keyed;
  FogKind fog;
  bool additive;
  bool mag_linear, min_linear;
  double uv_scale;  // texture repeats across a triangle: > 1 minifies
  int target_w;
};

constexpr WideCase kWideCases[] = {
    {"bilinear_pow2", 256, 256, false, FogKind::kNone, false, true, true, 2, 97},
    {"bilinear_fog_keyed", 256, 256, true, FogKind::kPartial, false, true, true, 3, 97},
    {"by_scale_fog_keyed", 256, 256, true, FogKind::kPartial, false, true, false, 8, 131},
    {"by_scale_additive", 64, 16, false, FogKind::kPartial, true, false, true, 6, 97},
    {"point_keyed_additive", 32, 32, true, FogKind::kNone, true, false, false, 5, 97},
    {"non_pow2_bilinear", 100, 37, true, FogKind::kPartial, false, true, true, 4, 97},
    {"non_pow2_point", 7, 256, false, FogKind::kPartial, false, false, false, 3, 97},
    {"non_pow2_minified", 17, 3, true, FogKind::kNone, false, true, false, 200, 97},
    {"one_texel_wide", 1, 64, true, FogKind::kPartial, true, true, true, 3, 97},
    {"all_fog_keyed", 64, 64, true, FogKind::kAll, false, true, true, 2, 97},
    {"all_fog_additive", 64, 64, false, FogKind::kAll, true, true, false, 2, 97},
    {"fog_step", 64, 64, false, FogKind::kStep, false, true, true, 2, 97},
    {"long_rows", 128, 128, true, FogKind::kPartial, false, true, false, 40, 1500},
};

Surface Patterned(int w) {
  Surface s(w, 61);
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<Pixel>(i * 2654435761u) & 0xFFFFFFu;
  return s;
}

Surface DrawCase(const WideCase& c, const Texture& texture, SpanKernels kernels) {
  Surface target = Patterned(c.target_w);
  TriangleShading s;
  s.texture = &texture;
  s.fog = c.fog != FogKind::kNone;
  s.fog_start = c.fog == FogKind::kAll ? -2 : 1;
  s.fog_end = c.fog == FogKind::kAll ? -1 : (c.fog == FogKind::kStep ? 1 : 6);
  s.fog_colour = PixelRGB(30, 60, 90);
  s.additive = c.additive;
  s.mag_linear = c.mag_linear;
  s.min_linear = c.min_linear;
  s.clip = Rect{0, 0, target.width, target.height};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int t = 0; t < 12; ++t) {
    RasterVertex v[3];
    for (RasterVertex& p : v) {
      p.x = unit(rng) * target.width;
      p.y = unit(rng) * target.height;
      p.q = 0.05 + unit(rng) * 1.5;
      p.uq = (unit(rng) * 2 - 1) * c.uv_scale * p.q;
      p.vq = (unit(rng) * 2 - 1) * c.uv_scale * p.q;
      p.eq = unit(rng) * 9 * p.q;
    }
    RasterTriangle(target, v[0], v[1], v[2], 1, s, kernels);
    RasterTriangle(target, v[0], v[1], v[2], -1, s, kernels);
  }
  return target;
}

TEST(TriRaster, WidestSpanLoopsWriteTheBytesOfThePortableOnes) {
  for (const WideCase& c : kWideCases) {
    SCOPED_TRACE(c.name);
    Texture texture;
    texture.surface = Surface(c.tex_w, c.tex_h);
    std::mt19937 rng(11);
    const Pixel key = PixelRGB(255, 0, 255);
    for (Pixel& p : texture.surface.pixels) {
      p = rng() & 0xFFFFFFu;
      if (c.keyed && rng() % 5 == 0) p = key | 0x5A000000u;  // the top byte does not count
    }
    texture.has_key = c.keyed;
    texture.key = key;
    const Surface portable = DrawCase(c, texture, SpanKernels::kPortable);
    const Surface widest = DrawCase(c, texture, SpanKernels::kWidest);
    ASSERT_EQ(portable.pixels.size(), widest.pixels.size());
    size_t differing = 0, drawn = 0;
    const Surface untouched = Patterned(c.target_w);
    for (size_t i = 0; i < portable.pixels.size(); ++i) {
      differing += portable.pixels[i] != widest.pixels[i];
      drawn += portable.pixels[i] != untouched.pixels[i];
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(drawn, portable.pixels.size() / 4);
  }
}

// The span loops on their own, over steps the triangles rarely reach: steps
// beyond 32 bits, non-power-of-two sides stepping further than one fold,
// fog weights outside 32 bits, and every length from 1 to 40.
TEST(TriRaster, WidestSpanLoopMatchesPortableAtTheEdgesOfItsRange) {
  const tri::SpanFn probe = tri::Avx2Span(0);
  if (probe == nullptr) GTEST_SKIP() << "no AVX2 on this CPU: only the portable loops run";
  std::vector<Pixel> texels(100 * 37);
  std::mt19937 rng(5);
  for (Pixel& p : texels) p = rng() % 7 == 0 ? 0x123456u : (rng() & 0xFFFFFFu);
  struct Steps {
    int64_t pu, du, pf, df;
  };
  const Steps table[] = {
      {0, 65536, 0, 0},
      {65535, -70000, 256 << 16, -(8 << 16)},
      {12345, 40 << 16, 100 << 16, 3 << 16},           // far past one fold of a 37 or 100 texel side
      {-5, int64_t{1} << 33, int64_t{1} << 35, 1},     // steps beyond 32 bits
      {70000, -(int64_t{3} << 31), -(int64_t{1} << 34), int64_t{1} << 31},
      {1 << 15, 65535, (128 << 16) - 1, 65537},
  };
  for (const bool pow2 : {true, false}) {
    tri::SpanTexels t;
    t.texels = texels.data();
    t.width = pow2 ? 64 : 100;
    t.height = pow2 ? 32 : 37;
    t.mask_x = pow2 ? 63 : 0;
    t.mask_y = pow2 ? 31 : 0;
    t.key = 0x123456u;
    for (unsigned mode = 0; mode < tri::kSpanModes; ++mode) {
      t.keyed = (mode & tri::kSpanKeyed) != 0;
      for (const Steps& a : table) {
        for (int64_t n = 1; n <= 40; n += (n < 18 ? 1 : 11)) {
          tri::SpanSteps s;
          s.base_u = -1000003;
          s.base_v = 77;
          s.pu = a.pu;
          s.du = a.du;
          s.pv = a.pu / 3;
          s.dv = -a.du / 2;
          s.pf = a.pf;
          s.df = a.df;
          std::vector<Pixel> portable(48), widest(48);
          for (size_t i = 0; i < portable.size(); ++i) portable[i] = widest[i] = static_cast<Pixel>(i * 40503u);
          tri::PortableSpan(mode)(portable.data(), n, t, s, 0x0A0B0Cu);
          tri::Avx2Span(mode)(widest.data(), n, t, s, 0x0A0B0Cu);
          ASSERT_EQ(portable, widest) << "pow2 " << pow2 << " mode " << mode << " pu " << a.pu << " du " << a.du
                                      << " n " << n;
        }
      }
    }
  }
}

// The same bits, or both NaN (whose payload no one reads).
bool SameDouble(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(double)) == 0;
}

// The exact samples and span steps, four at a time, must be the same to the
// bit as one at a time, also for planes that give NaN, infinities, huge
// positions and negative zero.
TEST(TriRaster, WidestSpanSamplesMatchPortableToTheBit) {
  if (tri::Avx2Ends(false, false) == nullptr) GTEST_SKIP() << "no AVX2 on this CPU: only the portable loops run";
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Plane {
    double q, uq, vq, eq, gqdx, gudx, gvdx, gedx;
  };
  const Plane planes[] = {
      {1, 0.25, 0.5, 3, -0.004, 0.01, -0.02, 0.05},
      {0.1, -0.0, -0.0, 0, 0.0005, 0.003, 0.007, 0.01},
      {1e-40, 1, 1, 1, 0, 0, 0, 0},  // 1/w clamps
      {-0.5, 1, 2, 3, 0.001, 0.1, 0.1, 0.1},
      {1, 1e10, -1e10, 1e7, 0, 1e9, 1e9, 1e6},  // out of fixed-point range
      {1, 0.5, 0.5, 1.4e6, 0, 0.001, 0.001, 1e5},  // fog factors near the stepping limit of 1e6
      {nan, 0, 0, 0, 0, 0, 0, 0},
      {1, inf, 0, -inf, 0, 0, 0, 0},
  };
  for (const bool by_scale : {false, true}) {
    for (const bool fog : {false, true}) {
      for (const Plane& p : planes) {
        tri::EndPlanes e;
        e.q = p.q;
        e.uq = p.uq;
        e.vq = p.vq;
        e.eq = p.eq;
        e.gqdx = p.gqdx;
        e.gudx = p.gudx;
        e.gvdx = p.gvdx;
        e.gedx = p.gedx;
        e.gqdy = p.gqdx * 0.5;
        e.gudy = -p.gudx;
        e.gvdy = p.gvdx * 3;
        e.tw = 256;
        e.th = 64;
        e.fog_end = 7;
        e.fog_range = 5;
        e.mag_linear = true;
        e.min_linear = !by_scale;
        for (int count : {1, 2, 5, tri::kEndBatch}) {
          double offsets[tri::kEndBatch];
          // Spans of 16 steps, and a last one of 0, 1 or 16.
          for (int i = 0; i < count; ++i) offsets[i] = 16.0 * i;
          if (count > 1) offsets[count - 1] = offsets[count - 2] + (count == 2 ? 0 : (count == 5 ? 1 : 16));
          tri::SpanBatch a, b;
          tri::PortableEnds(by_scale, fog)(e, offsets, count, a);
          tri::Avx2Ends(by_scale, fog)(e, offsets, count, b);
          for (int i = 0; i < count; ++i) {
            SCOPED_TRACE("sample " + std::to_string(i) + " of " + std::to_string(count));
            EXPECT_TRUE(SameDouble(a.tu[i], b.tu[i])) << a.tu[i] << " " << b.tu[i];
            EXPECT_TRUE(SameDouble(a.tv[i], b.tv[i])) << a.tv[i] << " " << b.tv[i];
            EXPECT_TRUE(SameDouble(a.f[i], b.f[i])) << a.f[i] << " " << b.f[i];
            EXPECT_EQ(a.linear[i], b.linear[i]);
            EXPECT_EQ(a.ok[i], b.ok[i]);
            if (i + 1 == count) break;
            ASSERT_EQ(a.exact[i], b.exact[i]);
            if (a.exact[i]) continue;
            EXPECT_EQ(a.base_u[i], b.base_u[i]);
            EXPECT_EQ(a.base_v[i], b.base_v[i]);
            EXPECT_EQ(a.pu[i], b.pu[i]);
            EXPECT_EQ(a.pv[i], b.pv[i]);
            EXPECT_EQ(a.du[i], b.du[i]);
            EXPECT_EQ(a.dv[i], b.dv[i]);
            EXPECT_EQ(a.pf[i], b.pf[i]);
            EXPECT_EQ(a.df[i], b.df[i]);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kalv
