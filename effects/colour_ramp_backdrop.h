// Layer 0: the colour-ramp backdrop, a band of flowing colour between the
// borders (or over the whole screen with the 3D letterbox), normally the
// first layer drawn.
#pragma once

#include <cstdint>

#include "layer/layer_context.h"
#include "layer/layer_module.h"
#include "shell/param_records.h"

namespace kalv {

// The parameter block (36 bytes).
using ColourRampParams = blocks::Layer0Params;

struct ColourRampBackdrop {
  ColourRampParams Params;
};

// Fills the library's ramp from the base colour (R, G, B) in the style's
// segments.
void FillRampSegments(EffectsLibrary& lib, int32_t style, uint32_t r, uint32_t g, uint32_t b);

void PrepareColourRampBackdrop(LayerContext& c, ColourRampBackdrop& s);
void DrawColourRampBackdrop(LayerContext& c, ColourRampBackdrop& s);

// Layer 0's module.
inline constexpr LayerModule<ColourRampBackdrop> kColourRampBackdropModule = {
    .id = 0,
    .flag = &EngineSettings::Layer0On,
    .prepare = {PrepareColourRampBackdrop},
    .render = DrawColourRampBackdrop,
};

}  // namespace kalv
