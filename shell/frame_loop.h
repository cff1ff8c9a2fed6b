// The frame loop: one frame after another until the show ends.
#pragma once

#include "shell/engine.h"

namespace kalv {

void RunFrameLoop(Engine& e);

// True once --frames or --seconds says the show has run long enough.
bool RunLimitReached(Engine& e);

}  // namespace kalv
