// The layer registry: one row per layer id 0-24 and one for the late effect,
// each naming its prepare flag, its places in the fixed prepare order and its
// procedures. The prepare pass, the layer pass, the pre-render steps, the
// timeline's per-layer actions, the tail's release and the --trace=layers
// names all walk these rows; no other file of the shell names a layer's
// procedures. Rows of layers this player does not draw yet exist and say so.
#pragma once

#include <any>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

#include "layer/layer_context.h"

namespace kalv {

struct ScriptTarget;  // a script target's property table (sequence script)

// The registry's row id of the late effect (the interference screen).
constexpr int32_t kLateEffectRowId = -1;

// One default-made record of each state type the registry names. Rows that
// name the same type share one record (the two wave scrollers and the text
// pages share the text machinery's record).
struct LayerStates {
  std::vector<std::any> records;
  // For each row with a record: the row's id and its record's index.
  std::vector<std::pair<int32_t, size_t>> row_records;

  LayerStates();  // one fresh record per state type of the registry

  // The record of the row with this id (nullptr when the row has none).
  std::any* ForRow(int32_t id) {
    for (const auto& [row, index] : row_records) {
      if (row == id) return &records[index];
    }
    return nullptr;
  }

  template <class S>
  S* Find() {
    for (std::any& r : records) {
      if (S* s = std::any_cast<S>(&r)) return s;
    }
    return nullptr;
  }
  template <class S>
  S& Get() {
    S* s = Find<S>();
    if (s == nullptr) std::abort();  // a layer without its record: a bug of the registry
    return *s;
  }
};

// The procedures of a row, with the layer's own record found in the states.
using LayerStep = void (*)(LayerContext&, LayerStates&);
using LayerEndStep = bool (*)(LayerContext&, LayerStates&);
using LayerValueStep = int32_t (*)(LayerContext&, LayerStates&);
using LayerSwitchStep = int32_t (*)(LayerContext&, LayerStates&, int32_t mode, int32_t direction);
// A text-page control code meant for this layer (effects/common/
// show_control.h): acts and returns true, or returns false when it has no
// effect; `note` says what happened, for the trace.
using LayerCodeStep = bool (*)(LayerContext&, LayerStates&, const ShowRequest&, char* note, int note_size);

struct PrepareHook {
  int32_t step = 0;  // 1-29: place in PrepareEffects; 0: none
  LayerStep run = nullptr;
};

struct LayerRow {
  int32_t id = 0;      // 0-24, or kLateEffectRowId
  const char* name = "";  // as --trace=layers prints it
  // The prepare flag: the layer is prepared and drawn only when it is on.
  // nullptr: prepared and drawn whenever the layer table shows it.
  int32_t EngineSettings::*flag = nullptr;
  bool built = false;  // false: this player does not draw the layer yet
  std::any (*make_state)() = nullptr;  // the layer's own record, if any
  // Up to two prepare steps (flying text and the text pager have two).
  PrepareHook prepare[2] = {};
  LayerStep render = nullptr;
  // Frame-loop step 3, run while the layer is visible, before the back
  // buffer is cleared (it may use it as scratch).
  LayerStep pre_render = nullptr;
  // Before the first frame, after the music has started.
  LayerStep before_first_frame = nullptr;
  // The timeline ended the layer; true when it keeps fading out and stays
  // visible and started until a later tick.
  LayerEndStep timeline_end = nullptr;
  // The timeline starts a new round and the layer waits for its start tick.
  LayerStep round_reset = nullptr;
  // After a new round was loaded.
  LayerStep after_round = nullptr;
  // SetLayer on this layer: returns the visible value to store, or -1 to
  // take the mode as it is.
  LayerSwitchStep set_layer = nullptr;
  // The tail: release what the library holds for the layer.
  LayerStep release = nullptr;
  // Text-page codes for this layer (the logo's and the equalizer's).
  LayerCodeStep code = nullptr;
  // The number of a sprite holding the desktop under the window, or 0. The
  // frame loop makes its screen fade of that sprite (the show fades in from
  // and out to the desktop) and does not let such a window be dragged.
  LayerValueStep desktop_picture = nullptr;
  const ScriptTarget* target = nullptr;  // the script's property table
};

// Rows 0-24 in id order, then the late effect's.
std::span<const LayerRow> LayerRegistry();
// nullptr for ids without a row.
const LayerRow* FindLayerRow(int32_t id);

// Makes one state record of type S (a row's make_state).
template <class S>
std::any MakeLayerState() {
  return std::any(S{});
}

// Binds a procedure of the form R F(LayerContext&, S&, A...) to a row's
// slot: BindLayer<F>::Call finds the S record in the states and calls F.
template <auto F>
struct BindLayer;
template <class R, class S, class... A, R (*F)(LayerContext&, S&, A...)>
struct BindLayer<F> {
  static R Call(LayerContext& c, LayerStates& states, A... a) { return F(c, states.Get<S>(), a...); }
};

}  // namespace kalv
