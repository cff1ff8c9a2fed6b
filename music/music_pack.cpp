/*
 * Reads tunes out of a music pack as views into its bytes, and builds such packs from separate
 * tunes.
 */
#include "music/music_pack.h"

#include <algorithm>

namespace kalv {
namespace {

// A 32-bit little-endian number at `at`, or nothing when it leaves the data.
bool Word(std::span<const uint8_t> d, size_t at, uint32_t& out) {
  // The first test keeps the subtraction from wrapping. In 10 bytes, a number at 7 has only 3 left
  // and is refused.
  if (at > d.size() || d.size() - at < 4) return false;
  out = uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
  return true;
}

void PutWord(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

bool IsMusicPack(std::span<const uint8_t> data) {
  return data.size() >= 4 && data[0] == 'M' && data[1] == 'P' && data[2] == 'A' && data[3] == 'K';
}

std::array<std::span<const uint8_t>, kPackTunes> PackTunes(std::span<const uint8_t> pack) {
  std::array<std::span<const uint8_t>, kPackTunes> tunes{};
  for (size_t i = 0; i < size_t(kPackTunes); ++i) {
    uint32_t offset = 0, size = 0;
    // Tune 2 has its offset at byte 24 and its size at 28. A table cut short only leaves the later
    // tunes empty.
    if (!Word(pack, 8 + 8 * i, offset) || !Word(pack, 12 + 8 * i, size) || size == 0) continue;
    // 64-bit sums: an offset near 2^32 cannot wrap past the check.
    if (uint64_t{offset} + uint64_t{size} > pack.size()) continue;
    // No bytes are copied, so the pack must outlive the spans.
    tunes[i] = pack.subspan(offset, size);
  }
  return tunes;
}

std::vector<uint8_t> BuildMusicPack(std::span<const std::vector<uint8_t>> tunes) {
  std::vector<uint8_t> pack(kPackHeaderBytes, 0);
  pack[0] = 'M';
  pack[1] = 'P';
  pack[2] = 'A';
  pack[3] = 'K';
  const size_t count = std::min(tunes.size(), size_t(kPackTunes));
  for (size_t i = 0; i < count; ++i) {
    if (tunes[i].empty()) continue;
    // Must be read before the insert, while the pack's size is still where this tune will begin:
    // 104 for the first, 154 after a tune of 50 bytes.
    PutWord(pack, 8 + 8 * i, uint32_t(pack.size()));
    PutWord(pack, 12 + 8 * i, uint32_t(tunes[i].size()));
    pack.insert(pack.end(), tunes[i].begin(), tunes[i].end());
  }
  return pack;
}

}  // namespace kalv
