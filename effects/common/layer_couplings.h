// What one layer needs to know of another layer's description block, read
// from the description itself so that neither layer sees the other's
// record: the border strips' raster bar comes after the bars of layer 2.
#pragma once

#include <algorithm>
#include <cstdint>

#include "layer/layer_context.h"

namespace kalv {

constexpr int32_t kMaxLayerRasterBars = 16;

// The number of bars layer 2 makes (0 when it is not prepared).
inline int32_t PreparedRasterBarCount(const LayerContext& c) {
  if (c.settings.Layer2On == 0) return 0;
  return std::clamp(c.demo.ReadInt(field::Layer2Params::Count), 0, kMaxLayerRasterBars);
}

}  // namespace kalv
