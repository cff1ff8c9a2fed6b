// The state-variable filter: high, band and low outputs in 16.16 fixed
// point, stepped once per sample. The arithmetic wraps at 32 bits, as the
// chip model defines it.
#pragma once

#include <cstdint>

namespace kalv {

// The chip's filter never closes: at the lowest cutoff registers it still
// passes up to about 190 Hz. The step keeps cutoff >> 8 at 7 or more
// (F = 7 / 256 in the state-variable filter: fc = 44100 / pi x asin(F / 2)).
inline constexpr int32_t kCutoffFloor = 7 << 8;

struct SidFilter {
  int32_t cutoff = 0;     // (16 x reg 22 + (reg 21 & 7)) x 32, kept in kCutoffFloor..0x8000
  int32_t resonance = 0;  // (0x13333 - 0xA3D x (reg 23 >> 4)) >> 8
  bool low_pass = false, band_pass = false, high_pass = false;
  bool voice3 = true;  // voice 3 mixed in (bit 7 of reg 24 clear)
  int32_t volume = 0;
  int32_t high = 0, band = 0, low = 0;
};

inline void LatchFilter(SidFilter& f, uint8_t cutoff_low, uint8_t cutoff_high, uint8_t resonance_routing,
                        uint8_t mode_volume) {
  const int32_t cutoff = (16 * cutoff_high + (cutoff_low & 7)) * 32;
  f.cutoff = cutoff > 0x8000 ? 0x8000 : cutoff < kCutoffFloor ? kCutoffFloor : cutoff;
  f.low_pass = mode_volume & 0x10;
  f.band_pass = mode_volume & 0x20;
  f.high_pass = mode_volume & 0x40;
  f.voice3 = !(mode_volume & 0x80);
  f.volume = mode_volume & 0x0F;
  f.resonance = (0x13333 - 0xA3D * (resonance_routing >> 4)) >> 8;
}

inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(v); }

// Feeds one input sample and returns the sum of the enabled outputs.
inline int32_t StepFilter(SidFilter& f, int32_t input) {
  f.high = Wrap32(int64_t(input) * 65536 - int64_t(f.band >> 8) * f.resonance - f.low);
  f.band = Wrap32(int64_t(f.band) + int64_t(f.cutoff >> 8) * (f.high >> 8));
  f.low = Wrap32(int64_t(f.low) + int64_t(f.cutoff >> 8) * (f.band >> 8));
  int32_t out = 0;
  if (f.low_pass) out += f.low >> 16;
  if (f.band_pass) out += f.band >> 16;
  if (f.high_pass) out += f.high >> 16;
  return out;
}

}  // namespace kalv
