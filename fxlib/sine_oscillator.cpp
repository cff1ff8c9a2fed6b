/*
 * Turns a phase into a swing value and then moves the phase on, so the first value after a start
 * belongs to the start phase itself.
 */
#include "fxlib/sine_oscillator.h"

#include <cmath>

#include "base/exact_maths.h"

namespace kalv {

float StepSineOscillator(SineOscillator& o, float pi) {
  if (o.On == 0) return 0.0f;
  const float value = SinF(o.Phase * pi / 360.0f) * static_cast<float>(o.Amplitude);
  o.Phase += o.Speed;
  switch (o.Mode) {
    case 0:
      if (o.Phase > 720.0f) o.Phase -= 720.0f;
      break;
    case 1:
      if (o.Phase > 360.0f) o.Phase -= 360.0f;
      break;
    case 2:
      // At speed 8, 720 steps to 728 and wraps to 368, where the sine is negative again.
      if (o.Phase > 720.0f) o.Phase -= 360.0f;
      break;
    default:
      break;
  }
  return value;
}

void StartSineOscillator(SineOscillator& o, int32_t amplitude, int32_t speed, int32_t start, int32_t mode) {
  o.On = amplitude != 0 ? 1 : 0;
  o.Amplitude = amplitude;
  o.Speed = static_cast<float>(speed);
  o.Start = start;
  o.Mode = mode;
  o.Phase = static_cast<float>(start);
}

}  // namespace kalv
