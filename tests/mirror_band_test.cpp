#include <gtest/gtest.h>

#include "effects/mirror_band.h"
#include "tests/layer_test_params.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

constexpr uint32_t kBackground = 0x203040;

// Screen row y in its own colour (never black or the background).
uint32_t RowColour(int y) { return 0x010101u * static_cast<uint32_t>(10 + 3 * y); }

struct Band {
  int32_t border_mode = 0, source_top = 0, band_height = 0, percent = 0, alpha = 255, reflection_top = 0,
          box = 0;
};

struct MirrorBandTest : ::testing::Test {
  Engine e;
  MirrorBandState& s = StateOf<MirrorBandState>(e);

  void Open(int w, int h, int32_t border = 0) {
    ASSERT_TRUE(OpenTestScreen(e, w, h));
    e.settings.BorderHeight = border;
  }
  void Prepare(const Band& b) {
    using namespace field::Layer17Params;
    SetField(e.demo, BorderMode, b.border_mode);
    SetField(e.demo, SourceTop, b.source_top);
    SetField(e.demo, BandHeight, b.band_height);
    SetField(e.demo, ReflectionPercent, b.percent);
    SetField(e.demo, Alpha, b.alpha);
    SetField(e.demo, ReflectionTop, b.reflection_top);
    SetField(e.demo, BoxColour, b.box);
    PrepareMirrorBand(e, s);
  }
  // Every row of the screen in its row colour, then the layer.
  void Frame() {
    Surface& bb = e.platform.back_buffer;
    for (int y = 0; y < bb.height; ++y)
      for (int x = 0; x < bb.width; ++x) bb.Row(y)[x] = PixelFromColour(RowColour(y));
    DrawMirrorBand(e, s);
  }
  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }
};

TEST_F(MirrorBandTest, ReflectionGeometry) {
  struct Case {
    int32_t border;
    Band band;
    int32_t source_top, band_height, reflection_height, reflection_top;
  } cases[] = {
      // Border mode: the reflection fills the screen down to the bottom border.
      {10, {1, 99, 300, 7, 255, 99, 0}, 10, 300, 160, 310},
      {10, {0, 5, 100, 50, 255, 200, 0}, 5, 100, 50, 200},
      {10, {0, 5, 100, 33, 255, 200, 0}, 5, 100, 33, 200},
      // Whole numbers: a band of 53 at 100 percent keeps all 53 rows.
      {10, {0, 5, 53, 100, 255, 200, 0}, 5, 53, 53, 200},
      // An empty band keeps one row; one taller than the screen keeps its
      // height, and its reflection is scaled from it.
      {10, {0, 5, 0, 50, 255, 200, 0}, 5, 1, 0, 200},
      {10, {0, 5, 600, 50, 255, 200, 0}, 5, 600, 300, 200},
      // A band taller than the room between the borders has no reflection.
      {10, {1, 0, 470, 0, 255, 0, 0}, 10, 470, -10, 480},
  };
  for (const Case& c : cases) {
    Engine fresh;
    ASSERT_TRUE(OpenTestScreen(fresh, 640, 480));
    fresh.settings.BorderHeight = c.border;
    using namespace field::Layer17Params;
    SetField(fresh.demo, BorderMode, c.band.border_mode);
    SetField(fresh.demo, SourceTop, c.band.source_top);
    SetField(fresh.demo, BandHeight, c.band.band_height);
    SetField(fresh.demo, ReflectionPercent, c.band.percent);
    SetField(fresh.demo, ReflectionTop, c.band.reflection_top);
    MirrorBandState& st = StateOf<MirrorBandState>(fresh);
    PrepareMirrorBand(fresh, st);
    SCOPED_TRACE(::testing::Message() << "band " << c.band.band_height << " percent " << c.band.percent);
    EXPECT_EQ(st.SourceTop, c.source_top);
    EXPECT_EQ(st.BandHeight, c.band_height);
    EXPECT_EQ(st.ReflectionHeight, c.reflection_height);
    EXPECT_EQ(st.ReflectionTop, c.reflection_top);
    EXPECT_EQ(SpriteHeight(fresh.platform, static_cast<uint32_t>(st.Sprite)), c.band_height);
  }
}

TEST_F(MirrorBandTest, ReflectedRowsAtFortyPercent) {
  Open(8, 40);
  // Rows 2..11 are reflected into 4 rows from row 30 on, upside down: each
  // reflected row samples the band row under its centre.
  Prepare(Band{0, 2, 10, 40, 255, 30, 0});
  ASSERT_EQ(s.ReflectionHeight, 4);
  Frame();
  EXPECT_EQ(At(3, 29), RowColour(29));
  EXPECT_EQ(At(3, 30), RowColour(2 + 8));
  EXPECT_EQ(At(3, 31), RowColour(2 + 6));
  EXPECT_EQ(At(3, 32), RowColour(2 + 3));
  EXPECT_EQ(At(3, 33), RowColour(2 + 1));
  EXPECT_EQ(At(3, 34), RowColour(34));
  // The next frame reflects that frame's rows again, not the old picture.
  Frame();
  EXPECT_EQ(At(0, 30), RowColour(10));
}

TEST_F(MirrorBandTest, ABandTallerThanTheScreenIsScaledAsAWhole) {
  Open(4, 40);
  // Band rows 0..59 at 40 percent: 24 reflected rows from row 10 on, row j
  // sampling band row 58.75 - 2.5 j. Band rows 40 and below lie off the
  // screen and are black, so the screen's own rows show there.
  Prepare(Band{0, 0, 60, 40, 255, 10, 0});
  ASSERT_EQ(s.ReflectionHeight, 24);
  Frame();
  for (int y = 0; y < 40; ++y) {
    const int j = y - 10;
    const bool reflected = j >= 8 && j < 24;
    EXPECT_EQ(At(1, y), RowColour(reflected ? (235 - 10 * j) / 4 : y)) << "row " << y;
  }
}

TEST_F(MirrorBandTest, BlackIsTransparentAndTheBoxShowsThrough) {
  Open(4, 20);
  Prepare(Band{0, 0, 4, 100, 255, 10, 0x0000C0});
  ASSERT_NE(s.Box, 0);
  Surface& bb = e.platform.back_buffer;
  for (int y = 0; y < bb.height; ++y)
    for (int x = 0; x < bb.width; ++x) bb.Row(y)[x] = y == 1 ? 0u : PixelFromColour(RowColour(y));
  DrawMirrorBand(e, s);
  // Row 1 is black: the box (behind the reflection) shows in its place.
  EXPECT_EQ(At(0, 10), RowColour(3));
  EXPECT_EQ(At(0, 12), 0x0000C0u);
  EXPECT_EQ(At(0, 13), RowColour(0));
  EXPECT_EQ(At(0, 14), RowColour(14));
}

TEST_F(MirrorBandTest, BoxColourZeroDrawsNoBoxAndTheAlphaBlends) {
  Open(4, 20);
  Prepare(Band{0, 0, 4, 100, 300, 10, 0});
  EXPECT_EQ(s.Box, 0);
  EXPECT_EQ(s.Alpha, 255);  // clamped
  Engine half;
  ASSERT_TRUE(OpenTestScreen(half, 4, 20));
  SetField(half.demo, field::Layer17Params::BandHeight, 4);
  SetField(half.demo, field::Layer17Params::ReflectionPercent, 100);
  SetField(half.demo, field::Layer17Params::Alpha, 0);
  SetField(half.demo, field::Layer17Params::ReflectionTop, 10);
  MirrorBandState& hs = StateOf<MirrorBandState>(half);
  PrepareMirrorBand(half, hs);
  ClearTarget(half.platform, kBackground);
  DrawMirrorBand(half, hs);
  EXPECT_EQ(ColourFromPixel(half.platform.back_buffer.At(0, 10)), kBackground);  // alpha 0 shows nothing
}

TEST_F(MirrorBandTest, BandOutsideTheScreenReflectsOnlyWhatIsOnIt) {
  Open(4, 20);
  Prepare(Band{0, -2, 4, 100, 255, 10, 0});
  Frame();
  // Band rows -2 and -1 are black (transparent); rows 0 and 1 are reflected.
  EXPECT_EQ(At(0, 10), RowColour(1));
  EXPECT_EQ(At(0, 11), RowColour(0));
  EXPECT_EQ(At(0, 12), RowColour(12));
  EXPECT_EQ(At(0, 13), RowColour(13));
}

TEST_F(MirrorBandTest, NoReflectionDrawsNothing) {
  Open(4, 20, 2);
  Prepare(Band{1, 0, 20, 0, 255, 0, 0x00FF00});
  EXPECT_LE(s.ReflectionHeight, 0);
  EXPECT_EQ(s.Box, 0);
  Frame();
  for (int y = 0; y < 20; ++y) EXPECT_EQ(At(1, y), RowColour(y)) << y;
  // Not prepared at all: nothing either.
  MirrorBandState unprepared;
  DrawMirrorBand(e, unprepared);
}

}  // namespace
}  // namespace kalv
