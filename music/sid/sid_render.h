// Turning the running tune into samples: play calls where the play clock
// puts them, and the machine's SIDs mixed into one mono signal.
#pragma once

#include <cstdint>

#include "music/sid/sid_machine.h"

namespace kalv {

// Synthesises n samples of every SID of the machine and mixes them: one SID
// is its own output, unchanged; two or three are averaged (their sum divided
// by their number), so that the mix is never louder than its loudest SID
// could be alone and never clips where a single SID would not.
void MixSids(SidMachine& m, int16_t* out, int n);

// Makes n mono samples: calls the play routine at every sample the play
// clock has a call due, and mixes the SIDs in between.
void RenderTune(SidMachine& m, int16_t* out, int n);

}  // namespace kalv
