// Starfields: a flat parallax field (stars on up to 10 depth layers drifting
// in one direction across a rectangle and wrapping round its edges, drawn
// as pixels in their layer's grey or as frames of a sprite strip) and a 3D
// field (stars in a cube of +-5000 units flying towards the viewer while the
// field turns, drawn as pixels, small circles or quads that grow and
// brighten as they come closer).
#pragma once

#include <cstdint>
#include <span>

#include "base/shared_helpers.h"
#include "fxlib/effects_library.h"
#include "fxlib/object_pose.h"
#include "platform/platform.h"

namespace kalv {

// A field never has more stars than this: enough to crowd any screen, and
// a bound on the per-frame work whatever count the description gives.
// Counts below 0 make no stars.
constexpr int32_t kMaxStars = 65536;
constexpr int32_t kMaxStarLayers = 10;

// The flat field: `count` stars, `layers` depth layers (clamped to 1..10)
// moving `factor` pixels per frame and layer, wrapping in the rectangle
// (x, y, w, h). A star's first position is random in 0..w x 0..h (relative
// to 0, not to the rectangle, until it first wraps); its layer is random in
// 0..layers, and layer 0 becomes `factor`. Layer k's grey is k x (240 /
// layers) + 15. The list is sorted far layers first. Queries the screen size.
int32_t MakeStars2D(EffectsLibrary& lib, Platform& p, int32_t count, int32_t layers, float factor, int32_t x,
                    int32_t y, int32_t w, int32_t h);

// Star sprite record n (0-100; others are ignored): the image decoded into
// a plain sprite whose key stays black (stars are drawn keyed), frames as
// high as the image and side by side. An earlier sprite of the record is
// freed; bytes that do not decode leave the record without a sprite.
int32_t LoadStarSprite(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t n,
                       std::span<const uint8_t> image);

// Layer 1-10's colour (engine colour); other layers are ignored.
int32_t SetStarLayerColour(EffectsLibrary& lib, int32_t layer, uint32_t colour);
// Half-degrees: 0 moves right, 180 down, 360 left.
int32_t SetStarDirection(EffectsLibrary& lib, float direction);

// Moves every flat star and plots it in its layer's colour on the back
// buffer where it lies inside the library screen's 1-pixel margin.
void DrawStars2DDots(EffectsLibrary& lib, Platform& p);
// Moves every flat star and draws frame floor(layer) of star sprite n,
// keyed, centred on it, on the current target.
void DrawStars2DSprites(EffectsLibrary& lib, Platform& p, int32_t n);

// The 3D field: `count` stars at random in the cube, flying `speed` units
// per frame, drawn inside the window (x1, y1)-(x2, y2) around its centre.
// Spins 0, angles about X and Z 0 and about Y 4.6 radians, all colour
// channels on. Queries the screen size.
int32_t MakeStars3D(EffectsLibrary& lib, Platform& p, int32_t count, float speed, int32_t x1, int32_t y1,
                    int32_t x2, int32_t y2);
// Angles are set in 1/60 radian, spins in 1/100 radian per frame.
void SetStar3DAngle(EffectsLibrary& lib, Axis a, float v);
void SetStar3DSpin(EffectsLibrary& lib, Axis a, float v);

// Moves, turns and draws the 3D stars as quad BobQuads[q] (q 0-100), sized
// by their grey; with `bright` they are as opaque as they are near
// (alpha grey + 70, at most 255), else fully opaque.
void DrawStars3DQuads(EffectsLibrary& lib, Platform& p, int32_t q, int32_t bright);
// Moves, turns and draws the 3D stars on the back buffer as pixels or
// filled circles in grey + 50 (at most 255) on the channels switched on.
void DrawStars3DDots(EffectsLibrary& lib, Platform& p);

}  // namespace kalv
