// The shell's own records of one show: the layer table, the timeline's
// state and the key state. Records only; the procedures that work on them
// (layer_table, timeline, keys) take the whole engine.
#pragma once

#include <array>
#include <cstdint>

namespace kalv {

// The layer table: record k's `order` is the id drawn k-th; the other fields
// of record `id` belong to the layer with that id.
constexpr int kLayerCount = 25;
constexpr int kAllLayers = 27;  // SetLayer's id for "every allowed layer"

struct LayerRecord {
  int32_t order = 0;       // layer id drawn at this position
  int32_t visible = 0;     // drawn this frame when not 0
  int32_t allowed = 0;     // takes part; SetLayer only acts on allowed layers
  int32_t started = 0;     // started by the timeline, which may end it
  int32_t start_tick = 0;
  int32_t end_tick = 0;
  int32_t delayed = 0;     // waits for its start tick
};

using LayerTable = std::array<LayerRecord, kLayerCount>;

constexpr bool ValidLayerId(int32_t id) { return id >= 0 && id < kLayerCount; }

// The timeline: the sequencing clock and the counts of waiting and started
// layers.
struct TimelineState {
  int32_t tick = 0;           // tick counter
  int32_t tick_ms = 0;        // tick length in milliseconds
  uint32_t next_tick_ms = 0;  // clock time at which the next tick is due
  int32_t loop_length = 0;    // above 0: start over once the counter exceeds it
  int32_t fade_between_rounds = 0;
  int32_t waiting = 0;        // layers waiting for their start tick
  int32_t started = 0;        // layers started by the timeline
};

// What the key handling remembers between frames.
struct KeyState {
  int32_t last_tune_key = -1;     // function key last used to select a tune
  uint32_t last_function_ms = 0;  // time of the last function-key action
  bool function_key_used = false;
  bool tune_keys_on = false;      // tune selection by function key
  bool exit_key_held = false;     // in the snapshot of the frame before
};

// A wait inside the show (after the splash image, around a screenshot, before
// the shutdown), kept as a state of the clock rather than a sleep, so that a
// host that owns the loop (a page's animation frames) goes on while the time
// passes; a native player sleeps it out.
enum class PauseKind { None, Splash, ScreenshotSave, ScreenshotFree, End };

// Where a show driven in steps stands: before its first frame, running its
// frames, in the wait before the shutdown (its tail has run), over, shut down.
enum class ShowPhase { Starting, Frames, Ending, Ended, ShutDown };

struct ShowPause {
  PauseKind kind = PauseKind::None;
  uint32_t until_ms = 0;  // clock time at which it ends
  uint32_t shot = 0;      // the screenshot's grabbed sprite
  bool shot_grabbed = false;
};

}  // namespace kalv
