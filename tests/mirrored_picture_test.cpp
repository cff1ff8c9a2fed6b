#include <gtest/gtest.h>

#include "tests/test_engine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "effects/mirrored_picture.h"
#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"
#include "platform/platform.h"
#include "shell/engine.h"

namespace kalv {
namespace {

constexpr uint32_t kBackground = 0xFF00FF;  // engine colour not used by the pictures

// Texel (x, y) of the test pictures: every texel has its own colour, none
// of them black or the background.
uint32_t TexelColour(int x, int y) {
  return static_cast<uint32_t>((x + 1) * 50) | (static_cast<uint32_t>((y + 1) * 50) << 8) | (0x10u << 16);
}

Surface Picture(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = PixelFromColour(TexelColour(x, y));
  return s;
}

struct Params {
  int32_t x_speed = 0, x_mode = 0, y_speed = 0, y_mode = 0, mirror = 0, placement = 0;
};

struct MirroredPictureTest : ::testing::Test {
  Engine e;

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 640, 480));
    e.settings.BorderHeight = 10;
  }

  void SetParams(const Params& a) {
    const int32_t values[6] = {a.x_speed, a.x_mode, a.y_speed, a.y_mode, a.mirror, a.placement};
    for (uint32_t i = 0; i < 6; ++i) e.demo.WriteInt(slot::Layer1Params.offset + 4 * i, values[i]);
  }

  void SetImage(const Surface& s) {
    const std::vector<uint8_t> png = EncodePng(s);
    std::span<uint8_t> dst = e.demo.SlotBytes(slot::Layer1Image);
    ASSERT_LE(png.size(), dst.size());
    std::fill(dst.begin(), dst.end(), uint8_t{0});
    std::copy(png.begin(), png.end(), dst.begin());
  }

  void Prepare(const Params& a, int w = 4, int h = 4) {
    SetParams(a);
    SetImage(Picture(w, h));
    PrepareMirroredPicture(e, StateOf<MirroredPicture>(e));
  }

  // One frame: a cleared back buffer, then the layer.
  void Frame() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, kBackground);
    DrawMirroredPicture(e, StateOf<MirroredPicture>(e));
  }

  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }
};

// --- Placement --------------------------------------------------------------

TEST_F(MirroredPictureTest, PlacementModesGiveRectangleAndStretch) {
  struct Case {
    int32_t placement;
    int x0, y0, w, h;
  };
  const Case cases[] = {
      {1, 0, 0, 640, 480},     // full screen
      {2, 0, 10, 640, 460},    // full width between the borders
      {3, 0, 238, 640, 4},     // full width, natural height, centred
      {4, 318, 10, 4, 460},    // natural width, between the borders, centred
      {0, 318, 238, 4, 4},     // natural size, centred
      {77, 318, 238, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    Prepare(Params{0, 0, 0, 0, 0, c.placement});
    ASSERT_EQ(StateOf<MirroredPicture>(e).Prepared, 1);
    EXPECT_EQ(StateOf<MirroredPicture>(e).X0, c.x0);
    EXPECT_EQ(StateOf<MirroredPicture>(e).Y0, c.y0);
    EXPECT_EQ(StateOf<MirroredPicture>(e).Width, c.w);
    EXPECT_EQ(StateOf<MirroredPicture>(e).Height, c.h);
    Frame();
    // The centre of every texel's cell shows that texel.
    for (int ty = 0; ty < 4; ++ty) {
      for (int tx = 0; tx < 4; ++tx) {
        const int x = c.x0 + (2 * tx + 1) * c.w / 8;
        const int y = c.y0 + (2 * ty + 1) * c.h / 8;
        EXPECT_EQ(At(x, y), TexelColour(tx, ty)) << x << "," << y;
      }
    }
    // Exact edges: the corners inside, the pixels next to them outside.
    EXPECT_EQ(At(c.x0, c.y0), TexelColour(0, 0));
    EXPECT_EQ(At(c.x0 + c.w - 1, c.y0 + c.h - 1), TexelColour(3, 3));
    if (c.x0 > 0) {
      EXPECT_EQ(At(c.x0 - 1, c.y0), kBackground);
    }
    if (c.x0 + c.w < 640) {
      EXPECT_EQ(At(c.x0 + c.w, c.y0), kBackground);
    }
    if (c.y0 > 0) {
      EXPECT_EQ(At(c.x0, c.y0 - 1), kBackground);
    }
    if (c.y0 + c.h < 480) {
      EXPECT_EQ(At(c.x0, c.y0 + c.h), kBackground);
    }
  }
}

TEST_F(MirroredPictureTest, KeyColourMakesThatColourTransparent) {
  e.settings.KeyColour = static_cast<int32_t>(TexelColour(1, 2));
  Prepare(Params{0, 0, 0, 0, 0, 0});
  Frame();
  EXPECT_EQ(At(318 + 1, 238 + 2), kBackground);
  EXPECT_EQ(At(318 + 2, 238 + 2), TexelColour(2, 2));
}

TEST_F(MirroredPictureTest, EmptyOrBrokenImageLeavesLayerUnprepared) {
  SetParams(Params{4, 1, 0, 0, 1, 2});
  PrepareMirroredPicture(e, StateOf<MirroredPicture>(e));
  EXPECT_EQ(StateOf<MirroredPicture>(e).Prepared, 0);
  std::span<uint8_t> slot = e.demo.SlotBytes(slot::Layer1Image);
  std::memcpy(slot.data(), "\x89PNG\r\n\x1a\nbroken", 14);
  PrepareMirroredPicture(e, StateOf<MirroredPicture>(e));
  EXPECT_EQ(StateOf<MirroredPicture>(e).Prepared, 0);
  Frame();
  EXPECT_EQ(At(320, 240), kBackground);
}

// --- Copies -------------------------------------------------------------------

// Placement 2 with speed 4: at every frame, across a wrap, the picture and its
// copy fill the band between the borders; the copy is the mirror image when
// mirror is on and a plain copy otherwise.
TEST_F(MirroredPictureTest, CopyFillsBandWithMirrorImage) {
  for (int32_t mirror : {1, 0}) {
    SCOPED_TRACE(mirror);
    Prepare(Params{4, 1, 0, 0, mirror, 2});
    ASSERT_NE(StateOf<MirroredPicture>(e).Quads[kMirrorQuadHorizontal], 0);
    EXPECT_EQ(StateOf<MirroredPicture>(e).Quads[kMirrorQuadVertical], 0);
    EXPECT_EQ(StateOf<MirroredPicture>(e).Quads[kMirrorQuadDiagonal], 0);
    bool wrapped = false;
    for (int frame = 1; frame <= 200; ++frame) {
      Frame();
      const int x0 = StateOf<MirroredPicture>(e).X0;
      if (x0 < 0) wrapped = true;
      const int copy_x = x0 > 0 ? x0 - 640 : x0 + 640;
      ASSERT_EQ(StateOf<MirroredPicture>(e).CopyX[kMirrorQuadHorizontal], copy_x);
      for (int x = 0; x < 640; x += 3) {
        // The band rows are covered and the borders are not.
        ASSERT_EQ(At(x, 9), kBackground) << "frame " << frame << " x " << x;
        ASSERT_EQ(At(x, 470), kBackground) << "frame " << frame << " x " << x;
        for (int y : {10, 200, 469}) ASSERT_NE(At(x, y), kBackground) << "frame " << frame << " x " << x;
        // Texel cells are 160 pixels wide; points near a cell edge are left out.
        const bool in_picture = x >= x0 && x < x0 + 640;
        const int local = in_picture ? x - x0 : x - copy_x;
        if (local % 160 < 2 || local % 160 > 157) continue;
        int column = local / 160;
        if (!in_picture && mirror) column = 3 - column;
        ASSERT_EQ(At(x, 10 + 115 + 57), TexelColour(column, 1)) << "frame " << frame << " x " << x;
      }
    }
    EXPECT_TRUE(wrapped);
  }
}

TEST_F(MirroredPictureTest, VerticalOnlyMovesVerticallyWithMirroredCopy) {
  Prepare(Params{0, 0, 5, 1, 1, 1});
  EXPECT_EQ(StateOf<MirroredPicture>(e).Quads[kMirrorQuadHorizontal], 0);
  EXPECT_NE(StateOf<MirroredPicture>(e).Quads[kMirrorQuadVertical], 0);
  EXPECT_EQ(StateOf<MirroredPicture>(e).Quads[kMirrorQuadDiagonal], 0);
  Frame();
  EXPECT_EQ(StateOf<MirroredPicture>(e).X0, 0);
  EXPECT_EQ(StateOf<MirroredPicture>(e).Y0, 5);
  EXPECT_EQ(StateOf<MirroredPicture>(e).CopyY[kMirrorQuadVertical], 5 - 480);
  // Rows 0-4 are the bottom of the top-bottom mirrored copy: texel row 0,
  // meeting the picture's own row 0 at y 5.
  for (int x : {10, 170, 330, 630}) {
    EXPECT_EQ(At(x, 0), TexelColour(x / 160, 0));
    EXPECT_EQ(At(x, 4), TexelColour(x / 160, 0));
    EXPECT_EQ(At(x, 5), TexelColour(x / 160, 0));
    EXPECT_EQ(At(x, 5 + 120 + 60), TexelColour(x / 160, 1));
  }
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(StateOf<MirroredPicture>(e).X0, 0);
  EXPECT_EQ(StateOf<MirroredPicture>(e).Y0, 55);
}

TEST_F(MirroredPictureTest, BothAxesMakeDiagonalCopyTurnedHalfRound) {
  Prepare(Params{10, 1, 10, 1, 1, 1});
  ASSERT_NE(StateOf<MirroredPicture>(e).Quads[kMirrorQuadDiagonal], 0);
  Frame();  // picture at (10, 10); diagonal copy at (-630, -470)
  // The copy's bottom-right corner touches the picture's top-left: turned
  // by 180 degrees it shows texel (0, 0) there.
  EXPECT_EQ(At(9, 9), TexelColour(0, 0));
  EXPECT_EQ(At(5, 5), TexelColour(0, 0));
  EXPECT_EQ(At(10, 10), TexelColour(0, 0));
  // Left of the picture: the left-right mirrored copy; above: top-bottom.
  EXPECT_EQ(At(5, 200), TexelColour(0, 1));
  EXPECT_EQ(At(200, 5), TexelColour(1, 0));
}

TEST_F(MirroredPictureTest, NoMirrorDiagonalCopyIsPlain) {
  Prepare(Params{10, 1, 10, 1, 0, 1});
  Frame();
  // The plain diagonal copy at (-630, -470) ends with its texel (3, 3).
  EXPECT_EQ(At(5, 5), TexelColour(3, 3));
}

// --- Movement -----------------------------------------------------------------

// Horizontal wrapping uses -w and w; vertical wrapping the screen height at
// the bottom and -h at the top. Natural size 4 x 4 at (318, 238).
TEST_F(MirroredPictureTest, WrappingBounds) {
  struct Case {
    Params params;
    std::vector<int> xs, ys;
  };
  const Case cases[] = {
      {{3, 1, 0, 0, 0, 0}, {-4, -1, 2, -4, -1}, {238, 238, 238, 238, 238}},
      {{-3, 1, 0, 0, 0, 0}, {-4, 4, 1, -2, 4}, {238, 238, 238, 238, 238}},
      {{3, 2, 0, 0, 0, 0}, {-4, 4, 1, -2, 4}, {238, 238, 238, 238, 238}},
      {{0, 0, 100, 1, 0, 0}, {318, 318, 318, 318, 318}, {338, 438, -4, 96, 196}},
      {{0, 0, -150, 1, 0, 0}, {318, 318, 318, 318, 318}, {88, 480, 330, 180, 30}},
      {{0, 0, 150, 2, 0, 0}, {318, 318, 318, 318, 318}, {88, 480, 330, 180, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.x_speed * 1000 + c.params.y_speed);
    Prepare(c.params);
    for (size_t i = 0; i < c.xs.size(); ++i) {
      Frame();
      EXPECT_EQ(StateOf<MirroredPicture>(e).X0, c.xs[i]) << "frame " << i + 1;
      EXPECT_EQ(StateOf<MirroredPicture>(e).Y0, c.ys[i]) << "frame " << i + 1;
    }
  }
}

// Swing modes step by the rounded sine or cosine of an angle that advances
// one degree per frame; with speed 1 the step is 0 on many frames. Frames
// whose angle puts the product on a rounding boundary (30, 60, ...) are not
// checked.
TEST_F(MirroredPictureTest, SwingModeSteps) {
  struct Range {
    int first, last, step;
  };
  struct Case {
    bool along_x;
    int32_t mode;
    std::vector<Range> ranges;
  };
  const std::vector<Range> sine = {{1, 29, 0}, {31, 149, 1}, {151, 209, 0}, {211, 329, -1}, {331, 359, 0}, {360, 360, 0}};
  const std::vector<Range> cosine = {{1, 59, 1}, {61, 119, 0}, {121, 239, -1}, {241, 299, 0}, {301, 359, 1}, {360, 360, 1}};
  const std::vector<Range> sine_reversed = {{1, 29, 0}, {31, 149, -1}, {211, 329, 1}};
  const std::vector<Range> cosine_reversed = {{1, 59, -1}, {61, 119, 0}, {121, 239, 1}};
  const Case cases[] = {
      {true, 5, sine},   {true, 9, sine},   {true, 3, cosine},  {true, 4, sine_reversed},
      {false, 3, sine},  {false, 5, cosine}, {false, 4, cosine_reversed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.along_x ? "x" : "y") << " mode " << c.mode);
    Params params{0, 0, 0, 0, 0, 1};
    if (c.along_x) {
      params.x_speed = 1;
      params.x_mode = c.mode;
    } else {
      params.y_speed = 1;
      params.y_mode = c.mode;
    }
    Prepare(params);
    std::vector<int> steps(361, 99);
    for (int frame = 1; frame <= 360; ++frame) {
      const int before = c.along_x ? StateOf<MirroredPicture>(e).X0 : StateOf<MirroredPicture>(e).Y0;
      DrawMirroredPicture(e, StateOf<MirroredPicture>(e));
      steps[static_cast<size_t>(frame)] = (c.along_x ? StateOf<MirroredPicture>(e).X0 : StateOf<MirroredPicture>(e).Y0) - before;
      EXPECT_EQ(c.along_x ? StateOf<MirroredPicture>(e).Y0 : StateOf<MirroredPicture>(e).X0, 0);
    }
    EXPECT_EQ(c.along_x ? StateOf<MirroredPicture>(e).XAngle : StateOf<MirroredPicture>(e).YAngle, 0);  // 360 frames: back to 0
    for (const Range& r : c.ranges)
      for (int f = r.first; f <= r.last; ++f) EXPECT_EQ(steps[static_cast<size_t>(f)], r.step) << "frame " << f;
  }
}

TEST_F(MirroredPictureTest, QuadFlagsApplyWhileDrawingOnly) {
  Prepare(Params{0, 0, 0, 0, 0, 0});
  StateOf<MirroredPicture>(e).QuadFlags = 1;  // additive, as the script sets it
  SelectTarget(e.platform, kBackBuffer);
  ClearTarget(e.platform, 0x101010);
  DrawMirroredPicture(e, StateOf<MirroredPicture>(e));
  const uint32_t t = TexelColour(0, 0);
  const uint32_t want = ((t & 0xFF) + 0x10) | ((((t >> 8) & 0xFF) + 0x10) << 8) | ((((t >> 16) & 0xFF) + 0x10) << 16);
  EXPECT_EQ(At(318, 238), want);
  EXPECT_FALSE(e.platform.quad_additive);
}

TEST_F(MirroredPictureTest, DrawWithoutPrepareDrawsNothing) {
  Frame();
  EXPECT_EQ(At(320, 240), kBackground);
}

// --- Robustness -----------------------------------------------------------------

TEST(MirroredPictureRandom, RandomParametersNeverFail) {
  std::mt19937 rng(20240611);
  const Surface pictures[] = {Picture(4, 4), Picture(7, 3), Picture(1, 1)};
  std::vector<std::vector<uint8_t>> pngs;
  for (const Surface& s : pictures) pngs.push_back(EncodePng(s));
  for (int iteration = 0; iteration < 200; ++iteration) {
    Engine e;
    ASSERT_TRUE(OpenTestScreen(e, 640, 480));
    e.settings.BorderHeight = static_cast<int32_t>(rng() % 300);  // past half the screen too
    e.settings.KeyColour = static_cast<int32_t>(rng() % 2 ? rng() : 0);
    std::span<uint8_t> params = e.demo.SlotBytes(slot::Layer1Params);
    for (uint8_t& b : params) b = static_cast<uint8_t>(rng());
    // Small numbers now and then, so that copies and swings really happen.
    for (uint32_t field = 0; field < 6; ++field) {
      if (rng() % 2) e.demo.WriteInt(slot::Layer1Params.offset + 4 * field, static_cast<int32_t>(rng() % 13) - 6);
    }
    const std::vector<uint8_t>& png = pngs[rng() % pngs.size()];
    std::copy(png.begin(), png.end(), e.demo.SlotBytes(slot::Layer1Image).begin());
    PrepareMirroredPicture(e, StateOf<MirroredPicture>(e));
    if (rng() % 4 == 0) StateOf<MirroredPicture>(e).QuadFlags = static_cast<int32_t>(rng());
    const MirroredPicture& m = StateOf<MirroredPicture>(e);
    for (int frame = 0; frame < 30; ++frame) {
      DrawMirroredPicture(e, StateOf<MirroredPicture>(e));
      // Moving pictures stay inside their wrapping bounds.
      if (m.XSpeed != 0) {
        ASSERT_LE(std::abs(int64_t{m.X0}), m.Width) << "iteration " << iteration;
      }
      if (m.YSpeed != 0 && m.Height >= 0) {
        ASSERT_GE(m.Y0, -m.Height) << "iteration " << iteration;
        ASSERT_LE(m.Y0, 480) << "iteration " << iteration;
      }
    }
  }
}

}  // namespace
}  // namespace kalv
