/*
 * Keeps numbers within bounds by comparing or clamping, without any state.
 */
#include "base/value_helpers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kalv {

float ClampValue(float value, float lower, float upper) {
  if (value > upper) return upper;
  if (value < lower) return lower;
  return value;
}

float WrapValue(float value, float lower, float upper) {
  if (value > upper) return lower;
  if (value < lower) return upper;
  return value;
}

int32_t SaturateToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t RoundToInt32(double v) {
  // NaN would pass through the clamp, and casting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  // Both bounds are exact doubles, so 3e9 gives 2147483647.
  return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

}  // namespace kalv
