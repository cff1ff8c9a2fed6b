// The library's scroller objects: timing of the text, the restart after its
// end, the untouched strip columns, and the sine slices' phase.
#include <gtest/gtest.h>

#include "fxlib/fonts.h"
#include "fxlib/scroller.h"
#include "tests/test_engine.h"
#include "tests/text_fixtures.h"

namespace kalv {
namespace {

struct ScrollerTest : ::testing::Test {
  Engine e;
  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 64, 48));
    InitEffectsLibrary(e.fxlib, e.platform);
    LoadFont(e.fxlib, e.helpers, e.platform, 16, 0, EncodePng(CellSheet(16, 4)));
  }
  ScrollerRecord& Object() { return e.fxlib.ScrollerTable16[0]; }
  void Create(const std::string& text, int width, int speed) {
    SetLibraryText(e.fxlib, 2, text);
    CreateScroller(e.fxlib, e.helpers, e.platform, 16, 0, 2, 0, 0, 0, width);
    SetScrollerSpeed(e.fxlib, 16, 0, speed);
  }
  void Frame() { DrawScroller(e.fxlib, e.platform, 16, 0); }
};

TEST_F(ScrollerTest, CreateSetsUpTheStrip) {
  Create("HELLO", 64, -3);
  const ScrollerRecord& s = Object();
  EXPECT_EQ(e.fxlib.LibraryTexts[2], "HELLO ");
  EXPECT_EQ(s.StripWidth, 96);
  EXPECT_EQ(s.Length, 6);
  EXPECT_EQ(s.Offset, 64);
  EXPECT_EQ(s.Position, 1);
  EXPECT_EQ(s.ScrollSpeed, 3) << "the speed's absolute value";
  EXPECT_EQ(SpriteWidth(e.platform, static_cast<uint32_t>(s.StripSprite)), 96);
  EXPECT_EQ(SpriteHeight(e.platform, static_cast<uint32_t>(s.StripSprite)), 16);
}

TEST_F(ScrollerTest, SpeedSixStepsOneCharacterEverySixteenSixthsFrames) {
  Create("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 6);
  // Offset 0, -6, -12, then -18 < -16 steps to -2: steps on frames 3, 6, 9, 11, 14, 17.
  const int position_after[] = {1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 6, 7};
  for (int f = 0; f < 17; ++f) {
    Frame();
    EXPECT_EQ(Object().Position, position_after[f]) << "frame " << f + 1;
  }
  EXPECT_EQ(Object().Offset, -6);
}

TEST_F(ScrollerTest, SpeedTwentyStepsEveryFrameAndStillMovesTwentyPixels) {
  Create("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 20);
  for (int f = 1; f <= 5; ++f) {
    Frame();
    const ScrollerRecord& s = Object();
    EXPECT_EQ(s.Position, 1 + f);
    EXPECT_EQ(s.Offset, -4 * f);
    // Where the first character of the text now lies in the strip.
    EXPECT_EQ(s.Offset - (s.Position - 1) * 16, -20 * f);
  }
}

TEST_F(ScrollerTest, AfterTheLastCharacterTheTextRestartsRightOfTheScreen) {
  Create("AB", 32, 16);  // "AB " in a 64-pixel strip
  // Offset 32 falls by 16 a frame; from -32 on each frame steps a
  // character, and the step past the third ends the text.
  const int position_after[] = {1, 1, 1, 2, 3, 1};
  for (int expected : position_after) {
    Frame();
    ASSERT_EQ(Object().Position, expected);
  }
  EXPECT_EQ(Object().Offset, 48) << "strip width - c";
  // The next frame paints "A" at 48.
  Frame();
  const Surface& strip = FindSprite(e.platform, static_cast<uint32_t>(Object().StripSprite))->texture->surface;
  EXPECT_EQ(strip.At(49, 1), CellPixel(CellOf('A')));
}

TEST_F(ScrollerTest, ColumnsNoCellCoversKeepWhatTheyHeld) {
  Create("A", 32, 1);
  const auto strip = static_cast<uint32_t>(Object().StripSprite);
  SelectTarget(e.platform, static_cast<int32_t>(strip));
  ClearTarget(e.platform, 0x0000FF);
  SelectTarget(e.platform, kBackBuffer);
  Frame();  // paints "A " at 32 and 48
  const Surface& s = FindSprite(e.platform, strip)->texture->surface;
  EXPECT_EQ(s.At(5, 5), PixelFromColour(0x0000FF));
  EXPECT_EQ(s.At(33, 1), CellPixel(CellOf('A')));
  EXPECT_EQ(s.At(32, 0), 0u) << "strips are opaque";
}

TEST_F(ScrollerTest, FlatStripIsDrawnKeyedAtItsPlace) {
  Create("AB", 64, 16);
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, 0x00FF00);
  Frame();  // "AB " painted at 64..111, outside the 64-pixel screen
  Frame();  // painted at 48: "A" visible at 48..63
  EXPECT_EQ(e.platform.back_buffer.At(50, 3), CellPixel(CellOf('A')));
  EXPECT_EQ(e.platform.back_buffer.At(48, 0), PixelFromColour(0x00FF00)) << "black is transparent";
}

TEST_F(ScrollerTest, WaveModeAndPhaseBookkeeping) {
  Create("AB", 64, 1);
  SetScrollerWave(e.fxlib, 16, 0, 1, 1.0f, 10, -3.0f);
  EXPECT_EQ(Object().Mode, 1);
  for (int f = 1; f <= 4; ++f) {
    Frame();
    EXPECT_FLOAT_EQ(Object().Phase, -3.0f * static_cast<float>(f)) << "drift x step per frame";
  }
  SetScrollerWave(e.fxlib, 16, 0, 4, 2.5f, 10, 1.0f);
  Frame();
  EXPECT_FLOAT_EQ(Object().Phase, 2.5f);
  SetScrollerWave(e.fxlib, 16, 0, 1, 0.0f, 10, 1.0f);
  EXPECT_EQ(Object().Mode, 0) << "phase step 0";
  SetScrollerWave(e.fxlib, 16, 0, 1, 1.0f, 0, 1.0f);
  EXPECT_EQ(Object().Mode, 0) << "amplitude 0";
}

TEST_F(ScrollerTest, SlicesRideTheSineOneSliceToTheRight) {
  Create("", 64, 0);
  const auto strip = static_cast<uint32_t>(Object().StripSprite);
  // A strip whose column x has colour x + 1 in every row.
  Surface& s = FindSprite(e.platform, strip)->texture->surface;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.Row(y)[x] = PixelRGB(static_cast<uint32_t>(x + 1), 1, 1);
  e.fxlib.ScrollerTable16[0].Y = 10;
  SetScrollerWave(e.fxlib, 16, 0, 1, 90.0f, 8, 0.0f);  // a quarter period per slice
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, 0);
  Frame();
  // Slice sx is strip column sx + 1 at y 10 + round(8 sin(sx * 90 / 2 degrees)).
  const int dy[] = {0, 6, 8, 6, 0, -6, -8, -6};
  for (int sx = 0; sx < 8; ++sx) {
    EXPECT_EQ(e.platform.back_buffer.At(sx, 10 + dy[sx]), PixelRGB(static_cast<uint32_t>(sx + 2), 1, 1)) << sx;
    EXPECT_EQ(e.platform.back_buffer.At(sx, 10 + dy[sx] - 1), 0u) << sx;
  }
}

TEST_F(ScrollerTest, SliceWidthsBelowOneStillFinish) {
  Create("AB", 64, 1);
  for (int w : {0, -5, -1000}) {
    SetScrollerWave(e.fxlib, 16, 0, w, 1.0f, 4, 1.0f);
    Frame();
  }
  SUCCEED() << "no endless loop";
  EXPECT_EQ(Object().Mode, 1);
}

TEST_F(ScrollerTest, FreedObjectsAreEmptyAndDrawNothing) {
  Create("AB", 64, 1);
  const auto strip = static_cast<uint32_t>(Object().StripSprite);
  FreeScroller(e.fxlib, e.platform, 16, 0);
  EXPECT_FALSE(SpriteExists(e.platform, strip));
  EXPECT_EQ(Object().Length, 0);
  EXPECT_EQ(Object().StripSprite, 0);
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, 0x00FF00);
  Frame();
  EXPECT_EQ(e.platform.back_buffer.At(0, 0), PixelFromColour(0x00FF00));
  // Objects and tables out of range are ignored.
  DrawScroller(e.fxlib, e.platform, 16, 101);
  DrawScroller(e.fxlib, e.platform, 24, 0);
  SetScrollerSpeed(e.fxlib, 32, -1, 5);
}

}  // namespace
}  // namespace kalv
