#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "fxlib/scene3d.h"
#include "platform/device3d/device3d.h"
#include "platform/render/surface.h"

namespace kalv {
namespace {

constexpr Pixel kWhite = 0xFFFFFFu;
const float kTan22 = static_cast<float>(std::tan(22.5 * 3.14159265358979323846 / 180.0));

// A device that draws everything (no culling), with the engine's projection
// or, for exact texel checks, the identity (then x, y in -1..1 cover the
// target and z must lie in 0..1).
Device3D MakeDevice(bool perspective = true) {
  Device3D d;
  d.exists = true;
  d.cull_mode = kCullNone;
  if (perspective) d.projection = DefaultProjectionMatrix();
  return d;
}

// Rectangle facing the camera at depth z: texture top-left at (left, top),
// drawn as (TL, TR, BL) and (TR, BR, BL), both clockwise on screen.
std::vector<Vertex3D> Quad(float left, float right, float bottom, float top, float z, float u0 = 0, float v0 = 0,
                           float u1 = 1, float v1 = 1) {
  const Vertex3D tl{left, top, z, u0, v0}, tr{right, top, z, u1, v0};
  const Vertex3D bl{left, bottom, z, u0, v1}, br{right, bottom, z, u1, v1};
  return {tl, tr, bl, tr, br, bl};
}

std::shared_ptr<Texture> MakeTexture(int w, int h, const std::vector<Pixel>& pixels) {
  auto t = std::make_shared<Texture>();
  t->surface.Resize(w, h);
  t->surface.pixels = pixels;
  return t;
}

int CountDrawn(const Surface& s) {
  int n = 0;
  for (Pixel px : s.pixels) n += px != 0 ? 1 : 0;
  return n;
}

TEST(Device3DMatrix, MultipliesRowVectorsLeftToRight) {
  Matrix4 scale;  // x2 on every axis
  scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 2;
  Matrix4 move;  // then +(1, 2, 3)
  move.m[3][0] = 1;
  move.m[3][1] = 2;
  move.m[3][2] = 3;
  const Matrix4 r = MatrixMultiply(scale, move);
  EXPECT_EQ(r.m[0][0], 2);
  EXPECT_EQ(r.m[3][0], 1);  // scaling happens first, the move is not scaled
  EXPECT_EQ(r.m[3][2], 3);
  const Matrix4 s = MatrixMultiply(move, scale);
  EXPECT_EQ(s.m[3][0], 2);  // the move is scaled
  EXPECT_EQ(s.m[3][2], 6);
  EXPECT_EQ(s.m[3][3], 1);
}

TEST(Device3DViewport, ClipsToTheTarget) {
  struct Case {
    bool set;
    Viewport3D vp;
    Rect want;
  };
  const Case cases[] = {
      {false, {}, {0, 0, 64, 48}},
      {true, {10, 20, 30, 10}, {10, 20, 30, 10}},
      {true, {-10, 40, 30, 30}, {0, 40, 20, 8}},
      {true, {10, 10, -5, 10}, {0, 0, 0, 0}},
      {true, {70, 0, 10, 10}, {0, 0, 0, 0}},
      {true, {2147483000, 2147483000, 2147483000, 2147483000}, {0, 0, 0, 0}},
      {true, {-2147483647, -2147483647, 2147483647, 2147483647}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Device3D d;
    d.viewport_set = c.set;
    d.viewport = c.vp;
    const Rect r = EffectiveViewport(d, 64, 48);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
  }
  EXPECT_EQ(EffectiveViewport(Device3D{}, 0, 10).w, 0);
}

TEST(Device3DProjection, PointOnTheAxisLandsAtTheViewportCentre) {
  // The quad's corner (0, 0, 10) must be the screen point (32, 24): the quad
  // covers the pixel right-above it and none of its neighbours.
  Device3D d = MakeDevice();
  Surface s(64, 48);
  const auto quad = Quad(0, 1, 0, 1, 10);
  DrawTriangleList(d, s, quad);
  EXPECT_EQ(s.At(32, 23), kWhite);
  EXPECT_EQ(s.At(31, 23), 0u);
  EXPECT_EQ(s.At(32, 24), 0u);
}

TEST(Device3DProjection, EdgeOfTheFieldOfViewIsTheViewportEdge) {
  // x = z tan 22.5 is the right edge; one pixel in from it is column 63.
  const float z = 10;
  const float edge = z * kTan22;
  Device3D d = MakeDevice();
  Surface at_edge(64, 48), inside(64, 48);
  const auto beyond = Quad(edge, 2 * edge, -1, 1, z);
  DrawTriangleList(d, at_edge, beyond);
  EXPECT_EQ(CountDrawn(at_edge), 0);
  const auto last_column = Quad(edge * (1.0f - 1.0f / 32.0f), 2 * edge, -1, 1, z);
  DrawTriangleList(d, inside, last_column);
  EXPECT_EQ(inside.At(63, 24), kWhite);
  EXPECT_EQ(inside.At(62, 24), 0u);
  // y = z tan 22.5 is the top edge (the projection has no aspect correction).
  Surface top(64, 48);
  const auto above = Quad(-1, 1, edge, 2 * edge, z);
  DrawTriangleList(d, top, above);
  EXPECT_EQ(CountDrawn(top), 0);
}

TEST(Device3DCulling, RemovesTrianglesByScreenWinding) {
  const Vertex3D tl{-1, 1, 10, 0, 0}, tr{1, 1, 10, 1, 0}, bl{-1, -1, 10, 0, 1};
  const std::vector<Vertex3D> clockwise = {tl, tr, bl};  // as seen: right, then down-left
  const std::vector<Vertex3D> counter = {tl, bl, tr};
  struct Case {
    int mode;
    bool cw_drawn, ccw_drawn;
  };
  const Case cases[] = {
      {kCullNone, true, true},
      {kCullClockwise, false, true},
      {kCullCounterClockwise, true, false},
  };
  for (const Case& c : cases) {
    Device3D d = MakeDevice();
    d.cull_mode = c.mode;
    Surface a(64, 48), b(64, 48);
    DrawTriangleList(d, a, clockwise);
    DrawTriangleList(d, b, counter);
    EXPECT_EQ(a.At(28, 20) == kWhite, c.cw_drawn) << "mode " << c.mode;
    EXPECT_EQ(b.At(28, 20) == kWhite, c.ccw_drawn) << "mode " << c.mode;
  }
}

TEST(Device3DFog, LinearInEyeDepthBetweenStartAndEnd) {
  struct Case {
    float depth;
    Pixel fog_colour;
    Pixel want;
  };
  const Case cases[] = {
      {5, 0, kWhite},                                   // before start: no fog
      {10, 0, kWhite},                                  // at start
      {15, 0, PixelRGB(128, 128, 128)},                 // halfway
      {15, PixelRGB(255, 0, 0), PixelRGB(255, 128, 128)},
      {20, PixelRGB(0, 0, 255), PixelRGB(0, 0, 255)},  // at end: all fog
      {40, PixelRGB(0, 0, 255), PixelRGB(0, 0, 255)},  // past the end
  };
  for (const Case& c : cases) {
    Device3D d = MakeDevice();
    d.fog_enable = true;
    d.fog_linear = true;
    d.fog_start = 10;
    d.fog_end = 20;
    d.fog_colour = c.fog_colour;
    Surface s(8, 8);
    const auto quad = Quad(-100, 100, -100, 100, c.depth);
    DrawTriangleList(d, s, quad);
    EXPECT_EQ(s.At(4, 4), c.want) << "depth " << c.depth;
  }
}

TEST(Device3DFog, OffUnlessTableModeIsLinear) {
  Device3D d = MakeDevice();
  d.fog_enable = true;
  d.fog_linear = false;
  d.fog_start = 0;
  d.fog_end = 1;
  Surface s(8, 8);
  const auto quad = Quad(-100, 100, -100, 100, 15);
  DrawTriangleList(d, s, quad);
  EXPECT_EQ(s.At(4, 4), kWhite);
}

TEST(Device3DFog, FollowsDepthAcrossATiltedFace) {
  // A floor from depth 2 to 40 with fog from 5 to 30: near rows clear,
  // far rows fogged, in between darker with distance.
  Device3D d = MakeDevice();
  d.fog_enable = true;
  d.fog_linear = true;
  d.fog_start = 5;
  d.fog_end = 30;
  Surface s(64, 48);
  const std::vector<Vertex3D> floor = {{-50, -1, 40, 0, 0}, {50, -1, 40, 1, 0}, {-50, -1, 2, 0, 1},
                                       {50, -1, 40, 1, 0},  {50, -1, 2, 1, 1},  {-50, -1, 2, 0, 1}};
  DrawTriangleList(d, s, floor);
  // Row r's centre lies at depth 24 * 2.4142129 / (r + 0.5 - 24).
  EXPECT_EQ(s.At(32, 47), kWhite);                     // depth 2.4
  EXPECT_EQ(PixelRed(s.At(32, 25)), 0u);               // depth 38.6
  // Depth 23.18 at row 26: f = (30 - 23.18) / 25 = 0.273, so red 70.
  EXPECT_NEAR(static_cast<int>(PixelRed(s.At(32, 26))), 70, 1);
}

TEST(Device3DClipping, NearPlaneCutsATriangleCrossingIt) {
  // A thin floor strip at y = -0.1 from depth 0.5 to 10. Row 29 lies at
  // depth 1.05 and is drawn; rows from 30 on lie nearer than 1 and would be
  // covered without the near plane.
  Device3D d = MakeDevice();
  Surface s(64, 48);
  const std::vector<Vertex3D> strip = {{-0.1f, -0.1f, 10, 0, 0}, {0.1f, -0.1f, 10, 1, 0}, {-0.1f, -0.1f, 0.5f, 0, 1},
                                       {0.1f, -0.1f, 10, 1, 0},  {0.1f, -0.1f, 0.5f, 1, 1}, {-0.1f, -0.1f, 0.5f, 0, 1}};
  DrawTriangleList(d, s, strip);
  EXPECT_EQ(s.At(32, 29), kWhite);
  EXPECT_EQ(s.At(32, 30), 0u);
  EXPECT_EQ(s.At(32, 34), 0u);
}

TEST(Device3DClipping, GeometryBehindOrTooNearDrawsNothing) {
  const std::vector<std::vector<Vertex3D>> cases = {
      Quad(-100, 100, -100, 100, -5),     // behind the camera
      Quad(-100, 100, -100, 100, 0),      // in the camera plane
      Quad(-100, 100, -100, 100, 0.5f),   // between the camera and the near plane
      Quad(-100, 100, -100, 100, 2000),   // beyond the far plane (1000)
  };
  for (const auto& tris : cases) {
    Device3D d = MakeDevice();
    Surface s(64, 48);
    DrawTriangleList(d, s, tris);
    EXPECT_EQ(CountDrawn(s), 0) << "depth " << tris[0].z;
  }
  Device3D d = MakeDevice();
  Surface s(64, 48);
  DrawTriangleList(d, s, Quad(-100, 100, -100, 100, 999));
  EXPECT_GT(CountDrawn(s), 0);
}

TEST(Device3DClipping, TriangleReachingBehindTheCameraShowsItsFrontPart) {
  Device3D d = MakeDevice();
  Surface s(64, 48);
  const std::vector<Vertex3D> tri = {{-1, -1, -5, 0, 0}, {1, -1, -5, 1, 0}, {0, 1, 10, 0, 1}};
  DrawTriangleList(d, s, tri);
  const int drawn = CountDrawn(s);
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, 64 * 48);
}

TEST(Device3DTexture, PerspectiveCorrectAcrossATiltedQuad) {
  // A floor at y = -0.5 from depth 10 (v = 0) to depth 2 (v = 1); the
  // texture is two texels tall, A far and B near. The change from A to B
  // lies at depth 6, the 3D midpoint (screen row 28.8), not at the screen
  // midpoint between the edges (row 32.7).
  const Pixel a = PixelRGB(200, 0, 0), b = PixelRGB(0, 0, 200);
  Device3D d = MakeDevice();
  d.texture = MakeTexture(1, 2, {a, b});
  Surface s(64, 48);
  const std::vector<Vertex3D> floor = {{-1, -0.5f, 10, 0, 0}, {1, -0.5f, 10, 1, 0}, {-1, -0.5f, 2, 0, 1},
                                       {1, -0.5f, 10, 1, 0},  {1, -0.5f, 2, 1, 1},  {-1, -0.5f, 2, 0, 1}};
  DrawTriangleList(d, s, floor);
  EXPECT_EQ(s.At(32, 27), a);
  EXPECT_EQ(s.At(32, 28), a);
  EXPECT_EQ(s.At(32, 29), b);
  EXPECT_EQ(s.At(32, 32), b);  // an affine mapping would still show A here
  EXPECT_EQ(s.At(32, 37), b);
}

TEST(Device3DTexture, WrapsCoordinatesOutsideZeroToOne) {
  const std::vector<Pixel> texels = {PixelRGB(1, 0, 0), PixelRGB(2, 0, 0), PixelRGB(3, 0, 0), PixelRGB(4, 0, 0)};
  for (float u0 : {0.0f, -1.0f, 7.0f}) {
    Device3D d = MakeDevice(false);
    d.texture = MakeTexture(4, 1, texels);
    Surface s(8, 2);
    DrawTriangleList(d, s, Quad(-1, 1, -1, 1, 0.5f, u0, 0, u0 + 2, 1));
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.At(x, 1), texels[x % 4]) << "x " << x << " u0 " << u0;
  }
}

TEST(Device3DTexture, KeyColourIsTransparentAndNoTextureIsWhite) {
  const Pixel key = PixelRGB(255, 0, 255), green = PixelRGB(0, 255, 0), blue = PixelRGB(0, 0, 255);
  Device3D d = MakeDevice(false);
  auto t = MakeTexture(2, 1, {key, green});
  t->has_key = true;
  t->key = key;
  d.texture = t;
  Surface s(8, 2);
  for (Pixel& px : s.pixels) px = blue;
  DrawTriangleList(d, s, Quad(-1, 1, -1, 1, 0.5f));
  for (int x = 0; x < 8; ++x) EXPECT_EQ(s.At(x, 0), x < 4 ? blue : green) << x;

  d.texture = nullptr;
  DrawTriangleList(d, s, Quad(-1, 1, -1, 1, 0.5f));
  for (Pixel px : s.pixels) EXPECT_EQ(px, kWhite);
}

TEST(Device3DTexture, BilinearOnlyWhenMagnifying) {
  Device3D d = MakeDevice(false);
  d.mag_linear = true;
  d.min_linear = false;
  // Two texels over eight pixels: a wrapped ramp between black and white.
  d.texture = MakeTexture(2, 1, {0, kWhite});
  Surface mag(8, 1);
  DrawTriangleList(d, mag, Quad(-1, 1, -1, 1, 0.5f));
  const uint32_t want[8] = {96, 32, 32, 96, 159, 223, 223, 159};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelRed(mag.At(x, 0)), want[x]) << x;

  // Sixteen texels over four pixels: point sampling, texel 4x + 2.
  std::vector<Pixel> ramp;
  for (uint32_t i = 0; i < 16; ++i) ramp.push_back(PixelRGB(i * 16, i * 16, i * 16));
  d.texture = MakeTexture(16, 1, ramp);
  Surface min(4, 1);
  DrawTriangleList(d, min, Quad(-1, 1, -1, 1, 0.5f));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(min.At(x, 0), ramp[4 * x + 2]) << x;

  d.mag_linear = false;  // point sampling when magnifying too
  d.texture = MakeTexture(2, 1, {0, kWhite});
  DrawTriangleList(d, mag, Quad(-1, 1, -1, 1, 0.5f));
  for (int x = 0; x < 8; ++x) EXPECT_EQ(mag.At(x, 0), x < 4 ? 0u : kWhite) << x;
}

TEST(Device3DRaster, SharedEdgesAreDrawnOnce) {
  // A fan of eight triangles around an off-grid centre, drawn additively with
  // a dark texel: a pixel drawn twice would show 20, a gap would split a row.
  Device3D d = MakeDevice();
  d.additive = true;
  d.texture = MakeTexture(1, 1, {PixelRGB(10, 10, 10)});
  std::vector<Vertex3D> fan;
  const float cx = 0.137f, cy = -0.071f;
  for (int i = 0; i < 8; ++i) {
    const double a0 = i * 0.785398163 + 0.3, a1 = (i + 1) * 0.785398163 + 0.3;
    fan.push_back({cx, cy, 10, 0, 0});
    fan.push_back({cx + 3.1f * static_cast<float>(std::cos(a1)), cy + 2.3f * static_cast<float>(std::sin(a1)), 10, 0, 0});
    fan.push_back({cx + 3.1f * static_cast<float>(std::cos(a0)), cy + 2.3f * static_cast<float>(std::sin(a0)), 10, 0, 0});
  }
  Surface s(64, 48);
  DrawTriangleList(d, s, fan);
  int rows = 0;
  for (int y = 0; y < 48; ++y) {
    int runs = 0;
    bool in_run = false;
    for (int x = 0; x < 64; ++x) {
      const Pixel px = s.At(x, y);
      ASSERT_TRUE(px == 0 || px == PixelRGB(10, 10, 10)) << x << "," << y;
      if (px != 0 && !in_run) ++runs;
      in_run = px != 0;
    }
    EXPECT_LE(runs, 1) << "row " << y;
    rows += runs;
  }
  EXPECT_GT(rows, 20);
}

TEST(Device3DRaster, EdgesThroughPixelCentresFollowTheTopLeftRule) {
  // Two quads from screen (0.5, 0.5) to (8.5, 15.5) and (8.5, 0.5) to
  // (15.5, 15.5): their shared edge and both diagonals run through pixel
  // centres. Drawn additively, every covered pixel must be hit exactly once,
  // and the covered set is columns and rows 0..14.
  Device3D d = MakeDevice(false);
  d.additive = true;
  d.texture = MakeTexture(1, 1, {PixelRGB(10, 10, 10)});
  auto sx = [](float x) { return x / 8 - 1; };
  auto sy = [](float y) { return 1 - y / 8; };
  Surface s(16, 16);
  DrawTriangleList(d, s, Quad(sx(0.5f), sx(8.5f), sy(15.5f), sy(0.5f), 0.5f));
  DrawTriangleList(d, s, Quad(sx(8.5f), sx(15.5f), sy(15.5f), sy(0.5f), 0.5f));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool covered = x < 15 && y < 15;
      ASSERT_EQ(s.At(x, y), covered ? PixelRGB(10, 10, 10) : 0u) << x << "," << y;
    }
  }
}

TEST(Device3DViewport, DrawingStaysInsideAndMapsToTheViewport) {
  Device3D d = MakeDevice();
  d.viewport_set = true;
  d.viewport = Viewport3D{10, 20, 30, 40, 0, 1};
  Surface s(64, 80);
  DrawTriangleList(d, s, Quad(-100, 100, -100, 100, 10));
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 10 && x < 40 && y >= 20 && y < 60;
      ASSERT_EQ(s.At(x, y), inside ? kWhite : 0u) << x << "," << y;
    }
  }
  // (0, 0, 10) maps to the viewport's centre (25, 40).
  Surface c(64, 80);
  DrawTriangleList(d, c, Quad(0, 1, 0, 1, 10));
  EXPECT_EQ(c.At(25, 39), kWhite);
  EXPECT_EQ(c.At(24, 39), 0u);
  EXPECT_EQ(c.At(25, 40), 0u);
}

TEST(Device3DRobustness, GarbageInputNeverWritesOutsideTheViewport) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float specials[] = {nan, inf, -inf, 1e30f, -1e30f, 1e-30f, 3e38f, 0.0f};
  std::mt19937 rng(1234);
  auto value = [&]() -> float {
    const uint32_t r = rng();
    if (r % 7 == 0) return specials[(r >> 8) % 8];
    return static_cast<float>(static_cast<int32_t>(rng() % 4001) - 2000) * 0.01f;
  };
  for (int round = 0; round < 40; ++round) {
    Device3D d = MakeDevice(round % 5 != 0);
    d.viewport_set = true;
    d.viewport = Viewport3D{5, 6, 20, 20, 0, 1};
    d.cull_mode = 1 + round % 3;
    d.fog_enable = d.fog_linear = round % 2 == 0;
    d.fog_start = value();
    d.fog_end = value();
    d.mag_linear = round % 4 == 0;
    d.additive = round % 3 == 0;
    d.texture_transform = round % 6 == 0;
    if (round % 8 == 7) d.world.m[rng() % 4][rng() % 4] = value();
    if (d.texture_transform) d.texture_matrix.m[rng() % 3][rng() % 2] = value();
    auto t = MakeTexture(3, 2, {1, 2, 3, 4, 5, 6});
    t->has_key = true;
    t->key = 3;
    d.texture = t;
    std::vector<Vertex3D> tris;
    for (int i = 0; i < 300; ++i) {
      Vertex3D v{value(), value(), value() + 5, value(), value()};
      tris.push_back(v);
    }
    Surface s(40, 40);
    DrawTriangleList(d, s, tris);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        if (x < 5 || x >= 25 || y < 6 || y >= 26) {
          ASSERT_EQ(s.At(x, y), 0u) << x << "," << y;
        }
      }
    }
  }
}

TEST(Device3DRobustness, EmptyTargetsAndShortListsDrawNothing) {
  Device3D d = MakeDevice();
  Surface empty;
  DrawTriangleList(d, empty, Quad(-1, 1, -1, 1, 10));
  Surface s(8, 8);
  const auto quad = Quad(-100, 100, -100, 100, 10);
  DrawTriangleList(d, s, std::span<const Vertex3D>(quad.data(), 2));
  EXPECT_EQ(CountDrawn(s), 0);
  DrawTriangleList(d, s, std::span<const Vertex3D>(quad.data(), 4));  // one triangle, the rest ignored
  EXPECT_GT(CountDrawn(s), 0);
}

}  // namespace
}  // namespace kalv
