/*
 * Decides which 1s of a combined waveform survive the pull of its 0 lines, tabulated for both pull
 * settings.
 */
#include "music/sid/sid_combined.h"

namespace kalv {

uint8_t PulledDownByte(uint32_t bits, LinePull k) {
  std::array<double, 12> weight{};  // neighbour^d
  weight[0] = 1.0;
  for (int d = 1; d < 12; ++d) weight[d] = weight[d - 1] * k.neighbour;
  int zeros = 0;
  for (int j = 0; j < 12; ++j) zeros += !((bits >> j) & 1);
  uint32_t out = 0;
  for (int i = 4; i < 12; ++i) {
    if (!((bits >> i) & 1)) continue;
    // With kPulsePull, six 0 lines already give 2.0 x 6 / 12 = 1, so no line survives.
    double pull = k.common * zeros / 12.0;
    for (int j = 0; j < 12; ++j) {
      if (!((bits >> j) & 1)) pull += weight[i > j ? i - j : j - i];
    }
    if (pull < 1.0) out |= 1u << i;
  }
  return uint8_t(out >> 4);
}

namespace {

std::array<std::array<uint8_t, 4096>, 2> MakePulledDown() {
  std::array<std::array<uint8_t, 4096>, 2> t{};
  for (uint32_t b = 0; b < 4096; ++b) {
    t[0][b] = PulledDownByte(b, kSawTrianglePull);
    t[1][b] = PulledDownByte(b, kPulsePull);
  }
  return t;
}

}  // namespace

// Filled at run time, so another file's static initialiser may still read zeros here.
const std::array<std::array<uint8_t, 4096>, 2> kPulledDown = MakePulledDown();

}  // namespace kalv
