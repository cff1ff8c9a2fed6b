// The engine's side of the music: the music player module bound to the
// command record, the music data made usable, music packs written out as
// tune files, the time limit, tune selection and the volume. Every
// operation does nothing while MusicOn is 0.
//
// The module is the built-in SID player ("KALV_Music" of music/sid/):
// loading binds the entry point to it when the module slot is not empty
// (the slot may hold a packed Windows module or kalv-pack's marker; its
// bytes are never run). The command record's addresses are offsets into
// the usable music data, which this record owns.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layer/layer_context.h"
#include "music/music_trace.h"
#include "music/sid/kalv_music.h"
#include "platform/system/input_limits.h"

namespace kalv {

// Longest tune-file path stored in a function-key entry (260 bytes with its
// zero byte).
inline constexpr size_t kMaxTunePath = 259;
// A music file named in the description is read, and packed music data
// unpacked, only up to this size.
inline constexpr uint64_t kMaxMusicFileBytes = kMaxMusicDataBytes;
// Chunks are rendered this far ahead of show time in headless runs, so the
// sound output never runs dry between two frames.
inline constexpr uint32_t kMusicLeadMs = 60;
// At most this many chunks (5 s) are caught up in one frame; a longer jump
// of the show's clock (a long sleep) holds the tune there instead, so a
// frame never renders hours of sound.
inline constexpr uint64_t kMaxCatchUpChunks = 250;

struct MusicTiming {
  bool has_data = false;   // data was made usable and handed to the module
  int32_t size = 0;        // its size
  uint32_t limit_ms = 0;   // 0: no time limit
  uint32_t start_ms = 0;   // clock time the current play started
  bool started = false;    // the music has been started (set-up, script or tune selection)
};

class AudioDevice;  // platform/backend/backend.h
class MusicDevice;

struct MusicPlayback {
  MusicPlayback();
  ~MusicPlayback();
  MusicPlayback(const MusicPlayback&) = delete;
  MusicPlayback& operator=(const MusicPlayback&) = delete;

  MusicCommand record;
  MusicTiming timing;
  std::unique_ptr<SidPlayer> player;  // the loaded module; null: not loaded
  std::vector<uint8_t> data;          // the usable music data the record points into
  bool tune_selection = false;        // function keys select tunes or subsongs
  // The tune file this engine wrote for each entry ("" for none): only these
  // entries' value fields hold paths (the others keep their value texts),
  // and only these files are read from outside `named_files_folder`.
  std::array<std::string, 12> tune_files{};
  // The sound output the tune is played through (set by the shell). With
  // `own_thread` the module's audio thread feeds it (a sound card); without,
  // the frame loop renders the chunks due on the show's clock (headless).
  AudioDevice* output = nullptr;
  bool own_thread = false;
  std::unique_ptr<MusicDevice> device;  // the audio thread's view of `output`
  uint32_t tune_start_ms = 0;           // clock time the playing tune started
  uint64_t frames_rendered = 0;         // stream frames rendered without an output
  // The engine's temporary folder followed by a name, "" when it cannot be
  // made (set by the shell; without it a pack's tunes are not written).
  std::function<std::string(const std::string&)> temp_path;
  // The folder a music file named by the description is read from (set by
  // the shell: the engine's folder). The name must stay inside it, links
  // resolved; with no folder set no named file is read.
  std::string named_files_folder;
  // Told once when a pack's tunes cannot be written because the temporary
  // folder cannot be used safely (set by the shell).
  std::function<void()> on_temp_folder_refused;
  MusicTraceSink sink;
};

void LoadPlayer(LayerContext& c, MusicPlayback& m);
void StartMusic(LayerContext& c, MusicPlayback& m);
void StopMusic(LayerContext& c, MusicPlayback& m);
// On tick frames: restarts the tune once its time limit has passed.
void CheckTimeLimit(LayerContext& c, MusicPlayback& m);
void UnloadPlayer(LayerContext& c, MusicPlayback& m);
// Switches to subsong n of a tune with several, or to tune n of a pack.
void SelectTune(LayerContext& c, MusicPlayback& m, int32_t n);
// Stores the volume (0-100) and tells a playing module (command 2); the
// value is kept with the music off as well (the script reads it back).
void SetMusicVolume(LayerContext& c, MusicPlayback& m, int32_t volume);

// Before the first frame: the volume is 100, and without a sequence script
// the music is marked started, the player loaded and the tune started.
void SetUpMusic(LayerContext& c, MusicPlayback& m, bool script_present);

// Every frame, headless: renders the chunks due on the show's clock into
// the output and the played-sound history. True while the music feeds the
// output (with or without a thread), so that no silence is added.
bool FeedMusic(LayerContext& c, MusicPlayback& m);

// The time limit for a time-limit value and a reported tune length:
// 0 none; with a length above 0, length x 1000 ms; without one, a value of
// 2 or more is the limit in seconds (1 only switches the limit on).
uint32_t MusicTimeLimitMs(int32_t flag, int32_t length_seconds);

}  // namespace kalv
