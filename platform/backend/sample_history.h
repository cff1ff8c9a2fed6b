// The samples a sound device was last given, by their place in the device's
// stream, kept for a reader on another thread: the music's audio thread (or
// the frame loop, without one) writes what it queues, and the spectrum
// read-out takes the stretch that is playing now. The one lock of the
// record lives here, beside the platform's threads.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace kalv {

struct SampleHistoryState;

// A handle to one history; copies share it. Empty until MakeSampleHistory.
struct SampleHistory {
  std::shared_ptr<SampleHistoryState> state;
};

// A history of the last `capacity` mono samples (at least 1).
SampleHistory MakeSampleHistory(size_t capacity);

// Records interleaved stereo frames queued at stream frame `position`
// (frames before it were queued earlier); the mono value is the left
// channel. A position before the last one written starts the history over.
void WriteSampleHistory(const SampleHistory& h, uint64_t position, const int16_t* stereo, size_t frames);

// Fills `out` with the samples that end just before stream frame `end`;
// samples the history does not hold (never written, or overwritten) are 0.
void ReadSampleHistory(const SampleHistory& h, uint64_t end, std::span<int16_t> out);

}  // namespace kalv
