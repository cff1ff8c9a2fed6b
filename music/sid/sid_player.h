// The SID player: one tune on the emulated machine, rendered into the
// looping ring either by an audio thread feeding a sound device or, without
// a device, chunk by chunk on the caller's clock (headless runs and tests,
// where the same show must give the same bytes every time).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "music/sid/sid_machine.h"
#include "music/sid/sid_ring.h"
#include "platform/system/worker_thread.h"

namespace kalv {

class AudioDevice;  // platform/backend/backend.h

struct SidPlayerOptions {
  // Opens the sound device the audio thread feeds (called on the thread that
  // starts the tune; the device is closed again by stop). Empty: no thread,
  // the caller renders with SidRenderNextChunk / SidRenderDue.
  std::function<AudioDevice*()> open_audio;
};

struct SidPlayer {
  SidPlayer() = default;
  SidPlayer(const SidPlayer&) = delete;
  SidPlayer& operator=(const SidPlayer&) = delete;
  // A player going away while its audio thread runs stops the thread first.
  ~SidPlayer();

  SidMachine machine;
  SidRing ring;
  SidPlayerOptions options;
  bool playing = false;
  std::vector<uint8_t> file_tune;  // a tune read from a file, freed on stop
  AudioDevice* device = nullptr;
  WorkerThread thread;
  std::atomic<bool> stop_requested{false};
};

struct SidStartResult {
  bool started = false;
  uint8_t song = 0;        // the index handed to the init routine
  uint8_t song_count = 0;  // header byte 15
  std::string error;       // why the tune did not start
};

// Stops whatever plays, loads the PSID tune (the player keeps its own copy),
// chooses the song (ChooseSong), runs init and starts the audio thread when
// the player has a device. A file that is not a PSID tune does not start.
SidStartResult SidStart(SidPlayer& p, std::span<const uint8_t> file, int32_t requested_song);

// Ends the audio thread and waits for it, closes the device, resets the
// machine and frees a tune read from a file.
void SidStop(SidPlayer& p);

// Without an audio thread: renders the next chunk (one play call, 882
// frames) and returns its interleaved stereo samples; null when nothing
// plays or a thread owns the machine.
const int16_t* SidRenderNextChunk(SidPlayer& p);

// Without an audio thread: renders every chunk due at `elapsed_ms` of show
// time since the tune started (chunk k is due at 20 k ms, so the call at 0
// renders the first), handing each to `sink`. Returns the chunks rendered.
int SidRenderDue(SidPlayer& p, uint64_t elapsed_ms,
                 const std::function<void(const int16_t* samples, int frames)>& sink);

}  // namespace kalv
