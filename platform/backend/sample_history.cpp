#include "platform/backend/sample_history.h"

#include <algorithm>
#include <vector>

#include "platform/system/mutex.h"

namespace kalv {

struct SampleHistoryState {
  Mutex mutex;
  std::vector<int16_t> ring;  // sample at stream frame f lives at f % size
  uint64_t begin = 0;         // the oldest frame held
  uint64_t end = 0;           // one past the newest frame written
};

SampleHistory MakeSampleHistory(size_t capacity) {
  SampleHistory h;
  h.state = std::make_shared<SampleHistoryState>();
  h.state->ring.assign(std::max<size_t>(capacity, 1), 0);
  return h;
}

void WriteSampleHistory(const SampleHistory& h, uint64_t position, const int16_t* stereo, size_t frames) {
  if (!h.state || stereo == nullptr) return;
  SampleHistoryState& s = *h.state;
  MutexLock lock(s.mutex);
  const uint64_t size = s.ring.size();
  if (position < s.end || position > s.end + size) {
    // Out of order, or past a gap wider than the history: start over.
    std::fill(s.ring.begin(), s.ring.end(), int16_t{0});
    s.begin = s.end = position;
  } else if (position > s.end) {
    // A gap: what was never written reads as silence.
    for (uint64_t f = s.end; f < position; ++f) s.ring[f % size] = 0;
    s.end = position;
  }
  for (size_t i = 0; i < frames; ++i) s.ring[(position + i) % size] = stereo[2 * i];
  s.end = position + frames;
  s.begin = std::max(s.begin, s.end > size ? s.end - size : 0);
}

void ReadSampleHistory(const SampleHistory& h, uint64_t end, std::span<int16_t> out) {
  std::fill(out.begin(), out.end(), int16_t{0});
  if (!h.state) return;
  SampleHistoryState& s = *h.state;
  MutexLock lock(s.mutex);
  const uint64_t size = s.ring.size();
  for (size_t i = 0; i < out.size(); ++i) {
    const uint64_t back = out.size() - i;  // frames before `end`
    if (end < back) continue;
    const uint64_t f = end - back;
    if (f >= s.begin && f < s.end) out[i] = s.ring[f % size];
  }
}

}  // namespace kalv
