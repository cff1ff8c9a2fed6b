// PSID tune files: reading the header into a tune description, and writing
// a header in front of a 6502 program (used to build our own tunes).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kalv {

struct PsidTune {
  uint16_t load_address = 0;  // first two bytes of the data block
  uint16_t init_address = 0;  // header bytes 10-11, big-endian
  uint16_t play_address = 0;  // header bytes 12-13; 0: set by the init routine
  uint8_t song_count = 0;     // header byte 15
  uint8_t start_song = 0;     // header byte 17, 1-based
  // Bytes of the program kept below, after the cut: up to 65,536 (a load at
  // 0x0000 filling all of memory), so wider than 16 bits.
  uint32_t data_length = 0;
  std::array<char, 32> name{}, author{}, released{};  // header bytes 22-117
  // The program bytes that go to memory from the load address on, cut where
  // they would pass 0xFFFF. The module keeps this copy so that the machine can
  // be reset and reloaded without the caller's buffer.
  std::vector<uint8_t> data;
};

// The header is 0x76 bytes; the names end at byte 117.
inline constexpr size_t kPsidMinHeader = 0x76;

// Reads a PSID file. False (and `error` says why) when the bytes are not a
// PSID tune: wrong magic, a header shorter than the names, a data offset
// inside the header or past the file, or no load address.
bool ParsePsid(std::span<const uint8_t> file, PsidTune& tune, std::string& error);

struct PsidHeaderFields {
  uint16_t load_address = 0x1000;
  uint16_t init_address = 0x1000;
  uint16_t play_address = 0x1003;
  uint16_t songs = 1;
  uint16_t start_song = 1;
  std::string name, author, released;
};

// A version-2 PSID file (0x7C-byte header) holding `program` at the load
// address; the data block carries the load address in its first two bytes.
std::vector<uint8_t> WritePsid(const PsidHeaderFields& fields, std::span<const uint8_t> program);

}  // namespace kalv
