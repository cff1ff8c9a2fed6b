#include "shell/layer_table.h"

#include "shell/engine.h"
#include "shell/layer_actions.h"

namespace kalv {
namespace {

void SetOneLayer(Engine& e, int32_t id, int32_t mode) {
  LayerRecord& layer = e.layers[static_cast<size_t>(id)];
  if (mode == 2) mode = 1 - layer.visible;
  const int32_t direction = mode > 0 ? 1 : -1;
  if (!layer.allowed) return;
  const int32_t special = SetLayerSpecial(e, id, mode, direction);
  layer.visible = special >= 0 ? special : mode;
  TraceEvent(e.trace, "layers", "layer " + std::to_string(id) + (layer.visible ? " shown" : " hidden") + " by SetLayer");
}

}  // namespace

void SetLayer(Engine& e, int32_t id, int32_t mode) {
  if (id == kAllLayers) {
    for (int32_t i = 0; i < kLayerCount; ++i) SetOneLayer(e, i, mode);
  } else if (ValidLayerId(id)) {
    SetOneLayer(e, id, mode);
  }
}

void SetUpScript(Engine& e) {
  e.script.present = !e.demo.SlotEmpty(slot::SequenceScript);
  e.script.position = 0;
  if (!e.script.present) return;
  SetLayer(e, kAllLayers, 0);
  e.fade.fader.Level = 255;
}

}  // namespace kalv
