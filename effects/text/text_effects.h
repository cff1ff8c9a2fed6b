// Preparing the text machinery: the prepare-all step and the timeline's
// restarts of layers 10, 11 and 12 all go through PrepareTextEffects. The
// three layers' modules are here, sharing the machinery's record.
#pragma once

#include <cstdint>

#include "layer/layer_module.h"
#include "effects/text/text_machinery.h"
#include "effects/text/text_pages.h"
#include "effects/text/wave_scrollers.h"

namespace kalv {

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

// The modules of layers 10, 11 and 12. Each prepares its own part and
// prepares it again for a new round; the wave scrollers draw their letters
// before the back buffer is cleared.
inline constexpr LayerModule<TextMachinery> kTextPagesModule = {
    .id = 10,
    .flag = &EngineSettings::Layer10On,
    .prepare = {PrepareTextPagesPart},
    .render = DrawTextPages,
    .round_reset = PrepareTextPagesPart,
    .target = &kTextPagesTarget,
};
inline constexpr LayerModule<TextMachinery> kWaveScroller1Module = {
    .id = 11,
    .flag = &EngineSettings::Layer11On,
    .prepare = {PrepareWaveScroller1Part},
    .render = DrawWaveScroller1,
    .pre_render = PreRenderWaveScroller1,
    .before_first_frame = SetUpTextScratch,
    .timeline_end = EndWaveScroller1,
    .round_reset = PrepareWaveScroller1Part,
    .target = &kWaveScroller1Target,
};
inline constexpr LayerModule<TextMachinery> kWaveScroller2Module = {
    .id = 12,
    .flag = &EngineSettings::Layer12On,
    .prepare = {PrepareWaveScroller2Part},
    .render = DrawWaveScroller2,
    .pre_render = PreRenderWaveScroller2,
    .before_first_frame = SetUpTextScratch,
    .timeline_end = EndWaveScroller2,
    .round_reset = PrepareWaveScroller2Part,
    .target = &kWaveScroller2Target,
};

}  // namespace kalv
