// Layer 19: a round magnifying glass bouncing between the side edges and the
// top and bottom borders. Every frame it samples the 32 x 32 pixels under its
// centre, cuts them to a disc and draws them enlarged to the lens size.
#pragma once

#include <cstdint>

#include "layer/layer_context.h"
#include "layer/layer_module.h"

namespace kalv {

struct ScriptTarget;

constexpr int32_t kLensSample = 32;  // side of the sampled square
constexpr uint32_t kLensMaskColour = 0xFF00FF;  // magenta: outside the disc

struct LensState {
  int32_t Prepared = 0;
  int32_t Size = 0;  // diameter on screen; <= 0 draws nothing
  float X = 0.0f;    // centre
  float Y = 0.0f;
  int32_t Alpha = 0;
  float Dx = 0.0f;  // pixels per frame
  float Dy = 0.0f;
  int32_t Sprite = 0;  // the sample sprite, re-made every frame, and its quad
  int32_t Mask = 0;    // magenta square with a black disc
};

// Reads the block, builds the disc mask and puts a lens at 0 or less on the
// screen centre.
void PrepareLens(LayerContext& c, LensState& s);

// Moves the lens one frame (bouncing) and draws the magnified disc.
void DrawLens(LayerContext& c, LensState& s);

// The sequence script's table for layer 19: the lens's centre and size,
// also its readouts x, y and zoom.
extern const ScriptTarget kLensTarget;

// Layer 19's module.
inline constexpr LayerModule<LensState> kLensModule = {
    .id = 19,
    .flag = &EngineSettings::Layer19On,
    .prepare = {PrepareLens},
    .render = DrawLens,
    .target = &kLensTarget,
};

}  // namespace kalv
