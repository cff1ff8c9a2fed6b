// Dot shapes: a cloud of 1000 points generated from a named formula, spun
// about three axes and plotted as single pixels on the back buffer, grey by
// depth when shaded. The library frame is 800 x 600 with its centre at
// (400, 300); callers move it with the offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fxlib/dot_shape_record.h"
#include "platform/platform.h"

namespace kalv {

struct EffectsLibrary;

// Replaces the points by 1000 fresh ones from the formula of `name`
// (compared byte for byte; any other name gives the sphere). Draws one
// random number in -90..90 per point, or three in 0..1000 for "3dstars".
void MakeDotShape(EffectsLibrary& lib, Platform& p, const std::string& name);

// Adds the steps (degrees) to the spin angles, then plots every point on
// the back buffer at the library frame's centre plus the offsets, clamped
// to the frame's edges; white, or grey by depth when `shaded` is not 0.
// A point exactly at the eye has no projection and is not plotted. Does
// nothing before MakeDotShape. Returns 0.
int32_t DrawDotShape(EffectsLibrary& lib, Platform& p, int32_t offset_x, int32_t offset_y, float step_x,
                     float step_y, float step_z, int32_t shaded);

}  // namespace kalv
