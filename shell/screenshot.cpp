/*
 * Copies the back buffer into a temporary sprite and writes that to disk; the sprite number is
 * freed whether or not the grab or the save succeeded.
 */
#include "shell/screenshot.h"

#include "effects/common/object_numbers.h"
#include "platform/system.h"
#include "shell/engine.h"

namespace kalv {

std::string ScreenshotName(std::time_t when) { return FormatDateTime("KALV_Shot%yy%mm%dd%hh%ii%ss.BMP", when); }

void TakeScreenshot(Engine& e) {
  Platform& p = e.platform;
  const uint32_t n = static_cast<uint32_t>(NewObjectNumber(e.helpers, p));
  SelectTarget(p, kBackBuffer);
  const bool grabbed = GrabSprite(p, n, 0, 0, e.settings.ScreenWidth, e.settings.ScreenHeight, kSpritePlain);
  SleepMs(p, 500);
  if (grabbed) {
    // The clock is read after the first wait, so the name can be a second later than the picture.
    const std::string path = EngineFolder() + ScreenshotName(CurrentTime());
    if (SaveSpriteBmp(p, static_cast<int32_t>(n), path)) TraceEvent(e.trace, "files", "wrote " + path);
  }
  SleepMs(p, 500);
  FreeSprite(p, n);
}

}  // namespace kalv
