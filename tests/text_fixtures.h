// Character-set sheets for the text tests: every cell a colour of its own
// (so a drawn pixel names the cell it came from) with a black top-left
// pixel (so keyed and opaque copies differ), 320 pixels wide.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "platform/render/surface.h"
#include "shell/demo_description.h"
#include "shell/demo_layout.h"

namespace kalv {

// Cell k's colour as a surface pixel; never black, never white.
inline Pixel CellPixel(int k) { return PixelRGB(static_cast<uint32_t>(k + 1), 0x40, 0x80); }

// A sheet of `rows` rows of c-pixel cells.
inline Surface CellSheet(int c, int rows) {
  Surface s(320, rows * c);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const int k = (y / c) * (320 / c) + x / c;
      s.Row(y)[x] = (x % c == 0 && y % c == 0) ? 0u : CellPixel(k);
    }
  }
  return s;
}

// The cell index of a code.
inline int CellOf(char ch) { return static_cast<unsigned char>(ch) - 32; }

inline void PutBytes(DemoDescription& d, uint32_t offset, const std::vector<uint8_t>& bytes) {
  std::memcpy(d.bytes.data() + offset, bytes.data(), bytes.size());
}
inline void PutText(DemoDescription& d, uint32_t offset, const std::string& text) {
  std::memcpy(d.bytes.data() + offset, text.data(), text.size());
  d.bytes[offset + text.size()] = 0;
}

}  // namespace kalv
