// Pixel surfaces: the memory every sprite, image, render target and the back
// buffer draw into. Pixels are 32-bit 0x00RRGGBB (the top byte is unused and
// kept 0), rows stored top to bottom with no padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalv {

using Pixel = uint32_t;

// Engine colours keep red in bits 0-7 and blue in bits 16-23; surfaces keep
// red in bits 16-23. These two swap between the conventions.
constexpr Pixel PixelFromColour(uint32_t colour) {
  return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}
constexpr uint32_t ColourFromPixel(Pixel pixel) {
  return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}
constexpr Pixel PixelRGB(uint32_t r, uint32_t g, uint32_t b) {
  return ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
constexpr uint32_t PixelRed(Pixel p) { return (p >> 16) & 0xFFu; }
constexpr uint32_t PixelGreen(Pixel p) { return (p >> 8) & 0xFFu; }
constexpr uint32_t PixelBlue(Pixel p) { return p & 0xFFu; }

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Largest side a surface may have; larger requests fail cleanly.
constexpr int kMaxSurfaceSide = 16384;

struct Surface {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // width * height, black when created

  Surface() = default;
  Surface(int w, int h) { Resize(w, h); }

  // Resizes to w x h (negative or oversized sides give an empty surface) and
  // makes every pixel black.
  void Resize(int w, int h) {
    if (w <= 0 || h <= 0 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) w = h = 0;
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
  }
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Pixel* Row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  const Pixel* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  Pixel At(int x, int y) const { return Contains(x, y) ? Row(y)[x] : 0u; }
};

}  // namespace kalv
