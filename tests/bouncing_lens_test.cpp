#include <gtest/gtest.h>

#include "effects/bouncing_lens.h"
#include "tests/layer_test_params.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

// Pixel (x, y) of the test screen in its own colour, never black or magenta.
uint32_t ScreenColour(int x, int y) {
  return static_cast<uint32_t>(x + 1) | (static_cast<uint32_t>(y + 1) << 8) | (0x30u << 16);
}

struct Lens {
  int32_t size = 32;
  float x = 0, y = 0;
  int32_t alpha = 255;
  float dx = 0, dy = 0;
};

struct LensTest : ::testing::Test {
  Engine e;
  LensState& s = StateOf<LensState>(e);

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 200, 160));
    e.settings.BorderHeight = 10;
  }
  void Prepare(const Lens& l) {
    using namespace field::Layer19Params;
    SetField(e.demo, Size, l.size);
    SetField(e.demo, X, l.x);
    SetField(e.demo, Y, l.y);
    SetField(e.demo, Alpha, l.alpha);
    SetField(e.demo, Dx, l.dx);
    SetField(e.demo, Dy, l.dy);
    PrepareLens(e, s);
  }
  void Frame() {
    Surface& bb = e.platform.back_buffer;
    for (int y = 0; y < bb.height; ++y)
      for (int x = 0; x < bb.width; ++x) bb.Row(y)[x] = PixelFromColour(ScreenColour(x, y));
    DrawLens(e, s);
  }
  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }
};

TEST_F(LensTest, StartsAtTheScreenCentreWhenPlacedAtZeroOrLess) {
  Prepare(Lens{32, 0.0f, -5.0f, 255, 0, 0});
  EXPECT_EQ(s.X, 100.0f);
  EXPECT_EQ(s.Y, 80.0f);
  Prepare(Lens{32, 30.0f, 40.0f, 255, 0, 0});
  EXPECT_EQ(s.X, 30.0f);
  EXPECT_EQ(s.Y, 40.0f);
}

TEST_F(LensTest, BouncesAwayFromTheEdgeItTouches) {
  // Screen 200 x 160, borders of 10; size 40 gives r = 20.
  struct Case {
    float x, y, dx, dy;
    float want_dx, want_dy;
  } cases[] = {
      {100, 80, 3, 2, 3, 2},      // free
      {180, 80, 3, 0, -3, 0},     // touches the right edge
      {20, 80, -3, 0, 3, 0},      // touches the left edge
      {20, 80, 3, 0, 3, 0},       // left edge, already moving right
      {100, 130, 0, 2, 0, -2},    // bottom border
      {100, 30, 0, -2, 0, 2},     // top border
      // Already past the edge and moving back: kept, not turned back in.
      {195, 80, -3, 0, -3, 0},
      {100, 145, 0, -2, 0, -2},
  };
  for (const Case& c : cases) {
    Prepare(Lens{40, c.x, c.y, 255, c.dx, c.dy});
    Frame();
    SCOPED_TRACE(::testing::Message() << "at " << c.x << ", " << c.y);
    EXPECT_EQ(s.Dx, c.want_dx);
    EXPECT_EQ(s.Dy, c.want_dy);
    EXPECT_EQ(s.X, c.x + c.want_dx);
    EXPECT_EQ(s.Y, c.y + c.want_dy);
  }
}

TEST_F(LensTest, SizeSixtyFourDoublesTheSampleInsideTheDisc) {
  Prepare(Lens{64, 100.0f, 80.0f, 255, 0, 0});
  Frame();
  // Sample (i, j) is screen (84 + i, 64 + j), shown at (68 + 2i, 48 + 2j).
  for (int i : {8, 16, 20, 24}) {
    for (int j : {8, 16, 23}) {
      SCOPED_TRACE(::testing::Message() << "sample " << i << ", " << j);
      EXPECT_EQ(At(68 + 2 * i, 48 + 2 * j), ScreenColour(84 + i, 64 + j));
      EXPECT_EQ(At(69 + 2 * i, 49 + 2 * j), ScreenColour(84 + i, 64 + j));
    }
  }
  // Outside the disc the screen is unchanged.
  EXPECT_EQ(At(69, 49), ScreenColour(69, 49));
  EXPECT_EQ(At(130, 110), ScreenColour(130, 110));
  // And outside the lens.
  EXPECT_EQ(At(67, 80), ScreenColour(67, 80));
  EXPECT_EQ(At(132, 80), ScreenColour(132, 80));
}

TEST_F(LensTest, SizesThirtyTwoAndSixteen) {
  Prepare(Lens{32, 100.0f, 80.0f, 255, 0, 0});
  Frame();
  // At its own size the sample lies where it was taken.
  EXPECT_EQ(At(100, 80), ScreenColour(100, 80));
  EXPECT_EQ(At(90, 85), ScreenColour(90, 85));
  Prepare(Lens{16, 100.0f, 80.0f, 255, 0, 0});
  Frame();
  // Half size: screen (92 + i, 72 + j) shows the sample under its centre,
  // (2i + 1, 2j + 1).
  EXPECT_EQ(At(96, 76), ScreenColour(84 + 9, 64 + 9));
  EXPECT_EQ(At(100, 80), ScreenColour(84 + 17, 64 + 17));
  EXPECT_EQ(At(91, 80), ScreenColour(91, 80));
}

TEST_F(LensTest, MagentaOnTheScreenIsTransparentInTheLens) {
  Prepare(Lens{64, 100.0f, 80.0f, 255, 0, 0});
  Surface& bb = e.platform.back_buffer;
  for (int y = 0; y < bb.height; ++y)
    for (int x = 0; x < bb.width; ++x) bb.Row(y)[x] = PixelFromColour(ScreenColour(x, y));
  bb.Row(64 + 16)[84 + 20] = 0xFF00FF;  // sample (20, 16)
  DrawLens(e, s);
  // The magnified magenta pixel leaves the screen under it as it was.
  EXPECT_EQ(At(68 + 40, 48 + 32), ScreenColour(108, 80));
  EXPECT_EQ(At(69 + 40, 49 + 32), ScreenColour(109, 81));
  EXPECT_EQ(At(68 + 42, 48 + 32), ScreenColour(84 + 21, 64 + 16));
}

TEST_F(LensTest, AlphaIsClampedAndZeroSizeDrawsNothing) {
  Prepare(Lens{0, 100.0f, 80.0f, 999, 1, 1});
  EXPECT_EQ(s.Alpha, 255);
  Frame();
  EXPECT_EQ(s.X, 101.0f);  // it still moves
  for (int x = 90; x < 110; ++x) EXPECT_EQ(At(x, 80), ScreenColour(x, 80));
}

}  // namespace
}  // namespace kalv
