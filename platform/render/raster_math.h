// Integer helpers the rasterizers share: floor and ceiling division for
// edge walking on sub-pixel coordinates, and the per-channel blend of two
// pixels used for bilinear filtering.
#pragma once

#include <cstdint>

#include "platform/render/surface.h"

namespace kalv::raster {

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Blends a and b per channel with weight w (0..256) for b, rounding to
// nearest. Two channels share each multiply; the top byte is dropped.
inline Pixel Lerp(Pixel a, Pixel b, uint32_t w) {
  const uint32_t iw = 256 - w;
  const uint32_t rb = (((a & 0xFF00FFu) * iw + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0xFF00u) * iw + (b & 0xFF00u) * w + 0x8000u) >> 8) & 0xFF00u;
  return rb | g;
}

}  // namespace kalv::raster
