// The show's waits as clock states (see ShowPause): one starts with the time
// it lasts; the loop asks how much is left and carries on once it is over.
#pragma once

#include <cstdint>

#include "shell/shell_state.h"

namespace kalv {

struct Engine;

// Starts a wait of `ms` milliseconds from now.
void BeginPause(Engine& e, PauseKind kind, uint32_t ms);

bool Paused(const Engine& e);

// Milliseconds until the wait is over; 0 when it is (or none is running).
uint32_t PauseLeftMs(Engine& e);

}  // namespace kalv
