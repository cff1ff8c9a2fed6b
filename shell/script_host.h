// The engine's side of the sequence script: the host record that gives the
// interpreter the sequencing clock, the layer table, the screen fade, the
// layers' target tables and the music, and the frame loop's call of one
// script step.
#pragma once

#include <cstdint>

#include "effects/script/script_host.h"

namespace kalv {

struct Engine;

// The host record of `e` (pointers into e; valid while e lives).
ScriptHost ScriptHostOf(Engine& e);

// One script step on a tick frame, unless there is no script or it halted.
void RunScriptTick(Engine& e);

// Fills the screen fade's sprite with `colour`. Magenta is the fade quad's
// transparent colour, so a fill in magenta would let the picture through
// and the fade would not be seen; it is filled one step of blue darker
// (255, 0, 254), which looks the same and stays opaque.
void FillFadeSprite(Engine& e, uint32_t colour);

}  // namespace kalv
