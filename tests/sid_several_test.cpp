// Tunes for two and three SIDs: each SID at the header's address has its
// own registers and synthesiser, and all of them are heard in the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "music/sid/sid_render.h"
#include "tests/sid_test_tunes.h"

namespace kalv {
namespace {

using namespace sid_test;

// Goertzel: the strength of one frequency in the samples.
double Strength(const std::vector<int16_t>& s, double hz) {
  const double w = 2 * std::numbers::pi * hz / kSidRate;
  double a = 0, b = 0;
  for (const int16_t x : s) {
    const double next = x + 2 * std::cos(w) * a - b;
    b = a;
    a = next;
  }
  return std::sqrt(a * a + b * b - 2 * std::cos(w) * a * b) / double(s.size());
}

// The pitch of a SID voice whose frequency register is high x 256.
double Pitch(uint8_t high) { return high * 256.0 * kFrequencyFactor * kSidRate / double(1 << 28); }

TEST(SidSeveral, EachSidHasItsOwnRegistersAndIsHeardInTheMix) {
  struct Case {
    const char* tune;
    std::vector<uint16_t> addresses;
    std::vector<uint8_t> pitches;  // voice 1's frequency high byte on each
  } cases[] = {
      {"two_sids", {0xD400, 0xD500}, {0x10, 0x15}},
      {"three_sids", {0xD400, 0xD420, 0xDE00}, {0x10, 0x15, 0x1B}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tune);
    auto p = StartTestTune(k.tune);
    ASSERT_NE(p, nullptr);
    SidMachine& m = p->machine;
    ASSERT_EQ(m.sid_count, int(k.addresses.size()));
    for (int i = 0; i < m.sid_count; ++i) {
      EXPECT_EQ(MachineSidAddress(m, i), k.addresses[i]) << i;
      EXPECT_EQ(MachineSid(m, i).reg[1], k.pitches[i]) << "SID " << i;
      EXPECT_EQ(MachineSid(m, i).reg[kRegModeVolume], 0x0F) << "SID " << i;
      EXPECT_EQ(m.ram[k.addresses[i] + 1], 0) << "a SID's writes are not stored in RAM";
    }
    std::vector<int16_t> mono;
    for (int i = 0; i < 50; ++i) {
      const int16_t* chunk = SidRenderNextChunk(*p);
      for (int f = 0; f < kChunkFrames; ++f) mono.push_back(chunk[2 * f]);
    }
    const double absent = Strength(mono, 280.0);
    for (const uint8_t high : k.pitches) {
      EXPECT_GT(Strength(mono, Pitch(high)), 20 * absent) << Pitch(high) << " Hz is heard";
    }
  }
}

// The mix is the SIDs' average: two or three SIDs playing the same sound are
// exactly as loud as one, and a one-SID machine sounds exactly as its
// synthesiser makes it.
TEST(SidSeveral, TheMixAveragesTheSids) {
  const uint8_t regs[] = {0x00, 0x12, 0x00, 0x08, 0x41, 0x00, 0xF0, 0x00, 0x09, 0, 0, 0x11, 0x00, 0xF0};
  std::vector<int16_t> out[3];
  for (int sids = 1; sids <= 3; ++sids) {
    auto m = std::make_unique<SidMachine>();
    m->tune.second_sid = sids >= 2 ? 0xD420 : 0;
    m->tune.third_sid = sids >= 3 ? 0xDE00 : 0;
    ResetMachine(*m);
    ASSERT_EQ(m->sid_count, sids);
    for (int i = 0; i < sids; ++i) {
      SidSynth& s = MachineSid(*m, i);
      for (int r = 0; r < int(sizeof regs); ++r) WriteSidRegister(s, uint8_t(r), regs[r]);
      WriteSidRegister(s, kRegModeVolume, 0x0F);
    }
    out[sids - 1].resize(2000);
    MixSids(*m, out[sids - 1].data(), 2000);
  }
  SidSynth alone;
  ResetSynth(alone);
  for (int r = 0; r < int(sizeof regs); ++r) WriteSidRegister(alone, uint8_t(r), regs[r]);
  WriteSidRegister(alone, kRegModeVolume, 0x0F);
  std::vector<int16_t> single(2000);
  Synthesise(alone, single.data(), 2000);
  EXPECT_EQ(out[0], single) << "one SID: its own output";
  EXPECT_EQ(out[1], single) << "two alike: the same level";
  EXPECT_EQ(out[2], single) << "three alike: the same level";
  EXPECT_NE(std::count(single.begin(), single.end(), int16_t(0)), int(single.size())) << "the sound is heard";
}

}  // namespace
}  // namespace kalv
