// What every layer is handed: the services and shared records of one engine
// (the platform, the description and its settings, the shared helpers, the
// effects library, the 3D scene, the trace and the frame clock) and nothing
// of other layers. A layer's own record is passed beside the context; records
// several layers share (the character sets, say) are members of this context.
#pragma once

#include <cstdint>

#include "base/shared_helpers.h"
#include "base/trace.h"
#include "fxlib/effects_library.h"
#include "fxlib/scene3d.h"
#include "layer/character_set_choice.h"
#include "layer/logo_control.h"
#include "layer/played_sound.h"
#include "layer/plugin_exports.h"
#include "layer/show_control.h"
#include "layer/tune_selection.h"
#include "platform/platform.h"
#include "shell/demo_description.h"
#include "shell/engine_settings.h"

namespace kalv {

// Where the show stands: the frame being drawn and the sequencing clock's
// tick counter, updated by the frame loop before each frame's layer pass.
struct FrameClock {
  uint64_t frame = 0;  // frames presented before this one
  int32_t tick = 0;    // the timeline's (or the script's) tick counter
};

struct LayerContext {
  Platform platform;
  DemoDescription demo;
  EngineSettings settings;
  SharedHelpers helpers;
  EffectsLibrary fxlib;
  Scene3D scene3d;
  Trace trace;
  FrameClock clock;
  LogoControl logo;               // other layers' codes for the logo
  TuneSelection tunes;            // the music's tune selection
  PluginExports plugin_exports;   // the plugin module's exports
  CharacterSets charsets;  // shared by every layer that draws library text
  ShowControl show;        // requests for other parts of the show
  PlayedSound played_sound;  // what the sound output plays, for the spectrum read-out
};

}  // namespace kalv
