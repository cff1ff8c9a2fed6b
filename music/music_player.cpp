#include "music/music_player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "music/music_pack.h"
#include "music/sid/sid_player.h"
#include "platform/backend/backend.h"
#include "platform/jcalg1/jcalg1.h"
#include "platform/system/system.h"

namespace kalv {

// The audio thread's view of the sound output: queues into it and records
// what it queued for the spectrum read-out; counts played frames from its
// own opening, as a device of its own would; and on close drops what is
// still queued, so a stopped tune ends there and a new one starts at once.
class MusicDevice final : public AudioDevice {
 public:
  MusicDevice(AudioDevice& out, SampleHistory history)
      : out_(out), history_(std::move(history)), base_(out.PlayedFrames()) {}
  void Queue(const int16_t* samples, size_t frames) override {
    if (closed_) return;
    WriteSampleHistory(history_, out_.PlayedFrames() + out_.QueuedFrames(), samples, frames);
    out_.Queue(samples, frames);
  }
  uint64_t PlayedFrames() override { return out_.PlayedFrames() - base_; }
  uint64_t QueuedFrames() override { return out_.QueuedFrames(); }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    out_.DropQueued();
  }

 private:
  AudioDevice& out_;
  SampleHistory history_;
  uint64_t base_;
  bool closed_ = false;
};

MusicPlayback::MusicPlayback() = default;
MusicPlayback::~MusicPlayback() {
  // The thread ends before the device it feeds goes.
  if (player) SidStop(*player);
}

namespace {

const char* CommandName(int32_t command) {
  switch (command) {
    case kMusicStart: return "start";
    case kMusicStop: return "stop";
    case kMusicVolume: return "volume";
    default: return "unknown";
  }
}

// Sends the record to "KALV_Music" with `command`; returns its result.
int32_t Send(LayerContext& c, MusicPlayback& m, int32_t command) {
  if (!m.player) return 0;
  m.record.command = command;
  const bool sink_on = m.player->machine.on_sid_write != nullptr;
  if (command == kMusicStart) {
    // Nothing plays now (the engine stops before it starts), so the main
    // thread may set up the trace of the init routine.
    SidStop(*m.player);
    BeginTraceOfStart(m.sink, c.trace.frame);
  }
  const int32_t result = KALV_Music(*m.player, m.record, m.data);
  if (command == kMusicStop || (command == kMusicStart && !m.own_thread)) {
    if (sink_on) FlushSidWrites(m.sink);
  }
  if (TraceOn(c.trace, "music")) {
    char text[160];
    if (command == kMusicStart) {
      std::snprintf(text, sizeof text, "KALV_Music start (%d bytes, song %d): %d, song %d of %d", m.record.tune_size,
                    m.record.song, result, m.record.song, m.record.song_count);
    } else {
      std::snprintf(text, sizeof text, "KALV_Music %s (volume %d): %d", CommandName(command), m.record.volume, result);
    }
    TraceEvent(c.trace, "music", text);
  }
  return result;
}

uint32_t Now(LayerContext& c) { return Milliseconds(c.platform); }

// A tune path of function-key entry i.
uint32_t TunePathOffset(size_t i) {
  return slot::FunctionKeyTable.offset + uint32_t(i) * slot::kFunctionKeyEntrySize + slot::kFunctionKeyTunePathOffset;
}

std::string TunePath(const LayerContext& c, int32_t i) {
  if (i < 0 || i >= kPackTunes) return {};
  return c.demo.ReadText(TunePathOffset(size_t(i)), slot::kFunctionKeyTunePathSize);
}

// Writes `text` and a zero byte at `offset` of the block (bounded by `room`).
void StoreName(LayerContext& c, uint32_t offset, uint32_t room, const std::string& text) {
  std::vector<uint8_t>& b = c.demo.bytes;
  if (uint64_t{offset} + room > b.size() || text.size() >= room) return;
  std::fill_n(b.begin() + offset, room, uint8_t{0});
  std::copy(text.begin(), text.end(), b.begin() + offset);
}

// The file a music name stands for: a tune file this engine wrote, or a
// file inside the named-files folder (links resolved). "" when refused.
std::string NamedMusicFile(const MusicPlayback& m, const std::string& name) {
  if (name.empty()) return {};
  if (std::find(m.tune_files.begin(), m.tune_files.end(), name) != m.tune_files.end()) return name;
  if (m.named_files_folder.empty()) return {};
  return ResolvedFileInside(m.named_files_folder, name);
}

// The music data made usable: the stored length's bytes of the slot, or
// with a length of -1 the named file (a regular file of sane size inside the
// named-files folder, or a tune file of a pack), then unpacked when it
// starts with "JC". False when there is nothing.
bool LoadMusicData(LayerContext& c, MusicPlayback& m) {
  m.data.clear();
  const int32_t length = c.demo.SlotNumber(slot::MusicLength);
  const std::span<const uint8_t> area = std::as_const(c.demo).SlotBytes(slot::MusicData);
  std::vector<uint8_t> file;
  std::span<const uint8_t> source;
  if (length == -1) {
    const std::string name = c.demo.ReadText(slot::MusicData.offset, slot::MusicData.capacity);
    const std::string path = NamedMusicFile(m, name);
    if (path.empty() && !name.empty()) {
      TraceEvent(c.trace, "music", "read " + name + ": refused, no file inside " + m.named_files_folder);
      return false;
    }
    std::optional<std::vector<uint8_t>> read = path.empty() ? std::nullopt : ReadWholeFile(path, kMaxMusicFileBytes);
    TraceEvent(c.trace, "music", "read " + path + (read ? ": " + std::to_string(read->size()) + " bytes" : ": cannot be read"));
    if (!read) return false;
    file = std::move(*read);
    source = file;
  } else if (length < 0 || area.empty() || c.demo.SlotEmpty(slot::MusicData)) {
    return false;
  } else {
    // 0 is taken as the whole slot; a length past the slot is cut to it.
    const size_t n = length == 0 ? area.size() : std::min(area.size(), size_t(length));
    source = area.first(n);
  }
  if (Jcalg1IsPacked(source)) {
    const uint32_t unpacked = Jcalg1UnpackedSize(source);
    if (unpacked == 0 || unpacked > kMaxMusicFileBytes) return false;
    Jcalg1Result r = Jcalg1Decode(source);
    if (!r.ok) {
      TraceEvent(c.trace, "music", "packed music data is damaged: " + r.error);
      return false;
    }
    m.data = std::move(r.data);
  } else {
    m.data.assign(source.begin(), source.end());
  }
  return !m.data.empty();
}

// A music pack: every tune to its temporary file, the paths into the
// function-key entries, and the first tune's path into the music data area
// (the stored length becomes -1, so every later start reads a file).
void UnpackMusicPack(LayerContext& c, MusicPlayback& m) {
  m.tune_selection = true;
  const auto tunes = PackTunes(m.data);
  bool refusal_told = false;
  for (size_t i = 0; i < tunes.size(); ++i) {
    m.tune_files[i].clear();
    if (tunes[i].empty()) continue;
    const std::string path = m.temp_path ? m.temp_path(std::to_string(i) + ".tmp") : std::string();
    if (path.empty() && m.temp_path && !refusal_told && m.on_temp_folder_refused) {
      m.on_temp_folder_refused();
      refusal_told = true;
    }
    if (path.empty() || path.size() > kMaxTunePath || !WriteWholeFile(path, tunes[i])) {
      TraceEvent(c.trace, "music", "tune " + std::to_string(i) + ": no temporary file");
      continue;
    }
    StoreName(c, TunePathOffset(i), slot::kFunctionKeyTunePathSize, path);
    m.tune_files[i] = path;
    TraceEvent(c.trace, "music", "tune " + std::to_string(i) + ": wrote " + path + " (" + std::to_string(tunes[i].size()) + " bytes)");
  }
  c.demo.WriteInt(slot::MusicLength.offset, -1);
  const int32_t first = c.demo.SlotNumber(slot::MusicFirstTune);
  const bool written = first >= 0 && first < kPackTunes && !m.tune_files[size_t(first)].empty();
  StoreName(c, slot::MusicData.offset, uint32_t(kMaxTunePath + 1), written ? TunePath(c, first) : std::string());
  m.data.clear();
}

}  // namespace

uint32_t MusicTimeLimitMs(int32_t flag, int32_t length_seconds) {
  constexpr int32_t kMaxSeconds = 4'000'000;  // keeps the milliseconds inside 32 bits
  if (flag == 0) return 0;
  if (length_seconds > 0) return uint32_t(std::min(length_seconds, kMaxSeconds)) * 1000u;
  if (flag >= 2) return uint32_t(std::min(flag, kMaxSeconds)) * 1000u;
  return 0;
}

void LoadPlayer(LayerContext& c, MusicPlayback& m) {
  if (!c.settings.MusicOn || m.player || c.demo.SlotEmpty(slot::MusicModule)) return;
  m.player = std::make_unique<SidPlayer>();
  if (m.own_thread && m.output != nullptr) {
    m.player->options.open_audio = [&m, &c]() -> AudioDevice* {
      m.device = std::make_unique<MusicDevice>(*m.output, c.played_sound.history);
      return m.device.get();
    };
  }
  AttachMusicTraces(m.sink, c.trace, *m.player, m.own_thread);
  // The record's module fields: no image is loaded, the entry point is ours.
  m.record.module_image = 0;
  m.record.module_size = 0;
  m.record.module_handle = 1;
  m.record.entry_address = 1;
  TraceEvent(c.trace, "music", "player loaded: KALV_Music is the built-in SID player");
}

void StartMusic(LayerContext& c, MusicPlayback& m) {
  if (!c.settings.MusicOn || m.record.playing != 0) return;
  if (LoadMusicData(c, m) && IsMusicPack(m.data)) {
    UnpackMusicPack(c, m);
    LoadMusicData(c, m);
  }
  if (m.data.empty()) return;
  m.record.command = kMusicStart;
  m.record.tune_address = 0;
  m.record.tune_size = int32_t(m.data.size());
  m.record.song = c.demo.SlotNumber(slot::MusicFirstTune);
  if (m.timing.started) m.record.playing = Send(c, m, kMusicStart);
  if (m.record.song_count > 1) m.tune_selection = true;
  m.timing.has_data = true;
  m.timing.size = m.record.tune_size;
  m.timing.limit_ms = MusicTimeLimitMs(c.demo.SlotNumber(slot::MusicTimeLimit), m.record.length_seconds);
  m.timing.start_ms = Now(c);
  m.tune_start_ms = m.timing.start_ms;
}

void StopMusic(LayerContext& c, MusicPlayback& m) {
  if (!c.settings.MusicOn || !m.timing.has_data) return;
  if (m.record.playing != 0) Send(c, m, kMusicStop);
  m.data.clear();
  m.data.shrink_to_fit();
  m.timing.has_data = false;
  m.timing.size = 0;
  m.timing.started = false;
}

void CheckTimeLimit(LayerContext& c, MusicPlayback& m) {
  if (!c.settings.MusicOn || !m.timing.started || m.timing.limit_ms == 0) return;
  const uint32_t now = Now(c);
  if (now - m.timing.start_ms < m.timing.limit_ms) return;
  TraceEvent(c.trace, "music", "time limit reached: the tune starts again");
  Send(c, m, kMusicStop);
  m.record.playing = Send(c, m, kMusicStart);
  m.timing.start_ms = now;
  m.tune_start_ms = now;
}

void UnloadPlayer(LayerContext& c, MusicPlayback& m) {
  if (!c.settings.MusicOn) return;
  StopMusic(c, m);
  if (m.player) {
    SidStop(*m.player);
    FlushSidWrites(m.sink);
    m.player.reset();
    m.device.reset();
    TraceEvent(c.trace, "music", "player unloaded");
  }
  m.record = MusicCommand{};
}

void SelectTune(LayerContext& c, MusicPlayback& m, int32_t n) {
  if (!c.settings.MusicOn) return;
  const int32_t volume = m.record.volume;
  if (m.record.song_count > 1) {
    if (n < 0 || n > m.record.song_count - 1 || n == m.record.song) return;
    TraceEvent(c.trace, "music", "select subsong " + std::to_string(n));
    UnloadPlayer(c, m);
    LoadPlayer(c, m);
    c.demo.WriteInt(slot::MusicFirstTune.offset, n);
  } else {
    // Only a path this engine wrote: the other entries' value fields hold
    // texts (a subsong number, an export's argument), and taking one for
    // a file would stop the music.
    if (n < 0 || n >= kPackTunes || m.tune_files[size_t(n)].empty()) return;
    const std::string path = TunePath(c, n);
    if (path.empty() || path.size() > kMaxTunePath) return;
    TraceEvent(c.trace, "music", "select tune " + std::to_string(n));
    UnloadPlayer(c, m);
    LoadPlayer(c, m);
    c.demo.WriteInt(slot::MusicLength.offset, -1);
    StoreName(c, slot::MusicData.offset, uint32_t(kMaxTunePath + 1), path);
  }
  m.timing.started = true;
  m.record.volume = volume;
  StartMusic(c, m);
}

void SetMusicVolume(LayerContext& c, MusicPlayback& m, int32_t volume) {
  m.record.volume = std::clamp(volume, 0, 100);
  if (c.settings.MusicOn && m.record.playing != 0) Send(c, m, kMusicVolume);
}

void SetUpMusic(LayerContext& c, MusicPlayback& m, bool script_present) {
  m.record.volume = 100;
  if (!c.settings.MusicOn || m.timing.started || script_present) return;
  m.timing.started = true;
  LoadPlayer(c, m);
  StartMusic(c, m);
}

bool FeedMusic(LayerContext& c, MusicPlayback& m) {
  if (!m.player || m.record.playing == 0) return false;
  if (m.own_thread && m.output != nullptr) return true;  // the audio thread feeds it
  uint64_t elapsed = uint64_t(Now(c) - m.tune_start_ms) + kMusicLeadMs;
  const uint64_t due = elapsed / kChunkMilliseconds + 1;
  const uint64_t rendered = m.player->ring.chunks_rendered;
  if (due > rendered + kMaxCatchUpChunks) {
    const uint64_t skip = due - rendered - kMaxCatchUpChunks;
    m.tune_start_ms += uint32_t(skip * kChunkMilliseconds);
    elapsed -= skip * kChunkMilliseconds;
  }
  SidRenderDue(*m.player, elapsed, [&](const int16_t* samples, int frames) {
    const uint64_t position = m.output ? m.output->PlayedFrames() + m.output->QueuedFrames() : m.frames_rendered;
    if (m.output) m.output->Queue(samples, size_t(frames));
    WriteSampleHistory(c.played_sound.history, position, samples, size_t(frames));
    m.frames_rendered += uint64_t(frames);
  });
  if (!m.output) c.played_sound.now = m.frames_rendered;
  return true;
}

}  // namespace kalv
