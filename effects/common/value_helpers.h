// Range helpers for floating-point values (positions, alphas, speeds).
#pragma once

namespace kalv {

// upper when value > upper, lower when value < lower, else value.
float ClampValue(float value, float upper, float lower);

// Jumps to the opposite bound: lower when value > upper, upper when
// value < lower, else value. Not a modulo: the overshoot is dropped.
float WrapValue(float value, float upper, float lower);

}  // namespace kalv
