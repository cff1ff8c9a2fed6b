// Engine initialisation: from copying the settings to the splash image.
#pragma once

#include "shell/engine.h"

namespace kalv {

// Copies the settings, loads the plugin module, opens the display, derives
// the display values and shows the splash image. False when the full screen
// cannot be opened (the show then ends at once).
bool InitialiseEngine(Engine& e);

// Unloads the plugin module, calling its shut-down export first (after the
// half-second pause the shutdown sequence asks for).
void ShutDownPlugin(Engine& e);

}  // namespace kalv
