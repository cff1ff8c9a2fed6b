// A texture as the 3D device samples it: the surface of a texture-capable
// sprite and its key colour (key-coloured texels are transparent).
#pragma once

#include "platform/render/surface.h"

namespace kalv {

struct Texture {
  Surface surface;
  bool has_key = false;
  Pixel key = 0;
};

}  // namespace kalv
