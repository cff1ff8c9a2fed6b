// The colour-ramp backdrop: the ramp's segments, the strip's layout, the
// still gradient, scrolling and its wrap, the waves' bounds, safe empty
// bands, the 3D scene kept as found, the letterbox and black ramp entries.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "base/object_numbers.h"
#include "effects/colour_ramp_backdrop.h"
#include "fxlib/colour_ramp.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// Entry i of a ramp whose every entry is different and none black.
uint32_t Unique(int i) { return Rgb(static_cast<uint32_t>(i & 0xFF), static_cast<uint32_t>(i >> 8) + 1, 0x55); }

struct ColourRampTest : ::testing::Test {
  Engine e;
  EffectsLibrary& lib = e.fxlib;

  // A 64-pixel wide screen whose band between 10-pixel borders is 256 rows,
  // so that the quad maps texture rows to band rows one to one.
  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 64, 276));
    InitEffectsLibrary(lib, e.platform);
    e.settings.BorderHeight = 10;
    e.settings.Layer0On = 1;
  }
  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }
  const Surface& SpriteSurface(int32_t n) { return FindSprite(e.platform, static_cast<uint32_t>(n))->texture->surface; }
  void SetUpBand(int32_t a1, int32_t s1, int32_t a2, int32_t s2, float speed) {
    SetupColourRamp(lib, e.helpers, e.platform, 0, 0, 10, 64, 256);
    SetRampWaves(lib, e.platform, 0, a1, s1, a2, s2, speed);
  }
  void Frame() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, 0xFF00FF);
    Begin3DScene(e.platform);
    DrawColourRamp(lib, e.platform);
  }
};

TEST_F(ColourRampTest, FillIsLinearAndStaysInsideTheTable) {
  FillColourRamp(lib, 10, 14, Rgb(0, 200, 40), Rgb(100, 0, 40));
  const uint32_t expected[] = {Rgb(0, 200, 40), Rgb(25, 150, 40), Rgb(50, 100, 40), Rgb(75, 50, 40),
                               Rgb(100, 0, 40)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lib.ColourRamp[static_cast<size_t>(10 + i)], expected[i]) << i;
  EXPECT_EQ(lib.ColourRamp[15], 0u);
  FillColourRamp(lib, 20, 20, Rgb(1, 2, 3), Rgb(9, 9, 9));  // one entry: the first colour
  EXPECT_EQ(lib.ColourRamp[20], Rgb(1, 2, 3));
  // Ends outside the table: the entries inside get their place on the line.
  FillColourRamp(lib, -2, 2000, Rgb(0, 0, 0), Rgb(0, 0, 0));
  FillColourRamp(lib, -1000, 1000, Rgb(0, 0, 0), Rgb(200, 0, 0));
  EXPECT_EQ(lib.ColourRamp[0], Rgb(100, 0, 0));
  EXPECT_EQ(lib.ColourRamp[1000], Rgb(200, 0, 0));
  FillColourRamp(lib, INT_MIN, INT_MAX, Rgb(1, 1, 1), Rgb(1, 1, 1));
  EXPECT_EQ(lib.ColourRamp[1001], Rgb(1, 1, 1));
}

TEST_F(ColourRampTest, StylesLayTheirSegments) {
  struct Case {
    int32_t style;
    int index;
    uint32_t colour;
  };
  // Base (200, 100, 50).
  const Case cases[] = {
      {0, 0, Rgb(200, 100, 0)},   {0, 255, Rgb(200, 100, 50)}, {0, 500, Rgb(200, 0, 50)},
      {0, 755, Rgb(200, 0, 0)},   {0, 1000, Rgb(200, 100, 0)}, {0, 628, Rgb(200, 0, 25)},
      {1, 0, Rgb(200, 100, 50)},  {1, 99, Rgb(0, 100, 50)},    {1, 50, Rgb(99, 100, 50)},
      {1, 399, Rgb(0, 0, 50)},    {1, 599, Rgb(0, 100, 0)},    {1, 1000, Rgb(200, 100, 50)},
      {7, 450, Rgb(101, 0, 25)},
  };
  for (const Case& k : cases) {
    FillRampSegments(lib, k.style, 200, 100, 50);
    EXPECT_EQ(lib.ColourRamp[static_cast<size_t>(k.index)], k.colour) << k.style << " " << k.index;
  }
  // Style 0 with a red base is red throughout.
  FillRampSegments(lib, 0, 255, 0, 0);
  for (int i = 0; i <= 1000; ++i) ASSERT_EQ(lib.ColourRamp[static_cast<size_t>(i)], Rgb(255, 0, 0)) << i;
}

TEST_F(ColourRampTest, StillRampShowsEntries256To511TopToBottom) {
  for (int i = 0; i < 1000; ++i) lib.ColourRamp[static_cast<size_t>(i)] = Unique(i);
  SetUpBand(0, 10, 0, 10, 0.0f);
  // The strip: row s holds entry (s + 744) mod 1000.
  const Surface& strip = SpriteSurface(lib.Ramp.Strip);
  for (int s : {0, 255, 256, 1000, 1511}) EXPECT_EQ(ColourFromPixel(strip.At(0, s)), Unique((s + 744) % 1000)) << s;
  for (int frame = 0; frame < 2; ++frame) {
    Frame();
    const Surface& work = SpriteSurface(lib.Ramp.WorkImage);
    for (int c : {0, 100, 255}) {
      for (int r = 0; r < 256; r += 15) EXPECT_EQ(ColourFromPixel(work.At(c, r)), Unique(256 + r)) << c << " " << r;
    }
    // The band between the borders is that gradient, every column alike.
    for (int x : {0, 31, 63}) {
      for (int r = 0; r < 256; r += 15) EXPECT_EQ(At(x, 10 + r), Unique(256 + r)) << x << " " << r;
    }
    EXPECT_EQ(At(0, 9), 0xFF00FFu);
    EXPECT_EQ(At(0, 266), 0xFF00FFu);
  }
}

TEST_F(ColourRampTest, ScrollPositionWrapsByAThousandEitherWay) {
  SetUpBand(0, 0, 0, 0, 2.5f);
  EXPECT_EQ(lib.Ramp.Position, 256.0f);
  Frame();
  EXPECT_EQ(lib.Ramp.Position, 258.5f);
  Frame();
  EXPECT_EQ(lib.Ramp.Position, 261.0f);
  lib.Ramp.Position = 999.0f;
  Frame();
  EXPECT_EQ(lib.Ramp.Position, 1.5f);
  lib.Ramp.ScrollSpeed = -2.5f;
  lib.Ramp.Position = 1.0f;
  Frame();
  EXPECT_EQ(lib.Ramp.Position, 998.5f);
}

TEST_F(ColourRampTest, WavesShiftColumnsAndRows) {
  for (int i = 0; i < 1000; ++i) lib.ColourRamp[static_cast<size_t>(i)] = Unique(i);
  // Vertical: 20 pixels, a quarter period (180) per column: column 1 is
  // shifted down by sin(pi / 2) x 20 = 20, column 2 by 0, column 3 up by 20.
  SetUpBand(20, 180, 0, 0, 0.0f);
  Frame();
  const Surface& work = SpriteSurface(lib.Ramp.WorkImage);
  EXPECT_EQ(ColourFromPixel(work.At(0, 100)), Unique(356));
  EXPECT_EQ(ColourFromPixel(work.At(1, 100)), Unique(336));
  EXPECT_EQ(ColourFromPixel(work.At(2, 100)), Unique(356));
  EXPECT_EQ(ColourFromPixel(work.At(3, 100)), Unique(376));
  // The phase has advanced by one step for the next frame.
  EXPECT_EQ(lib.Ramp.VerticalPhase, 180);

  // Horizontal: the amplitude is kept within 29 either way.
  for (auto [a2, kept] : {std::pair{40, 29}, {-40, -29}, {-29, -29}, {INT_MIN, -29}, {12, 12}}) {
    SetRampWaves(lib, e.platform, 0, 0, 0, a2, 0, 0.0f);
    EXPECT_EQ(lib.Ramp.HorizontalAmplitude, kept) << a2;
    EXPECT_EQ(lib.Ramp.QuadWidth, 64 + 182);
  }
  // Row r of the texture is row r of the work image shifted right by
  // sin(phase) x 10 at phase 180 r: row 1 by 10 pixels.
  SetRampWaves(lib, e.platform, 0, 0, 0, 10, 180, 0.0f);
  Frame();
  const Surface& wave = SpriteSurface(lib.Ramp.WaveTexture);
  const Surface& work2 = SpriteSurface(lib.Ramp.WorkImage);
  EXPECT_EQ(wave.At(50, 0), work2.At(50, 0));
  EXPECT_EQ(wave.At(50, 1), work2.At(40, 1));
  EXPECT_EQ(wave.At(50, 3), work2.At(60, 3));
}

TEST_F(ColourRampTest, EmptyBandsAndHugeValuesAreSafe) {
  struct Case {
    int32_t w, h, a1, s1, a2, s2;
    float speed;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0, 100, 5, 5, 5, 5, 1.0f},         {64, 0, 5, 5, 5, 5, 1.0f},
      {64, -50, 5, 5, 5, 5, 1.0f},        {INT_MIN, INT_MIN, 0, 0, 0, 0, 0.0f},
      {64, 100, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 3e38f},
      {64, 100, INT_MIN, INT_MIN, INT_MIN, INT_MIN, -3e38f},
      {64, 100, 10, 10, 10, 10, nan},
  };
  for (const Case& k : cases) {
    SetupColourRamp(lib, e.helpers, e.platform, 0, 0, 10, k.w, k.h);
    SetRampWaves(lib, e.platform, 0, k.a1, k.s1, k.a2, k.s2, k.speed);
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(lib.Ramp.BandTarget != 0, k.w > 0 && k.h > 0) << k.w << " " << k.h;
    EXPECT_GE(lib.Ramp.VerticalPhase, 0);
    EXPECT_LT(lib.Ramp.VerticalPhase, 720);
  }
  // Setting up again frees the earlier images.
  const int32_t strip = lib.Ramp.Strip;
  SetUpBand(0, 0, 0, 0, 0.0f);
  EXPECT_FALSE(SpriteExists(e.platform, static_cast<uint32_t>(strip)));
}

TEST_F(ColourRampTest, SceneAndTargetsAreLeftAsFound) {
  SetUpBand(3, 4, 5, 6, 1.0f);
  const int32_t sprite = NewObjectNumber(e.helpers, e.platform);
  ASSERT_TRUE(CreateSprite(e.platform, static_cast<uint32_t>(sprite), 4, 4, kSpritePlain));
  for (bool in_scene : {true, false}) {
    if (in_scene) {
      Begin3DScene(e.platform);
    } else {
      End3DScene(e.platform);
    }
    SelectTarget(e.platform, sprite);
    DrawColourRamp(lib, e.platform);
    EXPECT_EQ(e.platform.device.in_scene, in_scene);
    EXPECT_EQ(e.platform.target, sprite);
    EXPECT_EQ(e.platform.render_target_3d, kBackBuffer);
  }
}

// Black is the wave quad's transparent colour: where the ramp is black the
// band keeps what the frame before drew there (black before the first).
TEST_F(ColourRampTest, BlackEntriesLeaveTheBandAsTheFrameBeforeDrewIt) {
  // Entries 0-499 red, 500-999 black; scrolling 100 entries a frame moves
  // the black part up the band.
  for (int i = 0; i < 1000; ++i) lib.ColourRamp[static_cast<size_t>(i)] = i < 500 ? Rgb(255, 0, 0) : 0u;
  SetUpBand(0, 0, 0, 0, 100.0f);
  Frame();  // entries 356..611: rows 0-143 red
  EXPECT_EQ(At(10, 10 + 100), Rgb(255, 0, 0));
  EXPECT_EQ(At(10, 10 + 200), 0u);
  Frame();  // entries 456..711: rows 0-43 red, the rest black
  EXPECT_EQ(At(10, 10 + 20), Rgb(255, 0, 0));
  EXPECT_EQ(At(10, 10 + 100), Rgb(255, 0, 0)) << "red from the frame before";
  EXPECT_EQ(At(10, 10 + 200), 0u) << "never drawn";
}

// --- Layer 0 --------------------------------------------------------------------

struct ColourRampLayerTest : ColourRampTest {
  void Params(int32_t base, int32_t style) {
    e.demo.WriteInt(field::Layer0Params::BaseColour, base);
    e.demo.WriteInt(field::Layer0Params::Style, style);
  }
};

TEST_F(ColourRampLayerTest, BandLiesBetweenTheBorders) {
  // Style 0 with a red base is plain red.
  Params(static_cast<int32_t>(Rgb(255, 0, 0)), 0);
  PrepareColourRampBackdrop(e, StateOf<ColourRampBackdrop>(e));
  EXPECT_EQ(lib.Ramp.Y, 10);
  EXPECT_EQ(lib.Ramp.Height, 256);
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, 0xFF00FF);
  DrawColourRampBackdrop(e, StateOf<ColourRampBackdrop>(e));
  EXPECT_EQ(At(0, 9), 0xFF00FFu);
  EXPECT_EQ(At(0, 10), Rgb(255, 0, 0));
  EXPECT_EQ(At(63, 265), Rgb(255, 0, 0));
  EXPECT_EQ(At(0, 266), 0xFF00FFu);
}

TEST_F(ColourRampLayerTest, LetterboxGivesAWholeScreenBandCutByTheViewport) {
  // The band covers the screen; the 3D viewport confines the quad to the
  // rows between the borders and the band's other rows stay black.
  e.demo.WriteInt(field::Layer16ParamsMore::Letterbox, 1);
  SetViewport3D(e.scene3d, e.platform, 0, 10, 64, 256);
  Params(static_cast<int32_t>(Rgb(0, 255, 0)), 3);
  PrepareColourRampBackdrop(e, StateOf<ColourRampBackdrop>(e));
  EXPECT_EQ(lib.Ramp.Y, 0);
  EXPECT_EQ(lib.Ramp.Height, 276);
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, 0xFF00FF);
  DrawColourRampBackdrop(e, StateOf<ColourRampBackdrop>(e));
  EXPECT_EQ(At(5, 0), 0u);
  EXPECT_EQ(At(5, 9), 0u);
  EXPECT_NE(At(5, 10), 0u);
  EXPECT_NE(At(5, 265), 0u);
  EXPECT_EQ(At(5, 266), 0u);
  EXPECT_EQ(At(5, 275), 0u);
}

TEST_F(ColourRampLayerTest, RandomBaseColourIsTheSameForTheSameRun) {
  Params(-1, 0);
  PrepareColourRampBackdrop(e, StateOf<ColourRampBackdrop>(e));
  const std::vector<uint32_t> first = lib.ColourRamp;
  Engine other;
  ASSERT_TRUE(OpenTestScreen(other, 64, 276));
  InitEffectsLibrary(other.fxlib, other.platform);
  other.settings = e.settings;
  other.demo = e.demo;
  PrepareColourRampBackdrop(other, StateOf<ColourRampBackdrop>(other));
  EXPECT_EQ(other.fxlib.ColourRamp, first);
  EXPECT_NE(first[255], 0u);
}

}  // namespace
}  // namespace kalv
