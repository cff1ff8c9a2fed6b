// The late effect: a full-screen interlude drawn straight onto the back
// buffer after the 3D scene, for a number of seconds from a given tick:
// random coloured stripes (optionally seen through the key-coloured holes of
// a frozen copy of the picture), or a progress bar filling up.
#pragma once

#include <cstdint>

#include "layer/layer_context.h"
#include "layer/layer_module.h"

namespace kalv {

struct InterferenceScreen {
  int32_t Started = 0;  // 1 once PrepareInterference has run
  // The parameter block.
  int32_t StartTick = 0;
  int32_t Seconds = 0;
  int32_t KeyColour = 0;  // transparent colour of the frozen picture
  int32_t Colour = 0;     // stripe colour limit (mode 1) or bar colour (mode 2)
  int32_t Mode = 0;       // 1 stripes, 2 progress bar, other: nothing drawn
  int32_t RemainingFrames = 0;
  int32_t Sprite = 0;          // number of the frozen picture
  int32_t HasFrozenPicture = 0;
  float Fill = 0.0f;           // progress bar fill width
};

// The tick at which the interlude begins: the parameter block's first integer.
int32_t LateEffectStartTick(const DemoDescription& demo);

// Runs once: later calls do nothing. Copies the parameters, converts the
// seconds to frames and, when the start tick is above 0, freezes the back
// buffer into a sprite.
void PrepareInterference(LayerContext& c, InterferenceScreen& s);

// One frame of the interlude; switches LateEffectOn off when the frames run
// out. Does nothing before PrepareInterference or once LateEffectOn is off.
void DrawInterference(LayerContext& c, InterferenceScreen& s);

// The late effect's module: the frame loop prepares it once its start tick
// has come, then draws it over the finished picture.
inline constexpr LayerModule<InterferenceScreen> kInterferenceModule = {
    .id = kLateEffectId,
    .flag = &EngineSettings::LateEffectOn,
    .prepare = {PrepareInterference},
    .render = DrawInterference,
};

}  // namespace kalv
