/*
 * Checks pixel conversion both ways and how surfaces treat bad coordinates and sizes.
 */
#include <gtest/gtest.h>

#include "platform/render/surface.h"

namespace kalv {
TEST(SurfaceTest, ColourConversionSwapsRedAndBlue) {
  EXPECT_EQ(PixelFromColour(0x0000FF), 0xFF0000u);
  EXPECT_EQ(ColourFromPixel(PixelFromColour(0x123456)), 0x123456u);
  Surface s(3, 2);
  EXPECT_EQ(s.pixels.size(), 6u);
  // Both coordinates lie outside 3 x 2, and such a read gives 0.
  EXPECT_EQ(s.At(5, 5), 0u);
  Surface bad(-1, 4);
  EXPECT_TRUE(bad.Empty());
}
}  // namespace kalv
