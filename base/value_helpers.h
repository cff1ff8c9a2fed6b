// Range helpers for floating-point values (positions, alphas, speeds).
#pragma once

#include <cstdint>

namespace kalv {

// Bounds in std::clamp's order: upper when value > upper, lower when
// value < lower, else value.
float ClampValue(float value, float lower, float upper);

// Jumps to the opposite bound: lower when value > upper, upper when
// value < lower, else value. Not a modulo: the overshoot is dropped.
float WrapValue(float value, float lower, float upper);

// Integer results that no parameter can overflow: positions and counts are
// worked out in 64 bits and stored back into 32-bit fields saturated.
int32_t SaturateToInt32(int64_t v);

// Nearest integer, ties to even, saturated to the 32-bit range; NaN gives 0.
int32_t RoundToInt32(double v);

}  // namespace kalv
