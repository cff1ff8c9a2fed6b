/*
 * Clamps the stored bar count, so 40 gives 16 and -3 gives 0, and reports none while layer 2 is
 * off.
 */
#include "effects/common/raster_bar_count.h"

#include <algorithm>

namespace kalv {

int32_t LayerRasterBarCount(int32_t count) { return std::clamp(count, 0, kMaxLayerRasterBars); }

int32_t PreparedRasterBarCount(const LayerContext& c) {
  if (c.settings.Layer2On == 0) return 0;
  return LayerRasterBarCount(c.demo.ReadInt(field::Layer2Params::Count));
}

}  // namespace kalv
