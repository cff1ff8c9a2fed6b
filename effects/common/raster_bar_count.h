// How many raster bars layer 2 makes: the border strips (layer 4) number
// their own bar after them.
#pragma once

#include <cstdint>

#include "effects/common/layer_context.h"

namespace kalv {

// Layer 2 shows at most this many bars (library bars 1-16).
constexpr int32_t kMaxLayerRasterBars = 16;

// The bar count of layer 2's parameter block kept within 0-16.
int32_t LayerRasterBarCount(int32_t count);

// The number of bars layer 2 makes: 0 when it is not prepared.
int32_t PreparedRasterBarCount(const LayerContext& c);

}  // namespace kalv
