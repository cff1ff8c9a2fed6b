// Where a quad's four corners lie: what the platform's quads are placed by.
// The rasteriser that draws them is private to the platform
// (platform/render/quad_raster.h).
#pragma once

namespace kalv {

struct QuadCorners {
  // top-left, top-right, bottom-right, bottom-left, in pixels.
  float x[4] = {0, 0, 0, 0};
  float y[4] = {0, 0, 0, 0};
};

}  // namespace kalv
