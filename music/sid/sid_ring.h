// The looping ring of rendered audio: 16 chunks of 882 stereo frames (20 ms
// each), and the render call that fills the next chunk.
#pragma once

#include <array>
#include <cstdint>

#include "music/sid/sid_machine.h"

namespace kalv {

inline constexpr int kSidRate = 44100;
inline constexpr int kChunkFrames = 882;  // 20 ms
inline constexpr int kRingChunks = 16;
inline constexpr int kChunkBytes = kChunkFrames * 4;  // 16-bit stereo: 3528
inline constexpr int kChunkMilliseconds = 20;

struct SidRing {
  std::array<int16_t, kRingChunks * kChunkFrames * 2> samples{};  // 56,448 bytes
  uint32_t next_chunk = 0;      // the chunk the next render call fills
  uint64_t chunks_rendered = 0;  // since the tune started
};

// Renders 882 samples of the tune (RenderTune: the play calls due in them
// and the SIDs' mix), copies each to the left and right channel of the next
// chunk and advances the ring.
// Returns that chunk's 1764 interleaved samples.
const int16_t* RenderChunk(SidMachine& m, SidRing& ring);

}  // namespace kalv
