#include "shell/show_requests.h"

#include <cstdio>

#include "shell/engine.h"
#include "shell/layer_registry.h"

namespace kalv {
namespace {

void Note(char* note, int size, const char* text, int32_t a = 0, int32_t b = 0) {
  std::snprintf(note, static_cast<size_t>(size), text, a, b);
}

// In use: the layer's timeline entry says it takes part.
bool LayerInUse(const Engine& e, int32_t id) {
  namespace entry = field::TimelineEntries::Entry;
  // This reads the description, not LayerRecord::allowed, because the timeline clears `allowed`
  // when it starts a delayed layer, which is still in use.
  for (uint32_t k = 0; k < entry::kRun.count; ++k) {
    if (e.demo.ReadInt(entry::Layer, k) == id && e.demo.ReadInt(entry::TakesPart, k) != 0) return true;
  }
  return false;
}

bool SetVisibility(Engine& e, const ShowRequest& r, char* note, int size) {
  if (!ValidLayerId(r.layer)) {
    Note(note, size, "there is no layer %d", r.layer);
    return false;
  }
  if (!LayerInUse(e, r.layer)) {
    Note(note, size, "layer %d is not in use", r.layer);
    return false;
  }
  LayerRecord& layer = e.layers[static_cast<size_t>(r.layer)];
  // A negative argument toggles: -1 turns visible 1 into 0. Other values are stored as given.
  layer.visible = r.argument < 0 ? (layer.visible != 0 ? 0 : 1) : r.argument;
  Note(note, size, "layer %d visible %d", r.layer, layer.visible);
  return true;
}

bool Fade(Engine& e, const ShowRequest& r, char* note, int size) {
  if (!e.fade.has_quad) {
    Note(note, size, "there is no screen fade");
    return false;
  }
  // Level rises toward Maximum as the picture fades out, so a positive speed hides it and a
  // negative one brings it back.
  e.fade.fader.Speed = r.argument != 0 ? -5 : 5;
  Note(note, size, r.argument != 0 ? "screen fades in" : "screen fades out");
  return true;
}

bool Quit(Engine& e, char* note, int size) {
  // With a fade quad the end waits for the fade, hence kFadeEnding; without one it is final at
  // once. Leaving the running state also stops the timeline from starting a new round.
  if (e.fade.has_quad) {
    e.fade.fader.Speed = 5;
    e.fade.state = kFadeEnding;
    Note(note, size, "the show fades out and ends");
  } else {
    e.fade.state = kFadeEnd;
    Note(note, size, "the show ends");
  }
  return true;
}

// The text pager found a line with a value after its "@": the function keys
// select tunes from now on (the key handling reads the switch).
bool TuneKeys(Engine& e, char* note, int size) {
  e.keys.tune_keys_on = true;
  Note(note, size, "tune selection by function key on");
  return true;
}

// Codes for another layer: the logo's (^L ^K ^H ^V) and the equalizer's
// (^W) go to that layer's row.
bool LayerCode(Engine& e, int32_t id, const ShowRequest& r, char* note, int size) {
  const LayerRow* row = FindLayerRow(id);
  if (row == nullptr || row->code == nullptr) {
    Note(note, size, "layer %d takes no codes", id);
    return false;
  }
  if (!LayerEnabled(e, *row)) {
    Note(note, size, "layer %d is off", id);
    return false;
  }
  return row->code(e, *e.layer_states, r, note, size);
}

bool Act(void* owner, LayerContext&, const ShowRequest& r, char* note, int size) {
  Engine& e = *static_cast<Engine*>(owner);
  switch (r.code) {
    case 'R': return SetVisibility(e, r, note, size);
    case 'F': return Fade(e, r, note, size);
    case 'Q': return Quit(e, note, size);
    case 'L':
    case 'K':
    case 'H':
    // The letter alone picks the target layer here; r.layer plays no part in the choice.
    case 'V': return LayerCode(e, 9, r, note, size);
    case 'W': return LayerCode(e, 15, r, note, size);
    case 'T': return TuneKeys(e, note, size);
    default: Note(note, size, "unknown request"); return false;
  }
}

}  // namespace

void InstallShowControl(Engine& e) {
  // This is a plain pointer to `e`, so the engine must stay at the same address while the callback
  // is in use.
  e.show.owner = &e;
  e.show.act = Act;
}

}  // namespace kalv
