/*
 * Copies the back buffer into a sprite, saves that sprite or hands it over, then frees it, with a
 * pause before each of the last two steps. What has to survive between calls sits in e.pause: its
 * kind says which step comes next, shot holds the sprite number and shot_grabbed whether the grab
 * worked. StartScreenshot has to run first, and each ContinueScreenshot moves one step on.
 * TakeScreenshot goes through the same steps in a blocking loop.
 */
#include "shell/screenshot.h"

#include <cstdio>

#include "base/object_numbers.h"
#include "platform/backend/backend.h"
#include "platform/system/pictures_folder.h"
#include "platform/system/system.h"
#include "shell/engine.h"
#include "shell/show_pause.h"

namespace kalv {

std::string ScreenshotName(std::time_t when) { return FormatDateTime("KALV_Shot%yy%mm%dd%hh%ii%ss.BMP", when); }

ScreenshotFolder ChooseScreenshotFolder(const RunOptions& options) {
  if (!options.shots_dir.empty()) {
    std::string path = options.shots_dir;
    // SaveGrab joins folder and file name with nothing between them, so the path has to end in a
    // slash: "shots" becomes "shots/".
    if (path.back() != '/') path += '/';
    return {path, "--shots"};
  }
  PicturesFolder pictures = UserPicturesFolder();
  return {std::move(pictures.path), std::move(pictures.source)};
}

namespace {

constexpr uint32_t kScreenshotPauseMs = 500;

// The grabbed picture saved under its date-and-time name in the chosen
// folder; one line says where it went or why not.
void SaveGrab(Engine& e) {
  Platform& p = e.platform;
  const uint32_t n = e.pause.shot;
  if (p.backend && p.backend->Abilities().hands_over_screenshots) {
    // A page offers the picture as a PNG download of the same name.
    std::string name = ScreenshotName(WallClock(p));
    // The name ends in the four characters ".BMP", so KALV_Shot240131120000.BMP becomes
    // KALV_Shot240131120000.png.
    name.replace(name.size() - 4, 4, ".png");
    const bool handed = HandOverSpriteScreenshot(p, static_cast<int32_t>(n), name);
    TraceEvent(e.trace, "screenshot", (handed ? "handed over as " : "could not hand over ") + name);
    return;
  }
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
    // A failed save that leaves error at 0 has no file error to report.
    const std::string why = error != 0 ? FileErrorText(error) : "nothing to save";
    TraceEvent(e.trace, "screenshot", "not saved: " + why);
    std::fprintf(e.err != nullptr ? e.err : stderr, "kalv: cannot save screenshot %s: %s\n", path.c_str(),
                 why.c_str());
  }
}

}  // namespace

void StartScreenshot(Engine& e) {
  Platform& p = e.platform;
  const uint32_t n = static_cast<uint32_t>(NewObjectNumber(e.helpers, p));
  SelectTarget(p, kBackBuffer);
  e.pause.shot = n;
  e.pause.shot_grabbed = GrabSprite(p, n, 0, 0, e.settings.ScreenWidth, e.settings.ScreenHeight, kSpritePlain);
  BeginPause(e, PauseKind::ScreenshotSave, kScreenshotPauseMs);
}

void ContinueScreenshot(Engine& e) {
  if (e.pause.kind == PauseKind::ScreenshotSave) {
    if (e.pause.shot_grabbed) {
      SaveGrab(e);
    } else {
      TraceEvent(e.trace, "screenshot", "the screen could not be grabbed");
    }
    // The second pause follows a failed grab too, so the sprite number goes to FreeSprite either
    // way. BeginPause has to keep e.pause.shot, which that step reads.
    BeginPause(e, PauseKind::ScreenshotFree, kScreenshotPauseMs);
    return;
  }
  if (e.pause.kind != PauseKind::ScreenshotFree) return;
  FreeSprite(e.platform, e.pause.shot);
  // The fresh record has kind None, which ends the loop in TakeScreenshot.
  e.pause = ShowPause{};
}

void TakeScreenshot(Engine& e) {
  StartScreenshot(e);
  while (e.pause.kind == PauseKind::ScreenshotSave || e.pause.kind == PauseKind::ScreenshotFree) {
    SleepMs(e.platform, PauseLeftMs(e));
    ContinueScreenshot(e);
  }
}

}  // namespace kalv
