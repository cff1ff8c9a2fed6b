// When the play routine runs: on the frame interrupt (50 Hz on a PAL
// machine, 60 Hz on an NTSC one) or on CIA 1's timer A as the tune programs
// it. Time is counted in ticks of 1 / (44,100 x CPU clock) seconds, in which
// both an output sample (CPU clock ticks) and a CPU cycle (44,100 ticks) are
// whole numbers, so rates never drift; a play call lands on the first whole
// sample at or after its tick.
#pragma once

#include <cstdint>

namespace kalv {

inline constexpr uint32_t kOutputRate = 44100;
inline constexpr uint32_t kPalCpuHz = 985248, kNtscCpuHz = 1022727;
// The frame interrupt in output samples: exactly 50 and 60 calls a second.
inline constexpr uint32_t kPalFrameSamples = 882, kNtscFrameSamples = 735;
// The KERNAL's timer A latch for its 60 Hz interrupt; the period is the
// latch + 1 cycles.
inline constexpr uint16_t kPalTimerLatch = 0x4025, kNtscTimerLatch = 0x4295;

enum class PlayTiming : uint8_t { kFrame, kCiaTimer };

struct PlayClock {
  uint32_t cpu_hz = kPalCpuHz;
  uint32_t frame_samples = kPalFrameSamples;
  PlayTiming timing = PlayTiming::kFrame;
  uint16_t latch = kPalTimerLatch;  // timer A latch as last written ($DC04 low, $DC05 high)
  bool running = true;              // timer A started ($DC0E bit 0)
  uint64_t sample = 0;              // output samples made since the tune started
  uint64_t next_tick = 0;           // when the next play call is due
  bool play_due = true;             // false once a stopped timer left nothing to call play
  uint64_t calls = 0;               // play calls made
};

// A clock for a PAL or NTSC machine timed as given, with the first play call
// due at sample 0.
PlayClock MakePlayClock(bool ntsc, PlayTiming timing);

// Ticks from one play call to the next: a frame, or the timer's latch + 1
// cycles (at least one sample).
uint64_t PlayPeriodTicks(const PlayClock& c);

// Samples from `c.sample` to the next play call; 0 when one is due now. A
// stopped timer gives UINT64_MAX.
uint64_t SamplesToNextPlay(const PlayClock& c);

// After a play call: counts it and schedules the next one period later, or
// none when the timer is stopped.
void SchedulePlay(PlayClock& c);

// The instruction bound of one play call: `bound` for a frame or longer,
// in proportion for shorter periods (at least 1,000), so that a routine that
// never returns costs no more per second of sound at a fast rate.
uint32_t PlayCallBound(const PlayClock& c, uint32_t bound);

}  // namespace kalv
