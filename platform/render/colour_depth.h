#pragma once
// The look of a 16-bit display: each pixel kept in RGB565 (5 bits of red,
// 6 of green, 5 of blue) and shown with its bits repeated into the low end,
// so that full intensity stays 255 and black stays 0.
#include "platform/render/surface.h"

namespace kalv {

constexpr Pixel Rgb565Shown(Pixel p) {
  const uint32_t r = PixelRed(p) >> 3, g = PixelGreen(p) >> 2, b = PixelBlue(p) >> 3;
  return PixelRGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

void ReduceToRgb565(Surface& s);

}  // namespace kalv
