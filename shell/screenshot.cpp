#include "shell/screenshot.h"

#include <cstdio>

#include "base/object_numbers.h"
#include "platform/system/pictures_folder.h"
#include "platform/system/system.h"
#include "shell/engine.h"

namespace kalv {

std::string ScreenshotName(std::time_t when) { return FormatDateTime("KALV_Shot%yy%mm%dd%hh%ii%ss.BMP", when); }

ScreenshotFolder ChooseScreenshotFolder(const RunOptions& options) {
  if (!options.shots_dir.empty()) {
    std::string path = options.shots_dir;
    if (path.back() != '/') path += '/';
    return {path, "--shots"};
  }
  PicturesFolder pictures = UserPicturesFolder();
  return {std::move(pictures.path), std::move(pictures.source)};
}

void TakeScreenshot(Engine& e) {
  Platform& p = e.platform;
  const uint32_t n = static_cast<uint32_t>(NewObjectNumber(e.helpers, p));
  SelectTarget(p, kBackBuffer);
  const bool grabbed = GrabSprite(p, n, 0, 0, e.settings.ScreenWidth, e.settings.ScreenHeight, kSpritePlain);
  SleepMs(p, 500);
  if (grabbed) {
    const ScreenshotFolder folder = ChooseScreenshotFolder(e.options);
    const std::string path = folder.path + ScreenshotName(WallClock(p));
    TraceEvent(e.trace, "screenshot",
               "grabbed " + std::to_string(e.settings.ScreenWidth) + " x " + std::to_string(e.settings.ScreenHeight) +
                   ", saving " + path + " (folder from " + folder.source + ")");
    int error = 0;
    if (SaveSpriteBmp(p, static_cast<int32_t>(n), path, &error)) {
      TraceEvent(e.trace, "files", "wrote " + path);
      std::FILE* out = e.out != nullptr ? e.out : stdout;
      std::fprintf(out, "kalv: screenshot saved as %s\n", path.c_str());
      std::fflush(out);
    } else {
      const std::string why = error != 0 ? FileErrorText(error) : "nothing to save";
      TraceEvent(e.trace, "screenshot", "not saved: " + why);
      std::fprintf(e.err != nullptr ? e.err : stderr, "kalv: cannot save screenshot %s: %s\n", path.c_str(),
                   why.c_str());
    }
  } else {
    TraceEvent(e.trace, "screenshot", "the screen could not be grabbed");
  }
  SleepMs(p, 500);
  FreeSprite(p, n);
}

}  // namespace kalv
