// Low Quality: a 16-bit full screen shows every frame in RGB565; windows keep
// the full depth.
#include <gtest/gtest.h>

#include "platform/backend/backend.h"
#include "platform/platform.h"
#include "platform/render/colour_depth.h"

namespace kalv {
namespace {

TEST(ColourDepthTest, Rgb565RepeatsTheKeptBits) {
  struct Case {
    uint32_t in, red_and_blue, green;
  };
  // 5 bits keep the top of red and blue, 6 the top of green; the top bits
  // are repeated below them.
  const Case cases[] = {{0, 0, 0},        {7, 0, 4},         {8, 8, 8},          {0x84, 0x84, 0x86},
                        {0x7F, 0x7B, 0x7D}, {0xF8, 0xFF, 0xFB}, {0xFF, 0xFF, 0xFF}};
  // One value goes into all three channels, so a single pixel checks both widths. For 0x84, five
  // bits keep 0x80 and add 0x84 >> 5 = 4, giving 0x84; six bits keep 0x84 and add 0x84 >> 6 = 2,
  // giving 0x86.
  for (const Case& c : cases) {
    const Pixel shown = Rgb565Shown(PixelRGB(c.in, c.in, c.in));
    EXPECT_EQ(PixelRed(shown), c.red_and_blue) << c.in;
    EXPECT_EQ(PixelGreen(shown), c.green) << c.in;
    EXPECT_EQ(PixelBlue(shown), c.red_and_blue) << c.in;
  }
}

// Red and green each pass through all 256 values in both rows, in opposite directions, so mixing
// up the two channels would show in every column.
Surface Gradient() {
  Surface s(256, 2);
  for (int x = 0; x < 256; ++x) {
    const auto v = static_cast<uint32_t>(x);
    s.Row(0)[x] = PixelRGB(v, 255 - v, v);
    s.Row(1)[x] = PixelRGB(255 - v, v, 0);
  }
  return s;
}

// The expected values are worked out here, not through Rgb565Shown, so an error there cannot hide
// itself.
uint32_t Five(uint32_t v) { return (v & 0xF8u) | (v >> 5); }
uint32_t Six(uint32_t v) { return (v & 0xFCu) | (v >> 6); }

TEST(ColourDepthTest, SixteenBitFullScreenPresentsAReducedGradient) {
  struct Case {
    const char* name;
    bool window;
    int depth;
    bool reduced;
  };
  const Case cases[] = {{"16-bit full screen", false, 16, true},
                        {"32-bit full screen", false, 32, false},
                        {"a window keeps the desktop's depth", true, 16, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Platform p;
    InitPlatform(p, MakeHeadlessBackend({}), 0);
    if (c.window) {
      // The window call takes no depth, so the 16 in that table row has no effect on it.
      ASSERT_TRUE(OpenWindowScreen(p, 0, 0, 256, 2, true, "t", 256, 2));
    } else {
      ASSERT_TRUE(OpenFullScreen(p, 256, 2, c.depth, "t"));
    }
    p.back_buffer = Gradient();
    Present(p);
    // The result is read back from the back buffer, which Present may have reduced in place, so
    // the input is built afresh for the comparison.
    const Surface in = Gradient();
    for (int x = 0; x < 256; ++x) {
      const auto v = static_cast<uint32_t>(x);
      const Pixel top = c.reduced ? PixelRGB(Five(v), Six(255 - v), Five(v)) : in.Row(0)[x];
      const Pixel bottom = c.reduced ? PixelRGB(Five(255 - v), Six(v), 0) : in.Row(1)[x];
      ASSERT_EQ(p.back_buffer.Row(0)[x], top) << x;
      ASSERT_EQ(p.back_buffer.Row(1)[x], bottom) << x;
    }
    ShutdownPlatform(p);
  }
}

}  // namespace
}  // namespace kalv
