/*
 * Draws the late effect on a 640 x 480 test screen and reads the back buffer pixel by pixel. A
 * test writes the effect's five integers into the demo's slot and prepares the effect, which reads
 * them and takes any frozen picture from the screen; each frame then clears the screen and draws.
 * Frame rate and screen contents must be set before preparing, because the frame count and the
 * frozen picture are fixed there. The engine's state carries the countdown and the bar's fill from
 * frame to frame.
 */
#include <gtest/gtest.h>

#include "tests/test_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "effects/interference_screen.h"
#include "platform/backend/backend.h"
#include "platform/platform.h"
#include "shell/engine.h"

namespace kalv {
namespace {

// Magenta is cleared in before each frame, so a pixel that still has it was not drawn on.
constexpr uint32_t kBackground = 0xFF00FF;  // engine colour

// The defaults give one second of stripes without a frozen picture. Mode 1 draws stripes, 2 the
// progress bar; the test with 7 shows another mode drawing nothing.
struct Params {
  int32_t start_tick = 0, seconds = 1, key_colour = 0, colour = 0xFFFFFF, mode = 1;
};

struct InterferenceTest : ::testing::Test {
  Engine e;

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 640, 480));
    e.settings.EffectiveFrameRate = 60;
    e.settings.LateEffectOn = 1;
  }

  void Prepare(const Params& a) {
    const int32_t values[5] = {a.start_tick, a.seconds, a.key_colour, a.colour, a.mode};
    // The values lie four bytes apart in the order of the array: seconds at offset 4, mode at
    // offset 16.
    for (uint32_t i = 0; i < 5; ++i) e.demo.WriteInt(slot::LateEffectParams.offset + 4 * i, values[i]);
    PrepareInterference(e, StateOf<InterferenceScreen>(e));
  }

  void Clear(uint32_t colour = kBackground) {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, colour);
  }

  void Frame() {
    Clear();
    DrawInterference(e, StateOf<InterferenceScreen>(e));
  }

  // Engine colours hold red in the low byte: 0x0000FF is pure red.
  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }

  // Every pixel of the screen passes `test`.
  template <typename Test>
  void ExpectEveryPixel(Test test) {
    // Looks at all 480 rows but only every seventh column, enough for horizontal stripes. The
    // assertion leaves the helper at the first bad pixel, so one failure does not flood the log.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; x += 7) ASSERT_TRUE(test(At(x, y))) << x << "," << y << ": " << std::hex << At(x, y);
  }
};

// --- Stripes ----------------------------------------------------------------------

TEST_F(InterferenceTest, ColourZeroGivesBlackScreen) {
  Prepare(Params{0, 1, 0, 0, 1});
  Frame();
  ExpectEveryPixel([](uint32_t c) { return c == 0; });
}

TEST_F(InterferenceTest, BlueLimitZeroGivesOnlyReds) {
  Prepare(Params{0, 1, 0, 0x0000FF, 1});
  Frame();
  ExpectEveryPixel([](uint32_t c) { return (c & 0xFFFF00) == 0; });
  // Red varies from stripe to stripe.
  uint32_t reds_seen = 0;
  // Sorts red into 32 levels by its top five bits and sets one bit for each level met: red 72
  // gives 72 >> 3 = 9, so bit 9. At least nine levels must turn up.
  for (int y = 0; y < 480; ++y) reds_seen |= 1u << ((At(0, y) & 0xFF) >> 3);
  EXPECT_GT(std::popcount(reds_seen), 8);
}

TEST_F(InterferenceTest, FullColourLimitGivesRandomColoursInWholeRows) {
  Prepare(Params{0, 1, 0, 0xFFFFFF, 1});
  Frame();
  bool green = false, blue = false;
  for (int y = 0; y < 480; ++y) {
    const uint32_t c = At(0, y);
    ASSERT_NE(c, kBackground) << y;
    if (c & 0xFF00) green = true;
    if (c & 0xFF0000) blue = true;
    for (int x = 1; x < 640; x += 13) ASSERT_EQ(At(x, y), c) << "stripes span the row, y " << y;
  }
  EXPECT_TRUE(green);
  EXPECT_TRUE(blue);
}

TEST_F(InterferenceTest, SameSeedSameStripes) {
  Prepare(Params{0, 1, 0, 0xFFFFFF, 1});
  Frame();
  const Surface first = e.platform.back_buffer;
  // The first frame ran on the generator as the test screen left it. Seeding with 1 must bring
  // back the same picture, so the stripes may not depend on how many frames went before.
  SeedRandom(e.platform, 1);
  Frame();
  EXPECT_EQ(first.pixels, e.platform.back_buffer.pixels);
}

// --- Frozen picture -----------------------------------------------------------------

TEST_F(InterferenceTest, FrozenPictureShowsStripesThroughKeyColour) {
  // The picture on screen when the interlude starts: green left, a colour right.
  Clear(0x00FF00);
  if (StartDrawing(e.platform, DrawOutputKind::BackBuffer)) {
    // Covers columns 320 to 639, so 319 and 320 are the two sides of the edge checked below.
    DrawBox(e.platform, 320, 0, 320, 480, 0x123456);
    StopDrawing(e.platform);
  }
  Prepare(Params{5, 1, 0x00FF00, 0, 1});
  ASSERT_EQ(StateOf<InterferenceScreen>(e).HasFrozenPicture, 1);
  // Each frame clears to magenta first, so the right half can only come from the picture kept at
  // preparing, not from what was left on the screen.
  for (int frame = 0; frame < 2; ++frame) {
    Frame();
    for (int y = 0; y < 480; y += 3) {
      EXPECT_EQ(At(10, y), 0u) << y;      // black stripes through the key colour
      EXPECT_EQ(At(319, y), 0u) << y;
      EXPECT_EQ(At(320, y), 0x123456u) << y;  // the frozen picture stays still
      EXPECT_EQ(At(639, y), 0x123456u) << y;
    }
  }
}

// With every object number taken, the frozen picture is switched off: the
// live sprite under the last number handed out keeps its pixels.
TEST_F(InterferenceTest, NoNumberLeftFreezesNothingAndOverwritesNothing) {
  e.helpers.LastObjectNumber = static_cast<int32_t>(kMaxObjectNumber);
  ASSERT_TRUE(CreateSprite(e.platform, kMaxObjectNumber, 2, 2, kSpritePlain));
  ASSERT_TRUE(StartDrawing(e.platform, DrawOutputKind::Sprite, kMaxObjectNumber));
  DrawBox(e.platform, 0, 0, 2, 2, 0x0000FF);
  StopDrawing(e.platform);
  Clear(0x00FF00);
  Prepare(Params{5, 1, 0x00FF00, 0, 1});
  EXPECT_EQ(StateOf<InterferenceScreen>(e).HasFrozenPicture, 0);
  // A frozen picture made under this number would have replaced the 2 x 2 sprite or painted over
  // its red.
  ASSERT_EQ(SpriteWidth(e.platform, kMaxObjectNumber), 2);
  EXPECT_EQ(ColourFromPixel(FindSprite(e.platform, kMaxObjectNumber)->texture->surface.At(1, 1)), 0x0000FFu);
  Frame();  // the stripes alone
  EXPECT_EQ(At(10, 10), 0u);
}

TEST_F(InterferenceTest, FrozenPictureKeyColourZeroKeepsBlackTransparent) {
  Clear(0x000000);
  if (StartDrawing(e.platform, DrawOutputKind::BackBuffer)) {
    DrawBox(e.platform, 0, 0, 640, 100, 0x445566);
    StopDrawing(e.platform);
  }
  Prepare(Params{1, 1, 0, 0x0000FF, 1});
  ASSERT_EQ(StateOf<InterferenceScreen>(e).HasFrozenPicture, 1);
  Frame();
  uint32_t red_rows = 0;
  for (int y = 0; y < 480; ++y) {
    if (y < 100) {
      EXPECT_EQ(At(200, y), 0x445566u) << y;
    } else {
      EXPECT_EQ(At(200, y) & 0xFFFF00, 0u) << y;
      // A random stripe may itself come out black, so the test asks for some red rows, not for red
      // in each.
      if (At(200, y) != 0) ++red_rows;
    }
  }
  EXPECT_GT(red_rows, 0u);
}

TEST_F(InterferenceTest, StartTickZeroFreezesNothing) {
  Clear(0x00FF00);
  Prepare(Params{0, 1, 0x00FF00, 0, 1});
  EXPECT_EQ(StateOf<InterferenceScreen>(e).HasFrozenPicture, 0);
  EXPECT_FALSE(SpriteExists(e.platform, static_cast<uint32_t>(StateOf<InterferenceScreen>(e).Sprite)));
  Frame();
  EXPECT_EQ(At(600, 200), 0u);
}

// --- Progress bar ---------------------------------------------------------------------

// 640 x 480: the frame at x 128, y 225, 384 x 30; the black inside from
// (131, 228), 378 x 24; the fill from (134, 230), 20 high, up to 372 wide.
TEST_F(InterferenceTest, ProgressBarGeometry) {
  const uint32_t bar = 0x30C0F0;
  Prepare(Params{0, 2, 0, static_cast<int32_t>(bar), 2});
  ASSERT_EQ(StateOf<InterferenceScreen>(e).RemainingFrames, 120);
  float last_fill = 0;
  for (int frame = 1; frame <= 62; ++frame) {
    // Read before drawing, which counts it down: frame 1 sees 120, frame 61 sees 60 and frame 62
    // sees 59, the first below one second.
    const int32_t remaining_before = StateOf<InterferenceScreen>(e).RemainingFrames;
    Frame();
    const float fill = StateOf<InterferenceScreen>(e).Fill;
    ASSERT_GE(fill, last_fill);
    last_fill = fill;
    // Rounded to whole pixels, since the column just right of the fill must still be black.
    const int fill_w = static_cast<int>(std::nearbyint(fill));
    // Outer frame.
    ASSERT_EQ(At(128, 225), bar);
    ASSERT_EQ(At(511, 254), bar);
    ASSERT_EQ(At(130, 240), bar);
    ASSERT_EQ(At(509, 240), bar);
    ASSERT_EQ(At(300, 227), bar);
    ASSERT_EQ(At(300, 252), bar);
    ASSERT_EQ(At(127, 225), kBackground);
    ASSERT_EQ(At(512, 254), kBackground);
    ASSERT_EQ(At(128, 224), kBackground);
    ASSERT_EQ(At(128, 255), kBackground);
    // Black inside, fill from x 134.
    ASSERT_EQ(At(131, 228), 0u);
    ASSERT_EQ(At(508, 251), 0u);
    ASSERT_EQ(At(133, 235), 0u);
    ASSERT_EQ(At(134, 229), 0u);
    ASSERT_EQ(At(134, 250), 0u);
    if (fill_w > 0) {
      ASSERT_EQ(At(134, 230), bar);
      ASSERT_EQ(At(134 + fill_w - 1, 249), bar);
    }
    ASSERT_EQ(At(134 + fill_w, 240), 0u) << "frame " << frame;
    // Full (372 wide) at the latest once less than a second is left.
    if (remaining_before < 60) {
      ASSERT_EQ(fill, 372.0f) << "frame " << frame;
      // The last filled column is 134 + 372 - 1 = 505.
      ASSERT_EQ(At(505, 240), bar);
      ASSERT_EQ(At(506, 240), 0u);
    } else {
      // The fill grows by at most 2.8 pixels a frame, with 0.01 allowed for float rounding. At
      // frame 61 it is thus no wider than about 171, and frame 62 jumps to 372.
      ASSERT_LE(fill, 2.8f * static_cast<float>(frame) + 0.01f) << "frame " << frame;
    }
  }
}

TEST_F(InterferenceTest, ProgressBarStopsAtFullWidth) {
  Prepare(Params{0, 1000, 0, 0xFFFFFF, 2});
  // Half a pixel short of full, so the next step would overshoot without a limit. With 1000
  // seconds, 60000 frames, the last-second rule stays out of play.
  StateOf<InterferenceScreen>(e).Fill = 371.5f;
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(StateOf<InterferenceScreen>(e).Fill, 372.0f);
  EXPECT_EQ(At(505, 240), 0xFFFFFFu);
  EXPECT_EQ(At(506, 240), 0u);
}

// --- Duration -----------------------------------------------------------------------

TEST_F(InterferenceTest, SecondsTimesFrameRateFramesThenOff) {
  // Set before preparing, so that one second becomes 50 frames instead of 60.
  e.settings.EffectiveFrameRate = 50;
  Prepare(Params{0, 1, 0, 0, 1});
  for (int frame = 1; frame <= 49; ++frame) {
    Frame();
    ASSERT_EQ(e.settings.LateEffectOn, 1) << frame;
  }
  Frame();
  EXPECT_EQ(e.settings.LateEffectOn, 0);
  EXPECT_EQ(At(0, 0), 0u);  // the last frame was still drawn
  Frame();
  EXPECT_EQ(At(0, 0), kBackground);  // ended for good
}

TEST_F(InterferenceTest, ZeroSecondsDrawsOneFrame) {
  // 0 seconds times 60 is 0 frames, yet one frame is drawn before the effect switches itself off.
  Prepare(Params{0, 0, 0, 0, 1});
  Frame();
  EXPECT_EQ(At(320, 240), 0u);
  EXPECT_EQ(e.settings.LateEffectOn, 0);
  Frame();
  EXPECT_EQ(At(320, 240), kBackground);
}

TEST_F(InterferenceTest, OtherModesOnlyCountDown) {
  Prepare(Params{0, 1, 0, 0, 7});
  for (int frame = 1; frame <= 59; ++frame) Frame();
  EXPECT_EQ(At(320, 240), kBackground);
  EXPECT_EQ(e.settings.LateEffectOn, 1);
  Frame();
  EXPECT_EQ(e.settings.LateEffectOn, 0);
}

TEST_F(InterferenceTest, PreparesOnceAndNeedsPreparing) {
  Frame();  // not prepared: nothing
  EXPECT_EQ(At(320, 240), kBackground);
  EXPECT_EQ(e.settings.LateEffectOn, 1);
  Prepare(Params{0, 1, 0, 0, 1});
  Frame();
  EXPECT_EQ(StateOf<InterferenceScreen>(e).RemainingFrames, 59);
  // Taken over, these values would give 9 x 60 = 540 frames and mode 2.
  Prepare(Params{0, 9, 0, 0, 2});  // later calls change nothing
  EXPECT_EQ(StateOf<InterferenceScreen>(e).RemainingFrames, 59);
  EXPECT_EQ(StateOf<InterferenceScreen>(e).Mode, 1);
}

TEST_F(InterferenceTest, StartTickIsFirstInteger) {
  e.demo.WriteInt(slot::LateEffectParams.offset, 42);
  EXPECT_EQ(LateEffectStartTick(e.demo), 42);
}

// --- Robustness -------------------------------------------------------------------------

TEST(InterferenceRandom, RandomParametersNeverFail) {
  // A fixed seed, so a failing iteration comes back on the next run.
  std::mt19937 rng(4242);
  for (int iteration = 0; iteration < 200; ++iteration) {
    Engine e;
    ASSERT_TRUE(OpenTestScreen(e, 640, 480, static_cast<uint32_t>(iteration)));
    // Half the rates span all 32 bits, negatives included; the others are 0 to 99.
    e.settings.EffectiveFrameRate = static_cast<int32_t>(rng() % 2 ? rng() : rng() % 100);
    e.settings.LateEffectOn = 1;
    for (uint8_t& b : e.demo.SlotBytes(slot::LateEffectParams)) b = static_cast<uint8_t>(rng());
    // Random bytes hardly ever hit a drawing mode or a short duration, so half the runs force mode
    // 1 or 2 and half force -1, 0 or 1 seconds.
    if (rng() % 2) e.demo.WriteInt(slot::LateEffectParams.offset + 0x10, static_cast<int32_t>(1 + rng() % 2));
    if (rng() % 2) e.demo.WriteInt(slot::LateEffectParams.offset + 0x04, static_cast<int32_t>(rng() % 3) - 1);
    PrepareInterference(e, StateOf<InterferenceScreen>(e));
    int drawn = 0;
    for (int frame = 0; frame < 30; ++frame) {
      if (e.settings.LateEffectOn == 0) break;
      DrawInterference(e, StateOf<InterferenceScreen>(e));
      ++drawn;
    }
    // It runs for its frames and then stays off.
    const int64_t frames = std::clamp<int64_t>(int64_t{StateOf<InterferenceScreen>(e).Seconds} * e.settings.EffectiveFrameRate,
                                               INT32_MIN, INT32_MAX);
    // At least one frame is drawn, and the loop stops looking after 30: 1 second at rate 20 gives
    // 20, -1 second gives 1, and 1 second at rate 99 gives 30.
    EXPECT_EQ(drawn, std::clamp<int64_t>(frames, 1, 30)) << "iteration " << iteration;
  }
}

}  // namespace
}  // namespace kalv
