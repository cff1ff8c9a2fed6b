// The timeline: starts and ends layers at ticks of the sequencing clock and
// may start the whole show over, with a fade between rounds.
#pragma once

#include <cstdint>

namespace kalv {

struct TimelineState {
  int32_t tick = 0;           // tick counter
  int32_t tick_ms = 0;        // tick length in milliseconds
  uint32_t next_tick_ms = 0;  // clock time at which the next tick is due
  int32_t loop_length = 0;    // above 0: start over once the counter exceeds it
  int32_t fade_between_rounds = 0;
  int32_t waiting = 0;        // layers waiting for their start tick
  int32_t started = 0;        // layers started by the timeline
};

struct Engine;

// Fills the layer table and the timeline state from the demo description.
void LoadTimeline(Engine& e);

// One tick: count, start and end layers, and start over after the loop.
void TimelineTick(Engine& e);

}  // namespace kalv
