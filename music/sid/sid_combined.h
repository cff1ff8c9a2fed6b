// Combined waveforms as the 6581 gives them. With two or more of triangle,
// sawtooth and pulse selected, each of the 12 waveform lines is tied to
// every selected generator's bit: a 0 anywhere drives it low, so the start
// is the AND of the bits. But the lines also pull on one another - through
// the selector next to them, and through the pulse generator's one output,
// which all lines share - so a 1 only survives among enough other 1s.
// Measured on the chip, the combinations are far quieter than the AND:
// sawtooth+triangle is silent but for a short spike at the end of each half
// period, pulse+triangle sounds only near the triangle's peak, and
// pulse+sawtooth and all three almost vanish.
//
// The model: bit i of the AND survives while the pull on it stays below 1,
// the pull being `common` x (the share of 0 lines) plus `neighbour`^d for
// every 0 line at distance d. Pulse with one other waveform ties every line
// to the pulse generator's one output: a strong common pull (kPulsePull).
// Where the sawtooth and the triangle are both selected, with or without the
// pulse, the selectors couple neighbouring lines more (kSawTrianglePull).
// The constants are fitted to the 6581's measured pulse+triangle shape and
// to its sawtooth+triangle spikes (0x30-ish, then 0x7F, at the end of each
// half period).
#pragma once

#include <array>
#include <cstdint>

namespace kalv {

struct LinePull {
  double neighbour, common;
};
inline constexpr LinePull kPulsePull = {0.2, 2.0};
inline constexpr LinePull kSawTrianglePull = {0.5, 1.0};

// The output byte (lines 11..4) of a combined waveform whose 12 lines carry
// the AND `bits`.
uint8_t PulledDownByte(uint32_t bits, LinePull k);

// PulledDownByte of every AND: [0] with kSawTrianglePull, [1] with
// kPulsePull. Filled once, before main, and never changed.
extern const std::array<std::array<uint8_t, 4096>, 2> kPulledDown;

// The 12 lines of a combination: `accumulator` the phase's top 12 bits,
// `invert` the triangle's fold (bit 11, or ring modulation's), `pulse_high`
// the pulse line (high while the accumulator is at or above the width), `waveform` the control byte (two or more of
// triangle 0x10, sawtooth 0x20, pulse 0x40). Sawtooth+triangle alone repeats
// the first half's lines in the second half, as the chip's output does.
constexpr uint32_t CombinedLines(uint32_t accumulator, bool invert, bool pulse_high, uint8_t waveform) {
  if ((waveform & 0x70) == 0x30) {
    const uint32_t half = accumulator & 0x7FF;
    return half & (half << 1);
  }
  uint32_t bits = 0xFFF;
  if (waveform & 0x10) bits &= ((accumulator << 1) ^ (invert ? 0xFFF : 0)) & 0xFFF;
  if (waveform & 0x20) bits &= accumulator;
  if ((waveform & 0x40) && !pulse_high) bits = 0;
  return bits;
}

}  // namespace kalv
