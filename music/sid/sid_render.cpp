/*
 * Cuts the requested samples at each due play call, so that the SID registers hold still within a
 * run, and mixes the SIDs run by run. The play clock lives in the machine, so its timing carries
 * on across calls.
 */
#include "music/sid/sid_render.h"

#include <algorithm>

namespace kalv {

void MixSids(SidMachine& m, int16_t* out, int n) {
  if (m.sid_count == 1) {
    Synthesise(m.synth, out, n);
    return;
  }
  constexpr int kBlock = 256;
  int16_t extra[2][kBlock];
  for (int done = 0; done < n; done += kBlock) {
    const int k = std::min(kBlock, n - done);
    int16_t* o = out + done;
    Synthesise(m.synth, o, k);
    for (int i = 1; i < m.sid_count; ++i) Synthesise(m.extra_synth[i - 1], extra[i - 1], k);
    if (m.sid_count == 2) {
      // Summed in 32 bits because the sum can leave the 16-bit range: 30000 and 20000 give 25000.
      for (int j = 0; j < k; ++j) o[j] = int16_t((int32_t(o[j]) + extra[0][j]) / 2);
    } else {
      for (int j = 0; j < k; ++j) o[j] = int16_t((int32_t(o[j]) + extra[0][j] + extra[1][j]) / 3);
    }
  }
}

void RenderTune(SidMachine& m, int16_t* out, int n) {
  int done = 0;
  while (done < n) {
    const uint64_t wait = SamplesToNextPlay(m.clock);
    if (wait == 0) {
      PlayDueCall(m);
      continue;  // the next call is at least one sample later
    }
    // With 882 samples wanted and a call due in 300, this run is 300.
    const int run = int(std::min<uint64_t>(uint64_t(n - done), wait));
    MixSids(m, out + done, run);
    done += run;
    m.clock.sample += uint64_t(run);
  }
}

}  // namespace kalv
