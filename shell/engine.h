// The engine context: every record of one running show, owned in one place
// and passed explicitly, so that several engines can run side by side.
#pragma once

#include <cstdint>
#include <string>

#include "effects/common/shared_helpers.h"
#include "effects/interference_screen.h"
#include "effects/picture_objects.h"
#include "fxlib/effects_library.h"
#include "fxlib/scene3d.h"
#include "platform/library.h"
#include "platform/platform.h"
#include "shell/command_line.h"
#include "shell/demo_description.h"
#include "shell/engine_settings.h"
#include "shell/keys.h"
#include "shell/layer_table.h"
#include "shell/mirrored_picture.h"
#include "shell/screen_fade.h"
#include "shell/timeline.h"
#include "shell/trace.h"

namespace kalv {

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
};

// The sequence script's place in the show: whether the description holds
// one, where the interpreter stands and its own tick clock.
struct ScriptState {
  bool present = false;
  uint32_t position = 0;      // byte offset into the script slot
  uint32_t next_count_ms = 0; // the script's own next tick
  bool halted = false;
};

struct Engine {
  Platform platform;
  DemoDescription demo;
  EngineSettings settings;
  SharedHelpers helpers;
  EffectsLibrary fxlib;
  Scene3D scene3d;
  PluginModule plugin;
  RunOptions options;
  RunLimits limits;
  Trace trace;
  uint64_t frame_count = 0;  // frames presented by the frame loop
  LayerTable layers{};
  TimelineState timeline;
  ScriptState script;
  ScreenFade fade;
  KeyState keys;
  bool splash_shown = false;
  AudioDevice* sound = nullptr;  // owned by the backend
  int32_t late_effect_start_tick = 0;
  MirroredPicture layer1;
  PictureObjects layer23;
  InterferenceScreen interference;
};

}  // namespace kalv
