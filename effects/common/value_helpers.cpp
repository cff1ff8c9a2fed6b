/*
 * Bounds floats with two strict comparisons, the upper one first, so a NaN or a value equal to a
 * bound passes unchanged.
 */
#include "effects/common/value_helpers.h"

namespace kalv {

float ClampValue(float value, float upper, float lower) {
  if (value > upper) return upper;
  if (value < lower) return lower;
  return value;
}

float WrapValue(float value, float upper, float lower) {
  if (value > upper) return lower;
  if (value < lower) return upper;
  return value;
}

}  // namespace kalv
