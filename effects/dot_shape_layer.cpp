#include "effects/dot_shape_layer.h"

#include <cmath>

#include "base/value_helpers.h"
#include "fxlib/dot_shape.h"
#include "shell/param_fields.h"

namespace kalv {
namespace {

// The library frame is centred on (400, 300); these move the orbit's centre
// to (320, 240) of the engine's 640 x 480 screen.
constexpr float kOrbitShiftX = -80.0f;
constexpr float kOrbitShiftY = -60.0f;

}  // namespace

void PrepareDotShape(LayerContext& c, DotShapeLayer& s) {
  s.ShapeName = c.demo.SlotText(slot::Layer5ShapeName);
  s.Params = ReadBlock<DotShapeParams>(c.demo);
  MakeDotShape(c.fxlib, c.platform, s.ShapeName);
  s.Prepared = 1;
}

void StartDotShapeOrbit(LayerContext&, DotShapeLayer& s) {
  s.PhaseX = s.PhaseY = 0.0f;
  s.CentreX = s.CentreY = 0.0f;
}

void DrawDotShapeLayer(LayerContext& c, DotShapeLayer& s) {
  if (s.Prepared == 0) return;
  const DotShapeParams& p = s.Params;
  // A speed of 0 leaves that centre where it is (0 from the start: the
  // cloud then sits at the library frame's centre on that axis). Only the
  // upper bound wraps, so a negative speed keeps decreasing the phase.
  if (p.WobbleSpeedX != 0.0f) {
    s.PhaseX += p.WobbleSpeedX;
    if (s.PhaseX > 359.0f) s.PhaseX = 0.0f;
    s.CentreX = SinDeg(s.PhaseX) * static_cast<float>(p.AmplitudeX) + kOrbitShiftX;
  }
  if (p.WobbleSpeedY != 0.0f) {
    s.PhaseY += p.WobbleSpeedY;
    if (s.PhaseY > 359.0f) s.PhaseY = 0.0f;
    s.CentreY = CosDeg(s.PhaseY) * static_cast<float>(p.AmplitudeY) + kOrbitShiftY;
  }
  DrawDotShape(c.fxlib, c.platform, RoundToInt32(s.CentreX), RoundToInt32(s.CentreY), p.SpinX, p.SpinY, p.SpinZ,
               p.Shading);
}

}  // namespace kalv
