#include "music/sid/play_clock.h"

#include <algorithm>
#include <limits>

namespace kalv {

PlayClock MakePlayClock(bool ntsc, PlayTiming timing) {
  PlayClock c;
  c.cpu_hz = ntsc ? kNtscCpuHz : kPalCpuHz;
  c.frame_samples = ntsc ? kNtscFrameSamples : kPalFrameSamples;
  c.latch = ntsc ? kNtscTimerLatch : kPalTimerLatch;
  c.timing = timing;
  return c;
}

uint64_t PlayPeriodTicks(const PlayClock& c) {
  if (c.timing == PlayTiming::kFrame) return uint64_t(c.frame_samples) * c.cpu_hz;
  return std::max<uint64_t>((uint64_t(c.latch) + 1) * kOutputRate, c.cpu_hz);
}

uint64_t SamplesToNextPlay(const PlayClock& c) {
  if (!c.play_due) return std::numeric_limits<uint64_t>::max();
  const uint64_t at = (c.next_tick + c.cpu_hz - 1) / c.cpu_hz;  // first whole sample at or after the tick
  return at > c.sample ? at - c.sample : 0;
}

void SchedulePlay(PlayClock& c) {
  ++c.calls;
  c.next_tick += PlayPeriodTicks(c);
  // A stopped timer calls nothing, and without a call no code runs that
  // could start it again.
  c.play_due = c.timing == PlayTiming::kFrame || c.running;
}

uint32_t PlayCallBound(const PlayClock& c, uint32_t bound) {
  const uint64_t frame = uint64_t(c.frame_samples) * c.cpu_hz;
  const uint64_t period = PlayPeriodTicks(c);
  if (period >= frame) return bound;
  return uint32_t(std::max<uint64_t>(uint64_t(bound) * period / frame, std::min<uint32_t>(bound, 1000)));
}

}  // namespace kalv
