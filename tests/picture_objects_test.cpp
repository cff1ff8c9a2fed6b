/*
 * Tests the layer that shows pictures as placed, scaled, turned, moving, tiled or animated objects
 * by reading pixels back from the drawn screen. A test stores encoded images and object records in
 * the demo description, has PreparePictureObjects build the objects from them, then draws frames
 * and compares single pixels with colours that tell which texel landed there. Records must
 * therefore be written before preparing, while the grid and quad fields, which the test record
 * lacks, are set on the prepared objects. Drawing also moves, turns and animates an object, so the
 * number of frames drawn is part of the expected values. Animation follows the platform's clock,
 * which the tests advance themselves or leave to the frame loop of a whole show.
 */
#include <gtest/gtest.h>

#include "tests/test_engine.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "demos/default_demo.h"
#include "effects/picture_objects.h"
#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"
#include "platform/jcalg1/jcalg1.h"
#include "platform/platform.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"

namespace kalv {
namespace {

constexpr uint32_t kBackground = 0xFF00FF;  // engine colour not used by the pictures

// Texel (x, y) of the test pictures: its own colour, never black (black is
// the quads' transparent colour) nor the background.
uint32_t TexelColour(int x, int y) {
  // x fills the low byte, y the next one, and the fixed 0x80 in the third keeps texel (0, 0) from
  // being black. Coordinates repeat after 256: column 300 has the colour of column 44, so one
  // matching pixel fixes a position only up to a multiple of 256 texels.
  return static_cast<uint32_t>(x & 0xFF) | (static_cast<uint32_t>(y & 0xFF) << 8) | (0x80u << 16);
}

Surface Picture(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = PixelFromColour(TexelColour(x, y));
  return s;
}

// Each frame adds 10 to the third byte, from 0x102030 for frame 0 to 0x1A2030 for frame 1. Frames
// 0 to 23 fit in 24 bits (16 + 10 * 23 = 246); a longer sheet needs another formula.
uint32_t FrameColour(int f) { return 0x102030u + static_cast<uint32_t>(f) * 0x0A0000u; }

// A sheet of `count` solid 10 x 10 frames, in rows of 8 when 8 or more.
Surface Sheet(int count) {
  // The layout has to match how the layer cuts a sheet into frames. Ten frames give 8 per row and
  // (10 + 7) / 8 = 2 rows, an 80 x 20 picture with six cells unused; five frames give one row of
  // 50 x 10. The count must be at least 1, as it is also the divisor below.
  const int per_row = count >= 8 ? 8 : count;
  const int rows = (count + per_row - 1) / per_row;
  Surface s(per_row * 10, rows * 10);
  for (int f = 0; f < count; ++f)
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) s.Row((f / per_row) * 10 + y)[(f % per_row) * 10 + x] = PixelFromColour(FrameColour(f));
  return s;
}

// The settings of one object in convenient order; SetObject puts them in their stored places. The
// defaults describe an opaque, still, unturned picture at 100 percent size in the middle of the
// 640 x 480 screen, so a test sets only what it is about.
struct Record {
  int32_t on = 1;
  float x = 320, y = 240;
  int32_t animated = 0, frame_count = 0, frame_time = 0, first_frame = 0, end_frame = 0, alpha = 255;
  float scale = 100, angle = 0;
  int32_t motion = 0;
  float speed = 0;
};

// Holds an engine with an open 640 x 480 test screen and writes the layer's input into its demo
// description. Images are packed one behind the other in the picture area, and several objects may
// be given the same offset.
struct PictureObjectsTest : ::testing::Test {
  Engine e;
  uint32_t next_free = 0;  // where the next image goes in the picture area

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 640, 480));
  }

  // Stores the bytes in the picture area and returns their offset.
  int32_t AddBytes(const std::vector<uint8_t>& bytes) {
    // The returned offset counts from the start of the picture area, not of the whole description;
    // that is the form in which an object refers to its image.
    std::span<uint8_t> area = e.demo.SlotBytes(slot::Layer23Pictures);
    EXPECT_LE(next_free + bytes.size(), area.size());
    std::copy(bytes.begin(), bytes.end(), area.begin() + next_free);
    const auto at = static_cast<int32_t>(next_free);
    next_free += static_cast<uint32_t>(bytes.size());
    return at;
  }
  int32_t AddImage(const Surface& s) { return AddBytes(EncodePng(s)); }

  // An object's input is split over two slots: the image offset is word i of Layer23Params,
  // everything else is record i of Layer23ParamsMore. The stride has to be 52 bytes, since 13
  // words are copied and the last float ends at 0x34.
  void SetObject(int i, int32_t offset, const Record& r) {
    e.demo.WriteInt(slot::Layer23Params.offset + 4 * static_cast<uint32_t>(i), offset);
    uint8_t bytes[field::Layer23ParamsMore::Object::kRun.stride];
    // The zeros at words 1, 2, 9, 10 and 12 only hold the places of x, y, scale, angle and speed.
    // Those are floats and are copied in below bit by bit, because listing them here would convert
    // them to integers.
    const int32_t ints[] = {r.on, 0, 0, r.animated, r.frame_count, r.frame_time, r.first_frame, r.end_frame, r.alpha,
                            0,    0, r.motion, 0};
    std::memcpy(bytes, ints, sizeof bytes);
    std::memcpy(bytes + 0x04, &r.x, 4);
    std::memcpy(bytes + 0x08, &r.y, 4);
    std::memcpy(bytes + 0x24, &r.scale, 4);
    std::memcpy(bytes + 0x28, &r.angle, 4);
    std::memcpy(bytes + 0x30, &r.speed, 4);
    std::span<uint8_t> recs = e.demo.SlotBytes(slot::Layer23ParamsMore);
    std::copy(bytes, bytes + field::Layer23ParamsMore::Object::kRun.stride, recs.begin() + field::Layer23ParamsMore::Object::kRun.stride * static_cast<uint32_t>(i));
  }

  // Draws one frame on a fresh background, which also advances motion by one step. The clock is
  // not moved, so a test that wants the animation to go on calls SleepMs before this.
  void Frame() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, kBackground);
    DrawPictureObjects(e, StateOf<PictureObjects>(e));
  }

  // A reference into the layer's own state, so a field changed through it counts from the next
  // draw on.
  PictureObject& Object(int i) { return StateOf<PictureObjects>(e).Objects[static_cast<size_t>(i)]; }
  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }
};

// --- Start-up ended early ------------------------------------------------------

TEST_F(PictureObjectsTest, ObjectsLeftWhenTheShowIsAskedToEndAreNeitherUnpackedNorDecoded) {
  HeadlessOptions options;
  options.end_on_interrupt = true;  // Ctrl+C asks the show to end, as in the player
  // Replaces the platform opened in SetUp, because the reaction to Ctrl+C is an option of the
  // backend and has to be there before the signal is raised.
  InitPlatform(e.platform, MakeHeadlessBackend(options), 1);
  ASSERT_TRUE(OpenFullScreen(e.platform, 640, 480, 32, "test"));
  // The image is packed so that preparing it would need an unpacking step, which the ResourceSize
  // check at the end would notice.
  const int32_t at = AddBytes(Jcalg1Encode(EncodePng(Picture(8, 8))));
  SetObject(0, at, {});
  SetObject(1, at, {});
  // raise returns only after the handler has run, so the request to end is already there when
  // preparing begins. Without the backend's handler the signal would end the test program.
  std::raise(SIGINT);
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  // Gives Ctrl+C its usual effect back for the tests that follow in this process.
  std::signal(SIGINT, SIG_DFL);
  EXPECT_EQ(Object(0).On, 0);
  EXPECT_EQ(Object(1).On, 0);
  EXPECT_TRUE(e.platform.sprites.empty());
  EXPECT_EQ(e.helpers.ResourceSize, 0);  // nothing was unpacked
}

// --- Placement ----------------------------------------------------------------

TEST_F(PictureObjectsTest, PictureIsCentredOnItsPointUnturned) {
  SetObject(0, AddImage(Picture(584, 432)), Record{});
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  ASSERT_EQ(Object(0).On, 1);
  EXPECT_EQ(Object(0).Width, 584);
  EXPECT_EQ(Object(0).Height, 432);
  EXPECT_NEAR(Object(0).ScaledWidth, 584.0f, 1e-3f);
  Frame();
  // Left top corner at (320 - 292, 240 - 216) = (28, 24).
  EXPECT_EQ(At(28, 24), TexelColour(0, 0));
  // The last texel lies at 28 + 583 = 611 and 24 + 431 = 455. Together with the background pixels
  // just outside the corners this shows that the picture is neither shifted nor stretched by a
  // single pixel.
  EXPECT_EQ(At(611, 455), TexelColour(583, 431));
  EXPECT_EQ(At(28 + 300, 24 + 200), TexelColour(300, 200));
  EXPECT_EQ(At(27, 24), kBackground);
  EXPECT_EQ(At(28, 23), kBackground);
  EXPECT_EQ(At(612, 455), kBackground);
  EXPECT_EQ(At(611, 456), kBackground);
}

TEST_F(PictureObjectsTest, ScaleAndClockwiseTurn) {
  Record r;
  r.scale = 200;
  r.x = 100;
  r.y = 100;
  SetObject(0, AddImage(Picture(40, 20)), r);
  r.scale = 100;
  r.x = 320;
  r.y = 240;
  r.angle = 90;
  SetObject(1, AddImage(Picture(40, 20)), r);
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  EXPECT_NEAR(Object(0).ScaledWidth, 80.0f, 1e-4f);
  EXPECT_NEAR(Object(0).ScaledHeight, 40.0f, 1e-4f);
  Frame();
  // Double size: 80 x 40 around (100, 100), two pixels per texel.
  EXPECT_EQ(At(60, 80), TexelColour(0, 0));
  EXPECT_EQ(At(61, 81), TexelColour(0, 0));
  EXPECT_EQ(At(62, 82), TexelColour(1, 1));
  EXPECT_EQ(At(139, 119), TexelColour(39, 19));
  EXPECT_EQ(At(59, 80), kBackground);
  EXPECT_EQ(At(140, 119), kBackground);
  // Turned a quarter clockwise: the top-left texel lands at the top right,
  // the picture now 20 wide and 40 high.
  EXPECT_EQ(At(329, 220), TexelColour(0, 0));
  // The turned picture covers columns 310 to 329 and rows 220 to 259. Texel (x, y) lands at (329 -
  // y, 220 + x), so (39, 19) comes to (310, 259).
  EXPECT_EQ(At(310, 259), TexelColour(39, 19));
  EXPECT_EQ(At(330, 240), kBackground);
  EXPECT_EQ(At(320, 219), kBackground);
}

// --- Motion -------------------------------------------------------------------

TEST_F(PictureObjectsTest, TurningWrapsBelowMinus360To360) {
  Record r;
  r.motion = 1;
  r.speed = -0.3f;
  r.angle = 180;
  SetObject(0, AddImage(Picture(8, 8)), r);
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  float previous = Object(0).Angle;
  int frames = 0;
  for (; frames < 2000; ++frames) {
    Frame();
    const float angle = Object(0).Angle;
    // The wrap sets the angle to 360 itself. Adding two full turns to a value just below -360
    // would give slightly less than 360, so the exact comparison tells the two apart.
    if (angle == 360.0f) {
      EXPECT_GE(previous, -360.0f);
      EXPECT_LT(previous - 0.3f, -360.0f);
      break;
    }
    ASSERT_NEAR(angle, previous - 0.3f, 1e-3f) << "frame " << frames;
    previous = angle;
  }
  // The way from 180 to -360 is 540 degrees, or 1800 steps of 0.3. Two frames of tolerance allow
  // for rounding that builds up in the float sum. Without a wrap the loop would stop at 2000 and
  // fail here.
  EXPECT_NEAR(frames, 1800, 2);  // from 180 down past -360 at 0.3 per frame
  Frame();
  EXPECT_NEAR(Object(0).Angle, 359.7f, 1e-3f);
}

TEST_F(PictureObjectsTest, SlideSidewaysReentersFromLeft) {
  Record r;
  r.motion = 3;
  r.speed = 2;
  r.x = 680;
  SetObject(0, AddImage(Picture(100, 10)), r);
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  // Must be exact, because the turning points below depend on half this width and are compared
  // without tolerance.
  ASSERT_EQ(Object(0).ScaledWidth, 100.0f);
  // At 690 the left edge would be 690 - 50 = 640, the first column off the screen, so the object
  // is put at -50 instead, just outside the left side.
  const float expected[] = {682, 684, 686, 688, -50, -48};
  for (float x : expected) {
    Frame();
    EXPECT_EQ(Object(0).X, x);
  }
  // Centred at -48: only screen columns 0 and 1 show the picture's last two.
  EXPECT_EQ(At(0, 240), TexelColour(98, 5));
  EXPECT_EQ(At(1, 240), TexelColour(99, 5));
  EXPECT_EQ(At(2, 240), kBackground);
}

TEST_F(PictureObjectsTest, SlideVerticallyWithNegativeSpeedReentersFromBottom) {
  Record r;
  r.motion = 8;
  r.speed = -4;
  r.y = -2;
  SetObject(0, AddImage(Picture(10, 20)), r);
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  Frame();
  // At -6 the bottom edge is at row 4, so part of the picture still shows and it must not jump
  // yet.
  EXPECT_EQ(Object(0).Y, -6);
  Frame();
  EXPECT_EQ(Object(0).Y, 490);  // -10 is wholly off: back in at H + h / 2
  EXPECT_EQ(Object(0).X, 320);
}

// Motion 5 with speed -2 and w = 100 jumps from -100 to 200; the band of
// copies covers the whole row at every frame.
TEST_F(PictureObjectsTest, SidewaysBandJumpsThreeWidthsAndCoversRow) {
  Record r;
  r.motion = 5;
  r.speed = -2;
  r.x = -94;
  SetObject(0, AddImage(Picture(100, 10)), r);
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  // From -98 the next step would reach -100, one width left of the screen, and the object goes to
  // 200. The jump of 300 is a whole number of widths, so the row of copies carries on without a
  // visible break.
  const float expected[] = {-96, -98, 200, 198, 196};
  for (float x : expected) {
    Frame();
    ASSERT_EQ(Object(0).X, x);
    const int left = static_cast<int>(x) - 50;
    for (int sx = 0; sx < 640; ++sx) {
      // The remainder in C++ takes the sign of the dividend, hence the added 100: with x = 200 the
      // left edge is 150, and screen column 0 gives -150 % 100 = -50, which becomes texel column
      // 50.
      const int column = ((sx - left) % 100 + 100) % 100;
      ASSERT_EQ(At(sx, 240), TexelColour(column, 5)) << "x " << x << " screen x " << sx;
    }
    EXPECT_EQ(At(320, 234), kBackground);
    EXPECT_EQ(At(320, 235), TexelColour((320 - left) % 100, 0));
    EXPECT_EQ(At(320, 245), kBackground);
  }
}

TEST_F(PictureObjectsTest, VerticalBandCoversColumn) {
  Record r;
  r.motion = 10;
  r.speed = 3;
  r.y = 100;
  SetObject(0, AddImage(Picture(100, 10)), r);
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  Frame();
  ASSERT_EQ(Object(0).Y, 103);
  for (int sy = 0; sy < 480; ++sy) {
    // The copy centred at 103 starts at row 98. Screen row 0 gives -98 % 10 = -8, made 2 by the
    // added 10.
    const int row = ((sy - 98) % 10 + 10) % 10;
    ASSERT_EQ(At(320, sy), TexelColour(50, row)) << sy;
  }
  EXPECT_EQ(At(269, 240), kBackground);
  // Moving down it jumps from H + h (490) back to H - h (470).
  Object(0).Y = 487;
  Frame();
  // The jump of 20 is two picture heights, so the copies stay in step here too.
  EXPECT_EQ(Object(0).Y, 470);
}

// A band is filled by stepping from copy to copy, which must come to an end even when the step is
// zero, not a number, infinite or too small to matter. At 1e30 a float cannot represent the
// addition of 10, and a scale of 1e-6 percent makes copies 1e-7 pixels wide, billions of them for
// one row. Such bands are expected to draw nothing.
TEST_F(PictureObjectsTest, BandsWithoutUsableWidthEnd) {
  const int32_t image = AddImage(Picture(10, 10));
  struct Case {
    int32_t motion;
    float scale, x;
  };
  const Case cases[] = {
      {5, 0.0f, 320.0f},                                       // width 0
      {9, std::numeric_limits<float>::quiet_NaN(), 320.0f},    // height not a number
      {5, 100.0f, 1e30f},                                      // adding the width changes nothing
      {6, 1e-6f, 320.0f},                                      // copies far below a pixel
      {10, std::numeric_limits<float>::infinity(), 320.0f},
  };
  for (int i = 0; i < 5; ++i) {
    Record r;
    r.motion = cases[i].motion;
    r.speed = -1;
    r.scale = cases[i].scale;
    r.x = cases[i].x;
    SetObject(i, image, r);
  }
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  for (int i = 0; i < 3; ++i) Frame();
  // Every fifth pixel is enough to find a copy of normal size, which is 10 pixels wide and high.
  for (int y = 0; y < 480; y += 5)
    for (int x = 0; x < 640; x += 5) ASSERT_EQ(At(x, y), kBackground) << x << "," << y;
}

// --- Grid -----------------------------------------------------------------------

TEST_F(PictureObjectsTest, GridDrawsColumnsAndRowsInclusive) {
  SetObject(0, AddImage(Picture(10, 10)), Record{});
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  PictureObject& o = Object(0);
  o.X = 100;
  o.Y = 100;
  // The counts are the copies beyond the first, so 2 and 1 give three columns and two rows. With a
  // step of -20 the columns stand at 100, 80 and 60; the checks after the loop look at 40, 160 and
  // 120, where one copy too many or a wrong direction would show.
  o.GridColumns = 2;
  o.GridRows = 1;
  o.GridDx = -20;
  o.GridDy = 30;
  Frame();
  for (int c = 0; c <= 2; ++c)
    for (int r = 0; r <= 1; ++r) EXPECT_EQ(At(100 - 20 * c, 100 + 30 * r), TexelColour(5, 5)) << c << "," << r;
  EXPECT_EQ(At(40, 100), kBackground);
  EXPECT_EQ(At(100, 160), kBackground);
  EXPECT_EQ(At(120, 100), kBackground);
}

TEST_F(PictureObjectsTest, HugeGridShowsItsVisibleCopies) {
  SetObject(0, AddImage(Picture(10, 10)), Record{});
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  PictureObject& o = Object(0);
  // Copies from a million pixels left: only those near the screen are drawn,
  // and they tile the row.
  o.X = -1000000;
  o.Y = 240;
  // Drawing all of these one by one would never finish in practice. Only columns 100000 to 100064,
  // centred from 0 to 640, touch the screen.
  o.GridColumns = std::numeric_limits<int32_t>::max();
  o.GridDx = 10;
  o.GridRows = std::numeric_limits<int32_t>::max();
  o.GridDy = 0;
  Frame();
  // The first copy's left edge is at -1000005, so screen column sx shows texel column (sx +
  // 1000005) % 10, the same as (sx + 5) % 10.
  for (int sx = 0; sx < 640; ++sx) ASSERT_EQ(At(sx, 240), TexelColour((sx + 5) % 10, 5)) << sx;
  EXPECT_EQ(At(0, 234), kBackground);
}

// A grid of steps of one pixel shows every one of its visible copies, far
// more than a fixed number per axis.
TEST_F(PictureObjectsTest, DenseGridDrawsEveryVisibleCopy) {
  SetObject(0, AddImage(Picture(10, 10)), Record{});
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  PictureObject& o = Object(0);
  o.X = 5;
  o.Y = 5;
  o.GridColumns = 1000;
  o.GridDx = 1;
  // Rows 0 to 20 start at screen rows 0, 10, up to 200, so the grid ends with row 209 and row 210
  // is background. The columns have left edges from 0 to 1000 and so reach past the right side of
  // the screen.
  o.GridRows = 20;
  o.GridDy = 10;
  Frame();
  // Each pixel shows the last copy drawn over it: the highest column that
  // reaches it (its left edge), in the one row that reaches it.
  for (int sx : {0, 130, 300, 639}) {
    for (int sy : {0, 135, 209}) {
      EXPECT_EQ(At(sx, sy), TexelColour(0, sy % 10)) << sx << "," << sy;
    }
    EXPECT_EQ(At(sx, 210), kBackground);
  }
}

// Copies at one place (a column step of 0): a huge count looks exactly like
// drawing the copies one after the other, for faint, half and additive
// copies alike.
TEST_F(PictureObjectsTest, ManyCopiesAtOnePlaceLookLikeAllOfThem) {
  SetObject(0, AddImage(Picture(10, 10)), Record{});
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  PictureObject& o = Object(0);
  // Each pair is an alpha and the quad flags; flag 1 is the additive mode.
  for (const auto& [alpha, flags] : {std::pair{1, 0}, std::pair{100, 0}, std::pair{3, 1}}) {
    SCOPED_TRACE(alpha);
    o.Alpha = alpha;
    o.QuadFlags = flags;
    o.GridDx = 0;
    o.GridDy = 300;  // a grid, but only its first row reaches the screen
    o.GridColumns = o.GridRows = 0;
    Frame();
    // These draws do not clear the screen, so with the Frame above 600 copies lie on top of each
    // other. That has to be enough for the blended colours to stop changing, or the picture could
    // not equal that of the far larger count below.
    for (int i = 1; i < 600; ++i) DrawPictureObjects(e, StateOf<PictureObjects>(e));
    const Surface one_by_one = e.platform.back_buffer;
    o.GridColumns = std::numeric_limits<int32_t>::max();
    // Clears first, so both pictures are built on the same background.
    Frame();
    EXPECT_TRUE(e.platform.back_buffer.pixels == one_by_one.pixels);
  }
}

// --- Animation ------------------------------------------------------------------

TEST_F(PictureObjectsTest, AnimatedSheetCyclesFromFrameOne) {
  Record r;
  r.animated = 1;
  r.frame_count = 10;
  r.frame_time = 100;
  SetObject(0, AddImage(Sheet(10)), r);
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  ASSERT_EQ(Object(0).On, 1);
  EXPECT_EQ(Object(0).EndFrame, 10);
  EXPECT_EQ(Object(0).CurrentFrame, 0);
  EXPECT_EQ(Object(0).Width, 10);
  EXPECT_EQ(Object(0).Height, 10);
  Platform& p = e.platform;
  SleepMs(p, 1);  // the clock has passed next frame time 0
  struct Step {
    uint32_t sleep_ms;
    int frame;
  };
  // The first change happens at 1 ms and the next is due 100 ms later. At 101 ms frame 1 is still
  // shown, at 102 ms frame 2 follows: the clock has to be past the due time, not just at it. Later
  // steps sleep 101 ms for one change each, and after frame 9 the cycle goes on with frame 0.
  const Step steps[] = {{0, 1},   {50, 1},  {50, 1},  {1, 2},   {101, 3}, {101, 4}, {101, 5}, {101, 6},
                        {101, 7}, {101, 8}, {101, 9}, {101, 0}, {101, 1}, {101, 2}};
  for (const Step& s : steps) {
    SleepMs(p, s.sleep_ms);
    Frame();
    ASSERT_EQ(Object(0).CurrentFrame, s.frame) << "at " << Milliseconds(p) << " ms";
    ASSERT_EQ(At(320, 240), FrameColour(s.frame)) << "at " << Milliseconds(p) << " ms";
    ASSERT_EQ(At(315, 235), FrameColour(s.frame));
    // One pixel left of the frame: the neighbouring cell of the sheet must not show.
    ASSERT_EQ(At(314, 240), kBackground);
  }
}

TEST_F(PictureObjectsTest, CycleRunsFirstFrameToBeforeEndFrame) {
  Record r;
  r.animated = 1;
  r.frame_count = 10;
  r.frame_time = 0;
  r.first_frame = 3;
  r.end_frame = 6;
  SetObject(0, AddImage(Sheet(10)), r);
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  // Preparing leaves the object one frame before its first, so that the first change lands on
  // frame 3. With a first frame of 0 it starts at 0 instead, which is why the sheet in the test
  // above begins with frame 1.
  EXPECT_EQ(Object(0).CurrentFrame, 2);
  for (int expected : {3, 4, 5, 3, 4, 5, 3}) {
    // Even with a frame time of 0 the clock must move on for the next change, here by 1 ms per
    // frame.
    SleepMs(e.platform, 1);
    Frame();
    EXPECT_EQ(Object(0).CurrentFrame, expected);
    EXPECT_EQ(At(320, 240), FrameColour(expected));
  }
}

TEST_F(PictureObjectsTest, EndFrameOutsideCountMeansCount) {
  const int32_t sheet = AddImage(Sheet(5));
  // Zero, a negative number and one above the count of 5 all become 5; only 3 is kept.
  const int32_t ends[] = {0, -3, 6, 3};
  const int32_t expected[] = {5, 5, 5, 3};
  for (int i = 0; i < 4; ++i) {
    Record r;
    r.animated = 1;
    r.frame_count = 5;
    r.end_frame = ends[i];
    SetObject(i, sheet, r);
  }
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Object(i).EndFrame, expected[i]) << ends[i];
}

// In a whole show, headless, the first frame already shows the first frame of
// an animation: its first frame change comes at once, although the virtual
// clock still stands at 0.
TEST_F(PictureObjectsTest, WholeShowShowsTheFirstFrameOnTheFirstFrame) {
  const Jcalg1Result intro = Jcalg1Decode(DefaultDemoPacked());
  ASSERT_TRUE(intro.ok);
  e.demo = DemoDescription::FromBytes(intro.data);
  e.demo.WriteInt(setting::LateEffectOn, 0);
  e.demo.WriteInt(setting::FadeOn, 0);
  Record r;
  r.animated = 1;
  r.frame_count = 10;
  r.frame_time = 100;
  r.first_frame = 3;
  next_free = 400000;  // past the intro's own pictures
  SetObject(0, AddImage(Sheet(10)), r);
  // Starting the show prepares the layer from the description, so the object has to be stored
  // before this call.
  ASSERT_TRUE(StartHeadlessShow(e));
  ASSERT_EQ(Milliseconds(e.platform), 0u);
  RunFrame(e);
  EXPECT_EQ(Object(0).CurrentFrame, 3);
  for (int frame = 0; frame < 5; ++frame) RunFrame(e);  // 6 frames at 60 Hz: still within 100 ms
  EXPECT_EQ(Object(0).CurrentFrame, 3);
  // The ninth frame comes at about 8 * 16.7 = 133 ms, past the change due after 100 ms and before
  // the one after 200 ms.
  for (int frame = 0; frame < 3; ++frame) RunFrame(e);
  EXPECT_EQ(Object(0).CurrentFrame, 4);
}

// --- Failures -------------------------------------------------------------------

TEST_F(PictureObjectsTest, AlphaZeroStandsStillAndDrawsNothing) {
  Record r;
  r.alpha = 0;
  // Motion and animation are both on, so standing still proves something: drawn normally, the
  // object would be at 335 after three frames.
  r.motion = 3;
  r.speed = 5;
  r.animated = 1;
  r.frame_count = 10;
  SetObject(0, AddImage(Sheet(10)), r);
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  for (int i = 0; i < 3; ++i) {
    SleepMs(e.platform, 10);
    Frame();
  }
  EXPECT_EQ(Object(0).X, 320);
  EXPECT_EQ(Object(0).CurrentFrame, 0);
  EXPECT_EQ(At(320, 240), kBackground);
}

TEST_F(PictureObjectsTest, BadImagesSwitchOnlyTheirObjectOff) {
  const int32_t good = AddImage(Picture(10, 10));
  const int32_t broken = AddBytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3});
  const int32_t area = static_cast<int32_t>(slot::Layer23Pictures.capacity);
  Record r;
  struct Case {
    int32_t offset;
    int32_t animated, frame_count;
    bool on;
  };
  // The bad offsets are the end of the area, a place before its start, and one with only four
  // bytes left. As an animation, the good image is refused with 0 or 130 frames and accepted with
  // 129. Good objects stand between bad ones, so a failure that stopped the whole layer would be
  // seen.
  const Case cases[] = {
      {broken, 0, 0, false},  {good, 0, 0, true},     {area, 0, 0, false},  {-4, 0, 0, false},
      {good, 1, 130, false},  {good, 1, 0, false},    {good, 1, 129, true}, {area - 4, 0, 0, false},
  };
  for (int i = 0; i < 8; ++i) {
    // At 70 pixels apart the 10 pixel wide pictures cannot cover each other's test pixel.
    r.x = 40.0f + 70.0f * static_cast<float>(i);
    r.animated = cases[i].animated;
    r.frame_count = cases[i].frame_count;
    SetObject(i, cases[i].offset, r);
  }
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  Frame();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Object(i).On != 0, cases[i].on) << "object " << i;
    if (cases[i].animated == 0) {
      EXPECT_EQ(At(40 + 70 * i, 240), cases[i].on ? TexelColour(5, 5) : kBackground) << "object " << i;
    }
  }
}

TEST_F(PictureObjectsTest, QuadFlagsHoldOnlyForTheirObject) {
  SetObject(0, AddImage(Picture(10, 10)), Record{});
  PreparePictureObjects(e, StateOf<PictureObjects>(e));
  Object(0).QuadFlags = 3;  // additive and bilinear
  SelectTarget(e.platform, kBackBuffer);
  // A dark background instead of the usual one keeps the sum from saturating: 0x800505 + 0x010101
  // = 0x810606, with no carry between the channels. The picture is unscaled on whole pixels, so
  // bilinear filtering leaves its colours alone.
  ClearTarget(e.platform, 0x010101);
  DrawPictureObjects(e, StateOf<PictureObjects>(e));
  EXPECT_EQ(At(320, 240), TexelColour(5, 5) + 0x010101);
  EXPECT_FALSE(e.platform.quad_additive);
  EXPECT_FALSE(e.platform.quad_bilinear);
}

TEST_F(PictureObjectsTest, ObjectsWithoutSpriteDrawNothing) {
  PreparePictureObjects(e, StateOf<PictureObjects>(e));  // no object is on
  Object(12).On = 1;          // as a script might
  Object(12).Alpha = 255;
  Object(12).Animated = 1;
  // Animation would pick frame 500 and motion 5 would repeat copies 10 pixels wide, but this
  // object never got a picture, so neither may lead to a draw.
  Object(12).CurrentFrame = 500;
  Object(12).Motion = 5;
  Object(12).ScaledWidth = 10;
  Frame();
  EXPECT_EQ(At(320, 240), kBackground);
}

// --- Robustness -----------------------------------------------------------------

// Random records and offsets (half of them pointing at real pictures),
// sometimes tamed to small values so that animation and motion really run,
// and random script-only fields.
TEST(PictureObjectsRandom, RandomParametersNeverFail) {
  // The fixed seed repeats the same run, so a failing iteration can be reached again. The
  // generator's numbers are laid down by the standard; those of the float distribution may differ
  // between libraries.
  std::mt19937 rng(777);
  const std::vector<uint8_t> images[] = {EncodePng(Picture(16, 16)), EncodePng(Sheet(12)), EncodePng(Picture(3, 40))};
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int iteration = 0; iteration < 200; ++iteration) {
    // A new engine for each round, so that nothing prepared or switched on earlier carries over.
    Engine e;
    ASSERT_TRUE(OpenTestScreen(e, 640, 480));
    std::span<uint8_t> area = e.demo.SlotBytes(slot::Layer23Pictures);
    int32_t offsets[3];
    uint32_t at = 0;
    for (int k = 0; k < 3; ++k) {
      offsets[k] = static_cast<int32_t>(at);
      std::copy(images[k].begin(), images[k].end(), area.begin() + at);
      at += static_cast<uint32_t>(images[k].size());
    }
    // All records start as random bytes. Below, each field of the first eight is replaced with
    // probability one half, which mixes wild and sensible values within one record.
    for (uint8_t& b : e.demo.SlotBytes(slot::Layer23Params)) b = static_cast<uint8_t>(rng());
    for (uint8_t& b : e.demo.SlotBytes(slot::Layer23ParamsMore)) b = static_cast<uint8_t>(rng());
    for (uint32_t i = 0; i < 8; ++i) {
      const uint32_t rec = slot::Layer23ParamsMore.offset + field::Layer23ParamsMore::Object::kRun.stride * i;
      auto put_float = [&](uint32_t field, float v) { std::memcpy(e.demo.bytes.data() + rec + field, &v, 4); };
      if (rng() % 2) e.demo.WriteInt(slot::Layer23Params.offset + 4 * i, offsets[rng() % 3]);
      if (rng() % 2) e.demo.WriteInt(rec + 0x00, 1);
      if (rng() % 2) e.demo.WriteInt(rec + 0x0C, static_cast<int32_t>(rng() % 2));
      if (rng() % 2) e.demo.WriteInt(rec + 0x10, static_cast<int32_t>(rng() % 20) - 2);
      // Up to 49 ms per frame, against 30 draws of 16 ms each, so that a working animation really
      // changes frames.
      if (rng() % 2) e.demo.WriteInt(rec + 0x14, static_cast<int32_t>(rng() % 50));
      if (rng() % 2) e.demo.WriteInt(rec + 0x18, static_cast<int32_t>(rng() % 20) - 5);
      if (rng() % 2) e.demo.WriteInt(rec + 0x1C, static_cast<int32_t>(rng() % 20) - 5);
      // Goes up to 299, past the full alpha of 255.
      if (rng() % 2) e.demo.WriteInt(rec + 0x20, static_cast<int32_t>(rng() % 300));
      if (rng() % 2) e.demo.WriteInt(rec + 0x2C, static_cast<int32_t>(rng() % 12));
      if (rng() % 2) {
        put_float(0x04, uniform(-200, 840));
        put_float(0x08, uniform(-200, 680));
        put_float(0x24, uniform(0, 400));
        put_float(0x28, uniform(-720, 720));
        put_float(0x30, uniform(-30, 30));
      }
    }
    PreparePictureObjects(e, StateOf<PictureObjects>(e));
    // Done after preparing, so the values reach the drawing code as they are. An object without a
    // picture may be switched on here, and the current frame may be far outside its sheet or
    // negative.
    for (PictureObject& o : StateOf<PictureObjects>(e).Objects) {
      if (rng() % 4 != 0) continue;
      o.On = static_cast<int32_t>(rng() % 2);
      o.Alpha = static_cast<int32_t>(rng());
      o.GridColumns = rng() % 2 ? static_cast<int32_t>(rng()) : static_cast<int32_t>(rng() % 5);
      o.GridRows = rng() % 2 ? static_cast<int32_t>(rng()) : static_cast<int32_t>(rng() % 5);
      o.GridDx = static_cast<int32_t>(rng() % 41) - 20;
      o.GridDy = static_cast<int32_t>(rng() % 41) - 20;
      o.QuadFlags = static_cast<int32_t>(rng() % 4);
      o.CurrentFrame = static_cast<int32_t>(rng());
    }
    // No pixels are checked in this test; what counts is that each draw comes back, however large
    // the grid or odd the position.
    for (int frame = 0; frame < 30; ++frame) {
      SleepMs(e.platform, 16);
      DrawPictureObjects(e, StateOf<PictureObjects>(e));
    }
    // Every object switches its own quad modes off again.
    EXPECT_FALSE(e.platform.quad_additive);
    EXPECT_FALSE(e.platform.quad_bilinear);
  }
}

}  // namespace
}  // namespace kalv
