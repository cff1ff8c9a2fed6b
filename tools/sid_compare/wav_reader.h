// Reads a PCM WAV file's samples as one mono channel (the channels
// averaged), for comparing renders of a tune.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kalv {

struct MonoSound {
  int rate = 0;
  std::vector<float> samples;  // -1 .. 1
};

// 16-bit PCM (plain or extensible format), 1 to 8 channels. False with
// `error` set for anything else, a short or broken file included.
bool ReadWav(std::span<const uint8_t> bytes, MonoSound& out, std::string& error);

}  // namespace kalv
