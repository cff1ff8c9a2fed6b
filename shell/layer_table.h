// The layer table: the order in which the frame loop draws the 25 layers and
// which of them are visible, with the set-layer operation the sequence script
// uses. Record k's `order` is the id drawn k-th; the other fields of record
// `id` belong to the layer with that id.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kalv {

constexpr int kLayerCount = 25;
constexpr int kAllLayers = 27;  // SetLayer's id for "every allowed layer"

struct LayerRecord {
  int32_t order = 0;       // layer id drawn at this position
  int32_t visible = 0;     // drawn this frame when not 0
  int32_t allowed = 0;     // takes part; SetLayer only acts on allowed layers
  int32_t started = 0;     // started by the timeline, which may end it
  int32_t start_tick = 0;
  int32_t end_tick = 0;
  int32_t delayed = 0;     // waits for its start tick
};

using LayerTable = std::array<LayerRecord, kLayerCount>;

constexpr bool ValidLayerId(int32_t id) { return id >= 0 && id < kLayerCount; }

struct Engine;

// "layer 23 (picture objects)": how traces name a layer.
std::string LayerTraceName(int32_t id);

// SetLayer(id, mode): mode 0 hides, 1 shows, 2 toggles; id 27 applies the mode
// to every allowed layer 0-24, each toggled on its own state. Other ids are
// ignored.
void SetLayer(Engine& e, int32_t id, int32_t mode);

// Before the first frame: with a sequence script in the description, every
// allowed layer is hidden and the picture starts covered; the script then
// shows what it wants.
void SetUpScript(Engine& e);

}  // namespace kalv
