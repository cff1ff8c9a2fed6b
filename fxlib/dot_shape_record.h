// The dot shape's tables and spin angles, kept by the effects library.
#pragma once

#include <cstdint>
#include <vector>

namespace kalv {

constexpr int32_t kDotCount = 1000;
constexpr int32_t kDotViewDistance = 400;

// One dot shape exists at a time. The tables hold entries 0..DotCount + 1;
// entries 1..DotCount are the points, the others stay 0.
struct DotShape {
  int32_t DotCount = 0;
  std::vector<int32_t> DotX, DotY, DotZ;
  int32_t DotViewDistance = 0;
  // Spin angles in degrees: they only grow, never reset nor wrapped.
  float DotAngleX = 0.0f;
  float DotAngleY = 0.0f;
  float DotAngleZ = 0.0f;
};

}  // namespace kalv
