// Music packs: up to 12 tunes in one block that begins with "MPAK". After
// the magic and four unread bytes come 12 pairs of 32-bit little-endian
// numbers, one per tune: the offset of its bytes from the pack's start and
// their count (0: no tune). The numbers come from outside, so each tune is
// taken only when it lies wholly inside the pack.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kalv {

inline constexpr int kPackTunes = 12;
inline constexpr size_t kPackHeaderBytes = 8 + 8 * kPackTunes;  // 104

bool IsMusicPack(std::span<const uint8_t> data);

// The pack's tunes by index; an empty span for a tune of size 0, one whose
// entry lies past the end of the data, or one whose bytes do not lie inside
// the pack.
std::array<std::span<const uint8_t>, kPackTunes> PackTunes(std::span<const uint8_t> pack);

// A pack of the given tunes (an empty one leaves its entry 0), tunes stored
// after the header in index order.
std::vector<uint8_t> BuildMusicPack(std::span<const std::vector<uint8_t>> tunes);

}  // namespace kalv

namespace kalv {
// What kalv-pack stores in the music-module slot when the manifest gives
// music and no module: the player binds its built-in SID player whenever
// that slot is not empty, so a few bytes saying so are enough.
inline constexpr char kBuiltInPlayerMarker[] = "built-in SID player";
// The same for the spectrum slot of a description with the equalizer on.
inline constexpr char kBuiltInSpectrumMarker[] = "built-in spectrum read-out";
}  // namespace kalv
