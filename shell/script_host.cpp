#include "shell/script_host.h"

#include <string>

#include "effects/script/script_step.h"
#include "shell/engine.h"
#include "shell/layer_table.h"

namespace kalv {
namespace {

constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kNearMagenta = 0xFE00FF;  // red 255, green 0, blue 254

Engine& Of(void* engine) { return *static_cast<Engine*>(engine); }

void SetLayerOp(void* engine, int32_t id, int32_t mode) { SetLayer(Of(engine), id, mode); }

void SwapLayersOp(void* engine, int32_t a, int32_t b) {
  Engine& e = Of(engine);
  if (a == b) return;
  LayerRecord* ea = nullptr;
  LayerRecord* eb = nullptr;
  for (LayerRecord& r : e.layers) {
    if (ea == nullptr && r.order == a) ea = &r;
    if (eb == nullptr && r.order == b) eb = &r;
  }
  if (ea == nullptr || eb == nullptr) return;
  std::swap(ea->order, eb->order);
  TraceEvent(e.trace, "layers", LayerTraceName(a) + " and " + LayerTraceName(b) + " swap places by the script");
}

// Once the show is ending, the fade belongs to the ending: a fade-in now
// would keep the fade-out from ever reaching full cover, and the show from
// ending.
void SwitchFadeOp(void* engine, int32_t mode) {
  ScreenFade& fade = Of(engine).fade;
  if (fade.state != kFadeRunning) return;
  fade.fader.Speed = mode != 0 ? -5 : 5;
}

void SetFadeColourOp(void* engine, uint32_t colour) { Of(engine).fade.colour = colour; }

void FlashOp(void* engine, int32_t speed) {
  Engine& e = Of(engine);
  ScreenFade& fade = e.fade;
  if (!fade.has_quad || fade.state != kFadeRunning) return;
  // A fade made of the desktop picture flashes the desktop: filling its
  // sprite would black out the picture the backdrop shows (as the exit key
  // leaves it alone).
  if (!fade.shows_desktop) FillFadeSprite(e, fade.colour);
  fade.fader.Level = 255;
  fade.fader.Speed = speed;
}

// The show ends through the fade like the exit key, but to the colour the
// fade quad holds now. A show already ending is left as it is.
void QuitOp(void* engine) {
  Engine& e = Of(engine);
  ScreenFade& fade = e.fade;
  if (fade.state != kFadeRunning) return;
  if (fade.has_quad) {
    fade.state = kFadeEnding;
    fade.fader.Speed = 5;
  } else {
    fade.state = kFadeEnd;
  }
  TraceEvent(e.trace, "script", "quit: the show ends");
}

const ScriptTarget* FindTargetOp(void* engine, int32_t id, void** state) {
  Engine& e = Of(engine);
  *state = nullptr;
  const LayerRow* row = ValidLayerId(id) ? FindLayerRow(id) : nullptr;
  if (row == nullptr || row->target == nullptr) return nullptr;
  *state = row->state(*e.layer_states);
  return row->target;
}

// The music operations: the volume field of the command record, the
// started mark, and the music module's own operations.
int32_t MusicVolumeOp(void* engine) { return Of(engine).music.record.volume; }

void SetMusicVolumeOp(void* engine, int32_t volume) {
  Engine& e = Of(engine);
  SetMusicVolume(e, e.music, volume);
  TraceEvent(e.trace, "script", "music volume " + std::to_string(volume));
}

void SwitchMusicOp(void* engine, int32_t mode) {
  Engine& e = Of(engine);
  if (!e.settings.MusicOn) return;
  if (mode != 0) {
    e.music.timing.started = true;
    LoadPlayer(e, e.music);
    StartMusic(e, e.music);
    // Also when the tune was playing already: the time limit counts from
    // the latest ON 25.
    e.music.timing.start_ms = Milliseconds(e.platform);
    TraceEvent(e.trace, "script", "music started");
  } else if (e.music.timing.started) {
    e.music.timing.started = false;
    StopMusic(e, e.music);
    TraceEvent(e.trace, "script", "music stopped");
  }
}

bool TuneSelectionOnOp(void* engine) { return Of(engine).keys.tune_keys_on || Of(engine).music.tune_selection; }

void SelectTuneOp(void* engine, int32_t n) {
  Engine& e = Of(engine);
  TraceEvent(e.trace, "script", "select tune " + std::to_string(n));
  SelectTune(e, e.music, n);
}

}  // namespace

void FillFadeSprite(Engine& e, uint32_t colour) {
  ScreenFade& fade = e.fade;
  if (!fade.has_quad) return;
  const uint32_t fill = (colour & 0xFFFFFF) == kMagenta ? kNearMagenta : colour;
  if (!StartDrawing(e.platform, DrawOutputKind::Sprite, fade.quad)) return;
  DrawBox(e.platform, 0, 0, e.settings.ScreenWidth, e.settings.ScreenHeight, fill);
  StopDrawing(e.platform);
}

ScriptHost ScriptHostOf(Engine& e) {
  ScriptHost h;
  h.engine = &e;
  h.tick = &e.timeline.tick;
  h.tick_ms = &e.timeline.tick_ms;
  h.next_tick_ms = &e.timeline.next_tick_ms;
  h.set_layer = SetLayerOp;
  h.swap_layers = SwapLayersOp;
  h.switch_fade = SwitchFadeOp;
  h.set_fade_colour = SetFadeColourOp;
  h.flash = FlashOp;
  h.quit = QuitOp;
  h.find_target = FindTargetOp;
  h.music.volume = MusicVolumeOp;
  h.music.set_volume = SetMusicVolumeOp;
  h.music.switch_music = SwitchMusicOp;
  h.music.tune_selection_on = TuneSelectionOnOp;
  h.music.select_tune = SelectTuneOp;
  return h;
}

void RunScriptTick(Engine& e) {
  if (!e.script.present || e.script.halted) return;
  RunScriptStep(e, e.script, ScriptHostOf(e));
}

}  // namespace kalv
