// The screen fade: a full-screen quad drawn over the layers with the alpha of
// its Fader, covering the picture at the start, at the end and between
// timeline rounds.
#pragma once

#include <cstdint>

#include "effects/common/fader.h"

namespace kalv {

enum : int32_t { kFadeRunning = 0, kFadeEnding = 1, kFadeEnd = -1 };

struct ScreenFade {
  Fader fader;             // level 255 = fully covered
  bool has_quad = false;
  uint32_t quad = 0;       // quad and sprite share this number
  int32_t state = kFadeRunning;
  uint32_t colour = 0;     // colour the quad's sprite is filled with at the end
  // The quad shows the desktop under the window (a layer's picture): the
  // show fades out to the desktop, so its sprite is not filled at the end.
  bool shows_desktop = false;
};

}  // namespace kalv
