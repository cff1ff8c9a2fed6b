// The SID register and instruction traces of a playing tune (--trace=sid,
// --trace=cpu), for the show and for kalv --play-sid: one line per routine
// call with the SID writes it made, one line per instruction.
#pragma once

#include <cstdint>
#include <string>

#include "base/trace.h"

namespace kalv {

struct SidPlayer;  // music/sid/sid_player.h

// Where the traces go; the audio thread writes them while it plays, the
// main thread only before start and after stop.
struct MusicTraceSink {
  const Trace* trace = nullptr;  // the engine's trace (frame number read only without a thread)
  bool threaded = false;
  uint64_t frame_at_start = 0;
  SidPlayer* player = nullptr;
  uint64_t tag = 0;  // routine call the buffered writes belong to
  std::string writes;
};

// Points the player's hooks at `sink` for the kinds `trace` names: "sid"
// (also by "all"), "cpu" only by name, as it is long.
void AttachMusicTraces(MusicTraceSink& sink, const Trace& trace, SidPlayer& player, bool threaded);

// Before a start: writes still buffered are printed, and what follows
// belongs to the init routine.
void BeginTraceOfStart(MusicTraceSink& sink, uint64_t frame);

// Prints the writes still buffered as one line.
void FlushSidWrites(MusicTraceSink& sink);

}  // namespace kalv
