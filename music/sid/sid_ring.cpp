/*
 * Doubles one chunk of mono tune samples to stereo in the ring; the returned samples last until
 * the ring comes round again.
 */
#include "music/sid/sid_ring.h"

#include "music/sid/sid_render.h"

namespace kalv {

const int16_t* RenderChunk(SidMachine& m, SidRing& ring) {
  int16_t mono[kChunkFrames];
  RenderTune(m, mono, kChunkFrames);
  int16_t* chunk = ring.samples.data() + ring.next_chunk * kChunkFrames * 2;
  for (int i = 0; i < kChunkFrames; ++i) chunk[2 * i] = chunk[2 * i + 1] = mono[i];
  ring.next_chunk = (ring.next_chunk + 1) % kRingChunks;
  ++ring.chunks_rendered;
  return chunk;
}

}  // namespace kalv
