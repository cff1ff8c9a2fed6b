// The screen fade: a full-screen quad drawn over the layers with the alpha of
// its Fader, covering the picture at the start, at the end and between
// timeline rounds.
#pragma once

#include <cstdint>

#include "effects/common/fader.h"

namespace kalv {

enum : int32_t { kFadeRunning = 0, kFadeEnding = 1, kFadeEnd = -1 };

// The fade-out that ends the show also runs by the clock: the first frame
// that ends this long after the request is the last, however slow the
// frames are. The time is that of 51 frames at the show's own pace (frame
// period and idle delay), kept within these bounds, so that a fade at its
// pace is never cut and a slow one ends within a second.
constexpr int64_t kExitFadeMinMs = 1000;
constexpr int64_t kExitFadeMaxMs = 5000;

struct ScreenFade {
  Fader fader;             // level 255 = fully covered
  bool has_quad = false;
  uint32_t quad = 0;       // quad and sprite share this number
  int32_t state = kFadeRunning;
  uint32_t colour = 0;     // colour the quad's sprite is filled with at the end
  // The quad shows the desktop under the window (a layer's picture): the
  // show fades out to the desktop, so its sprite is not filled at the end.
  bool shows_desktop = false;
  // The clock of the ending fade-out: when the show was asked to end and how
  // long the fade may take (see kExitFadeMinMs).
  bool ending_clock_started = false;
  uint32_t ending_since_ms = 0;
  int64_t ending_limit_ms = kExitFadeMinMs;
};

}  // namespace kalv
