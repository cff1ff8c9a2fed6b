// Our own test tunes, assembled by the build from tests/data/sid/*.s, and a
// player started on one of them.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "music/sid/kalv_music.h"
#include "music/sid/sid_player.h"

namespace kalv::sid_test {

inline std::string TestTunePath(const std::string& name) {
  return std::string(KALV_BINARY_DIR) + "/tests/data/sid/" + name + ".sid";
}

inline std::vector<uint8_t> TestTune(const std::string& name) {
  std::ifstream file(TestTunePath(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A player with test tune `name` started at 0-based song `song`; null when
// the tune is missing or does not start.
inline std::unique_ptr<SidPlayer> StartTestTune(const std::string& name, int32_t song = 0) {
  const std::vector<uint8_t> tune = TestTune(name);
  auto p = std::make_unique<SidPlayer>();
  MusicCommand c;
  c.command = kMusicStart;
  c.tune_size = int32_t(tune.size());
  c.song = song;
  if (tune.empty() || KALV_Music(*p, c, tune) != 1) return nullptr;
  return p;
}

// The left channel of `chunks` chunks (20 ms each) of test tune `name`'s
// first song, rendered headless; empty when the tune does not start. The
// player is kept in `player` for a look at the machine afterwards.
inline std::vector<int16_t> RenderTestTune(const std::string& name, int chunks,
                                           std::unique_ptr<SidPlayer>* player = nullptr) {
  std::vector<int16_t> out;
  std::unique_ptr<SidPlayer> p = StartTestTune(name);
  if (!p) return out;
  for (int i = 0; i < chunks; ++i) {
    const int16_t* s = SidRenderNextChunk(*p);
    for (int k = 0; k < kChunkFrames; ++k) out.push_back(s[2 * k]);
  }
  if (player) *player = std::move(p);
  return out;
}

}  // namespace kalv::sid_test
