// The synthesiser: the SID register file as the 6502 writes it, three
// voices, the filter and the mix to 16-bit samples.
#pragma once

#include <array>
#include <cstdint>

#include "music/sid/sid_filter.h"
#include "music/sid/sid_output.h"
#include "music/sid/sid_voice.h"

namespace kalv {

// Registers 0-24: per voice (7 bytes each) frequency low/high, pulse width
// low/high, control, attack/decay, sustain/release; then cutoff low, cutoff
// high, resonance/routing, mode/volume.
inline constexpr int kSidRegisters = 25;
inline constexpr int kRegCutoffLow = 21, kRegCutoffHigh = 22, kRegResonance = 23, kRegModeVolume = 24;

struct SidSynth {
  std::array<uint8_t, kSidRegisters> reg{};
  std::array<SidVoice, 3> voice{};
  SidFilter filter;
  SidOutputStage output;
  // Leaves the output stage out: the samples are the raw mix (for looking
  // at the mixer's arithmetic on its own).
  bool raw_output = false;
};

inline constexpr uint8_t kStartVolume = 0x0F;

// Registers 0 but the volume at kStartVolume, envelopes in attack at level
// 0, noise registers 0xFFFFFF.
void ResetSynth(SidSynth& s);

// A write to register r (address & 0x1F). A control write moves the
// envelope: gate clear -> release, gate set in release -> attack. Registers
// 25-31 keep nothing.
void WriteSidRegister(SidSynth& s, uint8_t r, uint8_t value);

// Recomputes the voices' steps and the filter settings from the registers,
// as every render call does first.
void LatchSynth(SidSynth& s);

// Latches, then synthesises n mono samples: the mix through the output
// stage, saturated at -32768 and 32767 (a wrap would be a full-scale click).
void Synthesise(SidSynth& s, int16_t* out, int n);

}  // namespace kalv
