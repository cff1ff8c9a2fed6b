// A layer's module: everything the shell needs to run one layer, declared
// once beside the layer's own code. The module names the layer's id, its
// prepare flag, its own record (State) and the procedures the shell calls on
// that record; every procedure may be left out. The shell lists the modules
// in id order in its module table and keeps one record of each State type,
// so modules naming the same State share one record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "layer/layer_context.h"
#include "layer/show_control.h"

namespace kalv {

struct ScriptTarget;  // a script target's property table (sequence script)

// The module id of the late effect (the interference screen).
constexpr int32_t kLateEffectId = -1;
// The prepare steps a module may have.
constexpr int32_t kModulePrepareSteps = 2;

template <class S>
struct LayerModule {
  using State = S;
  using Step = void (*)(LayerContext&, S&);

  int32_t id = 0;  // 0-24, or kLateEffectId
  // The prepare flag: the layer is prepared and drawn only when it is on.
  // nullptr: prepared and drawn whenever the layer table shows it.
  int32_t EngineSettings::*flag = nullptr;
  // Up to two prepare steps; the shell's prepare order places each one.
  std::array<Step, kModulePrepareSteps> prepare{};
  Step render = nullptr;
  // Run while the layer is visible, before the back buffer is cleared (it
  // may use it as scratch).
  Step pre_render = nullptr;
  // Before the first frame, after the music has started.
  Step before_first_frame = nullptr;
  // The timeline ended the layer; true when it keeps fading out and stays
  // visible and started until a later tick.
  bool (*timeline_end)(LayerContext&, S&) = nullptr;
  // The timeline starts a new round and the layer waits for its start tick.
  Step round_reset = nullptr;
  // After a new round was loaded.
  Step after_round = nullptr;
  // SetLayer on this layer: returns the visible value to store, or -1 to
  // take the mode as it is.
  int32_t (*set_layer)(LayerContext&, S&, int32_t mode, int32_t direction) = nullptr;
  // The tail: release what the library holds for the layer.
  Step release = nullptr;
  // A text-page control code meant for this layer (layer/show_control.h):
  // acts and returns true, or returns false when it has no effect; `note`
  // says what happened, for the trace.
  bool (*code)(LayerContext&, S&, const ShowRequest&, char* note, int note_size) = nullptr;
  // The number of a sprite holding the desktop under the window, or 0. The
  // frame loop makes its screen fade of that sprite (the show fades in from
  // and out to the desktop) and does not let such a window be dragged.
  int32_t (*desktop_picture)(LayerContext&, S&) = nullptr;
  // Function key `index` (0-11) was pressed; returns what it did, for the
  // trace.
  std::string (*function_key)(LayerContext&, S&, int32_t index) = nullptr;
  const ScriptTarget* target = nullptr;  // the script's property table
};

}  // namespace kalv
