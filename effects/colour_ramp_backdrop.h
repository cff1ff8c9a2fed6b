// Layer 0: the colour-ramp backdrop, a band of flowing colour between the
// borders (or over the whole screen with the 3D letterbox), normally the
// first layer drawn.
#pragma once

#include <cstdint>

#include "layer/layer_context.h"

namespace kalv {

// The parameter block (36 bytes).
struct ColourRampParams {
  int32_t BaseColour = 0;        // engine colour; -1: random
  int32_t Style = 0;             // 0: four segments; other: ten segments
  float ScrollSpeed = 0.0f;      // ramp entries per frame
  int32_t VerticalAmplitude = 0;
  int32_t VerticalStep = 0;      // half-degrees per column
  int32_t HorizontalAmplitude = 0;  // kept within +-29
  int32_t HorizontalStep = 0;    // half-degrees per row
};

struct ColourRampBackdrop {
  ColourRampParams Params;
};

ColourRampParams ReadColourRampParams(const DemoDescription& demo);

// Fills the library's ramp from the base colour (R, G, B) in the style's
// segments.
void FillRampSegments(EffectsLibrary& lib, int32_t style, uint32_t r, uint32_t g, uint32_t b);

void PrepareColourRampBackdrop(LayerContext& c, ColourRampBackdrop& s);
void DrawColourRampBackdrop(LayerContext& c, ColourRampBackdrop& s);

}  // namespace kalv
