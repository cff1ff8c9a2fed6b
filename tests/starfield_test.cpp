// Starfields: the flat field's layers, colours, motion and wrap tests, its
// sprite frames; the 3D field's projection, shades and sizes, its spin; the
// bounds of counts and layers; layer 3's set-up of both fields.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <limits>
#include <vector>

#include "base/object_numbers.h"
#include "effects/starfield_layer.h"
#include "fxlib/starfield.h"
#include "platform/codecs/image_codec.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

uint32_t Grey(uint32_t g) { return g | g << 8 | g << 16; }

struct StarfieldTest : ::testing::Test {
  Engine e;
  EffectsLibrary& lib = e.fxlib;

  void SetUp() override {
    ASSERT_TRUE(OpenTestScreen(e, 640, 480));
    InitEffectsLibrary(lib, e.platform);
  }
  uint32_t At(int x, int y) const { return ColourFromPixel(e.platform.back_buffer.At(x, y)); }
  void Clear() {
    SelectTarget(e.platform, kBackBuffer);
    ClearTarget(e.platform, 0);
  }
  int Lit() const {
    int n = 0;
    for (Pixel px : e.platform.back_buffer.pixels) n += px != 0;
    return n;
  }
};

// --- Flat field ---------------------------------------------------------------

TEST_F(StarfieldTest, FlatFieldLayersColoursAndOrder) {
  MakeStars2D(lib, e.platform, 500, 3, 1.5f, 0, 10, 640, 460);
  ASSERT_EQ(lib.StarList.Size(), 500);
  // Layer k's grey is k x 80 + 15; a star on random layer 0 gets the factor.
  EXPECT_EQ(lib.StarLayerColours[1], Grey(95));
  EXPECT_EQ(lib.StarLayerColours[3], Grey(255));
  bool factor_seen = false;
  float last = 0.0f;
  for (const StarRecord& s : lib.StarList.records) {
    EXPECT_TRUE(s.Layer == 1.0f || s.Layer == 1.5f || s.Layer == 2.0f || s.Layer == 3.0f) << s.Layer;
    factor_seen |= s.Layer == 1.5f;
    EXPECT_GE(s.Layer, last);  // far layers first
    last = s.Layer;
    EXPECT_GE(s.X, 0.0f);
    EXPECT_LE(s.X, 640.0f);
    EXPECT_GE(s.Y, 0.0f);  // relative to 0, not to the rectangle
    EXPECT_LE(s.Y, 460.0f);
  }
  EXPECT_TRUE(factor_seen);

  // Layers are kept within 1..10.
  MakeStars2D(lib, e.platform, 50, 0, 1.0f, 0, 0, 100, 100);
  for (const StarRecord& s : lib.StarList.records) EXPECT_EQ(s.Layer, 1.0f);
  EXPECT_EQ(lib.StarLayerColours[1], Grey(255));
  MakeStars2D(lib, e.platform, 50, 99, 1.0f, 0, 0, 100, 100);
  for (const StarRecord& s : lib.StarList.records) EXPECT_LE(s.Layer, 10.0f);
  EXPECT_EQ(lib.StarLayerColours[10], Grey(255));
}

TEST_F(StarfieldTest, StarCountIsBounded) {
  for (auto [count, made] : {std::pair{-1, 0}, {0, 0}, {7, 7}, {INT_MAX, kMaxStars}}) {
    MakeStars2D(lib, e.platform, count, 2, 1.0f, 0, 0, 64, 64);
    EXPECT_EQ(lib.StarList.Size(), made) << count;
    MakeStars3D(lib, e.platform, count, 1.0f, 0, 0, 64, 64);
    EXPECT_EQ(lib.StarList3D.Size(), made) << count;
  }
}

TEST_F(StarfieldTest, FlatStarsMoveByLayerTimesFactorInTheirDirection) {
  struct Case {
    float direction;
    float dx, dy;
  };
  // The factor 1.5 on layer 1.5: 2.25 pixels a frame.
  for (const Case& k : {Case{0, 2.25f, 0}, Case{180, 0, 2.25f}, Case{360, -2.25f, 0}, Case{540, 0, -2.25f}}) {
    SCOPED_TRACE(k.direction);
    MakeStars2D(lib, e.platform, 0, 3, 1.5f, 0, 10, 640, 460);
    SetStarDirection(lib, k.direction);
    lib.StarList.records = {StarRecord{100.0f, 200.0f, 1.5f}};
    Clear();
    DrawStars2DDots(lib, e.platform);
    const StarRecord& s = lib.StarList.records[0];
    EXPECT_NEAR(s.X, 100.0f + k.dx, 1e-4f);
    EXPECT_NEAR(s.Y, 200.0f + k.dy, 1e-4f);
    // Drawn in layer 1's colour at the rounded position, and nowhere else.
    EXPECT_EQ(At(static_cast<int>(std::nearbyint(s.X)), static_cast<int>(std::nearbyint(s.Y))), Grey(95));
    EXPECT_EQ(Lit(), 1);
  }
}

TEST_F(StarfieldTest, FlatStarsWrapIntoTheRectangle) {
  // Rectangle x 20..120, y 10..60. A star leaving one side comes back in
  // on the other with a fresh random place along that side.
  struct Case {
    float direction, x, y;
    bool moves_x;  // the wrap is along x (else along y)
    float expected;
  };
  const Case cases[] = {
      {0, 119.0f, 30.0f, true, 21.0f},     // out right: back at the left
      {360, 21.0f, 30.0f, true, 119.0f},   // out left: back at the right
      {180, 50.0f, 59.0f, false, 11.0f},   // out at the bottom: back at the top
      {540, 50.0f, 11.0f, false, 59.0f},   // out at the top: back at the bottom
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.direction);
    MakeStars2D(lib, e.platform, 0, 1, 2.0f, 20, 10, 100, 50);
    SetStarDirection(lib, k.direction);
    lib.StarList.records = {StarRecord{k.x, k.y, 1.0f}};
    DrawStars2DDots(lib, e.platform);
    const StarRecord& s = lib.StarList.records[0];
    if (k.moves_x) {
      EXPECT_NEAR(s.X, k.expected, 1e-3f);
      EXPECT_GE(s.Y, 10.0f);
      EXPECT_LE(s.Y, 60.0f);
    } else {
      EXPECT_NEAR(s.Y, k.expected, 1e-3f);
      EXPECT_GE(s.X, 20.0f);
      EXPECT_LE(s.X, 120.0f);
    }
  }
}

TEST_F(StarfieldTest, LayersOutsideTheColourTableAndBrokenFactorsAreSafe) {
  MakeStars2D(lib, e.platform, 0, 1, 0.0f, 0, 0, 640, 480);  // factor 0: stars stay put
  for (int k = 0; k <= 10; ++k) lib.StarLayerColours[static_cast<size_t>(k)] = Grey(static_cast<uint32_t>(10 + k));
  struct Case {
    float layer;
    uint32_t colour;
  };
  // Factors of 11 and more take the last colour, negative ones the first.
  for (const Case& k : {Case{20.0f, Grey(20)}, Case{-3.0f, Grey(10)}, Case{10.5f, Grey(20)}}) {
    lib.StarList.records = {StarRecord{50.0f, 50.0f, k.layer}};
    Clear();
    DrawStars2DDots(lib, e.platform);
    EXPECT_EQ(At(50, 50), k.colour) << k.layer;
  }
  // A factor that is not a number, or endless, draws nothing.
  for (float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f}) {
    MakeStars2D(lib, e.platform, 200, 3, f, 0, 0, 640, 480);
    Clear();
    for (int frame = 0; frame < 3; ++frame) {
      DrawStars2DDots(lib, e.platform);
      DrawStars2DSprites(lib, e.platform, 0);
    }
    EXPECT_LE(Lit(), 200);
  }
}

TEST_F(StarfieldTest, SpriteStarsDrawTheirLayersFrameKeyed) {
  // A 12 x 4 strip of three 4 x 4 frames; frame f is grey 100 + 50 f with
  // a black (transparent) top-left pixel.
  Surface strip(12, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) strip.Row(y)[x] = PixelFromColour(Grey(static_cast<uint32_t>(100 + 50 * (x / 4))));
  for (int f = 0; f < 3; ++f) strip.Row(0)[4 * f] = 0;
  LoadStarSprite(lib, e.helpers, e.platform, 0, EncodePng(strip));
  EXPECT_EQ(lib.StarSprites[0].FrameSize, 4);
  EXPECT_EQ(lib.StarSprites[0].FrameCount, 3);

  MakeStars2D(lib, e.platform, 0, 3, 0.0f, 0, 0, 640, 480);  // factor 0: still
  for (int frame = 0; frame < 5; ++frame) {
    lib.StarList.records = {StarRecord{30.0f, 40.0f, static_cast<float>(frame)}};
    Clear();
    ClearTarget(e.platform, 0xFF00FF);
    DrawStars2DSprites(lib, e.platform, 0);
    if (frame < 3) {
      // Centred: (30 - 2, 40 - 2); the key pixel shows the background.
      EXPECT_EQ(At(28, 38), 0xFF00FFu);
      EXPECT_EQ(At(29, 38), Grey(static_cast<uint32_t>(100 + 50 * frame)));
      EXPECT_EQ(At(31, 41), Grey(static_cast<uint32_t>(100 + 50 * frame)));
      EXPECT_EQ(At(32, 41), 0xFF00FFu);
    } else {
      EXPECT_EQ(At(29, 38), 0xFF00FFu) << "frame " << frame << " lies past the strip";
    }
  }
  // Record numbers outside the table are ignored; a bad image leaves none.
  LoadStarSprite(lib, e.helpers, e.platform, 101, EncodePng(strip));
  LoadStarSprite(lib, e.helpers, e.platform, -1, EncodePng(strip));
  DrawStars2DSprites(lib, e.platform, 200);
  const std::vector<uint8_t> junk(40, 0x55);
  const int32_t old = lib.StarSprites[0].Sprite;
  LoadStarSprite(lib, e.helpers, e.platform, 0, junk);
  EXPECT_FALSE(SpriteExists(e.platform, static_cast<uint32_t>(old)));
  EXPECT_EQ(lib.StarSprites[0].Sprite, 0);
}

// --- 3D field -------------------------------------------------------------------

struct Starfield3DTest : StarfieldTest {
  // One star at (x, y, z) with all angles 0, flying `speed`: it is then seen
  // at depth z, x across and y down, about the window's centre (320, 240).
  void OneStar(float x, float y, float z, float speed = 0.0f) {
    MakeStars3D(lib, e.platform, 0, speed, 0, 0, 640, 480);
    SetStar3DAngle(lib, Axis::Y, 0.0f);
    lib.StarList3D.records = {Star3DRecord{x, y, z}};
  }
};

TEST_F(Starfield3DTest, SetUpTurnsTheFieldAboutY) {
  MakeStars3D(lib, e.platform, 300, 2.0f, 0, 15, 640, 470);
  EXPECT_EQ(lib.Stars.AngleY, 4.6f);
  EXPECT_EQ(lib.Stars.AngleX, 0.0f);
  EXPECT_EQ(lib.Stars.SpinY, 0.0f);
  EXPECT_EQ(lib.Stars.Red + lib.Stars.Green + lib.Stars.Blue, 3);
  for (const Star3DRecord& s : lib.StarList3D.records) {
    for (float v : {s.X, s.Y, s.Z}) {
      EXPECT_GE(v, -5000.0f);
      EXPECT_LE(v, 5000.0f);
    }
  }
  SetStar3DAngle(lib, Axis::X, 60.0f);
  SetStar3DSpin(lib, Axis::Z, 50.0f);
  EXPECT_EQ(lib.Stars.AngleX, 1.0f);
  EXPECT_EQ(lib.Stars.SpinZ, 0.5f);
  // The spin turns the angle each frame and starts it over past a full turn.
  SetStar3DAngle(lib, Axis::Z, 6.0f * 60.0f);
  DrawStars3DDots(lib, e.platform);
  EXPECT_FLOAT_EQ(lib.Stars.AngleZ, 6.5f > 6.2831855f ? 0.0f : 6.5f);
  DrawStars3DDots(lib, e.platform);
  EXPECT_FLOAT_EQ(lib.Stars.AngleZ, 0.5f);
}

TEST_F(Starfield3DTest, NearStarIsABrightCircleOrQuad) {
  // Depth -200: v = 800, grey 255 - 36 = 219; distance 78, so x 39 lands
  // 128 pixels right of the centre.
  OneStar(39.0f, 0.0f, -200.0f);
  Clear();
  DrawStars3DDots(lib, e.platform);
  // grey + 50 = 269 stops at 255 (no carry into green): white. Radius
  // round(2.19) = 2: a disc about the corner (448, 240), rows 239 and 240
  // four pixels wide, rows 238 and 241 two.
  EXPECT_EQ(At(448, 240), 0xFFFFFFu);
  EXPECT_EQ(At(446, 239), 0xFFFFFFu);
  EXPECT_EQ(At(449, 240), 0xFFFFFFu);
  EXPECT_EQ(At(448, 241), 0xFFFFFFu);
  EXPECT_EQ(At(449, 241), 0u);
  EXPECT_EQ(Lit(), 12);
  EXPECT_EQ(At(450, 240), 0u);
  EXPECT_EQ(At(445, 240), 0u);
  EXPECT_EQ(lib.StarList3D.records[0].Depth, -200.0f);

  // As a quad: size round(21.9) = 22 at (448 - 11, 240 - 11), alpha
  // min(219 + 70, 255) = 255, so the white texture covers it fully.
  const int32_t n = NewObjectNumber(e.helpers, e.platform);
  ASSERT_TRUE(CreateSprite(e.platform, static_cast<uint32_t>(n), 4, 4, kSpriteTexture));
  ASSERT_TRUE(StartDrawing(e.platform, DrawOutputKind::Sprite, static_cast<uint32_t>(n)));
  DrawBox(e.platform, 0, 0, 4, 4, 0xFFFFFF);
  StopDrawing(e.platform);
  ASSERT_TRUE(CreateQuad(e.platform, static_cast<uint32_t>(n), static_cast<uint32_t>(n)));
  lib.BobQuads[99] = n;
  OneStar(39.0f, 0.0f, -200.0f);
  Clear();
  DrawStars3DQuads(lib, e.platform, 99, 1);
  EXPECT_EQ(At(437, 229), 0xFFFFFFu);
  EXPECT_EQ(At(458, 250), 0xFFFFFFu);
  EXPECT_EQ(At(459, 240), 0u);
  EXPECT_EQ(At(436, 240), 0u);
  EXPECT_EQ(Lit(), 22 * 22);
}

TEST_F(Starfield3DTest, FarStarsAreDarkAndSmallChannelsFollowTheirFlags) {
  // Depth 3950: v = 4950, grey 255 - 225 = 30; c = 80; radius 0: a pixel,
  // 256 x 4228 / 4228 = 256 pixels right of the centre.
  OneStar(4228.0f, 0.0f, 3950.0f);
  lib.Stars.Green = 0;
  Clear();
  DrawStars3DDots(lib, e.platform);
  EXPECT_EQ(At(320 + 256, 240), 80u | 80u << 16);
  EXPECT_EQ(Lit(), 1);
}

TEST_F(Starfield3DTest, StarsFlyTowardsTheViewerAndStartOverAtTheBack) {
  OneStar(-4990.0f, 0.0f, 0.0f, 20.0f);
  DrawStars3DDots(lib, e.platform);
  EXPECT_EQ(lib.StarList3D.records[0].X, 5000.0f);
  DrawStars3DDots(lib, e.platform);
  EXPECT_EQ(lib.StarList3D.records[0].X, 4980.0f);
}

TEST_F(Starfield3DTest, StarsAtOrBehindTheEyeAndBrokenValuesAreSkipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Star3DRecord stars[] = {{0, 0, -278.5f}, {0, 0, -1000.0f}, {nan, 0, 0}, {0, inf, 0}, {0, 0, -inf},
                                {3e38f, 3e38f, 1.0f}};
  for (const Star3DRecord& star : stars) {
    OneStar(star.X, star.Y, star.Z);
    Clear();
    DrawStars3DDots(lib, e.platform);
    lib.BobQuads[99] = 0;
    DrawStars3DQuads(lib, e.platform, 99, 1);
    DrawStars3DQuads(lib, e.platform, -4, 1);
    DrawStars3DQuads(lib, e.platform, 1000, 0);
    EXPECT_EQ(Lit(), 0) << star.X << " " << star.Y << " " << star.Z;
  }
  // Endless speeds and spins leave nothing to draw, without failing.
  OneStar(10, 10, 10, -inf);
  SetStar3DSpin(lib, Axis::X, nan);
  Clear();
  for (int frame = 0; frame < 3; ++frame) DrawStars3DDots(lib, e.platform);
  EXPECT_EQ(Lit(), 0);
}

// --- Layer 3 --------------------------------------------------------------------

struct StarfieldLayerTest : StarfieldTest {
  void SetUp() override {
    StarfieldTest::SetUp();
    e.settings.BorderHeight = 10;
    e.settings.Layer3On = 1;
  }
  StarfieldLayer& Layer() { return StateOf<StarfieldLayer>(e); }
  void Params(int32_t count, int32_t layers, int32_t kind, float direction, float speed, float sx, float sy,
              float sz, int32_t sprites) {
    namespace f = field::Layer3Params;
    e.demo.WriteInt(f::Count, count);
    e.demo.WriteInt(f::LayersOrSpin, layers);
    e.demo.WriteInt(f::Kind, kind);
    for (auto [field, v] : {std::pair{&f::Direction, direction}, {&f::Speed, speed}, {&f::SpinX, sx},
                            {&f::SpinY, sy}, {&f::SpinZ, sz}}) {
      int32_t bits;
      std::memcpy(&bits, &v, 4);
      e.demo.WriteInt(*field, bits);
    }
    e.demo.WriteInt(f::Sprites, sprites);
  }
};

TEST_F(StarfieldLayerTest, FlatPixelsUseTheBandAndGreysOfTheLayer) {
  Params(100, 4, 0, 180.0f, 2.0f, 0, 0, 0, 0);
  PrepareStarfield(e, Layer());
  // Between the borders: 480 - 20 = 460 rows from row 10.
  EXPECT_EQ(lib.Stars.RectY, 10);
  EXPECT_EQ(lib.Stars.RectHeight, 460);
  EXPECT_EQ(lib.Stars.RectWidth, 640);
  EXPECT_EQ(lib.Stars.Direction, 180.0f);
  for (uint32_t k = 1; k <= 4; ++k) EXPECT_EQ(lib.StarLayerColours[k], Grey(63 * k));

  // With no layers the greys are those of one layer; no division by 0.
  Params(100, 0, 0, 0.0f, 2.0f, 0, 0, 0, 0);
  PrepareStarfield(e, Layer());
  EXPECT_EQ(lib.StarLayerColours[1], Grey(255));
}

TEST_F(StarfieldLayerTest, FlatSpritesUseANarrowerBandAndKindOneTurns) {
  Params(10, 2, 1, 0.0f, 3.0f, 0, 0, 0, 1);
  PrepareStarfield(e, Layer());
  EXPECT_EQ(lib.Stars.RectY, 18);
  EXPECT_EQ(lib.Stars.RectHeight, 444);
  EXPECT_EQ(lib.StarSprites[0].Sprite, 0);  // no image: nothing to draw
  Clear();
  DrawStarfield(e, Layer());
  EXPECT_EQ(Lit(), 0);
  // Kind 1: after each frame the direction is the turn, which then grows by
  // the speed factor.
  EXPECT_EQ(lib.Stars.Direction, 0.0f);
  DrawStarfield(e, Layer());
  EXPECT_EQ(lib.Stars.Direction, 3.0f);
  DrawStarfield(e, Layer());
  EXPECT_EQ(lib.Stars.Direction, 6.0f);
}

TEST_F(StarfieldLayerTest, ThreeDSpinsOnlyTheEnabledAxes) {
  Params(50, 2, 2, 30.0f, 1.5f, 1.0f, 0.0f, -1.0f, 0);
  PrepareStarfield(e, Layer());
  EXPECT_EQ(lib.Stars.Speed, 15.0f);
  EXPECT_EQ(lib.Stars.Y1, 15);
  EXPECT_EQ(lib.Stars.Y2, 470);
  EXPECT_EQ(lib.Stars.AngleY, 0.5f);
  const float spin = 2.0f / 3.1415927f;
  EXPECT_FLOAT_EQ(lib.Stars.SpinX, spin / 100.0f);
  EXPECT_EQ(lib.Stars.SpinY, 0.0f);
  EXPECT_FLOAT_EQ(lib.Stars.SpinZ, spin / 100.0f);
  // The copies the script works with all hold the magnitude / pi.
  EXPECT_FLOAT_EQ(Layer().Params.SpinY, spin);
  Clear();
  DrawStarfield(e, Layer());
  EXPECT_GT(Lit(), 0);
}

TEST_F(StarfieldLayerTest, ThreeDQuadsComeFromTheLayerImage) {
  Surface white(2, 2);
  for (Pixel& px : white.pixels) px = 0xFFFFFF;
  const std::vector<uint8_t> png = EncodePng(white);
  std::copy(png.begin(), png.end(), e.demo.SlotBytes(slot::Layer3Image).begin());
  Params(400, 0, 3, 0.0f, 1.0f, 0, 0, 0, 1);
  PrepareStarfield(e, Layer());
  ASSERT_NE(lib.BobQuads[kStarQuadTexture], 0);
  EXPECT_EQ(lib.BobTextures[kStarQuadTexture], lib.BobQuads[kStarQuadTexture]);
  Clear();
  DrawStarfield(e, Layer());
  EXPECT_GT(Lit(), 0);
  // Preparing again frees the earlier texture.
  const int32_t old = lib.BobQuads[kStarQuadTexture];
  PrepareStarfield(e, Layer());
  EXPECT_FALSE(QuadExists(e.platform, static_cast<uint32_t>(old)));
}

}  // namespace
}  // namespace kalv
