// Raster bars: the bar image's rows and shades, the bounce, the bounds of
// bar numbers and heights; layer 2's colours, counts and drawing; layer 4's
// bars and strips.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "effects/border_strips.h"
#include "effects/raster_bar_layer.h"
#include "fxlib/raster_bars.h"
#include "platform/codecs/image_codec.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

struct RasterBarTest : ::testing::Test {
  Engine e;

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 32, 200));
    InitEffectsLibrary(e.fxlib, e.platform);
  }

  const Surface& BarImage(int32_t bar) {
    const Sprite* s = FindSprite(e.platform, static_cast<uint32_t>(e.fxlib.RasterBars[static_cast<size_t>(bar)].Sprite));
    EXPECT_NE(s, nullptr);
    static const Surface empty;
    return s ? s->texture->surface : empty;
  }

  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }

  void Clear() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, 0);
  }

  // The row of the back buffer's column 0 holding `colour`; -1 when none.
  int RowOf(uint32_t colour) const {
    for (int y = 0; y < e.platform.back_buffer.height; ++y) {
      if (At(0, y) == colour) return y;
    }
    return -1;
  }
};

// --- The bar image ------------------------------------------------------------

TEST_F(RasterBarTest, ImageFadesFromTheMiddleRowToBlack) {
  struct Case {
    int32_t height;
    std::vector<uint32_t> rows;  // every row of the image, top to bottom
  };
  const uint32_t c = Rgb(200, 100, 40);
  const Case cases[] = {
      // Half 4: steps of 50, 25 and 10 per row.
      {9, {0, Rgb(50, 25, 10), Rgb(100, 50, 20), Rgb(150, 75, 30), c, Rgb(150, 75, 30), Rgb(100, 50, 20),
           Rgb(50, 25, 10), 0}},
      // Even: the black row 8 falls outside the image.
      {8, {0, Rgb(50, 25, 10), Rgb(100, 50, 20), Rgb(150, 75, 30), c, Rgb(150, 75, 30), Rgb(100, 50, 20),
           Rgb(50, 25, 10)}},
      {0, {0, c}},    // made 2 high
      {-7, {0, c}},
      {1, {c}},       // no fade: one row in the full colour
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.height);
    CreatePlainBar(e.fxlib, e.helpers, e.platform, 3, c, k.height);
    const Surface& img = BarImage(3);
    ASSERT_EQ(img.height, static_cast<int>(k.rows.size()));
    EXPECT_EQ(img.width, e.fxlib.LibScreenWidth);
    for (int y = 0; y < img.height; ++y) {
      EXPECT_EQ(ColourFromPixel(img.At(0, y)), k.rows[static_cast<size_t>(y)]) << "row " << y;
      EXPECT_EQ(ColourFromPixel(img.At(img.width - 1, y)), k.rows[static_cast<size_t>(y)]) << "row " << y;
    }
  }
}

TEST_F(RasterBarTest, TallBarsAreCappedAndRemakingFreesTheOldImage) {
  CreateRasterBar(e.fxlib, e.helpers, e.platform, 5, 0xFFFFFF, INT_MAX, 10, 4, 0, 0);
  EXPECT_EQ(BarImage(5).height, kMaxRasterBarHeight);
  EXPECT_EQ(e.fxlib.RasterBars[5].Half, kMaxRasterBarHeight / 2);
  const int32_t old = e.fxlib.RasterBars[5].Sprite;
  CreatePlainBar(e.fxlib, e.helpers, e.platform, 5, 0xFFFFFF, 4);
  EXPECT_FALSE(SpriteExists(e.platform, static_cast<uint32_t>(old)));
  EXPECT_EQ(BarImage(5).height, 4);
}

TEST_F(RasterBarTest, StartPhaseIsMovedForBounceModes) {
  struct Case {
    int32_t mode, start, expected;
  };
  const Case cases[] = {{1, 500, 0}, {1, 360, 360}, {2, 100, 720}, {2, 360, 360}, {0, 500, 500}, {7, 100, 100}};
  for (const Case& k : cases) {
    CreateRasterBar(e.fxlib, e.helpers, e.platform, 1, 0xFF, 4, 30, 5, k.start, k.mode);
    const SineOscillator& o = e.fxlib.RasterBars[1].Motion;
    EXPECT_EQ(o.Start, k.expected) << k.mode << " " << k.start;
    EXPECT_EQ(o.Phase, static_cast<float>(k.expected));
    EXPECT_EQ(o.On, 1);
  }
}

// --- Drawing ------------------------------------------------------------------

TEST_F(RasterBarTest, MovingBarBouncesUpwardsFromItsRestRow) {
  // Height 9 (half 4) resting on row 100: the top row is 96 at rest. Mode 2
  // from 720 then 378, 396, ...: the tenth step is phase 540, a full swing
  // of 50 up; phase 720 comes back to rest and wraps to 378 again.
  const uint32_t c = Rgb(0, 0, 255);
  CreateRasterBar(e.fxlib, e.helpers, e.platform, 2, c, 9, 50, 18, 100, 2);
  std::vector<int> middle;
  for (int frame = 0; frame <= 21; ++frame) {
    Clear();
    DrawRasterBar(e.fxlib, e.platform, 2, 100);
    middle.push_back(RowOf(c));
  }
  EXPECT_EQ(middle[0], 100);
  EXPECT_EQ(middle[1], 100 - 8);   // sin(1.05 pi) x 50 = -7.8
  EXPECT_EQ(middle[10], 100 - 50);
  EXPECT_EQ(middle[20], 100);
  EXPECT_EQ(middle[21], 100 - 8);
  for (int m : middle) EXPECT_LE(m, 100);  // never below the rest row
}

TEST_F(RasterBarTest, PlainBarStaysOnItsRowAndCoversWhatIsUnder) {
  CreatePlainBar(e.fxlib, e.helpers, e.platform, 0, Rgb(0, 200, 0), 5);
  ClearTarget(e.platform, 0xFFFFFF);
  for (int frame = 0; frame < 3; ++frame) DrawRasterBar(e.fxlib, e.platform, 0, 50);
  EXPECT_EQ(At(0, 50), Rgb(0, 200, 0));
  EXPECT_EQ(At(31, 50), Rgb(0, 200, 0));
  EXPECT_EQ(At(0, 48), 0u);  // its black top row is drawn opaque
  EXPECT_EQ(At(0, 47), 0xFFFFFFu);
  EXPECT_EQ(At(0, 51), Rgb(0, 100, 0));
  EXPECT_EQ(At(0, 52), 0u);
  EXPECT_EQ(At(0, 53), 0xFFFFFFu);
}

TEST_F(RasterBarTest, NumbersOutsideTheTableAndBrokenMotionAreHarmless) {
  const size_t sprites = e.platform.sprites.size();
  for (int32_t bar : {-1, 101, INT_MAX, INT_MIN}) {
    CreateRasterBar(e.fxlib, e.helpers, e.platform, bar, 0xFF, 4, 10, 2, 0, 0);
    CreatePlainBar(e.fxlib, e.helpers, e.platform, bar, 0xFF, 4);
    SetRasterBarAmplitude(e.fxlib, bar, 5);
    SetRasterBarSpeed(e.fxlib, bar, 1.0f);
    DrawRasterBar(e.fxlib, e.platform, bar, 10);
  }
  EXPECT_EQ(e.platform.sprites.size(), sprites);
  // A bar never made draws nothing.
  Clear();
  DrawRasterBar(e.fxlib, e.platform, 40, 10);
  EXPECT_EQ(RowOf(0), 0);
  for (int y = 0; y < 200; ++y) ASSERT_EQ(At(0, y), 0u);

  // A speed that is not a number stops the bounce at the rest row; a huge
  // amplitude puts the bar far off the screen.
  const uint32_t c = Rgb(255, 255, 0);
  CreateRasterBar(e.fxlib, e.helpers, e.platform, 9, c, 3, 40, 30, 0, 0);
  SetRasterBarSpeed(e.fxlib, 9, std::numeric_limits<float>::quiet_NaN());
  for (int frame = 0; frame < 3; ++frame) {
    Clear();
    DrawRasterBar(e.fxlib, e.platform, 9, 60);
  }
  EXPECT_EQ(RowOf(c), 60);
  CreateRasterBar(e.fxlib, e.helpers, e.platform, 9, c, 3, INT_MAX, 90, 0, 0);
  for (int frame = 0; frame < 3; ++frame) {
    Clear();
    DrawRasterBar(e.fxlib, e.platform, 9, 60);
  }
  EXPECT_EQ(RowOf(c), -1);
}

// --- Layer 2 --------------------------------------------------------------------

struct RasterBarLayerTest : RasterBarTest {
  void SetUp() override {
    RasterBarTest::SetUp();
    e.settings.Layer2On = 1;
  }
  void Params(int32_t count, int32_t speed, int32_t height, const std::vector<int32_t>& colours) {
    e.demo.WriteInt(field::Layer2Params::Count, count);
    e.demo.WriteInt(field::Layer2Params::Speed, speed);
    e.demo.WriteInt(field::Layer2Params::Height, height);
    for (size_t k = 0; k < colours.size(); ++k) {
      e.demo.WriteInt(field::Layer2Params::Bar::Colour, colours[k], static_cast<uint32_t>(k));
    }
  }
  RasterBarLayer& Layer() { return StateOf<RasterBarLayer>(e); }
};

TEST_F(RasterBarLayerTest, NegativeFirstColourRampsTowardsTheSecond) {
  Params(5, 4, 6, {-1, static_cast<int32_t>(Rgb(255, 0, 0))});
  PrepareRasterBars(e, Layer());
  const std::vector<int32_t> expected = {static_cast<int32_t>(Rgb(51, 0, 0)), static_cast<int32_t>(Rgb(102, 0, 0)),
                                         static_cast<int32_t>(Rgb(153, 0, 0)), static_cast<int32_t>(Rgb(204, 0, 0)),
                                         static_cast<int32_t>(Rgb(255, 0, 0))};
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(Layer().Colours[k], expected[k]) << k;
  // Screen height 200: rest row round(100 + 99) = 199, amplitude
  // round(124.5) = 124 (ties to even), start 2 x 199 - 6 - 50 + 3k, mode 2.
  for (int32_t k = 1; k <= 5; ++k) {
    const RasterBarRecord& r = e.fxlib.RasterBars[static_cast<size_t>(k)];
    EXPECT_EQ(r.Motion.Amplitude, 124);
    EXPECT_EQ(r.Motion.Start, 342 + 3 * k < 360 ? 720 : 342 + 3 * k) << k;
    EXPECT_EQ(r.Motion.Speed, 4.0f);
    EXPECT_EQ(r.Half, 3);
  }
  EXPECT_EQ(Layer().RestRows[0], 199);
}

TEST_F(RasterBarLayerTest, CountIsKeptWithinSixteenBars) {
  struct Case {
    int32_t count, made;
  };
  for (const Case& k : {Case{-5, 0}, Case{0, 0}, Case{3, 3}, Case{16, 16}, Case{17, 16}, Case{INT_MAX, 16}}) {
    InitEffectsLibrary(e.fxlib, e.platform);
    Params(k.count, 1, 4, {0xFF});
    PrepareRasterBars(e, Layer());
    EXPECT_EQ(Layer().Count, k.made) << k.count;
    EXPECT_EQ(PreparedRasterBarCount(e), k.made);
    for (int32_t bar = 1; bar <= 20; ++bar) {
      EXPECT_EQ(e.fxlib.RasterBars[static_cast<size_t>(bar)].Sprite != 0, bar <= k.made) << k.count << " " << bar;
    }
  }
  e.settings.Layer2On = 0;
  EXPECT_EQ(PreparedRasterBarCount(e), 0);
}

TEST_F(RasterBarLayerTest, BlackBarsAreMadeButNotDrawn) {
  // Bar 2 is black and would cover most of bar 1 if it were drawn.
  const uint32_t red = Rgb(255, 0, 0);
  Params(2, 0, 20, {static_cast<int32_t>(red), 0});
  PrepareRasterBars(e, Layer());
  EXPECT_NE(e.fxlib.RasterBars[2].Sprite, 0);
  Layer().RestRows = {100, 102};
  Clear();
  DrawRasterBars(e, Layer());
  EXPECT_NE(RowOf(red), -1);
}

// --- Layer 4 --------------------------------------------------------------------

struct BorderStripTest : RasterBarTest {
  void SetUp() override {
    RasterBarTest::SetUp();
    e.settings.BorderHeight = 10;
    e.settings.Layer4On = 1;
  }
  BorderStrips& Strips() { return StateOf<BorderStrips>(e); }
  void Params(int32_t colour, int32_t speed) {
    e.demo.WriteInt(field::Layer4Params::Colour, colour);
    e.demo.WriteInt(field::Layer4Params::Speed, speed);
  }
};

TEST_F(BorderStripTest, BarsLieCentredOnTheBorderLinesAfterLayerTwosBars) {
  // 480 lines with a border of 10: rows 6 and 473.
  ASSERT_TRUE(OpenTestScreen(e, 32, 480));
  InitEffectsLibrary(e.fxlib, e.platform);
  e.settings.Layer2On = 1;
  e.demo.WriteInt(field::Layer2Params::Count, 3);
  const uint32_t c = Rgb(10, 200, 30);
  Params(static_cast<int32_t>(c), 0);
  PrepareBorderStrips(e, Strips());
  PlaceBorderStrips(e, Strips());
  EXPECT_EQ(Strips().Bar, 4);
  EXPECT_EQ(Strips().Lines[0], 6);
  EXPECT_EQ(Strips().Lines[1], 473);
  Clear();
  DrawBorderStrips(e, Strips());
  EXPECT_EQ(At(0, 6), c);
  EXPECT_EQ(At(31, 473), c);
  EXPECT_EQ(At(0, 2), 0u);
  // Three rows below the middle: a quarter, 2.5 and 7.5 rounded to even.
  EXPECT_EQ(At(0, 9), Rgb(2, 50, 8));
  EXPECT_EQ(At(0, 200), 0u);

  // Without layer 2 the bar is number 1; colour 0 leaves the lines on row 0.
  e.settings.Layer2On = 0;
  Params(0, 0);
  Strips() = BorderStrips{};
  PrepareBorderStrips(e, Strips());
  PlaceBorderStrips(e, Strips());
  EXPECT_EQ(Strips().Bar, 1);
  EXPECT_EQ(Strips().Lines[0], 0);
  EXPECT_EQ(Strips().Lines[1], 0);
}

TEST_F(BorderStripTest, StripScrollsBothWaysAndWrapsEitherWay) {
  // A 4 x 2 strip image stretched to the 32-pixel screen: columns of 8.
  ASSERT_TRUE(OpenTestScreen(e, 32, 60));
  InitEffectsLibrary(e.fxlib, e.platform);
  Surface image(4, 2);
  const uint32_t cols[4] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 0)};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) image.Row(y)[x] = PixelFromColour(cols[x]);
  const std::vector<uint8_t> png = EncodePng(image);
  std::copy(png.begin(), png.end(), e.demo.SlotBytes(slot::Layer4Image).begin());

  struct Case {
    int32_t speed;
    std::vector<int32_t> positions;  // before each of the frames
  };
  const Case cases[] = {
      {5, {0, 5, 10, 15, 20, 25, 30, 0, 5}},
      {-5, {0, 32, 27, 22, 17, 12, 7, 2, 32}},
      {0, {0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.speed);
    Params(-1, k.speed);
    Strips() = BorderStrips{};
    PrepareBorderStrips(e, Strips());
    PlaceBorderStrips(e, Strips());
    // Top line 10 - 1 - 1, bottom 60 - 10 - 1.
    ASSERT_EQ(Strips().Lines[0], 8);
    ASSERT_EQ(Strips().Lines[1], 49);
    for (int32_t pos : k.positions) {
      ASSERT_EQ(Strips().Position, pos);
      Clear();
      DrawBorderStrips(e, Strips());
      // The top strip starts at pos (and its copy one width left), the
      // bottom one at -pos: every column is covered on both lines.
      for (int x = 0; x < 32; ++x) {
        const int top = (((x - pos) % 32) + 32) % 32;
        const int bottom = (x + pos) % 32;
        ASSERT_EQ(At(x, 8), cols[top / 8]) << x;
        ASSERT_EQ(At(x, 9), cols[top / 8]) << x;
        ASSERT_EQ(At(x, 49), cols[bottom / 8]) << x;
      }
      EXPECT_EQ(At(0, 10), 0u);
    }
  }
}

TEST_F(BorderStripTest, StripModeWithoutAnImageDrawsNothing) {
  Params(-1, 3);
  PrepareBorderStrips(e, Strips());
  PlaceBorderStrips(e, Strips());
  Clear();
  DrawBorderStrips(e, Strips());
  for (int y = 0; y < 200; ++y) ASSERT_EQ(At(0, y), 0u);
}

}  // namespace
}  // namespace kalv
