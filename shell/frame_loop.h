// The frame loop: one frame after another until the show ends.
#pragma once

#include "shell/engine.h"

namespace kalv {

// Runs the set-up, then frames until the screen-fade state says the end.
void RunFrameLoop(Engine& e);

// The pieces of RunFrameLoop: the set-up before the first frame, and one
// frame.
void SetUpFrameLoop(Engine& e);
void RunFrame(Engine& e);

// How long the fade-out that ends the show may take at most, in
// milliseconds: 51 frames at the show's pace, within kExitFadeMinMs and
// kExitFadeMaxMs.
int64_t ExitFadeLimitMs(const EngineSettings& s, bool windowed);

// True once --frames or --seconds says the show has run long enough.
bool RunLimitReached(Engine& e);

}  // namespace kalv
