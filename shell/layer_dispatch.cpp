#include "shell/layer_dispatch.h"

#include <algorithm>
#include <span>

#include "effects/common/quad_budget.h"
#include "effects/text/character_sets.h"
#include "shell/engine.h"
#include "shell/frame_3d.h"
#include "shell/timeline.h"

namespace kalv {
namespace {

// The prepare steps that belong to no layer: the 3D scene around the pass,
// the letterbox viewport, and the timeline at the end. Steps of the layers
// come from their rows.
struct ShellStep {
  int32_t step;
  bool (*condition)(const Engine&);
  void (*run)(Engine&);
};

bool Always(const Engine&) { return true; }
bool LetterboxOn(const Engine& e) { return e.demo.ReadInt(field::Layer16ParamsMore::Letterbox) != 0; }
void EndPrepare(Engine& e) {
  EndPrepare3D(e);
  LoadTimeline(e);
}

// The character sets, shared by several layers; each step loads its set
// when a layer that draws with it is on.
void LoadCharacterSetA(Engine& e) { PrepareCharacterSetA(e); }
void LoadCharacterSetB(Engine& e) { PrepareCharacterSetB(e); }
void LoadCharacterSetC(Engine& e) { PrepareCharacterSetC(e); }

constexpr ShellStep kShellSteps[] = {
    {1, Always, BeginPrepare3D},        // begin the 3D scene; the library takes part in the device
    {2, LetterboxOn, SetLetterboxViewport},  // confine 3D drawing to the band between the borders
    {14, Always, LoadCharacterSetA},    // layer 13 on with font choice 0
    {15, Always, LoadCharacterSetB},    // layer 11 on, or font choice 1
    {16, Always, LoadCharacterSetC},    // layer 12 on, or font choice 2
    {29, Always, EndPrepare},           // end the scene; load the timeline
};
constexpr int32_t kPrepareSteps = 29;

}  // namespace

bool LayerEnabled(const Engine& e, const LayerRow& row) {
  return row.flag == nullptr || e.settings.*row.flag != 0;
}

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
  for (int32_t step = 1; step <= kPrepareSteps; ++step) {
    for (const ShellStep& s : kShellSteps) {
      if (s.step != step || !s.condition(e)) continue;
      if (stopped()) return false;
      s.run(e);
      scene_begun = s.run != EndPrepare;
    }
    for (const LayerRow& row : LayerRegistry()) {
      for (const PrepareHook& hook : row.prepare) {
        if (hook.step != step || hook.run == nullptr || !LayerEnabled(e, row)) continue;
        if (stopped()) return false;
        hook.run(e, e.layer_states);
      }
    }
  }
  return true;
}

namespace {

// One drawing step of a layer, under the layer's pixel budget.
void RunBudgeted(Engine& e, LayerStep step) {
  Platform& p = e.platform;
  OpenQuadPixelBudget(p, LayerQuadPixelBudget(p));
  step(e, e.layer_states);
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
    if (row.before_first_frame != nullptr && LayerEnabled(e, row)) row.before_first_frame(e, e.layer_states);
  }
}

void RunLateEffect(Engine& e) {
  const LayerRow* row = FindLayerRow(kLateEffectRowId);
  if (row == nullptr || !LayerEnabled(e, *row) || e.timeline.tick < e.late_effect_start_tick) return;
  if (row->prepare[0].run != nullptr) row->prepare[0].run(e, e.layer_states);
  if (row->render != nullptr) RunBudgeted(e, row->render);
}

int32_t DesktopPictureSprite(Engine& e) {
  for (const LayerRow& row : LayerRegistry()) {
    if (row.desktop_picture == nullptr || !LayerEnabled(e, row)) continue;
    if (const int32_t n = row.desktop_picture(e, e.layer_states); n != 0) return n;
  }
  return 0;
}

void ReleaseLayers(Engine& e) {
  for (const LayerRow& row : LayerRegistry()) {
    if (row.release != nullptr) row.release(e, e.layer_states);
  }
}

}  // namespace kalv
