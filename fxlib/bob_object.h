// Bob objects: textured square sprites placed at 3D points, defined by
// object text. The cloud spins about three axes and sways on sine curves;
// single bobs move on sine curves of their own. Every frame the bobs are
// drawn back to front (by the previous frame's depths) as quads whose size
// shrinks with distance.
#pragma once

#include <cstdint>
#include <span>

#include "base/shared_helpers.h"
#include "fxlib/bob_object_records.h"
#include "fxlib/object_pose.h"
#include "fxlib/sine_oscillator.h"
#include "platform/platform.h"

namespace kalv {

struct EffectsLibrary;

// Texture `number` (0..100; others are ignored): frees its quad and sprite,
// then decodes `image` (PNG, JPEG or BMP) into a new texture sprite and a
// quad of the same number. Black stays the transparent colour, so round bobs
// drawn on black show their shape. Bad or empty data leaves both 0.
void LoadBobTexture(EffectsLibrary& lib, Platform& p, SharedHelpers& h, int32_t number,
                    std::span<const uint8_t> image);

// Advances spin, sway and motions by one frame and draws every bob.
void DrawBobObject(EffectsLibrary& lib, Platform& p);
void ClearBobObject(EffectsLibrary& lib);

// Its angles, spins, offsets and sway are set on lib.Bob.Pose
// (fxlib/object_pose.h).

}  // namespace kalv
