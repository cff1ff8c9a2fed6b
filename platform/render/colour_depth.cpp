/*
 * Rewrites a surface in place to its RGB565 look; repeating it changes nothing.
 */
#include "platform/render/colour_depth.h"

namespace kalv {

void ReduceToRgb565(Surface& s) {
  for (Pixel& p : s.pixels) p = Rgb565Shown(p);
}

}  // namespace kalv
