// Our own tunes (tests/data/sid) played as a C64 plays them: what a
// listener hears at once when the synthesiser gets it wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/sid_test_tunes.h"

namespace kalv {
namespace {

using sid_test::RenderTestTune;

// Root mean square around the mean of samples [from, to).
double AcLevel(const std::vector<int16_t>& s, size_t from, size_t to) {
  double mean = 0;
  for (size_t i = from; i < to; ++i) mean += s[i];
  mean /= double(to - from);
  double energy = 0;
  for (size_t i = from; i < to; ++i) energy += (s[i] - mean) * (s[i] - mean);
  return std::sqrt(energy / double(to - from));
}

TEST(SidChipBehaviour, HeldNotesSound) {
  struct Case {
    const char* tune;
    const char* why;
  } cases[] = {
      {"no_volume", "a tune that never sets the volume plays at volume 15"},
      {"cutoff_zero", "a low note through the filter at cutoff 0 still passes"},
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> s = RenderTestTune(c.tune, 100);
    ASSERT_EQ(s.size(), 100u * kChunkFrames) << c.tune << " is built with the tests";
    // The second second: the note is held and the start has settled.
    EXPECT_GT(AcLevel(s, 50 * kChunkFrames, s.size()), 500.0) << c.tune << ": " << c.why;
  }
}

TEST(SidChipBehaviour, ReleasedNoteDiesAwayToSilence) {
  std::unique_ptr<SidPlayer> p;
  const std::vector<int16_t> s = RenderTestTune("release", 50, &p);
  ASSERT_EQ(s.size(), 50u * kChunkFrames);
  EXPECT_GT(AcLevel(s, 0, 4 * kChunkFrames), 500.0) << "the note sounds before its release";
  // Release 0 from the top takes 394 samples; a second later the voice's
  // level is exactly 0 and the output is still.
  EXPECT_EQ(p->machine.synth.voice[0].envelope.phase, kRelease);
  EXPECT_EQ(p->machine.synth.voice[0].envelope.level, 0);
  const auto [low, high] = std::minmax_element(s.end() - kChunkFrames, s.end());
  EXPECT_LE(*high - *low, 2) << "a released sawtooth still sounds";
}

TEST(SidChipBehaviour, OutputHasNoDcOffsetAndLeavesHeadroom) {
  struct Case {
    const char* tune;
    double max_offset;  // of the mean in the second second
    int max_peak;
    double min_level;  // it still sounds
  } cases[] = {
      {"dc_offset", 100.0, 16000, 1500.0},  // narrow pulses sit far below 0
      {"loud", 100.0, 30000, 5000.0},       // resonance lifts unison squares
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> s = RenderTestTune(c.tune, 100);
    ASSERT_EQ(s.size(), 100u * kChunkFrames) << c.tune;
    double mean = 0;
    for (size_t i = 50 * kChunkFrames; i < s.size(); ++i) mean += s[i];
    mean /= 50.0 * kChunkFrames;
    EXPECT_LT(std::abs(mean), c.max_offset) << c.tune;
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    EXPECT_LT(peak, c.max_peak) << c.tune;
    EXPECT_GT(AcLevel(s, 50 * kChunkFrames, s.size()), c.min_level) << c.tune;
  }
}

TEST(SidChipBehaviour, CombinedWaveformsLoseMostOfTheirAnd) {
  // One second per waveform (tests/data/sid/combined.s), each level
  // measured from 0.1 s to 1 s and compared with the sawtooth's. The AND of
  // the waveforms gives 0.74 (sawtooth+triangle), 1.11 (pulse+triangle) and
  // 0.41 (all three); a 6581 about 0.4, 0.7 and 0, and noise+sawtooth
  // falls silent on it (0.82 with the AND).
  const std::vector<int16_t> s = RenderTestTune("combined", 400);
  ASSERT_EQ(s.size(), 400u * kChunkFrames);
  auto level = [&](int section, double from = 0.1) {
    return AcLevel(s, size_t((section + from) * 50) * kChunkFrames, size_t(section + 1) * 50 * kChunkFrames);
  };
  const double sawtooth = level(0);
  ASSERT_GT(sawtooth, 1000.0);
  EXPECT_NEAR(level(1) / sawtooth, 1.0, 0.05) << "the triangle is as loud";
  struct Case {
    int section;
    const char* waveforms;
    double least, most;  // of the sawtooth's level
  } cases[] = {
      {3, "sawtooth+triangle", 0.1, 0.5},
      {4, "pulse+triangle", 0.6, 1.0},
      {6, "all three", 0.0, 0.15},
  };
  for (const Case& c : cases) {
    EXPECT_GT(level(c.section) / sawtooth, c.least) << c.waveforms;
    EXPECT_LT(level(c.section) / sawtooth, c.most) << c.waveforms;
  }
  // Noise with the sawtooth clears its own shift register: silent within
  // half a second.
  EXPECT_LT(level(7, 0.5), 5.0) << "noise+sawtooth";
}

}  // namespace
}  // namespace kalv
