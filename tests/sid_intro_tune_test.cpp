// The default intro's tune, as the build assembles and wraps it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "music/sid/kalv_music.h"
#include "music/sid/psid_file.h"
#include "music/sid/sid_player.h"

namespace kalv {
namespace {

std::vector<uint8_t> IntroTune() {
  std::ifstream file(std::string(KALV_BINARY_DIR) + "/demos/tune/intro_tune.sid", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SidIntroTune, IsAPsidTuneThatSounds) {
  const std::vector<uint8_t> tune = IntroTune();
  ASSERT_FALSE(tune.empty()) << "intro_tune.sid is built with the tests";
  PsidTune t;
  std::string error;
  ASSERT_TRUE(ParsePsid(tune, t, error)) << error;
  EXPECT_EQ(t.load_address, 0x1000);
  EXPECT_EQ(t.song_count, 1);
  EXPECT_STREQ(t.name.data(), "Kalv Lights");

  auto p = std::make_unique<SidPlayer>();
  MusicCommand c;
  c.tune_size = int32_t(tune.size());
  ASSERT_EQ(KALV_Music(*p, c, tune), 1);
  // Five seconds: loud enough, never clipped, and every second has sound.
  double total = 0;
  int peak = 0;
  for (int second = 0; second < 5; ++second) {
    double energy = 0;
    for (int chunk = 0; chunk < 50; ++chunk) {
      const int16_t* s = SidRenderNextChunk(*p);
      ASSERT_NE(s, nullptr);
      for (int i = 0; i < 2 * kChunkFrames; i += 2) {
        energy += double(s[i]) * s[i];
        peak = std::max(peak, std::abs(int(s[i])));
      }
    }
    const double rms = std::sqrt(energy / (50.0 * kChunkFrames));
    EXPECT_GT(rms, 1000.0) << "second " << second;
    total += rms;
  }
  EXPECT_LT(peak, 32767) << "the mix leaves headroom";
  EXPECT_GT(total / 5, 2000.0);
}

// Per frame: the registers that carry the notes (frequency and control of
// each voice), leaving out the sweeps that run on their own.
using NoteState = std::array<uint8_t, 9>;

std::vector<NoteState> NoteStates(SidPlayer& p, int frames, std::vector<std::array<uint8_t, 25>>* all = nullptr) {
  std::vector<NoteState> out;
  for (int f = 0; f < frames; ++f) {
    PlayFrame(p.machine);
    const auto& r = p.machine.synth.reg;
    out.push_back({r[0], r[1], r[4], r[7], r[8], r[11], r[14], r[15], r[18]});
    if (all) all->push_back(r);
  }
  return out;
}

TEST(SidIntroTune, UsesAllVoicesSweepsAndTheFilterAndRepeatsAfter38Seconds) {
  const std::vector<uint8_t> tune = IntroTune();
  auto p = std::make_unique<SidPlayer>();
  MusicCommand c;
  c.tune_size = int32_t(tune.size());
  ASSERT_EQ(KALV_Music(*p, c, tune), 1);
  std::vector<std::array<uint8_t, 25>> regs;
  const std::vector<NoteState> notes = NoteStates(*p, 3500, &regs);

  for (int v = 0; v < 3; ++v) {
    bool gated = false, pulse_moves = false;
    for (size_t f = 1; f < regs.size(); ++f) {
      gated |= (regs[f][7 * v + 4] & 1) != 0;
      pulse_moves |= regs[f][7 * v + 3] != regs[f - 1][7 * v + 3];
    }
    EXPECT_TRUE(gated) << "voice " << v;
    EXPECT_TRUE(pulse_moves) << "voice " << v << " sweeps its pulse width";
    EXPECT_NE(regs.back()[7 * v + 5] | regs.back()[7 * v + 6], 0) << "voice " << v << " has an envelope";
  }
  bool cutoff_moves = false, routing_changes = false;
  for (size_t f = 1; f < regs.size(); ++f) {
    cutoff_moves |= regs[f][22] != regs[f - 1][22];
    routing_changes |= regs[f][23] != regs[f - 1][23];
    ASSERT_NE(regs[f][23] & 0x07, 0) << "a voice goes through the filter";
    ASSERT_NE(regs[f][24] & 0x70, 0) << "a filter output is on";
  }
  EXPECT_TRUE(cutoff_moves);
  EXPECT_TRUE(routing_changes);

  // No shorter period than 30 s (1500 frames) in the notes...
  for (size_t period = 1; period < 1500; ++period) {
    bool differs = false;
    for (size_t i = 0; i + period < notes.size() && !differs; ++i) differs = notes[i] != notes[i + period];
    ASSERT_TRUE(differs) << "the notes repeat after " << period << " frames";
  }
  // ...and the song starts over after 20 bars of 96 frames (compared from
  // bar 5 on, once the lead has played: a silent lead keeps the registers
  // of its last note).
  for (size_t i = 480; i < 1500; ++i) ASSERT_EQ(notes[i], notes[i + 1920]) << i;
}

}  // namespace
}  // namespace kalv
