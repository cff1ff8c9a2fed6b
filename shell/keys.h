// Key handling of the frame loop: the exit key and its fade-out, the
// screenshot key, and the function keys.
#pragma once

#include "shell/shell_state.h"

#include <cstdint>

namespace kalv {

constexpr int kScanBackspace = 14;


struct Engine;

// The first held key among F1-F10, F11, F12 as entry index 0-11, else -1.
int32_t HeldFunctionKey(const Engine& e);

// Runs on frames where any key is held; the first matching rule wins.
void HandleKeys(Engine& e);

// Ends the show as the exit key does: the fade-out when there is a fade
// quad, else after this frame. Nothing changes once the show is ending.
void RequestShowEnd(Engine& e);

}  // namespace kalv
