// Engines for tests: a headless screen for one effect, or a whole show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "shell/initialise.h"
#include "shell/layer_dispatch.h"
#include "shell/layer_modules.h"

namespace kalv {

// A layer's own record in the engine's layer states.
template <class S>
S& StateOf(Engine& e) {
  return e.layer_states.Get<S>();
}

// Opens a headless full screen of w x h and gives the settings its size, as
// the engine's initialisation would.
inline bool OpenTestScreen(Engine& e, int w, int h, uint32_t seed = 1) {
  InitPlatform(e.platform, MakeHeadlessBackend(HeadlessOptions{}), seed);
  if (!OpenFullScreen(e.platform, w, h, 32, "test")) return false;
  e.settings.ScreenWidth = w;
  e.settings.ScreenHeight = h;
  return true;
}

// The entries of a key script a test holds keys with; a bad script fails
// the test.
inline std::vector<KeyScriptEntry> KeysOf(const std::string& script) {
  std::vector<KeyScriptEntry> keys;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(script, keys, error)) << error;
  return keys;
}

// Starts the show of e.demo headless up to its first frame.
inline bool StartHeadlessShow(Engine& e, const HeadlessOptions& options = {}, uint32_t seed = 1) {
  InitPlatform(e.platform, MakeHeadlessBackend(options), seed);
  if (!InitialiseEngine(e)) return false;
  PrepareEffects(e);
  SetUpFrameLoop(e);
  return true;
}

}  // namespace kalv
