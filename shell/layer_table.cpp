#include "shell/layer_table.h"

#include "effects/script/script_step.h"
#include "shell/engine.h"
#include "shell/layer_names.h"

namespace kalv {
namespace {

void SetOneLayer(Engine& e, int32_t id, int32_t mode) {
  LayerRecord& layer = e.layers[static_cast<size_t>(id)];
  if (mode == 2) mode = 1 - layer.visible;
  const int32_t direction = mode > 0 ? 1 : -1;
  if (!layer.allowed) return;
  const LayerRow* row = FindLayerRow(id);
  const int32_t special =
      row != nullptr && row->set_layer != nullptr ? row->set_layer(e, *e.layer_states, mode, direction) : -1;
  layer.visible = special >= 0 ? special : mode;
  TraceEvent(e.trace, "layers", LayerTraceName(id) + (layer.visible ? " shown" : " hidden") + " by SetLayer");
}

}  // namespace

std::string LayerTraceName(int32_t id) { return LayerLabel(id); }

void SetLayer(Engine& e, int32_t id, int32_t mode) {
  if (id == kAllLayers) {
    for (int32_t i = 0; i < kLayerCount; ++i) SetOneLayer(e, i, mode);
  } else if (ValidLayerId(id)) {
    SetOneLayer(e, id, mode);
  }
}

void SetUpScript(Engine& e) {
  ResetScript(e.demo, e.script);
  if (!e.script.present) return;
  SetLayer(e, kAllLayers, 0);
  e.fade.fader.Level = 255;
}

}  // namespace kalv
