// A tiny hand-assembled PSID tune for the SID player tests. Init (0x1000)
// stores A at 0xC001, counts its calls at 0xC000, points the 0x0314 vector
// at the play routine and starts a sawtooth on voice 1 at full volume; play
// (0x102A) counts its calls at 0xC002.
#pragma once

#include <cstdint>
#include <vector>

#include "music/sid/psid_file.h"

namespace kalv::sid_test {

inline constexpr uint16_t kInit = 0x1000, kPlay = 0x102A;
inline constexpr uint16_t kInitCount = 0xC000, kInitA = 0xC001, kPlayCount = 0xC002;

inline std::vector<uint8_t> TuneProgram() {
  return {
      0x8D, 0x01, 0xC0,              // STA $C001
      0xEE, 0x00, 0xC0,              // INC $C000
      0xA9, 0x2A, 0x8D, 0x14, 0x03,  // LDA #<play : STA $0314
      0xA9, 0x10, 0x8D, 0x15, 0x03,  // LDA #>play : STA $0315
      0xA9, 0x0F, 0x8D, 0x18, 0xD4,  // volume 15
      0xA9, 0x30, 0x8D, 0x01, 0xD4,  // frequency high byte
      0xA9, 0x09, 0x8D, 0x05, 0xD4,  // attack 0, decay 9
      0xA9, 0xF0, 0x8D, 0x06, 0xD4,  // sustain 15
      0xA9, 0x21, 0x8D, 0x04, 0xD4,  // sawtooth, gate
      0x60,                          // RTS
      0xEE, 0x02, 0xC0,              // play: INC $C002
      0x60,                          // RTS
  };
}

inline std::vector<uint8_t> TuneFile(uint16_t play = kPlay, uint16_t songs = 5, uint16_t start = 3,
                                     uint16_t init = kInit) {
  PsidHeaderFields f;
  f.load_address = 0x1000;
  f.init_address = init;
  f.play_address = play;
  f.songs = songs;
  f.start_song = start;
  f.name = "Test tune";
  f.author = "kalv";
  f.released = "2026";
  return WritePsid(f, TuneProgram());
}

}  // namespace kalv::sid_test
