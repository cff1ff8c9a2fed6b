// "KALV_Music", the music module's one entry point, and its 52-byte command
// record. The module is built into the player, so the entry point is a
// plain function taking the player whose state it drives.
//
// The record's address fields are 32 bits wide; on a 64-bit system they
// cannot hold a pointer, so they hold byte offsets into the memory block the
// caller hands over with the command (the music data area), and the module
// checks every offset and size against that block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kalv {

struct SidPlayer;  // music/sid/sid_player.h

inline constexpr int32_t kMusicStart = 0, kMusicStop = 1, kMusicVolume = 2;

struct MusicCommand {
  int32_t command = 0;         // 0: 0 start, 1 stop, 2 volume changed
  int32_t tune_address = 0;    // 4: the tune, or with size <= 0 a zero-terminated file name
  int32_t tune_size = 0;       // 8: bytes of the tune
  int32_t volume = 0;          // 12: 0-100 (not used by this module)
  int32_t song = 0;            // 16: in/out, 0-based subsong index
  int32_t length_seconds = 0;  // 20: out, always 0 (unknown)
  int32_t song_count = 0;      // 24: out, low byte of the header's song count
  int32_t module_image = 0;    // 28: the engine's own bookkeeping of the module
  int32_t module_size = 0;     // 32
  int32_t module_handle = 0;   // 36
  int32_t entry_address = 0;   // 40
  int32_t playing = 0;         // 44: in/out, non-zero while playback runs
  int32_t reserved = 0;        // 48
};
static_assert(sizeof(MusicCommand) == 52);
static_assert(offsetof(MusicCommand, song) == 16 && offsetof(MusicCommand, playing) == 44);

// A tune file named by a start command is read only up to this size (a PSID
// tune fits 64 KB plus its header).
inline constexpr size_t kMaxTuneFileBytes = 1 << 20;

// Start: stops a running tune, loads the tune at `tune_address` (or reads the
// named file), writes the song count and, when the requested song is not one
// of the tune's, the song chosen instead; returns and stores the playing
// value (0 when the tune could not be read or playback could not start).
// Stop: stops playback when running, frees a tune read from a file, clears
// the playing field, returns 0. Other commands return 0.
int32_t KALV_Music(SidPlayer& player, MusicCommand& record, std::span<const uint8_t> memory);

}  // namespace kalv
