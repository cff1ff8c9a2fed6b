// An effect's visibility fader: stepped once per frame by its render step,
// which draws only while Level is above 0. A fade starts by writing a speed
// (the engine uses 5 to fade in and -5 to fade out).
#pragma once

#include <cstdint>

namespace kalv {

struct Fader {
  int32_t Speed = 0;    // added per step; 0 = at rest
  int32_t Level = 0;    // current value, 0..Maximum
  int32_t Maximum = 0;  // upper bound of Level
};

// Adds Speed to Level; reaching Maximum (or 0) stops there and sets Speed to
// 0. Returns the new level (the unchanged level when Speed is 0).
int32_t StepFader(Fader& f);

// A layer that shows and hides itself with its fader answers the timeline
// and SetLayer with these (the same for every such layer):
// - the timeline ended it: fade out; true while there is still something to
//   fade, so that the layer stays visible until the fade is done;
// - the timeline started it again: fade in;
// - SetLayer: fade in (direction 1) or out (-1), and keep the layer visible
//   (1) so that the fade shows.
bool FadeOutAtEnd(Fader& f);
void FadeInAtRestart(Fader& f);
int32_t FadeAtSwitch(Fader& f, int32_t direction);

}  // namespace kalv
