/*
 * Runs sprites that walk, fall, bounce and wobble on a 200 x 100 screen, and checks their motion,
 * animation and pixels. Prepare writes the settings of a Walk and the image sheet into the demo
 * description and builds the walkers from them; tests then usually place walker 0 by hand and
 * draw. DrawWalkers moves the walkers as well as drawing them, so every call is one step of the
 * simulation. It also looks for wall and floor colours in the back buffer, so what is painted
 * there before the call affects the motion.
 */
#include <gtest/gtest.h>

#include "effects/walking_sprites.h"
#include "tests/layer_test_params.h"
#include "tests/test_engine.h"
#include "tests/text_picture.h"

namespace kalv {
namespace {

// All three channels differ, and it equals none of the wall and floor colours used below, so the
// plain background never counts as an obstacle.
constexpr uint32_t kBackground = 0x102030;

// Layer settings with quiet defaults: one full-size opaque walker, no spin, no wobble, no
// animation, and no wall or floor colour. A test changes only what it is about.
struct Walk {
  int32_t count = 1, scale = 100, wobble = 0, alpha = 100, spin = 0, floor_offset = 0;
  int32_t wall = kNoColour, floor = kNoColour, mirror = 0, frames = 0, delay = 0;
};

struct WalkersTest : ::testing::Test {
  Engine e;
  // Refers to state held by the engine, so e has to be declared first.
  WalkersState& s = StateOf<WalkersState>(e);

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 200, 100));
    // With this border FloorLine and Ceiling come out as 3, which goes into the y bounds expected
    // below.
    e.settings.BorderHeight = 2;
  }
  void Prepare(const Walk& w, const Surface& sheet) {
    using namespace field::Layer7Params;
    SetField(e.demo, Count, w.count);
    SetField(e.demo, Scale, w.scale);
    SetField(e.demo, WobbleSpeed, w.wobble);
    SetField(e.demo, AlphaPercent, w.alpha);
    SetField(e.demo, Spin, w.spin);
    SetField(e.demo, FloorOffset, w.floor_offset);
    SetField(e.demo, WallColour, w.wall);
    SetField(e.demo, FloorColour, w.floor);
    SetField(e.demo, MirrorOnTurn, w.mirror);
    SetField(e.demo, FrameCount, w.frames);
    SetField(e.demo, FrameDelay, w.delay);
    ASSERT_TRUE(SetImageSlot(e.demo, slot::Layer7Image, sheet));
    PrepareWalkers(e, s);
  }
  // Jumps to the end of the fade-in without drawing, since draws would move the walkers. It needs
  // the maximum that Prepare has set, so it comes after it.
  void FadedIn() { s.fader = Fader{0, s.fader.Maximum, s.fader.Maximum}; }
  void Frame() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, kBackground);
    DrawWalkers(e, s);
  }
  // Puts walker 0 at rest at (x, y), moving by (vx, vy).
  Walker& Place(float x, float y, float vx, float vy) {
    Walker& k = s.Walkers[0];
    k.X = x;
    k.Y = y;
    k.Vx = vx;
    k.Vy = vy;
    k.G = 0;
    return k;
  }
  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }
};

Surface Solid(int w, int h, Pixel colour) {
  Surface s(w, h);
  std::fill(s.pixels.begin(), s.pixels.end(), colour);
  return s;
}

TEST_F(WalkersTest, AlphaPercentInSinglePrecision) {
  struct Case {
    int32_t percent, level;
  } cases[] = {{50, 128}, {100, 255}, {0, 0}, {10, 26}, {200, 255}, {-5, 0}};
  // 50 percent of 255 is 127.5 and gives 128, 10 percent is 25.5 and gives 26; results outside 0
  // to 255 are held at the ends.
  for (const Case& c : cases) {
    Walk w;
    w.alpha = c.percent;
    Prepare(w, Solid(4, 4, 0xFFFFFF));
    EXPECT_EQ(s.fader.Maximum, c.level) << c.percent;
  }
}

TEST_F(WalkersTest, WalkerAtHalfAlphaBlendsWithLevel128) {
  Walk w;
  w.alpha = 50;
  Prepare(w, Solid(4, 4, 0xFFFFFF));
  for (int i = 0; i < 60; ++i) DrawWalkers(e, s);
  ASSERT_EQ(s.fader.Level, 128);
  // The 60 draws that completed the fade also moved the walker, so it is put in place only now.
  Place(100, 50, 0, 0);
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, 0);
  DrawWalkers(e, s);
  // White over black at 128 / 255 (127 would show 0x7F).
  EXPECT_EQ(At(100, 50), 0x808080u);
}

TEST_F(WalkersTest, PlacementAndBounds) {
  Walk w;
  w.count = 40;
  w.scale = 50;
  Prepare(w, Solid(20, 10, 0xFFFFFF));
  ASSERT_EQ(s.Walkers.size(), 40u);
  EXPECT_EQ(s.FloorLine, 3);
  EXPECT_EQ(s.Ceiling, 3);
  int left = 0;
  for (const Walker& k : s.Walkers) {
    EXPECT_FLOAT_EQ(k.W, 10.0f);
    EXPECT_FLOAT_EQ(k.H, 5.0f);
    // The bounds keep the whole walker on screen: half its width of 10 away from either side, 5
    // and 200 - 5 = 195.
    EXPECT_EQ(k.XMin, 5);
    EXPECT_EQ(k.XMax, 195);
    EXPECT_EQ(k.YMax, 94);  // 100 - 2.5 - 3 = 94.5, rounded to the even 94
    EXPECT_GE(k.X, 0.0f);
    EXPECT_LE(k.X, 195.0f);
    EXPECT_GE(k.Y, 94.0f);
    EXPECT_LE(k.Y, 124.0f);
    EXPECT_TRUE(std::fabs(k.Vx) == 1.05f || std::fabs(k.Vx) == 1.3f || std::fabs(k.Vx) == 1.55f ||
                std::fabs(k.Vx) == 1.8f);
    if (k.Vx < 0) ++left;
  }
  // Without mirroring about half start to the left.
  EXPECT_GT(left, 5);
  EXPECT_LT(left, 35);
}

TEST_F(WalkersTest, NegativeScaleGivesTwentyFiveToAHundredPercent) {
  Walk w;
  // Each walker gets its own scale in the range; it takes many of them for some to come close to
  // both ends.
  w.count = 200;
  w.scale = -100;
  Prepare(w, Solid(4, 4, 0xFFFFFF));
  float lo = 1000, hi = 0;
  for (const Walker& k : s.Walkers) {
    lo = std::min(lo, k.Scale);
    hi = std::max(hi, k.Scale);
  }
  EXPECT_GE(lo, 25.0f);
  EXPECT_LE(hi, 100.0f);
  EXPECT_LT(lo, 35.0f);
  EXPECT_GT(hi, 90.0f);
}

TEST_F(WalkersTest, CountIsBoundedByTheSpriteBudget) {
  Walk w;
  w.count = 100000;
  w.frames = 12;
  Prepare(w, Solid(48, 4, 0xFFFFFF));
  // Each walker has its own sprite for every frame, so the budget is shared out by twelves,
  // rounded down. The 48-pixel sheet gives twelve frames of 4 pixels.
  EXPECT_EQ(s.Walkers.size(), static_cast<size_t>(kMaxWalkerSprites / 12));
  EXPECT_EQ(s.Frames.size(), s.Walkers.size() * 12);
  EXPECT_EQ(FindWalker(s, -1), nullptr);
  EXPECT_EQ(FindWalker(s, static_cast<int32_t>(s.Walkers.size())), nullptr);
  EXPECT_NE(FindWalker(s, 0), nullptr);
}

TEST_F(WalkersTest, TurnsAtTheEdgesAwayFromThem) {
  Walk w;
  w.spin = 3;
  w.mirror = 1;
  // Left half red, right half green: mirroring shows.
  Prepare(w, FromPicture({"aabb", "aabb"}));
  // The walker is 4 pixels wide, so x runs from 2 to 198. In each case the spin ends with the sign
  // of the final direction, and the image is mirrored only when the walker actually turns.
  struct Case {
    float x, vx;
    float want_vx;
    int32_t want_spin;
    bool mirrored;
  } cases[] = {
      {100, 1.3f, 1.3f, 3, false},   // free
      {198, 1.3f, -1.3f, -3, true},  // at x max
      {1, -1.3f, 1.3f, 3, true},     // at x min
      // Already past the right edge, walking back: kept, not mirrored again.
      {199, -1.3f, -1.3f, -3, false},
  };
  for (const Case& c : cases) {
    // Mirroring changes the sprite's texture in place, so each case needs a fresh one.
    Prepare(w, FromPicture({"aabb", "aabb"}));
    FadedIn();
    const int32_t sprite = s.Walkers[0].Quad;
    const Pixel before = FindSprite(e.platform, static_cast<uint32_t>(sprite))->texture->surface.At(0, 0);
    Place(c.x, 50, c.vx, 0);
    Frame();
    SCOPED_TRACE(::testing::Message() << "x " << c.x << " vx " << c.vx);
    EXPECT_EQ(s.Walkers[0].Vx, c.want_vx);
    EXPECT_EQ(s.Walkers[0].Spin, c.want_spin);
    const Pixel after = FindSprite(e.platform, static_cast<uint32_t>(sprite))->texture->surface.At(0, 0);
    EXPECT_EQ(after != before, c.mirrored);
  }
}

TEST_F(WalkersTest, ScriptMirrorRequestTwoFlipsTopToBottom) {
  Walk w;
  Prepare(w, FromPicture({"aa", "bb"}));
  const auto sprite = static_cast<uint32_t>(s.Walkers[0].Quad);
  s.Walkers[0].MirrorRequest = 2;
  Place(100, 50, 1, 0);
  DrawWalkers(e, s);
  EXPECT_EQ(ToPicture(FindSprite(e.platform, sprite)->texture->surface), (Picture{"bb", "aa"}));
  // The request is cleared once it is served; left standing, it would flip the sprite again on the
  // next draw.
  EXPECT_EQ(s.Walkers[0].MirrorRequest, 0);
}

TEST_F(WalkersTest, LandsOnTheFloorColourOfEarlierLayers) {
  Walk w;
  w.floor = 0x00FF00;
  Prepare(w, Solid(4, 4, 0xFFFFFF));
  FadedIn();
  Place(100, 50, 0, 1);
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, kBackground);
  // A floor line two rows below the walker's bottom (50 + 2).
  for (int x = 0; x < 200; ++x) e.platform.back_buffer.Row(54)[x] = PixelFromColour(0x00FF00);
  // Drawn directly and not through Frame, which would clear the floor line away first.
  DrawWalkers(e, s);
  const Walker& k = s.Walkers[0];
  // Landed: y moved down by d = 2, then up by its new speed.
  EXPECT_LT(k.Vy, 0.0f);
  // Landing sets -2.75, and the same frame already adds its 0.15 of gravity, so -2.6 is what
  // remains.
  EXPECT_FLOAT_EQ(k.G, -2.75f + 0.15f);
  EXPECT_FLOAT_EQ(k.Y, 50.0f + 2.0f + k.Vy + k.G);
}

TEST_F(WalkersTest, OffScreenPixelsMatchNoFloorColour) {
  Walk w;
  w.floor = 0;  // black: what reading outside the screen would give
  Prepare(w, Solid(4, 4, 0xFFFFFF));
  FadedIn();
  Walker& k = Place(100, 50, 0, 0.5f);
  k.YMax = 1000;  // let it go below the screen
  // The walker's bottom is at 99 + 2 = 101, below the last row 99, so the floor test looks at
  // pixels that do not exist.
  k.Y = 99;
  Frame();
  EXPECT_EQ(s.Walkers[0].G, 0.0f);  // no landing
  EXPECT_EQ(s.Walkers[0].Vy, 0.5f);
}

TEST_F(WalkersTest, WallTestsDifferByDirection) {
  Walk w;
  w.wall = 0x0000FF;
  w.wobble = 10;
  Prepare(w, Solid(10, 10, 0xFFFFFF));
  FadedIn();
  struct Case {
    int wall_x;
    float vx;
    float want_vx;
    bool wobbles;
  } cases[] = {
      // Walker from x 95 to 105. Moving right: columns 102-105, inside.
      {104, 1.3f, -1.3f, false},
      {106, 1.3f, 1.3f, false},
      // Moving left: columns 92-95, up to three outside the left edge.
      {92, -1.3f, 1.3f, true},
      {91, -1.3f, -1.3f, false},
  };
  for (const Case& c : cases) {
    Place(100, 50, c.vx, 0);
    // A wobble left by the previous case would make the check of WobbleSizeX fail for a walker
    // that touched nothing.
    s.Walkers[0].WobbleSizeX = s.Walkers[0].WobbleSizeY = 0;
    s.Walkers[0].WobbleX = s.Walkers[0].WobbleY = 0;
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, kBackground);
    for (int y = 0; y < 100; ++y) e.platform.back_buffer.Row(y)[c.wall_x] = PixelFromColour(0x0000FF);
    DrawWalkers(e, s);
    SCOPED_TRACE(::testing::Message() << "wall at " << c.wall_x << " vx " << c.vx);
    EXPECT_EQ(s.Walkers[0].Vx, c.want_vx);
    EXPECT_EQ(s.Walkers[0].WobbleSizeX > 0.0f, c.wobbles);
  }
}

TEST_F(WalkersTest, AnimationStepsWhenTheCounterReachesTheDelay) {
  Walk w;
  w.frames = 4;
  w.delay = 2;
  Prepare(w, FromPicture({"abcd"}));
  Walker& k = s.Walkers[0];
  // A counter that already stands at the delay still animates.
  k.FrameDelayCounter = 2;
  k.CurrentFrame = 3;
  DrawWalkers(e, s);
  EXPECT_EQ(k.FrameDelayCounter, 0);
  EXPECT_EQ(k.CurrentFrame, 0);  // past the last frame: back to 0
  EXPECT_EQ(k.Quad, s.Frames[0]);
  // The counter restarted at 0, so this draw only brings it to 1. The next reaches the delay of 2
  // and steps to frame 1: one step every two draws.
  DrawWalkers(e, s);
  EXPECT_EQ(k.CurrentFrame, 0);
  DrawWalkers(e, s);
  EXPECT_EQ(k.CurrentFrame, 1);
  EXPECT_EQ(k.Quad, s.Frames[1]);
}

TEST_F(WalkersTest, AnimationRunsFromTheFirstToBeforeTheEndFrame) {
  Walk w;
  w.frames = 4;
  w.delay = 0;
  Prepare(w, FromPicture({"abcd"}));
  Walker& k = s.Walkers[0];
  EXPECT_EQ(k.FirstFrame, 0);
  EXPECT_EQ(k.EndFrame, 4);
  // Narrowed (as the script may): frames 1 and 2 only.
  k.FirstFrame = 1;
  // The end frame itself is not shown. With delay 0 every draw steps, so the eight draws show 2,
  // 1, 2, 1 and so on, four times each.
  k.EndFrame = 3;
  k.CurrentFrame = 1;
  int seen[4] = {0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    DrawWalkers(e, s);
    ASSERT_GE(k.CurrentFrame, 0);
    ASSERT_LT(k.CurrentFrame, 4);
    ++seen[k.CurrentFrame];
  }
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 4);
  EXPECT_EQ(seen[2], 4);
  EXPECT_EQ(seen[3], 0);
}

TEST_F(WalkersTest, NewScaleResizesTheWalkerAndItsBounds) {
  Walk w;
  w.count = 2;
  Prepare(w, Solid(20, 10, 0xFFFFFF));
  s.Walkers[1].X = 195;
  // At 200 percent the 20 x 10 image becomes 40 x 20, so x max is 200 - 20 = 180 and y max 100 -
  // 10 - 3 = 87.
  SetWalkerScale(e, s, 1, 200.0f);
  const Walker& k = s.Walkers[1];
  EXPECT_FLOAT_EQ(k.W, 40.0f);
  EXPECT_FLOAT_EQ(k.H, 20.0f);
  EXPECT_EQ(k.XMax, 180);
  EXPECT_EQ(k.YMax, 100 - 10 - 3);
  EXPECT_FLOAT_EQ(k.X, 180.0f);  // moved in from beyond the new x max
  // The quad that gets drawn has to follow the new size too, not just the walker's own fields.
  const QuadCorners& q = FindQuad(e.platform, static_cast<uint32_t>(k.Quad))->corners;
  EXPECT_FLOAT_EQ(q.x[1] - q.x[0], 40.0f);
  EXPECT_FLOAT_EQ(s.Walkers[0].W, 20.0f);  // the others keep theirs
  SetWalkerScale(e, s, 2, 50.0f);          // no such walker: nothing happens
  SetWalkerScale(e, s, -1, 50.0f);
}

TEST_F(WalkersTest, WobbleEndsAndShrinksToZero) {
  Walk w;
  w.wobble = 37;
  Prepare(w, Solid(10, 10, 0xFFFFFF));
  Walker& k = Place(100, 200, 0, 0);  // below y max: lands and starts a wobble
  DrawWalkers(e, s);
  EXPECT_GT(k.WobbleSizeX, 0.0f);
  for (int i = 0; i < 200; ++i) {
    // Put back in mid-air before each draw, the walker cannot land again, which would start a new
    // wobble and keep the sizes above zero.
    Place(100, 40, 0, 0);
    DrawWalkers(e, s);
  }
  EXPECT_EQ(k.WobbleSizeX, 0.0f);
  EXPECT_EQ(k.WobbleSizeY, 0.0f);
  EXPECT_EQ(k.WobbleX, 0.0f);
  EXPECT_EQ(k.WobbleY, 0.0f);
}

TEST_F(WalkersTest, MissingSheetGivesEmptyWalkers) {
  Walk w;
  w.count = 3;
  Prepare(w, Solid(4, 4, 0xFFFFFF));
  // The slot is blanked after a good preparation, so the second one must also drop the sprites of
  // the first. PrepareWalkers is called directly because Prepare would write a sheet again.
  std::fill(e.demo.SlotBytes(slot::Layer7Image).begin(), e.demo.SlotBytes(slot::Layer7Image).end(), uint8_t{0});
  PrepareWalkers(e, s);
  FadedIn();
  Frame();
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(At(x, y), kBackground);
}

}  // namespace
}  // namespace kalv
