/*
 * Starts, feeds and stops one tune. With a sound device, a worker thread renders the chunks and
 * has the machine and the ring to itself until SidStop joins it; without one, the caller pulls
 * chunks through the same RenderChunk. SidStart stops the old tune before it parses the new one,
 * so a failed start leaves silence.
 */
#include "music/sid/sid_player.h"

#include "platform/backend/backend.h"

namespace kalv {
namespace {

// The audio thread: fill the whole ring, then keep rendering the chunk
// after the last one written whenever the device has moved past it.
void FeedDevice(SidPlayer& p) {
  AudioDevice& device = *p.device;
  for (int i = 0; i < kRingChunks; ++i) device.Queue(RenderChunk(p.machine, p.ring), kChunkFrames);
  while (!p.stop_requested.load(std::memory_order_acquire)) {
    // After 882 played frames the position is 3528 bytes, chunk 1, so chunk 0 may be filled again.
    // While next_chunk is the chunk being played, the ring is full.
    const uint64_t position = device.PlayedFrames() * 4;
    const uint32_t playing = uint32_t((position / kChunkBytes) % kRingChunks);
    if (p.ring.next_chunk == playing) {
      SleepWorkerMs(5);
      continue;
    }
    device.Queue(RenderChunk(p.machine, p.ring), kChunkFrames);
  }
}

}  // namespace

SidStartResult SidStart(SidPlayer& p, std::span<const uint8_t> file, int32_t requested_song) {
  SidStop(p);
  SidStartResult result;
  PsidTune tune;
  if (!ParsePsid(file, tune, result.error)) return result;
  result.song_count = tune.song_count;
  result.song = ChooseSong(tune, requested_song);
  StartTune(p.machine, std::move(tune), result.song);
  p.ring = SidRing{};
  if (p.options.open_audio) {
    p.device = p.options.open_audio();
    if (!p.device) {
      result.error = "no sound device";
      ResetMachine(p.machine);
      return result;
    }
    // Stopping an earlier thread leaves the flag true, and a new thread would then quit after its
    // first fill.
    p.stop_requested.store(false);
    if (!StartWorkerThread(p.thread, [&p] { FeedDevice(p); }, true)) {
      result.error = "no audio thread";
      p.device->Close();
      p.device = nullptr;
      ResetMachine(p.machine);
      return result;
    }
  }
  p.playing = true;
  result.started = true;
  return result;
}

SidPlayer::~SidPlayer() { SidStop(*this); }

void SidStop(SidPlayer& p) {
  if (WorkerThreadRunning(p.thread)) {
    p.stop_requested.store(true, std::memory_order_release);
    // Joined before the device closes and the machine resets, as the thread uses both.
    JoinWorkerThread(p.thread);
  }
  if (p.device) {
    p.device->Close();
    p.device = nullptr;
  }
  if (p.playing) ResetMachine(p.machine);
  p.playing = false;
  p.file_tune.clear();
  p.file_tune.shrink_to_fit();
}

const int16_t* SidRenderNextChunk(SidPlayer& p) {
  if (!p.playing || WorkerThreadRunning(p.thread)) return nullptr;
  return RenderChunk(p.machine, p.ring);
}

int SidRenderDue(SidPlayer& p, uint64_t elapsed_ms,
                 const std::function<void(const int16_t* samples, int frames)>& sink) {
  // At 45 ms, 45 / 20 + 1 = 3 chunks are due; a late call catches up in one go.
  const uint64_t due = elapsed_ms / kChunkMilliseconds + 1;
  int rendered = 0;
  while (p.ring.chunks_rendered < due) {
    const int16_t* chunk = SidRenderNextChunk(p);
    // Null leaves chunks_rendered where it was, so without this the loop would not end.
    if (!chunk) break;
    if (sink) sink(chunk, kChunkFrames);
    ++rendered;
  }
  return rendered;
}

}  // namespace kalv
