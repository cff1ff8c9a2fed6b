// Layer 2: up to 16 raster bars bouncing upwards from their rest rows one
// after the other, in the colours of the parameter block or in a ramp from
// dark to one colour.
#pragma once

#include <array>
#include <cstdint>

#include "effects/common/layer_couplings.h"
#include "layer/layer_context.h"
#include "layer/layer_module.h"
#include "shell/param_records.h"

namespace kalv {

struct ScriptTarget;


// The parameter block (76 bytes): Count bars 1-16 (fewer than 1 make none,
// more than 16 make 16), the Speed of every bar, their Height and the bar
// colours Bar[k].Colour; a negative first colour asks for a ramp towards the
// second.
using RasterBarParams = blocks::Layer2Params;

struct RasterBarLayer {
  RasterBarParams Params;
  int32_t Count = 0;  // bars made: 0-16, library bars 1..Count
  // Per bar k - 1: its rest row (the script may change it) and its colour
  // after the ramp (0: not drawn). Its speed lives in the library's bar
  // alone (RasterBarSpeed), where the script changes it.
  std::array<int32_t, kMaxLayerRasterBars> RestRows{};
  std::array<int32_t, kMaxLayerRasterBars> Colours{};
  std::array<float, kMaxLayerRasterBars> Amplitudes{};  // as the bars were made or the script set them
};


void PrepareRasterBars(LayerContext& c, RasterBarLayer& s);
// Bars 1..Count whose colour is not black, each at its rest row; later bars
// cover earlier ones.
void DrawRasterBars(LayerContext& c, RasterBarLayer& s);

// The sequence script's table for layer 2; the item is bar 0-15 (bar item + 1
// of the effects library): its rest row, amplitude and speed; readouts y
// (rest row) and zoom (amplitude).
extern const ScriptTarget kRasterBarsTarget;

// Layer 2's module.
inline constexpr LayerModule<RasterBarLayer> kRasterBarsModule = {
    .id = 2,
    .flag = &EngineSettings::Layer2On,
    .prepare = {PrepareRasterBars},
    .render = DrawRasterBars,
    .target = &kRasterBarsTarget,
};

}  // namespace kalv
