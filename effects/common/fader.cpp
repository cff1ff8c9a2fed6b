#include "effects/common/fader.h"

namespace kalv {

int32_t StepFader(Fader& f) {
  if (f.Speed != 0) {
    // 64-bit sum: fields come from parameter blocks and may be anything.
    int64_t level = static_cast<int64_t>(f.Level) + f.Speed;
    if (level > f.Maximum) {
      level = f.Maximum;
      f.Speed = 0;
    } else if (level < 0) {
      level = 0;
      f.Speed = 0;
    }
    f.Level = static_cast<int32_t>(level);
  }
  return f.Level;
}

bool FadeOutAtEnd(Fader& f) {
  f.Speed = -5;
  return f.Level != 0;
}

void FadeInAtRestart(Fader& f) { f.Speed = 5; }

int32_t FadeAtSwitch(Fader& f, int32_t direction) {
  f.Speed = 5 * direction;
  return 1;
}

}  // namespace kalv
