// Layer 1: one picture drawn as a quad, placed by a placement mode, drifting
// along x and y with wrap-round, and followed by up to three copies (plain or
// mirrored) one picture away, so that the drifting picture tiles its area.
#pragma once

#include <cstdint>

#include "layer/layer_context.h"
#include "layer/layer_module.h"

namespace kalv {

struct ScriptTarget;

// Copy indices into MirroredPicture::Quads (0 is the picture itself).
constexpr int kMirrorQuadPicture = 0;
constexpr int kMirrorQuadHorizontal = 1;
constexpr int kMirrorQuadVertical = 2;
constexpr int kMirrorQuadDiagonal = 3;

struct MirroredPicture {
  int32_t Prepared = 0;  // 1 once the sprite and quad 0 exist
  // Parameters as read from the parameter block.
  int32_t XSpeedParam = 0;
  int32_t XMode = 0;
  int32_t YSpeedParam = 0;
  int32_t YMode = 0;
  int32_t Mirror = 0;
  int32_t Placement = 0;
  // The texture-capable sprite; quad 0 takes its number. Quads[i] is 0 when
  // that copy does not exist.
  int32_t Sprite = 0;
  int32_t Quads[4] = {0, 0, 0, 0};
  int32_t Width = 0;   // drawing size
  int32_t Height = 0;
  int32_t X0 = 0;      // the picture's position
  int32_t Y0 = 0;
  int32_t CopyX[4] = {0, 0, 0, 0};  // where each quad was last placed
  int32_t CopyY[4] = {0, 0, 0, 0};
  int32_t XSpeed = 0;  // after sign reversal; 0 = no horizontal movement
  int32_t YSpeed = 0;
  int32_t XAngle = 0;  // swing angles in whole degrees, 0..359
  int32_t YAngle = 0;
  int32_t QuadFlags = 0;  // SetQuadMode flags set by the sequence script
};

// Reads the parameters and the image, makes the sprite and its quads.
// Without a usable image the layer stays unprepared and draws nothing.
void PrepareMirroredPicture(LayerContext& c, MirroredPicture& m);

// Moves the picture one frame and draws it and its copies.
void DrawMirroredPicture(LayerContext& c, MirroredPicture& m);

// The sequence script's table for layer 1: the picture's position and the
// quad-mode flags; readouts x and y are the position.
extern const ScriptTarget kMirroredPictureTarget;

// Layer 1's module.
inline constexpr LayerModule<MirroredPicture> kMirroredPictureModule = {
    .id = 1,
    .flag = &EngineSettings::Layer1On,
    .prepare = {PrepareMirroredPicture},
    .render = DrawMirroredPicture,
    .target = &kMirroredPictureTarget,
};

}  // namespace kalv
