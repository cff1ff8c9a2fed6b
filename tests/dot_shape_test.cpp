#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effects/dot_shape_layer.h"
#include "fxlib/dot_shape.h"
#include "fxlib/effects_library.h"
#include "layer_screen.h"

namespace kalv {
namespace {

// --- Generating the shapes ------------------------------------------------------

// One axis of the formula table: the product of two factors each scaled by
// 10, or one factor scaled by 100. Factor codes: 'R' cos r, 'r' sin r,
// 'T' cos t, 't' sin t, '1' the plain factor 1.
struct Axis {
  char a, b;  // b = 0: a single factor times 100
  float scale_a = 10.0f;
};

struct ShapeCase {
  const char* name;
  Axis x, y, z;
};

float Factor(char code, float r, float t) {
  switch (code) {
    case 'R': return CosDeg(r);
    case 'r': return SinDeg(r);
    case 'T': return CosDeg(t);
    case 't': return SinDeg(t);
    default: return 1.0f;
  }
}

int32_t Expected(const Axis& axis, float r, float t) {
  if (axis.b == 0) return static_cast<int32_t>(std::nearbyint(Factor(axis.a, r, t) * 100.0f));
  return static_cast<int32_t>(std::nearbyint((Factor(axis.a, r, t) * axis.scale_a) * (Factor(axis.b, r, t) * 10.0f)));
}

// The formula table of the shapes, axis by axis.
const ShapeCase kShapes[] = {
    {"sphere", {'R', 'T'}, {'R', 't'}, {'r', 0}},      {"cone", {'R', 'T'}, {'R', 't'}, {'t', 0}},
    {"twist", {'r', 'R'}, {'r', 'r', 20.0f}, {'r', 0}}, {"cylinder", {'R', 'R'}, {'R', 'r'}, {'t', 0}},
    {"hat", {'R', 'R'}, {'T', 'r'}, {'t', 0}},          {"bendplain", {'T', 'T'}, {'T', 'r'}, {'t', 0}},
    {"curl", {'T', 'T'}, {'T', 't'}, {'t', 0}},         {"waveyplain", {'R', 'T'}, {'T', 'r'}, {'r', 0}},
    {"torus", {'T', '1'}, {'R', 'r'}, {'t', 0}},        {"pillow", {'R', 'T'}, {'r', 't'}, {'r', 0}},
    {"plain1", {'R', 'R'}, {'r', 'r'}, {'t', 0}},       {"hmm", {'R', 'R'}, {'t', 'r'}, {'t', 0}},
    {"cool", {'r', 'R'}, {'r', 't'}, {'t', 0}},         {"yo", {'T', 'T'}, {'t', 'r'}, {'t', 0}},
    {"plain", {'R', 'T'}, {'t', 'r'}, {'R', 0}},        {"bo-tie", {'R', 'R'}, {'T', 't'}, {'t', 0}},
    // Not a listed name (letter case matters): the sphere.
    {"Sphere", {'R', 'T'}, {'R', 't'}, {'r', 0}},       {"", {'R', 'T'}, {'R', 't'}, {'r', 0}},
};

TEST(DotShape, EveryNamedFormulaFromOneRandomAnglePerPoint) {
  for (const ShapeCase& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    LayerContext c;
    ASSERT_TRUE(OpenLayerScreen(c, 64, 48, false, {1920, 1080, 60}, 7));
    Platform replica;
    InitPlatform(replica, nullptr, 7);
    MakeDotShape(c.fxlib, c.platform, shape.name);
    const DotShape& d = c.fxlib.Dots;
    ASSERT_EQ(d.DotCount, 1000);
    ASSERT_EQ(d.DotX.size(), 1002u);
    EXPECT_EQ(d.DotViewDistance, 400);
    EXPECT_EQ(d.DotX[0], 0);
    EXPECT_EQ(d.DotZ[1001], 0);
    for (int32_t i = 1; i <= 1000; ++i) {
      const auto r = static_cast<float>(RandomRange(replica, -90, 90));
      const float t = static_cast<float>(i * 360) / 1000.0f;
      ASSERT_EQ(d.DotX[i], Expected(shape.x, r, t)) << "point " << i;
      ASSERT_EQ(d.DotY[i], Expected(shape.y, r, t)) << "point " << i;
      // torus2's depth takes r as radians; it is checked below.
      ASSERT_EQ(d.DotZ[i], Expected(shape.z, r, t)) << "point " << i;
    }
  }
}

TEST(DotShape, Torus2DepthTakesTheRandomAngleAsRadiansAndStarsDrawThreeNumbers) {
  LayerContext c;
  ASSERT_TRUE(OpenLayerScreen(c, 64, 48, false, {1920, 1080, 60}, 3));
  Platform replica;
  InitPlatform(replica, nullptr, 3);
  MakeDotShape(c.fxlib, c.platform, "torus2");
  for (int32_t i = 1; i <= 1000; ++i) {
    const int32_t r = RandomRange(replica, -90, 90);
    const float t = static_cast<float>(i * 360) / 1000.0f;
    ASSERT_EQ(c.fxlib.Dots.DotX[i], Expected({'R', 'T'}, static_cast<float>(r), t));
    ASSERT_EQ(c.fxlib.Dots.DotZ[i], std::nearbyint(100.0f * static_cast<float>(std::sin(double{1.0} * r))));
  }
  MakeDotShape(c.fxlib, c.platform, "3dstars");
  for (int32_t i = 1; i <= 1000; ++i) {
    ASSERT_EQ(c.fxlib.Dots.DotX[i], RandomInt(replica, 1000) - 500);
    ASSERT_EQ(c.fxlib.Dots.DotY[i], RandomInt(replica, 1000) - 500);
    ASSERT_EQ(c.fxlib.Dots.DotZ[i], RandomInt(replica, 1000) - 500);
  }
}

// --- Drawing -------------------------------------------------------------------

// A cloud of the given points (entries 1..n) on an 800 x 600 screen.
void UsePoints(LayerContext& c, const std::vector<std::array<int32_t, 3>>& points) {
  DotShape& d = c.fxlib.Dots;
  d.DotCount = static_cast<int32_t>(points.size());
  d.DotViewDistance = 400;
  d.DotX.assign(points.size() + 2, 0);
  d.DotY.assign(points.size() + 2, 0);
  d.DotZ.assign(points.size() + 2, 0);
  for (size_t i = 0; i < points.size(); ++i) {
    d.DotX[i + 1] = points[i][0];
    d.DotY[i + 1] = points[i][1];
    d.DotZ[i + 1] = points[i][2];
  }
}

Pixel Grey(uint32_t g) { return PixelRGB(g, g, g); }

TEST(DotShape, ProjectsTruncatesAndClampsToTheFrameEdges) {
  struct Case {
    std::array<int32_t, 3> point;
    int x, y;
  };
  const Case cases[] = {
      {{0, 0, 0}, 400, 300},
      {{100, 0, 0}, 528, 300},    // 100 x 512 / 400 = 128
      {{0, 50, 0}, 400, 236},     // 300 - 64
      {{30, 0, 100}, 451, 300},   // 30 x 512 / 300 = 51.2: truncated
      {{0, -1, 100}, 400, 301},   // 300 + 1.7: truncated after the subtraction
      {{0, 1000, 0}, 400, 0},     // far above the frame: on its top edge
      {{-1000, 0, 0}, 0, 300},    // far left: on its left edge
  };
  for (const Case& k : cases) {
    LayerContext c;
    ASSERT_TRUE(OpenLayerScreen(c, 801, 601));
    UsePoints(c, {k.point});
    EXPECT_EQ(DrawDotShape(c.fxlib, c.platform, 0, 0, 0, 0, 0, 0), 0);
    const Surface& s = c.platform.back_buffer;
    EXPECT_EQ(s.At(k.x, k.y), 0xFFFFFFu) << k.point[0] << "," << k.point[1] << "," << k.point[2];
    EXPECT_EQ(LitPixels(s), 1);
    EXPECT_EQ(c.platform.draw_kind, DrawOutputKind::None);  // drawing stopped
  }
}

TEST(DotShape, PointAtTheEyeIsLeftOut) {
  LayerContext c;
  ASSERT_TRUE(OpenLayerScreen(c, 801, 601));
  UsePoints(c, {{0, 0, 400}, {5, 5, 400}});  // d = 0
  DrawDotShape(c.fxlib, c.platform, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(LitPixels(c.platform.back_buffer), 0);
}

TEST(DotShape, GreyBandsByDepthLaterBandWinsOutsideKeepsThePrevious) {
  // Depths in drawing order and the grey each gets; points at depth z lie
  // at x = 10 + index so that each has its own pixel.
  struct Case {
    int32_t z;
    uint32_t grey;
  };
  const Case cases[] = {{150, 0},  // outside -100..100 first: black
                        {100, 250}, {75, 225}, {60, 225}, {50, 200}, {25, 175}, {0, 150}, {-25, 125},
                        {-50, 100}, {-75, 50}, {-100, 50}, {-101, 50}, {300, 50}, {1, 175}};
  std::vector<std::array<int32_t, 3>> points;
  for (const Case& k : cases) points.push_back({0, 0, k.z});
  LayerContext c;
  ASSERT_TRUE(OpenLayerScreen(c, 801, 601));
  for (size_t i = 0; i < points.size(); ++i) {
    UsePoints(c, std::vector<std::array<int32_t, 3>>(points.begin(), points.begin() + static_cast<long>(i) + 1));
    ClearTarget(c.platform, 0x123456);
    DrawDotShape(c.fxlib, c.platform, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(c.platform.back_buffer.At(400, 300), Grey(cases[i].grey)) << "depth " << cases[i].z;
  }
}

TEST(DotShape, SpinAnglesAccumulateAndTurnAxisByAxis) {
  LayerContext c;
  ASSERT_TRUE(OpenLayerScreen(c, 801, 601));
  // (0, 50, 0) turned 90 degrees about X comes to depth 50: on the centre,
  // grey 200 (the 25..50 band wins over 50..75).
  UsePoints(c, {{0, 50, 0}});
  DrawDotShape(c.fxlib, c.platform, 0, 0, 45, 0, 0, 1);
  ClearTarget(c.platform, 0);
  DrawDotShape(c.fxlib, c.platform, 0, 0, 45, 0, 0, 1);
  EXPECT_EQ(c.fxlib.Dots.DotAngleX, 90.0f);
  EXPECT_EQ(c.platform.back_buffer.At(400, 300), Grey(200));
  EXPECT_EQ(LitPixels(c.platform.back_buffer), 1);
  // (100, 0, 0) turned 90 degrees about Z goes up to y3 = 100.
  UsePoints(c, {{100, 0, 0}});
  c.fxlib.Dots.DotAngleX = 0;
  ClearTarget(c.platform, 0);
  DrawDotShape(c.fxlib, c.platform, 0, 0, 0, 0, 90, 0);
  EXPECT_EQ(c.platform.back_buffer.At(400, 172), 0xFFFFFFu);
}

TEST(DotShape, HugeOffsetsAndSpinsThatAreNotNumbersStayOnTheFrame) {
  LayerContext c;
  ASSERT_TRUE(OpenLayerScreen(c, 801, 601));
  UsePoints(c, {{100, 50, 0}});
  // Offsets whose sums leave the 32-bit range: clamped to the frame's edges.
  DrawDotShape(c.fxlib, c.platform, INT32_MAX, INT32_MIN, 0, 0, 0, 0);
  EXPECT_EQ(c.platform.back_buffer.At(800, 0), 0xFFFFFFu);
  // A spin of NaN turns every coordinate into NaN, which counts as 0: the
  // point lands on the centre instead of being converted undefined.
  ClearTarget(c.platform, 0);
  DrawDotShape(c.fxlib, c.platform, 0, 0, std::numeric_limits<float>::quiet_NaN(),
               std::numeric_limits<float>::infinity(), 0, 1);
  EXPECT_EQ(c.platform.back_buffer.At(400, 300), Grey(150));
  EXPECT_EQ(LitPixels(c.platform.back_buffer), 1);
}

TEST(DotShape, DrawingBeforeAShapeExistsDoesNothing) {
  LayerContext c;
  ASSERT_TRUE(OpenLayerScreen(c, 64, 48));
  EXPECT_EQ(DrawDotShape(c.fxlib, c.platform, 0, 0, 1, 1, 1, 1), 0);
  EXPECT_EQ(LitPixels(c.platform.back_buffer), 0);
}

// --- The layer ------------------------------------------------------------------

TEST(DotShapeLayer, StillCloudSitsAtTheFrameCentreWobbleMovesItsCentre) {
  struct Case {
    float speed_x, speed_y;
    int frames;
    int x, y;  // where the point (0, 0, 0) is drawn after the frames
  };
  const Case cases[] = {
      {0, 0, 3, 400, 300},      // no wobble: the library frame's centre
      {90, 0, 1, 420, 300},     // sin 90 x 100 - 80
      {90, 90, 1, 420, 240},    // cos 90 x 50 - 60 (cos 90 is not quite 0)
      {90, 90, 4, 320, 290},    // phase 360 > 359 wraps to 0: -80 and 50 - 60
      {-90, 0, 1, 220, 300},    // negative speeds never wrap
  };
  for (const Case& k : cases) {
    LayerContext c;
    ASSERT_TRUE(OpenLayerScreen(c, 801, 601));
    DotShapeLayer s;
    s.Prepared = 1;
    s.Params.AmplitudeX = 100;
    s.Params.AmplitudeY = 50;
    s.Params.WobbleSpeedX = k.speed_x;
    s.Params.WobbleSpeedY = k.speed_y;
    UsePoints(c, {{0, 0, 0}});
    StartDotShapeOrbit(c, s);
    for (int f = 0; f < k.frames; ++f) {
      ClearTarget(c.platform, 0);
      DrawDotShapeLayer(c, s);
    }
    EXPECT_EQ(c.platform.back_buffer.At(k.x, k.y), 0xFFFFFFu) << k.speed_x << " " << k.speed_y << " " << k.frames;
    EXPECT_EQ(LitPixels(c.platform.back_buffer), 1);
  }
}

TEST(DotShapeLayer, PrepareGeneratesTheNamedShapeWithTheBlocksValues) {
  LayerContext c;
  ASSERT_TRUE(OpenLayerScreen(c, 640, 480));
  const std::string name = "curl";
  std::copy(name.begin(), name.end(), c.demo.SlotBytes(slot::Layer5ShapeName).begin());
  c.demo.WriteInt(slot::Layer5Params.offset + 0x00, 7);
  c.demo.WriteInt(slot::Layer5Params.offset + 0x08, 1);
  const float spin = 2.5f;
  std::memcpy(c.demo.SlotBytes(slot::Layer5Params).data() + 0x1C, &spin, 4);
  DotShapeLayer s;
  DrawDotShapeLayer(c, s);  // not prepared: nothing
  EXPECT_EQ(LitPixels(c.platform.back_buffer), 0);
  PrepareDotShape(c, s);
  EXPECT_EQ(s.ShapeName, "curl");
  EXPECT_EQ(s.Params.AmplitudeX, 7);
  EXPECT_EQ(s.Params.Shading, 1);
  EXPECT_EQ(s.Params.SpinZ, 2.5f);
  // "curl" uses only t: its first point is (100 cos 0.36 squared, ...).
  EXPECT_EQ(c.fxlib.Dots.DotX[1], Expected({'T', 'T'}, 0, 0.36f));
  DrawDotShapeLayer(c, s);
  EXPECT_GT(LitPixels(c.platform.back_buffer), 100);
  EXPECT_EQ(c.fxlib.Dots.DotAngleZ, 2.5f);
}

}  // namespace
}  // namespace kalv
