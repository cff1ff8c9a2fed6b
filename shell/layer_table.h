// The layer table: the order in which the frame loop draws the 25 layers and
// which of them are visible, with the set-layer operation the sequence script
// uses. Record k's `order` is the id drawn k-th; the other fields of record
// `id` belong to the layer with that id.
#pragma once

#include "shell/shell_state.h"

#include <array>
#include <cstdint>
#include <string>

namespace kalv {


struct Engine;

// "layer 23 (picture objects)": how traces name a layer.
std::string LayerTraceName(int32_t id);

// SetLayer(id, mode): mode 0 hides, 1 shows, 2 toggles; id 27 applies the mode
// to every allowed layer 0-24, each toggled on its own state. Other ids are
// ignored.
void SetLayer(Engine& e, int32_t id, int32_t mode);

// Before the first frame: with a sequence script in the description, every
// allowed layer is hidden and the picture starts covered; the script then
// shows what it wants.
void SetUpScript(Engine& e);

}  // namespace kalv
