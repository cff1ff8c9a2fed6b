// The platform context: object tables, targets, grabbing and key colours.
#include <gtest/gtest.h>

#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"
#include "platform/platform.h"

namespace kalv {
namespace {

class PlatformTest : public ::testing::Test {
 protected:
  Platform p;
  void SetUp() override {
    InitPlatform(p, MakeHeadlessBackend(HeadlessOptions{}), 7);
    ASSERT_TRUE(OpenFullScreen(p, 8, 6, 32, "t"));
  }
  void Paint(uint32_t sprite, uint32_t colour) {
    ASSERT_TRUE(StartDrawing(p, DrawOutputKind::Sprite, sprite));
    DrawBox(p, 0, 0, 100, 100, colour);
    StopDrawing(p);
  }
};

TEST_F(PlatformTest, TablesHoldObjectsByNumberUpToTheBound) {
  EXPECT_TRUE(CreateSprite(p, kMaxObjectNumber, 2, 2, kSpritePlain));
  EXPECT_FALSE(CreateSprite(p, kMaxObjectNumber + 1, 2, 2, kSpritePlain));
  EXPECT_FALSE(CreateSprite(p, 1, 0, 2, kSpritePlain));
  EXPECT_TRUE(SpriteExists(p, kMaxObjectNumber));
  EXPECT_EQ(SpriteWidth(p, 12345), 0);
  FreeSprite(p, kMaxObjectNumber);
  EXPECT_FALSE(SpriteExists(p, kMaxObjectNumber));
}

// Sprites, quad textures and images share one budget of pixels: what would
// go beyond it is not created, decoded pictures included, and freeing gives
// the room back. A quad keeps its texture after the sprite is gone.
TEST_F(PlatformTest, SurfacesShareOnePixelBudget) {
  p.pixel_budget = 100;
  const std::vector<uint8_t> picture = EncodePng(Surface(5, 4));  // 20 pixels
  EXPECT_TRUE(CreateSprite(p, 1, 10, 5, kSpriteTexture));          // 50
  EXPECT_FALSE(CreateSprite(p, 2, 10, 6, kSpritePlain));           // 60 > 50 left
  EXPECT_TRUE(CreateImage(p, 3, 5, 7));                            // 35: 85 in use
  EXPECT_FALSE(CreateSpriteFromImageBytes(p, 4, picture, kSpritePlain));
  EXPECT_FALSE(DecodeImage(p, 4, picture));
  EXPECT_FALSE(GrabSprite(p, 4, 0, 0, 4, 4, kSpritePlain));
  EXPECT_TRUE(GrabSprite(p, 4, 0, 0, 3, 5, kSpritePlain));         // 15: 100 in use
  EXPECT_FALSE(CreateSprite(p, 5, 1, 1, kSpritePlain));
  ASSERT_TRUE(CreateQuad(p, 6, 1));  // shares sprite 1's pixels
  FreeSprite(p, 1);
  EXPECT_FALSE(CreateSprite(p, 5, 1, 1, kSpritePlain));
  FreeQuad(p, 6);
  FreeImage(p, 3);
  EXPECT_TRUE(DecodeImage(p, 7, picture));
  EXPECT_TRUE(CreateSpriteFromImageBytes(p, 8, picture, kSpritePlain));
  EXPECT_EQ(SpriteWidth(p, 8), 5);
}

// The screen and the window: each side at most 8192 pixels, 8K UHD in all.
TEST_F(PlatformTest, ScreenSizesAreBounded) {
  struct Case {
    int w, h;
    bool ok;
  } cases[] = {{8192, 4, true}, {4, 8192, true}, {8193, 4, false}, {4, 8193, false},
               {7681, 4320, false}, {16384, 16384, false}, {0, 4, false}, {-640, 480, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(OpenFullScreen(p, c.w, c.h, 32, "t"), c.ok);
    EXPECT_EQ(OpenWindowScreen(p, 0, 0, c.w, c.h, true, "t", 640, 480), c.ok);
    if (c.ok) {
      EXPECT_EQ(p.back_buffer.width, 640);
    }
  }
  // A window of a sane size whose drawing screen would be too large gets the
  // standard 640 x 480 screen.
  ASSERT_TRUE(OpenWindowScreen(p, 0, 0, 800, 600, true, "t", 16384, 16384));
  EXPECT_EQ(p.back_buffer.width, 640);
  EXPECT_EQ(p.back_buffer.height, 480);
}

TEST_F(PlatformTest, NewSpritesAreBlackAndKeyBlack) {
  ASSERT_TRUE(CreateSprite(p, 1, 2, 2, kSpritePlain));
  ClearTarget(p, 0x0000FF);  // back buffer red
  DrawSpriteKeyed(p, 1, 0, 0);
  EXPECT_EQ(p.back_buffer.At(0, 0), PixelRGB(255, 0, 0));
  DrawSprite(p, 1, 0, 0);
  EXPECT_EQ(p.back_buffer.At(0, 0), 0u);
}

TEST_F(PlatformTest, GrabCopiesTheVisiblePartAndLeavesTheRestBlack) {
  ClearTarget(p, 0x00FF00);
  ASSERT_TRUE(GrabSprite(p, 5, -2, -1, 4, 3, kSpritePlain));
  const Surface& s = FindSprite(p, 5)->texture->surface;
  EXPECT_EQ(s.At(0, 0), 0u);
  EXPECT_EQ(s.At(1, 1), 0u);
  EXPECT_EQ(s.At(2, 1), PixelRGB(0, 255, 0));
  EXPECT_EQ(s.At(3, 2), PixelRGB(0, 255, 0));
}

// Grabbing the same sprite again (as layers do every frame) gives a sprite
// exactly like a fresh grab: the new pixels, black outside the visible part,
// the black key and the whole source rectangle; a quad made from the earlier
// grab keeps showing the earlier pixels.
TEST_F(PlatformTest, GrabbingAgainGivesAFreshSprite) {
  ClearTarget(p, 0x0000FF);  // red
  ASSERT_TRUE(GrabSprite(p, 5, 0, 0, 4, 3, kSpriteTexture));
  SetSpriteKey(p, 5, 1, 2, 3);
  SetSpriteSource(p, 5, 1, 1, 2, 2);
  ClearTarget(p, 0x00FF00);  // green
  ASSERT_TRUE(GrabSprite(p, 5, 6, 4, 4, 3, kSpriteTexture));  // 2 x 2 of it visible
  const Sprite* s = FindSprite(p, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->texture->surface.At(0, 0), PixelRGB(0, 255, 0));
  EXPECT_EQ(s->texture->surface.At(1, 1), PixelRGB(0, 255, 0));
  EXPECT_EQ(s->texture->surface.At(2, 0), 0u);
  EXPECT_EQ(s->texture->surface.At(0, 2), 0u);
  EXPECT_TRUE(s->texture->has_key);
  EXPECT_EQ(s->texture->key, 0u);
  EXPECT_EQ(s->source.w, 4);
  EXPECT_EQ(s->source.h, 3);

  // Another size: the sprite takes that size, every pixel from the target.
  ClearTarget(p, 0x00FFFF);  // yellow
  ASSERT_TRUE(GrabSprite(p, 5, 1, 1, 3, 2, kSpriteTexture));
  EXPECT_EQ(SpriteWidth(p, 5), 3);
  EXPECT_EQ(SpriteHeight(p, 5), 2);
  EXPECT_EQ(FindSprite(p, 5)->texture->surface.pixels, std::vector<Pixel>(6, PixelRGB(255, 255, 0)));
  ClearTarget(p, 0x00FF00);  // green again, 2 x 2 of it visible
  ASSERT_TRUE(GrabSprite(p, 5, 6, 4, 4, 3, kSpriteTexture));
  EXPECT_EQ(FindSprite(p, 5)->texture->surface.pixels,
            std::vector<Pixel>({PixelRGB(0, 255, 0), PixelRGB(0, 255, 0), 0, 0, PixelRGB(0, 255, 0),
                                PixelRGB(0, 255, 0), 0, 0, 0, 0, 0, 0}));

  ASSERT_TRUE(CreateQuad(p, 6, 5));  // shares the green grab
  ClearTarget(p, 0xFF0000);          // blue
  ASSERT_TRUE(GrabSprite(p, 5, 0, 0, 4, 3, kSpriteTexture));
  EXPECT_EQ(FindSprite(p, 5)->texture->surface.At(3, 2), PixelRGB(0, 0, 255));
  ClearTarget(p, 0x808080);
  DrawQuad(p, 6, 0.0f, 0.0f, 255);
  EXPECT_EQ(p.back_buffer.At(0, 0), PixelRGB(0, 255, 0));
  EXPECT_EQ(p.back_buffer.At(3, 2), PixelRGB(128, 128, 128));  // black texel, the key
}

TEST_F(PlatformTest, ClearTargetRowsFillsOnlyThoseRows) {
  ClearTarget(p, 0x0000FF);
  ClearTargetRows(p, -1, 3, 0x00FF00);  // rows 0 and 1 of the 6
  EXPECT_EQ(p.back_buffer.At(7, 1), PixelRGB(0, 255, 0));
  EXPECT_EQ(p.back_buffer.At(0, 2), PixelRGB(255, 0, 0));
  ClearTargetRows(p, 5, 100, 0x00FF00);
  EXPECT_EQ(p.back_buffer.At(3, 5), PixelRGB(0, 255, 0));
  EXPECT_EQ(p.back_buffer.At(3, 4), PixelRGB(255, 0, 0));
}

TEST_F(PlatformTest, FreedTargetFallsBackToTheBackBuffer) {
  ASSERT_TRUE(CreateSprite(p, 3, 2, 2, kSpritePlain));
  SelectTarget(p, 3);
  EXPECT_EQ(TargetSurface(p), &FindSprite(p, 3)->texture->surface);
  FreeSprite(p, 3);
  EXPECT_EQ(TargetSurface(p), &p.back_buffer);
  SelectTarget(p, 99);  // unknown
  EXPECT_EQ(p.target, kBackBuffer);
}

TEST_F(PlatformTest, QuadsNeedTextureSpritesAndSeeLaterDrawing) {
  ASSERT_TRUE(CreateSprite(p, 1, 2, 2, kSpritePlain));
  EXPECT_FALSE(CreateQuad(p, 1, 1));
  ASSERT_TRUE(CreateSprite(p, 2, 2, 2, kSpriteTexture));
  ASSERT_TRUE(CreateQuad(p, 2, 2));
  Paint(2, 0xFF0000);  // blue, after the quad was made
  DrawQuad(p, 2, 1.0f, 1.0f, 255);
  EXPECT_EQ(p.back_buffer.At(1, 1), PixelRGB(0, 0, 255));
  EXPECT_EQ(p.back_buffer.At(3, 3), 0u);
  FreeSprite(p, 2);
  DrawQuad(p, 2, 4.0f, 4.0f, 255);  // the quad keeps its texture alive
  EXPECT_EQ(p.back_buffer.At(4, 4), PixelRGB(0, 0, 255));
}

TEST_F(PlatformTest, DrawingSessionsNeedAnOutput) {
  DrawPlot(p, 0, 0, 0xFFFFFF);  // no session: nothing happens
  EXPECT_EQ(p.back_buffer.At(0, 0), 0u);
  EXPECT_FALSE(StartDrawing(p, DrawOutputKind::Image, 42));
  ASSERT_TRUE(StartDrawing(p, DrawOutputKind::BackBuffer));
  DrawPlot(p, 1, 1, 0x123456);
  EXPECT_EQ(ReadPoint(p, 1, 1), 0x123456u);
  EXPECT_EQ(ReadPoint(p, -1, 1), 0u);
  StopDrawing(p);
}

TEST_F(PlatformTest, RandomIsSeededAndInRange) {
  Platform q;
  InitPlatform(q, nullptr, 7);
  bool low = false, high = false;
  for (int i = 0; i < 200; ++i) {
    const int32_t a = RandomInt(p, 4), b = RandomInt(q, 4);
    EXPECT_EQ(a, b);
    EXPECT_GE(a, 0);
    EXPECT_LE(a, 4);
    low |= a == 0;
    high |= a == 4;
  }
  EXPECT_TRUE(low && high);
  EXPECT_EQ(RandomInt(p, 0), 0);
  EXPECT_EQ(RandomInt(p, -3), 0);
}

}  // namespace
}  // namespace kalv
