#include "shell/keys.h"

#include <string>

#include "shell/engine.h"
#include "shell/layer_dispatch.h"
#include "shell/screenshot.h"
#include "shell/script_host.h"

namespace kalv {
namespace {

// The position is the entry index: scan code 87 stands at position 10, so it yields 10.
constexpr int kFunctionKeyScanCodes[12] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88};
constexpr uint32_t kFunctionKeyRepeatMs = 250;

}  // namespace

void RequestShowEnd(Engine& e) {
  ScreenFade& fade = e.fade;
  if (fade.state != kFadeRunning) return;  // already ending: nothing changes
  if (fade.has_quad) {
    // A fade made of the desktop picture fades out to the desktop; filling
    // its sprite would black out the picture the backdrop shows.
    if (!fade.shows_desktop) FillFadeSprite(e, fade.colour);
    fade.state = kFadeEnding;
    fade.fader.Speed = 5;
    TraceEvent(e.trace, "keys", "exit key: fading out");
  } else {
    fade.state = kFadeEnd;
    TraceEvent(e.trace, "keys", "exit key: ending");
  }
}

int32_t HeldFunctionKey(const Engine& e) {
  for (int32_t i = 0; i < 12; ++i) {
    if (KeyHeld(e.platform, kFunctionKeyScanCodes[i])) return i;
  }
  return -1;
}

void HandleKeys(Engine& e) {
  Platform& p = e.platform;
  if (KeyHeld(p, e.settings.ExitKey)) {
    if (e.settings.DesktopModeOn != 0) ActivateOverlayWindow(p);
    // Holding the key through the fade-out changes nothing; pressing it
    // again ends the show after this frame.
    if (e.fade.state == kFadeEnding && !e.keys.exit_key_held) {
      e.fade.state = kFadeEnd;
      TraceEvent(e.trace, "keys", "exit key again: ending");
      return;
    }
    RequestShowEnd(e);
    return;
  }
  if (KeyHeld(p, kScanBackspace)) {
    TraceEvent(e.trace, "keys", "screenshot");
    StartScreenshot(e);
    return;
  }
  if (e.settings.FunctionKeysOn) {
    const uint32_t now = Milliseconds(p);
    if (!e.keys.function_key_used || now - e.keys.last_function_ms > kFunctionKeyRepeatMs) {
      const int32_t index = HeldFunctionKey(e);
      if (index >= 0) {
        const std::string what = RunFunctionKey(e, index);
        TraceEvent(e.trace, "keys", "function key entry " + std::to_string(index) + ": " + what);
      }
      e.keys.last_function_ms = now;
      e.keys.function_key_used = true;
    }
    return;
  }
  if (e.keys.tune_keys_on || e.music.tune_selection) {
    const int32_t index = HeldFunctionKey(e);
    if (index >= 0 && index != e.keys.last_tune_key) {
      e.keys.last_tune_key = index;
      TraceEvent(e.trace, "keys", "select tune " + std::to_string(index));
      RequestTune(e.tunes, index);
    }
  }
}

}  // namespace kalv
