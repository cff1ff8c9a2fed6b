// Layer 5: the dot shape named by the description, wobbling on a sine
// (across) and a cosine (up and down) while it spins.
#pragma once

#include <cstdint>
#include <string>

#include "layer/layer_context.h"
#include "layer/layer_module.h"
#include "shell/param_records.h"

namespace kalv {

// The layer's parameter block: wobble amplitudes in pixels, shading, wobble
// speeds and spin steps in degrees per frame.
using DotShapeParams = blocks::Layer5Params;

struct DotShapeLayer {
  int32_t Prepared = 0;
  std::string ShapeName;
  DotShapeParams Params;
  // The orbit: wobble phases (degrees) and the centre offsets they give.
  float PhaseX = 0.0f, PhaseY = 0.0f;
  float CentreX = 0.0f, CentreY = 0.0f;
};

// Reads the name and parameters and generates the shape.
void PrepareDotShape(LayerContext& c, DotShapeLayer& s);
// Before the first frame: the orbit starts at phase 0 with the centre at
// the library frame's (0, 0) offsets.
void StartDotShapeOrbit(LayerContext& c, DotShapeLayer& s);
// One frame: wobble, spin and plot. Nothing before the prepare step.
void DrawDotShapeLayer(LayerContext& c, DotShapeLayer& s);

// Layer 5's module; the orbit starts before the first frame.
inline constexpr LayerModule<DotShapeLayer> kDotShapeModule = {
    .id = 5,
    .flag = &EngineSettings::Layer5On,
    .prepare = {PrepareDotShape},
    .render = DrawDotShapeLayer,
    .before_first_frame = StartDotShapeOrbit,
};

}  // namespace kalv
