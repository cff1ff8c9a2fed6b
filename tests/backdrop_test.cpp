#include <gtest/gtest.h>

#include <vector>

#include "effects/backdrop.h"
#include "tests/layer_test_params.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

constexpr uint32_t kBackground = 0x102030;

// Pixel (x, y) of the test picture in its own colour, never black.
uint32_t PictureColour(int x, int y) {
  return static_cast<uint32_t>(x & 0xFF) | (static_cast<uint32_t>(y & 0xFF) << 8) | 0x800000u;
}

Surface TestPicture(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = PixelFromColour(PictureColour(x, y));
  return s;
}

struct BackdropTest : ::testing::Test {
  Engine e;
  BackdropState& s = StateOf<BackdropState>(e);

  void Open(int w, int h, int32_t border = 10) {
    ASSERT_TRUE(OpenTestScreen(e, w, h));
    e.settings.BorderHeight = border;
    e.settings.DisplayMode = 1;
  }
  void Prepare(int32_t mode, int32_t alpha_max, const Surface* picture = nullptr) {
    SetField(e.demo, field::Layer14Params::Mode, mode);
    SetField(e.demo, field::Layer14Params::AlphaMax, alpha_max);
    if (picture != nullptr) {
      ASSERT_TRUE(SetImageSlot(e.demo, slot::Layer14Image, *picture));
    }
    PrepareBackdrop(e, s);
  }
  void FadedIn() { s.fader = Fader{0, s.fader.Maximum, s.fader.Maximum}; }
  void Frame() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, kBackground);
    DrawBackdrop(e, s);
  }
  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }
};

TEST_F(BackdropTest, StretchedPictureFadesInToItsAlphaMaximum) {
  Open(64, 48);
  const Surface pic = TestPicture(32, 24);
  Prepare(0, 300, &pic);
  EXPECT_EQ(s.fader.Maximum, 255);  // clamped
  FadedIn();
  Frame();
  EXPECT_EQ(At(0, 0), PictureColour(0, 0));
  EXPECT_EQ(At(63, 47), PictureColour(31, 23));
  Prepare(0, 128, &pic);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(s.fader.Level, 128);
}

TEST_F(BackdropTest, DropInWaitsFallsAndBouncesFramePerFrame) {
  Open(640, 480);
  const Surface pic = TestPicture(64, 32);
  Prepare(1, 255, &pic);
  FadedIn();
  std::vector<float> ys;
  for (int i = 0; i < 70; ++i) {
    Frame();
    ys.push_back(s.Y);
  }
  // 16 frames above the screen, then 16 pixels per frame down to 0.
  EXPECT_EQ(ys[15], -480.0f);
  EXPECT_EQ(ys[16], -464.0f);
  EXPECT_EQ(ys[45], 0.0f);
  EXPECT_EQ(ys[46], 0.0f);  // resting: the fall phase ends
  // Up 20 pixels per frame for 4 frames.
  EXPECT_EQ(ys[47], -20.0f);
  EXPECT_EQ(ys[50], -80.0f);
  // A new bounce: v 14, wait 14 x 0.25 = 3.5, rounded to the even 4.
  EXPECT_EQ(ys[51], -80.0f);
  EXPECT_EQ(ys[55], -80.0f);
  EXPECT_EQ(ys[56], -66.0f);
  // The picture at its own size, centred on the sprite, drawn at y: at
  // frame 17 its top row lies at (480 - 32) / 2 - 464 below 0, off screen;
  // at frame 47 it rests.
  EXPECT_EQ(At(288, 224 - 20), PictureColour(0, 0));
  EXPECT_EQ(At(351, 255 - 20), PictureColour(63, 31));
  EXPECT_EQ(At(287, 224 - 20), kBackground);  // black around it is transparent
}

TEST_F(BackdropTest, DropInComesToRestAfterEightBounces) {
  Open(64, 48);
  const Surface pic = TestPicture(8, 8);
  Prepare(2, 255, &pic);
  EXPECT_EQ(s.X, -64.0f);
  for (int i = 0; i < 2000; ++i) Frame();
  // The last rise is 80 / 4^7 pixels: the picture is drawn at 0.
  EXPECT_LT(s.X, 0.0f);
  EXPECT_GT(s.X, -0.5f);
  EXPECT_EQ(s.Y, 0.0f);
  EXPECT_LE(s.Speed, 0.01f);
  EXPECT_EQ(At(28, 20), PictureColour(0, 0));
  // A new round starts it again.
  RestartBackdrop(e, s);
  EXPECT_EQ(s.X, -64.0f);
  EXPECT_EQ(s.Speed, 16.0f);
  EXPECT_EQ(s.fader.Speed, 5);
}

TEST_F(BackdropTest, OpeningsTableAndHoles) {
  Open(640, 480);
  const Surface pic = TestPicture(640, 480);
  Prepare(3, 255, &pic);
  ASSERT_NE(s.Picture, 0);
  struct Cell {
    int row, col, value, direction;
  } cells[] = {{0, 0, 1, 1}, {0, 14, 15, 1}, {0, 15, 14, -1}, {0, 19, 10, -1}, {14, 0, 15, 1}, {14, 1, 14, -1}};
  for (const Cell& c : cells) {
    const OpeningCell& got = s.Cells[static_cast<size_t>(c.row)][static_cast<size_t>(c.col)];
    EXPECT_EQ(got.Value, c.value) << c.row << "," << c.col;
    EXPECT_EQ(got.Direction, c.direction) << c.row << "," << c.col;
  }
  FadedIn();
  Frame();
  // Cell (0, 0) shows opening 1: a 2 x 2 hole at (15, 15); black (and so
  // transparent) around it.
  EXPECT_EQ(At(15, 15), PictureColour(15, 15));
  EXPECT_EQ(At(16, 16), PictureColour(16, 16));
  EXPECT_EQ(At(14, 15), kBackground);
  EXPECT_EQ(At(17, 16), kBackground);
  // Cell (0, 14) shows opening 15: a hole of 30 from (449, 1).
  EXPECT_EQ(At(449, 1), PictureColour(449, 1));
  EXPECT_EQ(At(448, 1), kBackground);
  // The cells step on: (0, 0) grows to 2, (0, 14) turns at 15.
  EXPECT_EQ(s.Cells[0][0].Value, 2);
  EXPECT_EQ(s.Cells[0][14].Value, 14);
  EXPECT_EQ(s.Cells[0][14].Direction, -1);
}

TEST_F(BackdropTest, LetterboxBarsIgnoreAlphaAndLeaveTheQuadModeAsFound) {
  Open(64, 480);
  Prepare(6, 128);
  s.QuadFlags = 1;  // additive, as the script may ask
  FadedIn();
  Frame();
  EXPECT_EQ(At(5, 0), 0u);
  EXPECT_EQ(At(5, 9), 0u);
  EXPECT_EQ(At(5, 10), kBackground);
  EXPECT_EQ(At(5, 469), kBackground);
  EXPECT_EQ(At(5, 470), 0u);
  EXPECT_EQ(At(5, 479), 0u);
  EXPECT_FALSE(e.platform.quad_additive);
}

TEST_F(BackdropTest, FullScreenDesktopIsBlackAndStaticIsGrey) {
  Open(64, 48);
  Prepare(4, 100);
  EXPECT_EQ(BackdropDesktopSprite(e, s), 0);  // no desktop picture in full screen
  FadedIn();
  Frame();
  EXPECT_EQ(At(10, 10), 0u);
  EXPECT_EQ(At(63, 47), 0u);
  Prepare(5, 255);
  FadedIn();
  Frame();
  int grey = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint32_t c = At(x, y);
      if (c == kBackground) continue;
      ASSERT_EQ(c & 0xFF, (c >> 8) & 0xFF);
      ASSERT_EQ(c & 0xFF, (c >> 16) & 0xFF);
      ASSERT_GE(c & 0xFF, 55u);
      ++grey;
    }
  }
  EXPECT_GT(grey, 64 * 48 * 9 / 10);  // 100,001 points leave few gaps
}

TEST_F(BackdropTest, MissingPictureShowsNothing) {
  Open(64, 48);
  Prepare(0, 255);
  FadedIn();
  Frame();
  EXPECT_EQ(At(30, 30), kBackground);
  BackdropState unprepared;
  DrawBackdrop(e, unprepared);
  EXPECT_EQ(At(30, 30), kBackground);
}

}  // namespace
}  // namespace kalv
