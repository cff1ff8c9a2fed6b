// The sequence script's interpreter. The frame loop runs one step on every
// tick of the sequencing clock while the script has not halted; a step runs
// commands until one ends it (a wait, a loop's NEXT, a flash, an end) or the
// next tick is due, like a cooperative thread that gives control back at
// every wait.
#pragma once

#include <cstdint>

#include "effects/script/script_host.h"
#include "effects/script/script_state.h"
#include "layer/layer_context.h"

namespace kalv {

// A step never runs more commands than this. The time budget alone would
// end a step of a script that never waits only when the clock moves, and
// the headless clock stands still between frames; 4,096 commands run the
// whole script three times over, and even a jump loop (each jump scans the
// script for its label) ends within a few milliseconds.
constexpr int kMaxScriptCommandsPerStep = 4096;

// The script's presence flag: the first 32-bit word of the script slot (0 =
// no script). Set-up reads it before the script itself is set up, since the
// music start before the first frame depends on it.
int32_t ScriptPresence(const DemoDescription& demo);

// Before the first frame: the interpreter stands at the script's first
// command with its registers, loop, stack and items cleared; `present` is
// the first 32-bit word of the script slot.
void ResetScript(const DemoDescription& demo, ScriptState& s);

// One step (see above). Does nothing once the script has halted.
void RunScriptStep(LayerContext& c, ScriptState& s, const ScriptHost& host);

}  // namespace kalv
