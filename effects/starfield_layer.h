// Layer 3: the flat parallax starfield (kinds 0 and 1; kind 1 turns its
// direction every frame) or the 3D starfield (kind 2 and above), drawn as
// pixels or as frames or quads of the layer's image.
#pragma once

#include <cstdint>

#include "layer/layer_context.h"
#include "layer/layer_module.h"
#include "shell/param_records.h"

namespace kalv {

struct ScriptTarget;

// The bob quad the 3D stars are drawn with.
constexpr int32_t kStarQuadTexture = 99;

// The parameter block (36 bytes); offsets 0x04 and 0x0C mean different
// things for the flat and the 3D field.
using StarfieldParams = blocks::Layer3Params;

struct StarfieldLayer {
  StarfieldParams Params;
  float Turn = 0.0f;      // kind 1: the direction of the next frame
  int32_t QuadFlags = 0;  // set by the script: blending and filtering of the quads
  float AngleX = 0.0f;    // 3D: the script's angles about x and z (about y: Params.Direction)
  float AngleZ = 0.0f;
};

void PrepareStarfield(LayerContext& c, StarfieldLayer& s);
void DrawStarfield(LayerContext& c, StarfieldLayer& s);

// The sequence script's table for layer 3: the flat field's direction and
// speed, or the 3D field's angles, spins and quad-mode flags. No readouts.
extern const ScriptTarget kStarfieldTarget;

// Layer 3's module.
inline constexpr LayerModule<StarfieldLayer> kStarfieldModule = {
    .id = 3,
    .flag = &EngineSettings::Layer3On,
    .prepare = {PrepareStarfield},
    .render = DrawStarfield,
    .target = &kStarfieldTarget,
};

}  // namespace kalv
