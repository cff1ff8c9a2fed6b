// Preparing the text machinery: the prepare-all step and the timeline's
// restarts of layers 10, 11 and 12 all go through PrepareTextEffects.
#pragma once

#include <cstdint>

#include "effects/text/text_machinery.h"

namespace kalv {

struct LayerContext;

// Builds the parts named by `flags`: bit 0 wave scroller 1 (when Layer11On),
// bit 1 wave scroller 2 (Layer12On), bit 2 the text pages (Layer10On).
void PrepareTextEffects(LayerContext& c, TextMachinery& s, int32_t flags);

// The prepare-all step: every part (flags 7).
void PrepareAllTextEffects(LayerContext& c, TextMachinery& s);

// The prepare-all step, one part per layer row: the text pages (flags 4),
// wave scroller 1 (flags 1), wave scroller 2 (flags 2). The same steps
// rebuild a part when the timeline starts a new round.
void PrepareTextPagesPart(LayerContext& c, TextMachinery& s);
void PrepareWaveScroller1Part(LayerContext& c, TextMachinery& s);
void PrepareWaveScroller2Part(LayerContext& c, TextMachinery& s);

// Before the first frame: the number of the scratch sprite (taken once).
void SetUpTextScratch(LayerContext& c, TextMachinery& s);

}  // namespace kalv
