// The layer registry: one row per layer id 0-24 and one for the late effect,
// each made from the layer's module (layer/layer_module.h) with its
// procedures bound to the layer's own record. The prepare pass, the layer
// pass, the pre-render steps, the timeline's per-layer actions, the key
// handling, the script's targets, the tail's release and the --trace=layers
// names all walk these rows; no other file of the shell names a layer's
// procedures. The module table itself is shell/layer_modules.h.
#pragma once

#include <cstdint>
#include <span>

#include "layer/layer_module.h"
#include "shell/layer_states.h"

namespace kalv {

// A module with its procedures bound to the layer states: each finds the
// module's own record there and calls the module's procedure on it.
struct LayerRow : LayerModule<LayerStates> {
  const char* name = "";  // as --trace=layers prints it (shell/layer_names.h)
  void* (*state)(LayerStates&) = nullptr;  // the module's own record
};

using LayerStep = LayerRow::Step;

// Rows 0-24 in id order, then the late effect's.
std::span<const LayerRow> LayerRegistry();
// nullptr for ids without a row.
const LayerRow* FindLayerRow(int32_t id);

// True when the row's prepare flag is on (or it has none): the layer is
// prepared and drawn only then, whatever the layer table says.
bool LayerEnabled(const LayerContext& c, const LayerRow& row);

}  // namespace kalv
