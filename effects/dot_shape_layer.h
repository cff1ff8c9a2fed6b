// Layer 5: the dot shape named by the description, wobbling on a sine
// (across) and a cosine (up and down) while it spins.
#pragma once

#include <cstdint>
#include <string>

#include "layer/layer_context.h"

namespace kalv {

// The layer's parameter block.
struct DotShapeParams {
  int32_t AmplitudeX = 0;  // wobble amplitudes in pixels
  int32_t AmplitudeY = 0;
  int32_t Shading = 0;   // 0: all points white; otherwise grey by depth
  float WobbleSpeedX = 0.0f;   // wobble speeds, degrees per frame; 0 = no wobble
  float WobbleSpeedY = 0.0f;
  float SpinX = 0.0f;    // spin steps, degrees per frame
  float SpinY = 0.0f;
  float SpinZ = 0.0f;
};

struct DotShapeLayer {
  int32_t Prepared = 0;
  std::string ShapeName;
  DotShapeParams Params;
  // The orbit: wobble phases (degrees) and the centre offsets they give.
  float PhaseX = 0.0f, PhaseY = 0.0f;
  float CentreX = 0.0f, CentreY = 0.0f;
};

DotShapeParams ReadDotShapeParams(const DemoDescription& demo);

// Reads the name and parameters and generates the shape.
void PrepareDotShape(LayerContext& c, DotShapeLayer& s);
// Before the first frame: the orbit starts at phase 0 with the centre at
// the library frame's (0, 0) offsets.
void StartDotShapeOrbit(LayerContext& c, DotShapeLayer& s);
// One frame: wobble, spin and plot. Nothing before the prepare step.
void DrawDotShapeLayer(LayerContext& c, DotShapeLayer& s);

}  // namespace kalv
