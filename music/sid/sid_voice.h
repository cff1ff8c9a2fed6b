// One voice's oscillator and waveform generator: a 28-bit phase counter, the
// triangle, sawtooth, pulse and noise bytes, hard sync and ring modulation
// against a reference voice, and the envelope that scales the result.
#pragma once

#include <cstdint>

#include "music/sid/sid_combined.h"
#include "music/sid/sid_envelope.h"

namespace kalv {

// Control-byte bits.
inline constexpr uint8_t kGate = 0x01, kSync = 0x02, kRing = 0x04, kTest = 0x08, kTriangle = 0x10,
                         kSawtooth = 0x20, kPulse = 0x40, kNoise = 0x80;

inline constexpr uint32_t kFrequencyFactor = 359;  // register value -> phase step per sample
inline constexpr uint32_t kPhaseMask = 0x0FFFFFFF;
inline constexpr uint32_t kNoiseReset = 0xFFFFFF;

struct SidVoice {
  uint32_t frequency_step = 0;
  uint32_t pulse_threshold = 0;  // (pulse width & 0xFFF) << 16
  uint8_t waveform = 0;          // the control byte
  uint8_t filtered = 0;
  EnvelopeState envelope;
  uint32_t phase = 0;
  uint32_t noise_step = 0;  // last phase >> 23
  uint32_t noise_register = kNoiseReset;
  uint8_t noise_output = 0;
};

// The noise byte: register bits 22, 20, 16, 13, 11, 7, 4, 2 as bits 7..0.
inline uint8_t NoiseByte(uint32_t r) {
  return uint8_t(((r >> 15) & 0x80) | ((r >> 14) & 0x40) | ((r >> 11) & 0x20) | ((r >> 9) & 0x10) |
                 ((r >> 8) & 0x08) | ((r >> 5) & 0x04) | ((r >> 3) & 0x02) | ((r >> 2) & 0x01));
}

// The shift-register bits that give the set bits of a noise byte.
inline uint32_t NoiseRegisterBits(uint8_t b) {
  return uint32_t(b & 0x80) << 15 | uint32_t(b & 0x40) << 14 | uint32_t(b & 0x20) << 11 |
         uint32_t(b & 0x10) << 9 | uint32_t(b & 0x08) << 8 | uint32_t(b & 0x04) << 5 | uint32_t(b & 0x02) << 3 |
         uint32_t(b & 0x01) << 2;
}

// Advances the oscillator by one sample and returns the waveform byte.
inline uint8_t StepOscillator(SidVoice& v, const SidVoice& ref) {
  v.phase = (v.phase + v.frequency_step) & kPhaseMask;
  if (v.waveform & kTest) {
    v.phase = 0;
    v.noise_step = 0;
    v.noise_register = kNoiseReset;
  }
  // The reference wrapped during its last advance: restart in step with it.
  if ((v.waveform & kSync) && ref.phase < ref.frequency_step) {
    v.phase = (ref.phase * v.frequency_step) / ref.frequency_step;
  }
  const uint32_t c = v.phase;
  // The triangle folds down in the second half, and folds again while ring
  // modulation's reference is in its first half.
  const bool invert = bool(c & 0x8000000) != ((v.waveform & kRing) && ref.phase < 0x8000000);
  const bool pulse_high = c <= v.pulse_threshold;
  if ((c >> 23) != v.noise_step) {
    v.noise_step = c >> 23;
    uint32_t r = v.noise_register << 1;
    r |= ((r >> 22) ^ (r >> 17)) & 1;
    v.noise_register = r;
    v.noise_output = NoiseByte(r);
  }
  const uint8_t shapes = v.waveform & (kTriangle | kSawtooth | kPulse);
  uint8_t out = 0xFF;
  if (shapes & (shapes - 1)) {  // two or three of them: the lines pull each other down
    // The chip's comparator: the pulse line is high from the pulse width
    // up. A lone pulse sounds the same either way round; combined, it
    // decides which part of the other waveforms comes through.
    const bool pulse_pull = (shapes & (kTriangle | kSawtooth)) != (kTriangle | kSawtooth);
    out = kPulledDown[pulse_pull][CombinedLines(c >> 16, invert, c >= v.pulse_threshold, v.waveform)];
  } else if (shapes == kTriangle) {
    out = uint8_t(c >> 19) ^ (invert ? 0xFF : 0x00);
  } else if (shapes == kSawtooth) {
    out = uint8_t(c >> 20);
  } else if (shapes == kPulse) {
    out = pulse_high ? 0xFF : 0x00;
  }
  if (v.waveform & kNoise) {
    out &= v.noise_output;
    // Combined with another waveform, the lines held low clear the shift
    // register bits they come from: the noise dies away until a test bit.
    if (shapes) {
      v.noise_register &= ~NoiseRegisterBits(uint8_t(~out));
      v.noise_output = out;
    }
  }
  return out;
}

// One sample of the voice: oscillator, envelope, then the signed product.
inline int32_t StepVoice(SidVoice& v, const SidVoice& ref) {
  const uint8_t wave = StepOscillator(v, ref);
  StepEnvelope(v.envelope);
  return ((int32_t(wave) - 0x80) * v.envelope.level) >> 22;
}

}  // namespace kalv
