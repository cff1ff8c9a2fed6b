// Layer 4: the top and bottom borders marked by two plain raster bars of one
// colour, or by an image strip stretched to the screen's width that scrolls
// right along the top border and left along the bottom one.
#pragma once

#include <array>
#include <cstdint>

#include "layer/layer_context.h"
#include "layer/layer_module.h"
#include "shell/param_records.h"

namespace kalv {

struct ScriptTarget;

constexpr int32_t kBorderBarHeight = 8;

// The parameter block (8 bytes): bar mode in Colour when it is 0 or more,
// else strip mode moving Speed pixels per frame.
using BorderStripParams = blocks::Layer4Params;

struct BorderStrips {
  BorderStripParams Params;  // the script changes the speed here
  int32_t Sprite = 0;        // strip mode: the stretched strip
  int32_t Bar = 0;           // bar mode: the library bar
  std::array<int32_t, 2> Lines{};  // top and bottom line positions
  int32_t Position = 0;      // strip mode: how far the strips have moved
};

void PrepareBorderStrips(LayerContext& c, BorderStrips& s);
// Before the first frame: the line positions from the border height.
void PlaceBorderStrips(LayerContext& c, BorderStrips& s);
void DrawBorderStrips(LayerContext& c, BorderStrips& s);

// The sequence script's table for layer 4; the item is line 0 (top) or 1
// (bottom): its position and the strips' speed, also its readouts y and
// speed.
extern const ScriptTarget kBorderStripsTarget;

// Layer 4's module; the line positions come from the border height before
// the first frame.
inline constexpr LayerModule<BorderStrips> kBorderStripsModule = {
    .id = 4,
    .flag = &EngineSettings::Layer4On,
    .prepare = {PrepareBorderStrips},
    .render = DrawBorderStrips,
    .before_first_frame = PlaceBorderStrips,
    .target = &kBorderStripsTarget,
};

}  // namespace kalv
