// The timeline: starts and ends layers at ticks of the sequencing clock and
// may start the whole show over, with a fade between rounds.
#pragma once

#include "shell/shell_state.h"

#include <cstdint>

namespace kalv {


struct Engine;

// Fills the layer table and the timeline state from the demo description.
void LoadTimeline(Engine& e);

// One tick: count, start and end layers, and start over after the loop.
void TimelineTick(Engine& e);

}  // namespace kalv
