#include "music/sid/psid_file.h"

#include <algorithm>
#include <cstring>

namespace kalv {
namespace {

uint16_t Be16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

void PutBe16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

void CopyName(std::span<const uint8_t> file, size_t at, std::array<char, 32>& out) {
  std::memcpy(out.data(), file.data() + at, out.size());
}

}  // namespace

bool SongUsesCiaTimer(const PsidTune& tune, uint8_t index) { return (tune.speed >> std::min<int>(index, 31)) & 1; }

bool TuneIsNtsc(const PsidTune& tune) { return ((tune.flags >> 2) & 3) == 2; }

uint16_t ExtraSidAddress(uint8_t b) {
  if ((b & 1) != 0 || !((b >= 0x42 && b <= 0x7E) || b >= 0xE0)) return 0;
  return uint16_t(0xD000 | b << 4);
}

bool ParsePsid(std::span<const uint8_t> file, PsidTune& tune, std::string& error) {
  if (file.size() < kPsidMinHeader) {
    error = "too short for a PSID header";
    return false;
  }
  if (std::memcmp(file.data(), "PSID", 4) != 0) {
    error = "not a PSID file";
    return false;
  }
  // The data offset is big-endian in bytes 6-7; only byte 7 carries it in
  // real files, and a high byte would put the data past any sane header.
  const size_t data_offset = file[7];
  if (file[6] != 0 || data_offset < kPsidMinHeader) {
    error = "data offset inside the header";
    return false;
  }
  if (file.size() < data_offset + 2) {
    error = "no load address after the header";
    return false;
  }
  PsidTune t;
  t.init_address = Be16(file, 10);
  t.play_address = Be16(file, 12);
  t.song_count = file[15];
  t.start_song = file[17];
  t.version = Be16(file, 4);
  t.speed = uint32_t(file[18]) << 24 | uint32_t(file[19]) << 16 | uint32_t(file[20]) << 8 | file[21];
  // The version-2 fields exist only when the data starts after them.
  constexpr size_t kFlags = 0x76, kSecondSid = 0x7A, kThirdSid = 0x7B;
  if (t.version >= 2 && data_offset >= kThirdSid + 1) {
    t.flags = Be16(file, kFlags);
    if (t.version >= 3) t.second_sid = ExtraSidAddress(file[kSecondSid]);
    if (t.version >= 4) t.third_sid = ExtraSidAddress(file[kThirdSid]);
    // A third SID in the second one's place is no SID of its own.
    if (t.third_sid == t.second_sid) t.third_sid = 0;
  }
  CopyName(file, 22, t.name);
  CopyName(file, 54, t.author);
  CopyName(file, 86, t.released);
  const size_t body = data_offset + 2;
  t.load_address = uint16_t(file[data_offset] | file[data_offset + 1] << 8);
  // Only 64 KB exist: whatever would pass 0xFFFF is cut off.
  const size_t room = 0x10000 - size_t(t.load_address);
  const size_t length = std::min(file.size() - body, room);
  t.data.assign(file.begin() + body, file.begin() + body + length);
  t.data_length = uint32_t(length);
  tune = std::move(t);
  return true;
}

std::vector<uint8_t> WritePsid(const PsidHeaderFields& f, std::span<const uint8_t> program) {
  constexpr size_t kHeader = 0x7C;
  std::vector<uint8_t> out(kHeader, 0);
  std::memcpy(out.data(), "PSID", 4);
  PutBe16(out, 4, f.third_sid ? 4 : f.second_sid ? 3 : 2);  // version
  PutBe16(out, 6, kHeader);
  PutBe16(out, 8, 0);  // load address taken from the data block
  PutBe16(out, 10, f.init_address);
  PutBe16(out, 12, f.play_address);
  PutBe16(out, 14, f.songs);
  PutBe16(out, 16, f.start_song);
  out[18] = uint8_t(f.speed >> 24);
  out[19] = uint8_t(f.speed >> 16);
  out[20] = uint8_t(f.speed >> 8);
  out[21] = uint8_t(f.speed);
  PutBe16(out, 0x76, f.flags);
  out[0x7A] = f.second_sid;
  out[0x7B] = f.third_sid;
  const std::string* names[] = {&f.name, &f.author, &f.released};
  for (int i = 0; i < 3; ++i) {
    const std::string& s = *names[i];
    std::memcpy(out.data() + 22 + 32 * i, s.data(), std::min<size_t>(s.size(), 31));
  }
  out.push_back(uint8_t(f.load_address));
  out.push_back(uint8_t(f.load_address >> 8));
  out.insert(out.end(), program.begin(), program.end());
  return out;
}

}  // namespace kalv
