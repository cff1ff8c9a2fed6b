#include "shell/layer_dispatch.h"

#include <algorithm>
#include <span>

#include "effects/common/quad_budget.h"
#include "shell/engine.h"
#include "shell/frame_3d.h"
#include "shell/prepare_order.h"

namespace kalv {

bool PrepareEffects(Engine& e) {
  // Preparing a show full of large pictures may take a while; the viewer's
  // request to end it is looked at before every step. The scene the first
  // step begins is ended again when the rest is left out.
  bool scene_begun = false;
  const auto stopped = [&e, &scene_begun] {
    if (!WindowCloseRequested(e.platform)) return false;
    if (scene_begun) EndPrepare3D(e);
    return true;
  };
  for (const PrepareStep& step : PrepareOrder()) {
    if (step.shell != nullptr && step.when(e)) {
      if (stopped()) return false;
      step.shell(e);
      scene_begun = true;
    }
    for (const ModulePrepareStep& m : step.Modules()) {
      const LayerRow* row = FindLayerRow(m.id);
      const LayerStep run = row->prepare[static_cast<size_t>(m.step)];
      if (run == nullptr || !LayerEnabled(e, *row)) continue;
      if (stopped()) return false;
      run(e, *e.layer_states);
    }
  }
  return true;
}

namespace {

// One drawing step of a layer, under the layer's pixel budget.
void RunBudgeted(Engine& e, LayerStep step) {
  Platform& p = e.platform;
  OpenQuadPixelBudget(p, LayerQuadPixelBudget(p));
  step(e, *e.layer_states);
  CloseQuadPixelBudget(p);
}

}  // namespace

namespace {

bool PreRenderDue(const Engine& e, const LayerRow& row) {
  if (row.pre_render == nullptr || !ValidLayerId(row.id)) return false;
  return e.layers[static_cast<size_t>(row.id)].visible && LayerEnabled(e, row);
}

}  // namespace

bool AnyPreRenderDue(const Engine& e) {
  for (const LayerRow& row : LayerRegistry()) {
    if (PreRenderDue(e, row)) return true;
  }
  return false;
}

void PreRenderLayers(Engine& e) {
  for (const LayerRow& row : LayerRegistry()) {
    if (PreRenderDue(e, row)) RunBudgeted(e, row.pre_render);
  }
}

void RenderLayer(Engine& e, int32_t id) {
  // A layer whose prepare flag is off was never prepared and is not drawn,
  // whatever the layer table says.
  const LayerRow* row = FindLayerRow(id);
  if (row == nullptr || row->render == nullptr || !ValidLayerId(id) || !LayerEnabled(e, *row)) return;
  RunBudgeted(e, row->render);
}

int64_t LayerQuadPixelBudget(const Platform& p) {
  return kQuadScreensPerLayer * std::max(1, p.back_buffer.width) * std::max(1, p.back_buffer.height);
}

void SetUpLayersBeforeFirstFrame(Engine& e) {
  for (const LayerRow& row : LayerRegistry()) {
    if (row.before_first_frame != nullptr && LayerEnabled(e, row)) row.before_first_frame(e, *e.layer_states);
  }
}

void RunLateEffect(Engine& e) {
  const LayerRow* row = FindLayerRow(kLateEffectId);
  if (row == nullptr || !LayerEnabled(e, *row) || e.timeline.tick < e.late_effect_start_tick) return;
  if (row->prepare[0] != nullptr) row->prepare[0](e, *e.layer_states);
  if (row->render != nullptr) RunBudgeted(e, row->render);
}

int32_t DesktopPictureSprite(Engine& e) {
  for (const LayerRow& row : LayerRegistry()) {
    if (row.desktop_picture == nullptr || !LayerEnabled(e, row)) continue;
    if (const int32_t n = row.desktop_picture(e, *e.layer_states); n != 0) return n;
  }
  return 0;
}

std::string RunFunctionKey(Engine& e, int32_t index) {
  for (const LayerRow& row : LayerRegistry()) {
    if (row.function_key != nullptr && LayerEnabled(e, row)) return row.function_key(e, *e.layer_states, index);
  }
  return "no layer runs function keys";
}

void ReleaseLayers(Engine& e) {
  for (const LayerRow& row : LayerRegistry()) {
    if (row.release != nullptr) row.release(e, *e.layer_states);
  }
}

}  // namespace kalv
