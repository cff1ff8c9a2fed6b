// The engine context: every record of one running show, owned in one place
// and passed explicitly, so that several engines can run side by side.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "effects/desktop_overlay.h"
#include "effects/script/script_state.h"
#include "layer/layer_context.h"
#include "music/music_player.h"
#include "platform/system/library.h"
#include "shell/command_line.h"
#include "shell/layer_registry.h"
#include "shell/screen_fade.h"
#include "shell/shell_state.h"

namespace kalv {

class AudioDevice;  // platform/backend/backend.h

// How the show stops besides the exit key: --frames and --seconds.
struct RunLimits {
  int64_t max_frames = -1;       // -1: no limit
  int64_t max_milliseconds = -1;
  uint32_t start_ms = 0;
};

struct PluginModule {
  LoadedLibrary library;
  void* startup = nullptr;
  void* shutdown = nullptr;
  // The description holds a plugin the run did not allow (--allow-plugin).
  bool refused = false;
};


// The layers' context (platform, description, settings, helpers, library,
// 3D scene, trace, clock) is the engine's first part, so an Engine is handed
// to a layer as its LayerContext.
struct Engine : LayerContext {
  PluginModule plugin;
  RunOptions options;
  RunLimits limits;
  uint64_t frame_count = 0;  // frames presented by the frame loop
  LayerTable layers{};
  TimelineState timeline;
  ScriptState script;
  ScreenFade fade;
  KeyState keys;
  ShowPause pause;
  ShowPhase phase = ShowPhase::Starting;
  MusicPlayback music;  // the music module, its command record and the music data
  bool splash_shown = false;
  bool setup_closed = false;  // the setup dialog's close box ended the show
  std::FILE* out = nullptr;  // where headless answers print (stdout when null)
  std::FILE* err = nullptr;  // where the player's own one-line messages go (stderr when null)
  AudioDevice* sound = nullptr;  // owned by the backend
  int32_t late_effect_start_tick = 0;
  LayerStateStore layer_states;  // every layer's own record
  DesktopOverlayState overlay;
};

}  // namespace kalv
