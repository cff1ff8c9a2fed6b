#include "music/sid/kalv_music.h"

#include <algorithm>
#include <string>

#include "music/sid/sid_player.h"
#include "platform/system/system.h"

namespace kalv {
namespace {

// The file name at `offset`, ending at its zero byte inside `memory`; empty
// when the offset is outside or no zero byte follows.
std::string NameAt(std::span<const uint8_t> memory, int32_t offset) {
  if (offset < 0 || size_t(offset) >= memory.size()) return {};
  const auto begin = memory.begin() + offset;
  const auto end = std::find(begin, memory.end(), uint8_t(0));
  if (end == memory.end()) return {};
  return std::string(begin, end);
}

int32_t Start(SidPlayer& player, MusicCommand& record, std::span<const uint8_t> memory) {
  SidStop(player);
  record.playing = 0;
  std::span<const uint8_t> tune;
  std::vector<uint8_t> from_file;
  if (record.tune_size > 0) {
    if (record.tune_address < 0 || size_t(record.tune_address) > memory.size() ||
        size_t(record.tune_size) > memory.size() - size_t(record.tune_address)) {
      return 0;
    }
    tune = memory.subspan(size_t(record.tune_address), size_t(record.tune_size));
  } else {
    const std::string name = NameAt(memory, record.tune_address);
    if (name.empty()) return 0;
    auto bytes = ReadWholeFile(name);
    if (!bytes || bytes->empty() || bytes->size() > kMaxTuneFileBytes) return 0;
    from_file = std::move(*bytes);
    tune = from_file;
  }
  const SidStartResult result = SidStart(player, tune, record.song);
  if (!result.started) return 0;
  // The player keeps its own copy of the program; the file buffer is held
  // until stop as the command's contract says.
  player.file_tune = std::move(from_file);
  record.song_count = result.song_count;
  if (result.song != record.song) record.song = result.song;
  record.length_seconds = 0;
  record.playing = 1;
  return record.playing;
}

}  // namespace

int32_t KALV_Music(SidPlayer& player, MusicCommand& record, std::span<const uint8_t> memory) {
  switch (record.command) {
    case kMusicStart:
      return Start(player, record, memory);
    case kMusicStop:
      if (record.playing || player.playing) SidStop(player);
      record.playing = 0;
      return 0;
    default:
      return 0;
  }
}

}  // namespace kalv
