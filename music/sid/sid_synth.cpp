/*
 * Turns register writes into samples. WriteSidRegister stores the values, and only the gate acts
 * at once; the rest waits for LatchSynth, which Synthesise runs first, so the settings hold for a
 * whole call.
 */
#include "music/sid/sid_synth.h"

namespace kalv {

void ResetSynth(SidSynth& s) {
  s = SidSynth{};
  for (SidVoice& v : s.voice) v.noise_register = kNoiseReset;
  // A PSID player hands the tune a chip at volume 15; tunes that never set
  // the volume rely on it.
  s.reg[kRegModeVolume] = kStartVolume;
}

void WriteSidRegister(SidSynth& s, uint8_t r, uint8_t value) {
  r &= 0x1F;
  if (r >= kSidRegisters) return;
  s.reg[r] = value;
  // Register 11 is 7 x 1 + 4, the control byte of voice 1. The gate goes straight to the envelope
  // because a latch would miss an off and on between two renders.
  if (r < 21 && r % 7 == 4) GateEnvelope(s.voice[r / 7].envelope, value & kGate);
}

void LatchSynth(SidSynth& s) {
  for (int i = 0; i < 3; ++i) {
    const uint8_t* r = &s.reg[7 * i];
    SidVoice& v = s.voice[i];
    v.frequency_step = uint32_t(r[0] | r[1] << 8) * kFrequencyFactor;
    // A width of 0x800 becomes 0x8000000, half the 28-bit phase.
    v.pulse_threshold = uint32_t((r[2] | r[3] << 8) & 0xFFF) << 16;
    v.waveform = r[4];
    v.filtered = (s.reg[kRegResonance] >> i) & 1;
    LatchEnvelope(v.envelope, r[5], r[6]);
  }
  LatchFilter(s.filter, s.reg[kRegCutoffLow], s.reg[kRegCutoffHigh], s.reg[kRegResonance], s.reg[kRegModeVolume]);
}

namespace {

inline int16_t Saturate(int32_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return int16_t(v);
}

}  // namespace

void Synthesise(SidSynth& s, int16_t* out, int n) {
  LatchSynth(s);
  SidVoice& v0 = s.voice[0];
  SidVoice& v1 = s.voice[1];
  SidVoice& v2 = s.voice[2];
  SidFilter& f = s.filter;
  const bool f0 = v0.filtered, f1 = v1.filtered, f2 = v2.filtered, mix2 = f.voice3, raw = s.raw_output;
  for (int i = 0; i < n; ++i) {
    int32_t direct = 0, filter_in = 0;
    // Each voice's sync and ring reference: 0 <- 2, 1 <- 0, 2 <- 1.
    const int32_t o0 = StepVoice(v0, v2);
    (f0 ? filter_in : direct) += o0;
    // Voice 0 has already moved on in this sample, while voice 0 itself saw voice 2 as the
    // previous sample left it.
    const int32_t o1 = StepVoice(v1, v0);
    (f1 ? filter_in : direct) += o1;
    const int32_t o2 = StepVoice(v2, v1);
    // Voice 2 is stepped even when kept out of the mix, since voice 0 refers to its phase.
    if (mix2) (f2 ? filter_in : direct) += o2;
    const int32_t filtered = StepFilter(f, filter_in);
    const int32_t mix = (direct + filtered) * f.volume;
    out[i] = Saturate(raw ? mix : StepOutputStage(s.output, mix));
  }
}

}  // namespace kalv
