// The frame loop: one frame after another until the show ends.
#pragma once

#include "shell/engine.h"

namespace kalv {

// Runs the set-up, then frames until the screen-fade state says the end.
void RunFrameLoop(Engine& e);

// The pieces of RunFrameLoop: the set-up before the first frame, and one
// frame, each sleeping through the waits they hold (the splash image's
// second, a screenshot's two half seconds).
void SetUpFrameLoop(Engine& e);
void RunFrame(Engine& e);

// The same pieces without sleeping, for a loop that goes on while the show
// waits: StartFrameLoop and StartFrame may leave the engine paused (see
// ShowPause); ResumeAfterPause carries on once the pause's time has passed
// (it finishes the frame a screenshot interrupted) and says whether the
// show is free to run the next frame.
void StartFrameLoop(Engine& e);
void StartFrame(Engine& e);
bool ResumeAfterPause(Engine& e);

// Sleeps until no pause is left, carrying on after each.
void SleepOutPauses(Engine& e);

// How long the fade-out that ends the show may take at most, in
// milliseconds: 51 frames at the show's pace, within kExitFadeMinMs and
// kExitFadeMaxMs.
int64_t ExitFadeLimitMs(const EngineSettings& s, bool windowed);

// True once --frames or --seconds says the show has run long enough.
bool RunLimitReached(Engine& e);

}  // namespace kalv
