// The sound the show is playing now, as the spectrum read-out sees it: the
// samples handed to the sound output by their place in its stream, and the
// stream frame being played at this frame of the show.
#pragma once

#include <cstdint>

#include "platform/backend/sample_history.h"

namespace kalv {

// About 0.37 s of samples: more than the audio thread queues ahead (16
// chunks of 882 frames) plus the read-out's window.
inline constexpr size_t kPlayedSoundHistory = 16384;

struct PlayedSound {
  SampleHistory history = MakeSampleHistory(kPlayedSoundHistory);
  uint64_t now = 0;  // the stream frame playing now; set by the sound output every frame
};

}  // namespace kalv
