// Layer 17: a water reflection. Every frame a horizontal band of what the
// earlier layers drew is copied and drawn again below, upside down, squashed
// or stretched to the reflection height and translucent, optionally over a
// solid box.
#pragma once

#include <cstdint>

#include "layer/layer_context.h"
#include "layer/layer_module.h"

namespace kalv {

struct ScriptTarget;

struct MirrorBandState {
  int32_t Prepared = 0;
  // The parameter block.
  int32_t BorderMode = 0;
  int32_t SourceTop = 0;
  int32_t BandHeight = 0;
  int32_t ReflectionPercent = 0;
  int32_t Alpha = 0;
  int32_t ReflectionTop = 0;
  int32_t BoxColour = 0;
  // Derived.
  int32_t ReflectionHeight = 0;  // <= 0: nothing is drawn
  int32_t Sprite = 0;            // reflection sprite and quad (screen width x band height)
  int32_t Box = 0;               // box sprite and quad, 0 = no box
};

// Reads the block and makes the reflection sprite, its quad and the box.
// The band height is bounded to 1 .. screen height; the alpha to 0-255.
void PrepareMirrorBand(LayerContext& c, MirrorBandState& s);

// Copies the band of the back buffer into the reflection and draws the box
// and the reflection at the reflection top.
void DrawMirrorBand(LayerContext& c, MirrorBandState& s);

// The sequence script's table for layer 17: the reflection top and the
// alpha, also its readouts y and alpha.
extern const ScriptTarget kMirrorBandTarget;

// Layer 17's module.
inline constexpr LayerModule<MirrorBandState> kMirrorBandModule = {
    .id = 17,
    .flag = &EngineSettings::Layer17On,
    .prepare = {PrepareMirrorBand},
    .render = DrawMirrorBand,
    .target = &kMirrorBandTarget,
};

}  // namespace kalv
