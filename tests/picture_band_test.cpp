#include <gtest/gtest.h>

#include "effects/picture_band.h"
#include "tests/layer_test_params.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

constexpr uint32_t kBackground = 0x102030;

// Row r of the test picture in its own colour, never black.
uint32_t PictureRow(int r) { return 0x400000u | static_cast<uint32_t>(r + 1); }

Surface RowPicture(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = PixelFromColour(PictureRow(y));
  return s;
}

struct PictureBandTest : ::testing::Test {
  Engine e;
  PictureBandState& s = StateOf<PictureBandState>(e);

  void SetUp() override { ASSERT_TRUE(OpenTestScreen(e, 16, 480)); }
  void Prepare(int32_t mode, int32_t top, int32_t height, float speed, int picture_rows = kBandPictureHeight) {
    using namespace field::Layer20Params;
    SetField(e.demo, Mode, mode);
    SetField(e.demo, Top, top);
    SetField(e.demo, Height, height);
    SetField(e.demo, Speed, speed);
    ASSERT_TRUE(SetImageSlot(e.demo, slot::Layer20Image, RowPicture(16, picture_rows)));
    PreparePictureBand(e, s);
  }
  // Fully faded in, so the colours are exact.
  void FadedIn() { s.fader = Fader{0, 255, 255}; }
  void Frame() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, kBackground);
    DrawPictureBand(e, s);
  }
  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }
};

TEST_F(PictureBandTest, BandPlacement) {
  struct Case {
    int32_t mode, top, height;
    int32_t want_top, want_band;
  } cases[] = {
      {0, 10, 600, 10, 480},   // cut to the screen height
      {0, -1, 200, 140, 200},  // centred
      {1, 7, 200, 7, 200},
      {6, 7, 200, 7, 100},     // blinds with a mirror: half the height
      {8, 7, 200, 7, 200},
  };
  for (const Case& c : cases) {
    Prepare(c.mode, c.top, c.height, 1.0f);
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " height " << c.height);
    EXPECT_EQ(s.Top, c.want_top);
    EXPECT_EQ(s.BandHeight, c.want_band);
    EXPECT_EQ(s.Prepared, 1);
  }
}

TEST_F(PictureBandTest, StillBandIsThePictureStretchedToTheBand) {
  Prepare(0, 100, 135, 0.0f);
  FadedIn();
  Frame();
  // 270 rows shown in 135, centred at 100 + 68 (67.5 rounds to even): the
  // quad spans 100.5 to 235.5, so band row j shows picture row 2j.
  EXPECT_EQ(At(5, 100), PictureRow(0));
  EXPECT_EQ(At(5, 160), PictureRow(120));
  EXPECT_EQ(At(5, 234), PictureRow(268));
  EXPECT_EQ(At(5, 99), kBackground);
  EXPECT_EQ(At(5, 235), kBackground);
}

TEST_F(PictureBandTest, EvenRollRunsToTheTopAndJumpsBack) {
  Prepare(1, 0, 270, 1.0f);
  for (int i = 1; i <= 135; ++i) {
    DrawPictureBand(e, s);
    ASSERT_EQ(s.Position, 2.0f * static_cast<float>(i));
  }
  DrawPictureBand(e, s);  // 272 is past 270
  EXPECT_EQ(s.Position, 0.0f);
}

TEST_F(PictureBandTest, EvenRollRowsAtFrameSixtyWithTheirMirror) {
  Prepare(1, 20, 270, 1.0f);
  FadedIn();
  for (int i = 0; i < 60; ++i) Frame();
  ASSERT_EQ(s.Position, 120.0f);
  // R row r: picture row r + 150 above row 120, then picture row r - 120.
  EXPECT_EQ(At(3, 20 + 0), PictureRow(150));
  EXPECT_EQ(At(3, 20 + 119), PictureRow(269));
  EXPECT_EQ(At(3, 20 + 120), PictureRow(0));
  EXPECT_EQ(At(3, 20 + 134), PictureRow(14));
  // The mirror below: upside down.
  EXPECT_EQ(At(3, 155 + 0), PictureRow(14));
  EXPECT_EQ(At(3, 155 + 14), PictureRow(0));
  EXPECT_EQ(At(3, 155 + 15), PictureRow(269));
  EXPECT_EQ(At(3, 155 + 134), PictureRow(150));
  EXPECT_EQ(At(3, 155 + 135), kBackground);
}

TEST_F(PictureBandTest, SineAndCosineRollPositions) {
  Prepare(3, 0, 270, 30.0f);
  DrawPictureBand(e, s);
  EXPECT_EQ(s.Position, 30.0f);
  Prepare(4, 0, 270, 30.0f);
  DrawPictureBand(e, s);
  EXPECT_EQ(s.Position, -15.0f);
  Prepare(2, 0, 270, 100.0f);
  DrawPictureBand(e, s);
  EXPECT_EQ(s.Position, -200.0f);
  DrawPictureBand(e, s);  // -400 is below -270
  EXPECT_EQ(s.Position, 0.0f);
}

TEST_F(PictureBandTest, RandomRollStandsStillUntilItPicksARollMode) {
  Prepare(5, 0, 270, 1.0f);
  FadedIn();
  Frame();
  int frames = 1;
  while (s.Mode == 5 && frames < 200) {
    // Standing still: the picture's upper 135 rows.
    ASSERT_EQ(At(0, 0), PictureRow(0));
    ASSERT_EQ(At(0, 134), PictureRow(134));
    Frame();
    ++frames;
  }
  EXPECT_GE(s.Mode, 1);
  EXPECT_LE(s.Mode, 4);
  EXPECT_EQ(s.RandomMode, 1);
}

TEST_F(PictureBandTest, BlindsStripsRollWithTheirOwnPhase) {
  Prepare(9, 50, 270, 1.0f, 100);  // speed 5 per frame
  FadedIn();
  EXPECT_EQ(s.Speed, 5.0f);
  Frame();
  for (int k = 0; k < kBandStrips; ++k) EXPECT_EQ(s.Offsets[static_cast<size_t>(k)], 8.0f * k + 5.0f);
  // Strip k at P row 34k shows the picture rows moved down by its offset:
  // strip 1 (offset 13) row 0 shows picture row 100 - 13 = 87 of the second copy.
  // P is shown unscaled (270 rows in a 270-row band) centred at 50 + 135.
  EXPECT_EQ(At(2, 50 + 34 + 13), PictureRow(0));
  EXPECT_EQ(At(2, 50 + 34 + 12), PictureRow(99));
  EXPECT_EQ(At(2, 50 + 34), PictureRow(87));
  // The last rows belong to strip 7 (rows 238-271; strip 8 would start at
  // 272, outside P): its row 31 shows picture row 31 - (61 - 100) = 70.
  EXPECT_EQ(At(2, 50 + 269), PictureRow(70));
  for (int i = 0; i < 20; ++i) Frame();
  // An offset past the picture height starts again at 0: strip 8 reached
  // 104 in frame 8 and has moved 13 frames since.
  EXPECT_EQ(s.Offsets[8], 65.0f);
}

TEST_F(PictureBandTest, BlindsWithMirror) {
  Prepare(6, 40, 200, 0.0f);
  FadedIn();
  Frame();
  // Band of 100 rows centred at 40 + 50; the mirror starts at 140.
  EXPECT_EQ(At(0, 39), kBackground);
  EXPECT_NE(At(0, 40), kBackground);
  EXPECT_NE(At(0, 139), kBackground);
  EXPECT_NE(At(0, 140), kBackground);
  EXPECT_NE(At(0, 239), kBackground);
  EXPECT_EQ(At(0, 240), kBackground);
}

TEST_F(PictureBandTest, NothingIsDrawnForBadModesHeightsOrBeforeTheFade) {
  for (int32_t mode : {-1, 10}) {
    Prepare(mode, 0, 200, 1.0f);
    EXPECT_EQ(s.Prepared, 0);
    Frame();
    EXPECT_EQ(At(0, 100), kBackground);
  }
  Prepare(0, 0, 0, 1.0f);
  EXPECT_EQ(s.Prepared, 0);
  Prepare(0, 0, -5, 1.0f);
  EXPECT_EQ(s.Prepared, 0);
  // The fade-in starts at level 0: the first frame draws at 5.
  Prepare(0, 0, 270, 0.0f);
  Frame();
  EXPECT_EQ(s.fader.Level, 5);
}

TEST_F(PictureBandTest, TimelineFadesOutAndInAgain) {
  Prepare(0, 0, 100, 0.0f);
  s.fader = Fader{0, 100, 255};
  EXPECT_TRUE(EndPictureBand(e, s));
  EXPECT_EQ(s.fader.Speed, -5);
  s.fader.Level = 0;
  EXPECT_FALSE(EndPictureBand(e, s));
  RestartPictureBand(e, s);
  EXPECT_EQ(s.fader.Speed, 5);
  EXPECT_EQ(SwitchPictureBand(e, s, 0, -1), 1);
  EXPECT_EQ(s.fader.Speed, -5);
}

}  // namespace
}  // namespace kalv
