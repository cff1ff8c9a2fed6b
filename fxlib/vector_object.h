// Vector objects: a solid made of flat-coloured quadrilaterals, defined by
// object text, spun about three axes, swaying on sine curves and with single
// points moving on sine curves of their own. Every frame the points are
// turned and projected, the faces sorted back to front and drawn as quads
// stretched over their corners (optionally with a light or dark quad over
// them by depth), or as outlines in wireframe mode.
#pragma once

#include <cstdint>
#include <vector>

#include "base/shared_helpers.h"
#include "fxlib/object_pose.h"
#include "fxlib/scene3d.h"
#include "fxlib/sine_oscillator.h"
#include "fxlib/vector_object_records.h"
#include "platform/platform.h"

namespace kalv {

struct EffectsLibrary;

// Colour `number` (0..100; others are ignored) becomes a 32 x 32 sprite
// filled with `colour` (engine colour) and a quad made of it, replacing an
// earlier one. Black is the quad's transparent colour, as for every quad
// made from a sprite: a face of a black colour is not drawn.
void SetVectorColour(EffectsLibrary& lib, Platform& p, SharedHelpers& h, int32_t number, uint32_t colour);

// (Re)makes the light quad (white) and the dark quad (5, 5, 5).
void MakeShadeQuads(EffectsLibrary& lib, Platform& p, SharedHelpers& h);

// Its angles, spins, offsets and sway are set on lib.Vector.Pose
// (fxlib/object_pose.h); offsets as whole pixels.
void SetVectorWireframe(EffectsLibrary& lib, int32_t on);

// Sine motion of point `point` (0..n; others are ignored) along one axis;
// amplitude 0 switches it off. The phase starts at `start`.
void SetPointMotion(EffectsLibrary& lib, Axis axis, int32_t point, int32_t amplitude, int32_t speed, int32_t start,
                    int32_t mode);

// Advances spin, sway and point motions by one frame and draws the object
// into the 3D render target, projected about the centre of the drawing
// screen. Faces with a corner outside the points table, or whose corner has
// no projection (at or behind the eye), are not drawn.
void DrawVectorObject(EffectsLibrary& lib, Platform& p, Scene3D& scene);

}  // namespace kalv
