// The output stage after the mixer: the capacitor on the C64's audio out,
// which blocks the DC that the voices and the mixer carry, and the level the
// board leaves the signal at, with headroom for loud filtered tunes.
#pragma once

#include <cstdint>

namespace kalv {

// The capacitor as a first-order high-pass: the charge follows the mix by
// 1/2048 of the difference per sample, fc = 44100 / (2 pi 2048), about
// 3.4 Hz - a DC step is gone to 1 % in 0.2 s.
inline constexpr int kOutputDcShift = 11;
// The level: 3/8 of the mix, which gives one full-level voice at volume 15
// the loudness a C64 gives it.
inline constexpr int64_t kOutputGain = 3;
inline constexpr int kOutputGainShift = 3;
inline constexpr int kChargeFraction = 16;  // the charge is held x 2^16

struct SidOutputStage {
  int64_t charge = 0;  // the capacitor's charge: the running mean of the mix, x 2^16
};

// One mixed sample in, the sample at the output pin out (before the
// saturation to 16 bits). Integer only: the same bytes every run.
inline int32_t StepOutputStage(SidOutputStage& o, int32_t mix) {
  const int64_t x = int64_t(mix) << kChargeFraction;
  o.charge += (x - o.charge) >> kOutputDcShift;
  return int32_t(((x - o.charge) * kOutputGain) >> (kChargeFraction + kOutputGainShift));
}

}  // namespace kalv
