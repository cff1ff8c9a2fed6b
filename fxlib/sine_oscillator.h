// The sine oscillator that drives motion in point, bob and raster-bar
// records. Phase is in half-degrees: 720 units are one full period.
#pragma once

#include <cstdint>

namespace kalv {

struct SineOscillator {
  int32_t On = 0;         // 0 = off: the value is 0 and nothing moves
  int32_t Amplitude = 0;
  float Speed = 0.0f;     // phase units added per evaluation
  int32_t Start = 0;      // start phase, as the owning record sets it
  int32_t Mode = 0;       // how the phase wraps (see StepSineOscillator)
  float Phase = 0.0f;
};
static_assert(sizeof(SineOscillator) == 24, "six 32-bit fields");

// Value = sin(Phase * pi / 360) * Amplitude, then Phase += Speed and wraps
// by mode, testing only the upper bound (a negative speed never wraps):
// 0: above 720 subtract 720 (swings both ways); 1: above 360 subtract 360
// (stays 0..360: one side only); 2: above 720 subtract 360 (stays 360..720:
// the other side); other modes do not wrap. `pi` is the library's LibraryPi.
float StepSineOscillator(SineOscillator& o, float pi);

// Starts a motion: on unless the amplitude is 0, at phase `start`.
void StartSineOscillator(SineOscillator& o, int32_t amplitude, int32_t speed, int32_t start, int32_t mode);

}  // namespace kalv
