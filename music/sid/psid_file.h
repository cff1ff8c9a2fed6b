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
  uint16_t version = 0;       // header bytes 4-5
  // Header bytes 18-21, big-endian: bit n set times song n + 1 by CIA 1's
  // timer A, clear by the frame interrupt; songs past 32 take bit 31.
  uint32_t speed = 0;
  // Header bytes 0x76-0x77 (version 2 and up, with room before the data):
  // bits 2-3 the clock (1 PAL, 2 NTSC, 3 either, 0 unknown).
  uint16_t flags = 0;
  // Addresses of a second (version 3 and up) and third (version 4) SID; 0
  // when there is none or the header's byte names no valid place.
  uint16_t second_sid = 0, third_sid = 0;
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

// Whether song `index` (0-based) is timed by CIA 1's timer A.
bool SongUsesCiaTimer(const PsidTune& tune, uint8_t index);

// Whether the header asks for an NTSC machine (clock bits 2 alone); an
// unknown clock, PAL or either plays as PAL.
bool TuneIsNtsc(const PsidTune& tune);

// The address a header byte gives an extra SID: 0xD000 + byte x 16 for even
// bytes 0x42-0x7E (0xD420-0xD7E0) and 0xE0-0xFE (0xDE00-0xDFE0); 0 for any
// other byte.
uint16_t ExtraSidAddress(uint8_t header_byte);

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
  uint32_t speed = 0;   // bit n: song n + 1 timed by CIA 1
  uint16_t flags = 0;   // header bytes 0x76-0x77
  // Header bytes 0x7A and 0x7B; a second SID makes a version-3 header, a
  // third a version-4 one.
  uint8_t second_sid = 0, third_sid = 0;
  std::string name, author, released;
};

// A PSID file with a 0x7C-byte header (version 2, or 3 and 4 with extra
// SIDs) holding `program` at the load address; the data block carries the
// load address in its first two bytes.
std::vector<uint8_t> WritePsid(const PsidHeaderFields& fields, std::span<const uint8_t> program);

}  // namespace kalv
