#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "music/sid/sid_synth.h"

namespace kalv {
namespace {

SidVoice Still(uint32_t phase, uint8_t waveform, uint32_t threshold = 0) {
  SidVoice v;
  v.phase = phase;
  v.waveform = waveform;
  v.pulse_threshold = threshold;
  return v;
}

TEST(SidSynth, WaveformBytes) {
  const SidVoice idle;  // reference: phase 0, step 0
  struct Case {
    uint32_t phase;
    uint8_t waveform;
    uint32_t threshold;
    uint8_t want;
  } cases[] = {
      {0x0100000, kTriangle, 0, 0x02},              // (phase >> 19) & 0xFF
      {0x8100000, kTriangle, 0, 0xFD},              // bit 27 folds the ramp down
      {0x7F80000, kTriangle, 0, 0xFF},              // top of the rise
      {0x8100000, kSawtooth, 0, 0x81},              // (phase >> 20) & 0xFF
      {0x0FF00000, kSawtooth, 0, 0xFF},             //
      {0x8000000, kPulse, 0x8000000, 0xFF},         // at the threshold: high
      {0x8000001, kPulse, 0x8000000, 0x00},         // above it: low
      // Combinations: far below the AND of the single bytes, which sits in
      // the second column of each comment. Combined, the pulse line is high
      // from the pulse width up, as the chip's comparator has it.
      {0x8100000, kSawtooth | kPulse, 0x8000000, 0x00},      // 0x81
      {0xFFF0000, kSawtooth | kPulse, 0x8000000, 0xFF},      // 0xFF: every line high
      {0xFFF0000, kSawtooth | kPulse, 0xFFF1000, 0x00},      // below the width: pulse low
      {0xF000000, kSawtooth | kPulse, 0x8000000, 0x00},      // 0xF0: eight low lines pull it down
      {0x8100000, kSawtooth | kTriangle, 0, 0x00},           // 0x81 & 0xFD
      {0x7FF0000, kSawtooth | kTriangle, 0, 0x7F},           // the spike at the end of each half
      {0xFFF0000, kSawtooth | kTriangle, 0, 0x7F},           // 0xFF & 0x00
      {0x7F80000, kSawtooth | kTriangle, 0, 0x7E},           // line 4 pulled down by lines 3-0
      {0x7E00000, kSawtooth | kTriangle, 0, 0x30},           // the step before the spike: lines 8, 9
      {0x7FF0000, kTriangle | kPulse, 0x4000000, 0xFF},      // the triangle's peak
      {0x4000000, kTriangle | kPulse, 0x4000000, 0x00},      // 0x80
      {0x7FF0000, kTriangle | kPulse, 0x8000000, 0x00},      // pulse low
      {0x7FF0000, kTriangle | kSawtooth | kPulse, 0x4000000, 0x7F},
      {0x8100000, 0, 0, 0xFF},                      // no waveform bit: constant
      {0x8100000, kGate, 0, 0xFF},
  };
  for (const Case& c : cases) {
    SidVoice v = Still(c.phase, c.waveform, c.threshold);
    EXPECT_EQ(StepOscillator(v, idle), c.want) << std::hex << c.phase << " " << int(c.waveform);
  }
}

TEST(SidSynth, PulseThresholdFromTheLow12BitsOfThePulseWidth) {
  struct Case {
    uint16_t width;
    uint32_t threshold;
  } cases[] = {{0x0800, 0x8000000}, {0x0FFF, 0xFFF0000}, {0x1800, 0x8000000}, {0xF000, 0}};
  for (const Case& c : cases) {
    SidSynth s;
    ResetSynth(s);
    WriteSidRegister(s, 2, uint8_t(c.width));
    WriteSidRegister(s, 3, uint8_t(c.width >> 8));
    EXPECT_EQ(s.reg[3], uint8_t(c.width >> 8)) << "the register keeps the full byte";
    LatchSynth(s);
    EXPECT_EQ(s.voice[0].pulse_threshold, c.threshold) << std::hex << c.width;
  }
  // Width 0x0FFF: high for all but the last 1/4096 of the period.
  SidVoice v = Still(0, kPulse, 0xFFF0000);
  v.frequency_step = 0x1000;
  const SidVoice idle;
  int high = 0;
  for (int i = 0; i < 0x10000; ++i) high += StepOscillator(v, idle) == 0xFF;
  EXPECT_EQ(high, 0x10000 - 15);  // low only from 0xFFF1000 to 0xFFFF000
}

TEST(SidSynth, FrequencyStepIs359PerUnit) {
  SidSynth s;
  ResetSynth(s);
  WriteSidRegister(s, 7, 0x34);
  WriteSidRegister(s, 8, 0x12);
  LatchSynth(s);
  EXPECT_EQ(s.voice[1].frequency_step, 0x1234u * 359u);
  SidVoice v = Still(0x0FFFFFF0, kSawtooth);
  v.frequency_step = 0x20;
  StepOscillator(v, SidVoice{});
  EXPECT_EQ(v.phase, 0x10u) << "28-bit wrap";
}

TEST(SidSynth, NoiseSequenceAfterReset) {
  SidVoice v = Still(0x1234567, kNoise | kTest);
  v.noise_register = 0x0ABCDE;
  v.noise_step = 7;
  v.frequency_step = 1u << 23;  // phase >> 23 changes every sample
  const SidVoice idle;
  StepOscillator(v, idle);  // the test bit resets phase and shift register
  EXPECT_EQ(v.phase, 0u);
  EXPECT_EQ(v.noise_register, 0xFFFFFFu);
  v.waveform = kNoise;
  // Zeros enter at the bottom while bits 22 and 17 are both still ones; the
  // byte loses bits 2, 4, 7, 11, 13, 16 of the register one after another.
  const uint8_t want[] = {0xFF, 0xFF, 0xFE, 0xFE, 0xFC, 0xFC, 0xFC, 0xF8, 0xF8,
                          0xF8, 0xF8, 0xF0, 0xF0, 0xE0, 0xE0, 0xE0, 0xC0};
  for (size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(StepOscillator(v, idle), want[i]) << "shift " << i + 1;
  // The 18th shift brings in bit 22 xor bit 17 = 1.
  StepOscillator(v, idle);
  EXPECT_EQ(v.noise_register & 0x3FFFF, 1u);
}

TEST(SidSynth, HardSyncRestartsWithTheReference) {
  SidVoice ref;
  ref.frequency_step = 1000;
  ref.phase = 400;  // below its step: it wrapped on its last advance
  SidVoice v = Still(0x5000000, kSawtooth | kSync);
  v.frequency_step = 3000;
  StepOscillator(v, ref);
  EXPECT_EQ(v.phase, 400u * 3000u / 1000u);
  ref.phase = 1000;  // not wrapped: no sync
  v.phase = 0x5000000;
  StepOscillator(v, ref);
  EXPECT_EQ(v.phase, 0x5000000u + 3000u);
}

TEST(SidSynth, RingModulationInvertsTheTriangleWhileTheReferenceIsInItsLowerHalf) {
  SidVoice low;
  low.phase = 0x7FFFFFF;
  SidVoice high;
  high.phase = 0x8000000;
  SidVoice a = Still(0x0100000, kTriangle | kRing);
  SidVoice b = a;
  EXPECT_EQ(StepOscillator(a, low), 0xFD);
  EXPECT_EQ(StepOscillator(b, high), 0x02);
  SidVoice plain = Still(0x0100000, kTriangle);
  EXPECT_EQ(StepOscillator(plain, low), 0x02) << "no ring bit, no inversion";
}

// Samples until the envelope leaves `phase`.
int StepsIn(EnvelopeState& e, uint8_t phase) {
  int n = 0;
  while (e.phase == phase && n < 1'000'000) {
    StepEnvelope(e);
    ++n;
  }
  return n;
}

TEST(SidSynth, EnvelopePhasesFollowTheTables) {
  struct Case {
    uint8_t ad, sr;
    int attack, decay;  // samples, up to and including the step that ends the phase
  } cases[] = {
      {0x00, 0x80, 100, 197},
      {0x80, 0x80, 4328, 197},
      {0xF9, 0x80, 342393, 16546},
      {0x1F, 0x80, 354, 524288},
  };
  for (const Case& c : cases) {
    EnvelopeState e;
    LatchEnvelope(e, c.ad, c.sr);
    EXPECT_EQ(StepsIn(e, kAttack), c.attack) << std::hex << int(c.ad);
    EXPECT_EQ(e.level, kEnvelopeMax);
    EXPECT_EQ(StepsIn(e, kDecay), c.decay) << std::hex << int(c.ad);
    EXPECT_EQ(e.level, 0x800000);
    EXPECT_EQ(e.phase, kSustain);
  }
  // Release from the sustain level with release nibble 0 falls to silence
  // in 197 steps and stays there.
  EnvelopeState e;
  LatchEnvelope(e, 0x00, 0x80);
  e.level = 0x800000;
  e.phase = kRelease;
  for (int i = 0; i < 196; ++i) StepEnvelope(e);
  EXPECT_EQ(e.level, 0x800000 - 196 * 42660);
  StepEnvelope(e);
  EXPECT_EQ(e.level, 0);
  for (int i = 0; i < 10; ++i) StepEnvelope(e);
  EXPECT_EQ(e.level, 0);
  EXPECT_EQ(e.phase, kRelease);
}

TEST(SidSynth, SustainChangeDecaysAgainAndGateMovesThePhase) {
  SidSynth s;
  ResetSynth(s);
  SidVoice& v = s.voice[0];
  EXPECT_EQ(v.envelope.phase, kAttack);
  WriteSidRegister(s, 4, kGate);
  EXPECT_EQ(v.envelope.phase, kAttack);
  v.envelope.phase = kDecay;
  WriteSidRegister(s, 4, kGate | kPulse);
  EXPECT_EQ(v.envelope.phase, kDecay) << "a gate set outside release does not restart";
  WriteSidRegister(s, 4, kPulse);
  EXPECT_EQ(v.envelope.phase, kRelease);
  WriteSidRegister(s, 4, kGate);
  EXPECT_EQ(v.envelope.phase, kAttack);
  WriteSidRegister(s, 7 + 4, 0);
  EXPECT_EQ(s.voice[1].envelope.phase, kRelease);
  EXPECT_EQ(v.envelope.phase, kAttack);

  EnvelopeState e;
  LatchEnvelope(e, 0x00, 0x40);
  e.phase = kSustain;
  e.level = 0x800000;
  StepEnvelope(e);
  EXPECT_EQ(e.phase, kDecay);
  StepEnvelope(e);
  EXPECT_EQ(e.level, 0x800000 - 42660);
  EXPECT_EQ(StepsIn(e, kDecay), 98);
  EXPECT_EQ(e.level, 0x400000);
}

TEST(SidSynth, FilterFirstStepAndSteadyState) {
  struct Case {
    uint8_t mode;
    int32_t first;
  } cases[] = {{0x10, 25}, {0x20, 50}, {0x40, 100}, {0x30, 75}, {0x70, 175}, {0x00, 0}};
  for (const Case& c : cases) {
    SidFilter f;
    LatchFilter(f, 0x07, 0xFF, 0x00, c.mode);  // cutoff at its 0x8000 top
    EXPECT_EQ(f.cutoff, 0x8000);
    EXPECT_EQ(f.resonance, 307);
    // high = 100 << 16, band = 128 * (high >> 8), low = 128 * (band >> 8).
    EXPECT_EQ(StepFilter(f, 100), c.first) << std::hex << int(c.mode);
  }
  // A constant input: the low pass settles on it, band and high pass on 0.
  for (uint8_t mode : {0x10, 0x20, 0x40}) {
    SidFilter f;
    LatchFilter(f, 0x00, 0x40, 0xF0, mode);
    int32_t out = 0;
    for (int i = 0; i < 20000; ++i) out = StepFilter(f, 1000);
    EXPECT_NEAR(out, mode == 0x10 ? 1000 : 0, 2) << std::hex << int(mode);
  }
  SidFilter f;
  LatchFilter(f, 0xFF, 0x10, 0xF0, 0x8F);
  EXPECT_EQ(f.cutoff, (16 * 0x10 + 7) * 32);
  EXPECT_EQ(f.resonance, (0x13333 - 0xA3D * 15) >> 8);
  EXPECT_FALSE(f.voice3);
  EXPECT_EQ(f.volume, 15);
}

// A synthesiser whose voices 0 and 1 are held silent (sustain at level 0)
// and voice 2 at full level with the constant 0xFF byte; its samples are the
// raw mix, without the output stage.
SidSynth OnlyVoice3() {
  SidSynth s;
  ResetSynth(s);
  s.raw_output = true;
  for (int i = 0; i < 2; ++i) {
    s.voice[i].envelope.phase = kSustain;
    s.voice[i].envelope.level = 0;
  }
  WriteSidRegister(s, 14 + 6, 0xF0);  // sustain at the top
  s.voice[2].envelope.phase = kSustain;
  s.voice[2].envelope.level = 0xF00000;
  return s;
}

TEST(SidSynth, VolumeAndVoice3Mute) {
  struct Case {
    uint8_t mode_volume;
    int16_t want;
  } cases[] = {
      {0x0F, int16_t(((0xFF - 0x80) * 0xF00000 >> 22) * 15)},
      {0x08, int16_t(((0xFF - 0x80) * 0xF00000 >> 22) * 8)},
      {0x8F, 0},  // voice 3 off at full volume
      {0x00, 0},  // volume 0
  };
  for (const Case& c : cases) {
    SidSynth s = OnlyVoice3();
    WriteSidRegister(s, 24, c.mode_volume);
    std::vector<int16_t> out(64);
    Synthesise(s, out.data(), int(out.size()));
    for (int16_t v : out) ASSERT_EQ(v, c.want) << std::hex << int(c.mode_volume);
  }
}

TEST(SidSynth, FilterRoutingTakesAVoiceOffTheDirectSum) {
  SidSynth s = OnlyVoice3();
  WriteSidRegister(s, 23, 0x04);  // voice 3 into the filter
  WriteSidRegister(s, 24, 0x0F);  // no filter output enabled
  std::vector<int16_t> out(16);
  Synthesise(s, out.data(), int(out.size()));
  for (int16_t v : out) EXPECT_EQ(v, 0);
  WriteSidRegister(s, 22, 0xFF);  // cutoff open
  WriteSidRegister(s, 24, 0x1F);  // low pass on
  Synthesise(s, out.data(), int(out.size()));
  EXPECT_NE(out.back(), 0);
}

TEST(SidSynth, OutputStageBlocksDcAtThreeEighthsOfTheLevel) {
  struct Case {
    int32_t mix;
    int32_t first;       // the first sample: 3/8 of the step
    int32_t after_10ms;  // 441 samples: the charge has followed 19 % of it
    int32_t after_1s;    // the step is gone
  } cases[] = {
      {1000, 374, 302, 0},
      {-1000, -375, -303, 0},
      {20000, 7496, 6046, 0},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SidOutputStage o;
    std::vector<int32_t> out;
    for (int i = 0; i < 44100; ++i) out.push_back(StepOutputStage(o, c.mix));
    EXPECT_EQ(out[0], c.first) << c.mix;
    EXPECT_EQ(out[440], c.after_10ms) << c.mix;
    EXPECT_EQ(out.back(), c.after_1s) << c.mix;
  }
  // A 441 Hz square of +-1000 (50 samples each half) passes at 3/8 of its
  // level once the start has settled, each half drooping by 2.4 % (50/2048)
  // around it: from 2 / (1 + 0.976) x 375 = 380 at each edge.
  SidOutputStage o;
  int32_t low = 0, high = 0;
  for (int i = 0; i < 44100; ++i) {
    const int32_t v = StepOutputStage(o, (i / 50) % 2 ? -1000 : 1000);
    if (i >= 22050) low = std::min(low, v), high = std::max(high, v);
  }
  EXPECT_NEAR(high, 380, 1);
  EXPECT_NEAR(low, -380, 1);
}

TEST(SidSynth, SynthesiseSendsTheMixThroughTheOutputStage) {
  SidSynth s = OnlyVoice3();
  s.raw_output = false;
  WriteSidRegister(s, 24, 0x0F);
  std::vector<int16_t> out(44100);
  Synthesise(s, out.data(), int(out.size()));
  const int32_t mix = ((0xFF - 0x80) * 0xF00000 >> 22) * 15;
  SidOutputStage o;
  EXPECT_EQ(out[0], StepOutputStage(o, mix));
  EXPECT_EQ(out.back(), 0) << "a constant voice is DC: the capacitor blocks it";
}

TEST(SidSynth, FinalSampleSaturates) {
  for (int32_t low : {0x7FFF0000, -0x7FFF0000}) {
    SidSynth s;
    ResetSynth(s);
    for (SidVoice& v : s.voice) v.envelope.phase = kSustain;  // all at level 0
    WriteSidRegister(s, 24, 0x1F);                            // low pass, volume 15
    s.filter.low = low;                                       // cutoff 0: low stays put
    int16_t out[2];
    Synthesise(s, out, 2);
    EXPECT_EQ(out[0], low > 0 ? 32767 : -32768);
    EXPECT_EQ(out[1], out[0]);
  }
}

TEST(SidSynth, ResetAndUnusedRegisters) {
  SidSynth s;
  WriteSidRegister(s, 24, 0x1F);
  s.voice[1].noise_register = 5;
  s.voice[1].envelope.level = 77;
  ResetSynth(s);
  for (const SidVoice& v : s.voice) {
    EXPECT_EQ(v.noise_register, 0xFFFFFFu);
    EXPECT_EQ(v.envelope.level, 0);
    EXPECT_EQ(v.envelope.phase, kAttack);
  }
  for (int r = 0; r < 24; ++r) EXPECT_EQ(s.reg[r], 0) << r;
  EXPECT_EQ(s.reg[24], 0x0F) << "a PSID player starts the tune at volume 15";
  const SidSynth before = s;
  for (uint8_t r = 25; r < 32; ++r) WriteSidRegister(s, r, 0xFF);
  EXPECT_EQ(s.reg, before.reg);
  WriteSidRegister(s, 0x20 + 24, 0x1E);  // only the low five bits select
  EXPECT_EQ(s.reg[24], 0x1E);
}

}  // namespace
}  // namespace kalv
