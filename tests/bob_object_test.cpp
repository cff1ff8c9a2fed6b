/*
 * Draws clouds of textured squares, the bobs, on a 640 x 480 screen and checks the pixels and the
 * state left behind. A text of Data lines fills BobList, where a line gives x, y, z, texture
 * number, size factor and transparency; DrawBobObject then projects and sorts the bobs and draws
 * them on the back buffer. Each draw also moves depths, angles and phases on for the next one, so
 * the number of draws matters in many tests. The second half goes through the layer, which takes
 * the text, images and settings from the bytes of a demo description.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "effects/bob_object_layer.h"
#include "fxlib/bob_object.h"
#include "fxlib/effects_library.h"
#include "fxlib/object_text.h"
#include "layer_screen.h"
#include "platform/codecs/image_codec.h"
#include "platform/jcalg1/jcalg1.h"

namespace kalv {
namespace {

constexpr Pixel kBall = PixelRGB(0, 0, 250);

// An 8 x 8 texture: a blue square on black (black is transparent).
std::vector<uint8_t> BallImage() {
  Surface s(8, 8);
  // The square covers 6 x 6 pixels and leaves a black border one pixel wide, an eighth of the
  // texture on each side.
  for (int y = 1; y < 7; ++y)
    for (int x = 1; x < 7; ++x) s.Row(y)[x] = kBall;
  return EncodePng(s);
}

struct BobObject : ::testing::Test {
  LayerContext c;
  void SetUp() override {
    ASSERT_TRUE(OpenLayerScreen(c, 640, 480));
    const std::vector<uint8_t> png = BallImage();
    LoadBobTexture(c.fxlib, c.platform, c.helpers, 0, png);
  }
  // Loading replaces the current list. The loops over cases depend on this, as an earlier bob left
  // in the list would still be drawn.
  void Load(const std::string& text) {
    LoadBobObject(c.fxlib, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  const Surface& Screen() { return c.platform.back_buffer; }
};

// The size is brightness x factor / 145, where brightness is 255 - (z + 1000) / 8, held between 0
// and 255. For z = 80 that is 255 - 135 = 120.
TEST_F(BobObject, SizeShrinksWithDepthAndScalesWithTheFactor) {
  struct Case {
    int z, factor;
    int size;  // 0: not drawn
  };
  const Case cases[] = {
      {0, 145, 130},    // brightness 255 - 1000 / 8 = 130
      {0, 100, 90},     // 130 x 100 / 145 = 89.7: the factor divides as a float
      {0, 200, 179},
      {0, 1, 0},        // 130 / 145 rounds to 1: below 2, not drawn
      {-400, 145, 180},   // brightness 255 - 600 / 8
      {-1000, 145, 0},    // brightness 255, but behind the eye
      {1040, 145, 0},     // brightness 0
      {80, 145, 120},     // 255 - 1080 / 8
  };
  for (const Case& k : cases) {
    ClearTarget(c.platform, 0);
    Load("Data 0, 0, " + std::to_string(k.z) + ", 0, " + std::to_string(k.factor) + ", 0\n");
    DrawBobObject(c.fxlib, c.platform);
    if (k.size == 0) {
      EXPECT_EQ(LitPixels(Screen()), 0) << k.z << " " << k.factor;
      continue;
    }
    // Projected to the centre: x = round(0 x 256 / D + 320).
    const Rect r = PixelBounds(Screen(), kBall);
    // A bob of size 130 has a border of 130 / 8 = 16, so the blue part is about 98 wide and starts
    // near 320 - 65 + 16 = 271. Scaling may round either way, hence the tolerance of 1.
    const int edge = k.size / 8;  // the texture's black border
    EXPECT_NEAR(r.w, k.size - 2 * edge, 1) << k.z << " " << k.factor;
    EXPECT_NEAR(r.x, 320 - k.size / 2 + edge, 1) << k.z << " " << k.factor;
    EXPECT_NEAR(r.y, 240 - k.size / 2 + edge, 1);
    // Depth is filled in by the draw, and the next draw sorts by it.
    EXPECT_EQ(c.fxlib.BobList.records[0].Depth, static_cast<float>(k.z));
  }
}

TEST_F(BobObject, QuadAtFactor145CoversExactly130Pixels) {
  // An all-blue texture shows the quad's full extent.
  Surface full(4, 4);
  std::fill(full.pixels.begin(), full.pixels.end(), kBall);
  LoadBobTexture(c.fxlib, c.platform, c.helpers, 3, EncodePng(full));
  Load("Data 0, 0, 0, 3, 145, 0\n");
  DrawBobObject(c.fxlib, c.platform);
  const Rect r = PixelBounds(Screen(), kBall);
  EXPECT_EQ(r.x, 320 - 65);
  EXPECT_EQ(r.y, 240 - 65);
  EXPECT_EQ(r.w, 130);
  EXPECT_EQ(r.h, 130);
}

// Both bobs cover the centre pixel, so its colour tells which was drawn last. With equal depths
// the order of the text stands, and green ends on top; once the depths -100 and 100 are known, the
// nearer red does.
TEST_F(BobObject, DrawnFarthestFirstByThePreviousFramesDepth) {
  Surface red(4, 4), green(4, 4);
  std::fill(red.pixels.begin(), red.pixels.end(), PixelRGB(250, 0, 0));
  std::fill(green.pixels.begin(), green.pixels.end(), PixelRGB(0, 250, 0));
  LoadBobTexture(c.fxlib, c.platform, c.helpers, 1, EncodePng(red));
  LoadBobTexture(c.fxlib, c.platform, c.helpers, 2, EncodePng(green));
  // The near red bob comes first in the text: drawn first on frame 1
  // (all depths 0), last from frame 2 on.
  Load("Data 0, 0, -100, 1, 145, 0\nData 10, 0, 100, 2, 145, 0\n");
  DrawBobObject(c.fxlib, c.platform);
  EXPECT_EQ(Screen().At(320, 240), PixelRGB(0, 250, 0));
  DrawBobObject(c.fxlib, c.platform);
  EXPECT_EQ(Screen().At(320, 240), PixelRGB(250, 0, 0));
  // Sorting moves the records themselves, so index 0 now holds the farther bob. Number keeps its
  // place in the text.
  EXPECT_EQ(c.fxlib.BobList.records[0].Number, 1);
}

TEST_F(BobObject, SwayOffsetsCountBeforeAndAfterTheProjection) {
  Surface full(4, 4);
  std::fill(full.pixels.begin(), full.pixels.end(), kBall);
  LoadBobTexture(c.fxlib, c.platform, c.helpers, 0, EncodePng(full));
  Load("Data 0, 0, 0, 0, 145, 0\n");
  SetObjectOffset(c.fxlib.Bob.Pose, Axis::X, 97);  // no sway: the fixed offset, and no 200 on z
  DrawBobObject(c.fxlib, c.platform);
  // 97 x 256 / 485 = 51.2, then 97 again: the centre at 320 + 148.
  EXPECT_EQ(PixelBounds(Screen(), kBall).x, 468 - 65);
  // With z sway the depth swings about 200: sin(0) x 50 + 200 on frame 1.
  ClearTarget(c.platform, 0);
  SetObjectOffset(c.fxlib.Bob.Pose, Axis::X, 0);
  // The phase is used first and then advanced by 180 a draw. Phase 180 is a quarter swing: the
  // second draw has a sine of 1, so the depth is 50 + 200 = 250, and the phase ends at 360.
  SetObjectWobble(c.fxlib.Bob.Pose, Axis::Z, 50, 180.0f);
  DrawBobObject(c.fxlib, c.platform);
  EXPECT_EQ(c.fxlib.BobList.records[0].Depth, 200.0f);
  DrawBobObject(c.fxlib, c.platform);
  EXPECT_EQ(c.fxlib.BobList.records[0].Depth, 250.0f);
  EXPECT_EQ(c.fxlib.Bob.Pose.WobblePhase.Z, 360.0f);
}

TEST_F(BobObject, TransparencyBadTexturesAndTheEyeDrawNothing) {
  for (const char* text : {"Data 0,0,0,0,145,255\n",    // fully transparent
                           "Data 0,0,0,100,145,0\n",    // texture numbers 0..99 only
                           "Data 0,0,0,-1,145,0\n", "Data 0,0,0,2147483647,145,0\n",
                           "Data 0,0,0,5,145,0\n",      // no texture loaded
                           "Data 0,0,-485,0,145,0\n",   // at the eye
                           "Data 0,0,-2000000000,0,145,0\n",
                           // far too large to place (and its alpha clamped)
                           "Data 0,0,0,0,2147483647,-2147483648\n"}) {
    ClearTarget(c.platform, 0);
    Load(text);
    DrawBobObject(c.fxlib, c.platform);
    EXPECT_EQ(LitPixels(Screen()), 0) << text;
  }
  // A transparency below 0 is clamped to opaque, without overflow.
  ClearTarget(c.platform, 0);
  Load("Data 0,0,0,0,145,-2147483648\n");
  DrawBobObject(c.fxlib, c.platform);
  EXPECT_EQ(Screen().At(320, 240), kBall);
  // Half transparent: blended.
  ClearTarget(c.platform, 0);
  Load("Data 0,0,0,0,145,128\n");
  DrawBobObject(c.fxlib, c.platform);
  // Opacity is 255 - 128 = 127, so blue 250 over black comes to about 124.
  EXPECT_NEAR(PixelBlue(Screen().At(320, 240)), 250 * 127 / 255, 2);
}

TEST_F(BobObject, TexturesReplaceEarlierOnesAndBadDataLeavesNone) {
  // The old handle is kept to check later that the replaced sprite and quad are really freed.
  const int32_t first = c.fxlib.BobTextures[0];
  ASSERT_NE(first, 0);
  EXPECT_EQ(c.fxlib.BobQuads[0], first);
  const std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
  // Data that cannot be decoded still removes the earlier texture, and both entries go to 0. The
  // bob is then not drawn, instead of showing the old picture.
  LoadBobTexture(c.fxlib, c.platform, c.helpers, 0, junk);
  EXPECT_EQ(c.fxlib.BobTextures[0], 0);
  EXPECT_EQ(c.fxlib.BobQuads[0], 0);
  EXPECT_FALSE(SpriteExists(c.platform, static_cast<uint32_t>(first)));
  EXPECT_FALSE(QuadExists(c.platform, static_cast<uint32_t>(first)));
  // Numbers outside 0 to 100 are ignored. Slot 100 can be loaded, although a Data line can use
  // only 0 to 99.
  for (int32_t n : {-1, 101, INT32_MAX}) LoadBobTexture(c.fxlib, c.platform, c.helpers, n, BallImage());
  LoadBobTexture(c.fxlib, c.platform, c.helpers, 100, BallImage());
  EXPECT_NE(c.fxlib.BobQuads[100], 0);
}

TEST_F(BobObject, AnglesWrapAtAFullTurnAndMotionsRunZYX) {
  Load("Data 0,0,0,0,145,0\nAnimZ 0, 10, 180, 0, 0\nAnimY 0, 20, 180, 0, 0\nAnimX 0, 30, 180, 0, 0\n");
  // Angles count 60 to the radian, so 60 x 6.28 = 376.8 is a full turn.
  SetObjectAngle(c.fxlib.Bob.Pose, Axis::Y, 60 * 6.28f);
  SetObjectSpin(c.fxlib.Bob.Pose, Axis::Y, 1);
  EXPECT_FLOAT_EQ(GetObjectAngle(c.fxlib.Bob.Pose, Axis::Y), 60 * 6.28f);
  DrawBobObject(c.fxlib, c.platform);
  // At a full turn the angle goes back to exactly 0, and no remainder of the spin is kept.
  EXPECT_EQ(c.fxlib.Bob.Pose.Angle.Y, 0.0f);
  DrawBobObject(c.fxlib, c.platform);
  const BobRecord& b = c.fxlib.BobList.records[0];
  EXPECT_FLOAT_EQ(b.T1, 20.0f);  // moved 20 along y on frame 2 (no turn about X)
  EXPECT_FLOAT_EQ(b.MotionX.Phase, 360.0f);
}

// --- The layer ------------------------------------------------------------------------

void PutFloat(DemoDescription& demo, uint32_t offset, float v) { std::memcpy(demo.bytes.data() + offset, &v, 4); }

struct BobLayer : BobObject {
  BobObjectLayer s;
  void Prepare(const std::string& text, float x, float y) {
    // An entry is a 32-bit length followed by that many bytes of text, with no terminator.
    c.demo.WriteInt(slot::Layer8Objects.offset, static_cast<int32_t>(text.size()));
    std::memcpy(c.demo.bytes.data() + slot::Layer8Objects.offset + 4, text.data(), text.size());
    const std::vector<uint8_t> png = BallImage();
    // Images lie in slots of a fixed size. This one goes into slot 2, which is why the texts below
    // name texture 2 and why slots 0 and 1 stay free for a test to fill before it calls Prepare.
    std::memcpy(c.demo.bytes.data() + slot::Layer8Textures.offset + 2 * slot::kBobTextureSize, png.data(),
                png.size());
    PutFloat(c.demo, slot::Layer8Params.offset + 0x00, x);
    PutFloat(c.demo, slot::Layer8Params.offset + 0x04, y);
    PrepareBobObject(c, s);
  }
};

TEST_F(BobLayer, PrepareLoadsTheFirstEntryAndTheTexturesAndPlacesTheCloud) {
  // Drawing before anything is prepared must leave the screen black.
  DrawBobObjectLayer(c, s);
  EXPECT_EQ(LitPixels(Screen()), 0);
  Prepare("Data 0, 0, 0, 2, 145, 0\n", 200, 300);
  EXPECT_EQ(c.fxlib.BobList.Size(), 1);
  // SetUp had loaded a texture here; preparing the layer with an empty slot clears it.
  EXPECT_EQ(c.fxlib.BobTextures[0], 0);  // empty image slot
  EXPECT_NE(c.fxlib.BobTextures[2], 0);
  DrawBobObjectLayer(c, s);
  // The offset (200 - 320) counts twice: -120 x 256 / 485 - 120 + 320.
  const Rect r = PixelBounds(Screen(), kBall);
  EXPECT_NEAR(r.x + r.w / 2, 137, 1);
  EXPECT_NEAR(r.y + r.h / 2, 332, 1);  // 60 x 256 / 485 + 60 + 240
  ReleaseBobObject(c, s);
  EXPECT_TRUE(c.fxlib.BobList.Empty());
}

TEST_F(BobLayer, PackedTexturesClaimingTooMuchAreLeftOut) {
  // Texture 1: a JCALG1 header that claims more than a texture may unpack to.
  const std::vector<uint8_t> packed = Jcalg1Encode(BallImage());
  std::vector<uint8_t> claim = packed;
  const uint32_t size = kMaxBobTextureBytes + 1;
  // Only the size field in the header changes. The remaining bytes match the copy in slot 0, which
  // does unpack, so the claimed size alone decides.
  std::memcpy(claim.data() + 2, &size, 4);
  std::memcpy(c.demo.bytes.data() + slot::Layer8Textures.offset, packed.data(), packed.size());
  std::memcpy(c.demo.bytes.data() + slot::Layer8Textures.offset + slot::kBobTextureSize, claim.data(), claim.size());
  Prepare("Data 0,0,0,0,145,0\n", 320, 240);
  EXPECT_NE(c.fxlib.BobTextures[0], 0);  // packed textures unpack
  EXPECT_EQ(c.fxlib.BobTextures[1], 0);
}

TEST_F(BobLayer, WindowedCloudsAreCentredOnTheDrawingScreen) {
  // Uses its own context because the fixture's screen is not windowed. The centre must be that of
  // the 640 x 480 drawing screen and not of the 1920 x 1080 desktop.
  LayerContext w;
  ASSERT_TRUE(OpenLayerScreen(w, 640, 480, true, {1920, 1080, 60}));
  const std::string text = "Data 0, 0, 0, 0, 145, 0\n";
  w.demo.WriteInt(slot::Layer8Objects.offset, static_cast<int32_t>(text.size()));
  std::memcpy(w.demo.bytes.data() + slot::Layer8Objects.offset + 4, text.data(), text.size());
  const std::vector<uint8_t> png = BallImage();
  std::memcpy(w.demo.bytes.data() + slot::Layer8Textures.offset, png.data(), png.size());
  PutFloat(w.demo, slot::Layer8Params.offset + 0x00, 320);
  PutFloat(w.demo, slot::Layer8Params.offset + 0x04, 240);
  PutFloat(w.demo, slot::Layer8Params.offset + 0x20, 3);  // z sway: not in a window
  BobObjectLayer ws;
  PrepareBobObject(w, ws);
  EXPECT_EQ(w.fxlib.Bob.Pose.WobbleSpeed.Z, 0.0f);
  DrawBobObjectLayer(w, ws);
  const Rect r = PixelBounds(w.platform.back_buffer, kBall);
  EXPECT_NEAR(r.x + r.w / 2, 320, 1);
  EXPECT_NEAR(r.y + r.h / 2, 240, 1);
}

TEST_F(BobLayer, ScriptEntriesReplaceTheListAndTheGridDrawsCopies) {
  const std::string second = "Data 0,0,0,2,145,0\nData 0,0,0,2,145,0\n";
  Prepare("Data 0,0,0,2,145,0\n", 320, 240);
  // Entries follow one another directly: 4 bytes of length, then the 19 bytes of the first text.
  const uint32_t next = slot::Layer8Objects.offset + 4 + 19;
  c.demo.WriteInt(next, static_cast<int32_t>(second.size()));
  std::memcpy(c.demo.bytes.data() + next + 4, second.data(), second.size());
  LoadBobObjectEntry(c, s, 1);
  EXPECT_EQ(c.fxlib.BobList.Size(), 2);
  // Asking for an entry beyond the last one empties the list and does not keep the previous entry.
  LoadBobObjectEntry(c, s, 5);
  EXPECT_TRUE(c.fxlib.BobList.Empty());
  LoadBobObjectEntry(c, s, 0);
  // A grid count of 2 means two more copies after the first, 150 apart; the 0 leaves a single row.
  s.Grid = ObjectGrid{2, 0, 150, 0};
  DrawBobObjectLayer(c, s);
  // Copies at offsets 0, 150 and 300, each counted twice: centres 320,
  // 549 and 778 (off the screen).
  EXPECT_EQ(Screen().At(320, 240), kBall);
  EXPECT_EQ(Screen().At(549, 240), kBall);
  // Halfway between two copies: the blue of each reaches about 49 pixels from its centre, to 369
  // on the left and from 500 on the right, so 435 stays black.
  EXPECT_EQ(Screen().At(435, 240), 0u);
  // The offset of the last copy stays in the pose: 2 x 150 = 300.
  EXPECT_EQ(c.fxlib.Bob.Pose.Offset.X, 300.0f);
  // A huge grid of the largest cloud stops at 2^18 bobs a frame: 64 copies.
  std::string many;
  // Texture 7 is not loaded, so nothing is painted, yet the bobs still count towards the limit:
  // 2^18 / 64 copies = 4096 bobs each.
  for (int i = 0; i < kMaxBobs; ++i) many += "Data 0,0,0,7,145,0\n";
  Load(many + "AnimZ 0, 5, 10, 0, 3\n");
  s.Grid = ObjectGrid{1000, 1000, 1, 1};
  DrawBobObjectLayer(c, s);
  float phase = -1;
  // The record is looked up by Number because sorting may have moved it. Each copy drawn adds 10
  // to its phase, so 640 shows that 64 copies were drawn.
  for (const BobRecord& b : c.fxlib.BobList.records) {
    if (b.Number == 0) phase = b.MotionZ.Phase;
  }
  EXPECT_FLOAT_EQ(phase, 64 * 10.0f);
}

}  // namespace
}  // namespace kalv
