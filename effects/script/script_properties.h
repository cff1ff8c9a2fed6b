// The property and item commands of the sequence script, answered by the
// selected target's table (layer/script_target.h): targets 0-24
// through the layers' tables, target 25 (the music) here.
#pragma once

#include <cstdint>

#include "effects/script/script_host.h"
#include "effects/script/script_state.h"
#include "layer/layer_context.h"

namespace kalv {

constexpr int32_t kScriptMusicTarget = 25;

// Opcodes 19-60 (not 43) on `target`: the target's row for the opcode, if
// any, then its readouts. Always sets the yield flag; never ends the step.
// Targets outside 0-24, targets without a table and, for targets with items,
// a selected item outside them change and read nothing.
void ApplyPropertyCommand(LayerContext& c, ScriptState& s, const ScriptHost& host, int32_t target, int32_t opcode,
                          int32_t a);

// Opcodes 17, 18 and 43, after the item (or the layer order) has changed:
// the target's item action, then, unless the action ended the step, a
// refresh of the readouts (which yields). True when the step ends.
bool ApplyItemCommand(LayerContext& c, ScriptState& s, const ScriptHost& host, int32_t target, int32_t opcode,
                      int32_t a);

}  // namespace kalv
