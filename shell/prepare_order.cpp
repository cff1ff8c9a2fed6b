#include "shell/prepare_order.h"

#include <initializer_list>

#include "effects/text/character_sets.h"
#include "shell/engine.h"
#include "shell/frame_3d.h"
#include "shell/layer_modules.h"
#include "shell/timeline.h"

namespace kalv {
namespace {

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

constexpr PrepareStep Shell(void (*run)(Engine&), bool (*when)(const Engine&) = Always) {
  PrepareStep s;
  s.shell = run;
  s.when = when;
  return s;
}

template <class S>
constexpr ModulePrepareStep Step(const LayerModule<S>& module, int32_t step = 0) {
  return {module.id, step};
}

constexpr PrepareStep Layers(std::initializer_list<ModulePrepareStep> steps) {
  PrepareStep s;
  for (const ModulePrepareStep& m : steps) s.modules[static_cast<size_t>(s.module_count++)] = m;
  return s;
}

constexpr std::array<PrepareStep, kPrepareStepCount> kPrepareOrder = {
    Shell(BeginPrepare3D),  // the library's 3D helpers take part in making the device
    Shell(SetLetterboxViewport, LetterboxOn),  // 3D drawing confined to the band between the borders
    Layers({Step(kWalkersModule)}),
    Layers({Step(kLensModule)}),
    Layers({Step(kPictureBandModule)}),
    Layers({Step(kFigureEightModule)}),
    Layers({Step(kPathLettersModule)}),
    Layers({Step(kBackdropModule)}),
    Layers({Step(kFlyingTextModule, 0), Step(kFlyingTextModule, 1)}),
    Layers({Step(kMirrorBandModule)}),
    Layers({Step(kPictureObjectsModule)}),
    Layers({Step(kTextPagerModule, 0)}),  // its text and page table; its font choice feeds the sets below
    Layers({Step(kDotShapeModule)}),
    Shell(LoadCharacterSetA),             // layer 13 on with font choice 0
    Shell(LoadCharacterSetB),             // layer 11 on, or font choice 1
    Shell(LoadCharacterSetC),             // layer 12 on, or font choice 2
    Layers({Step(kTextPagerModule, 1)}),  // the text objects, drawn with those sets
    Layers({Step(kFunctionKeyModule)}),
    Layers({Step(kStarfieldModule)}),
    Layers({Step(kColourRampBackdropModule)}),
    Layers({Step(kRasterBarsModule)}),
    Layers({Step(kBorderStripsModule)}),
    Layers({Step(kLogoModule)}),
    Layers({Step(kMirroredPictureModule)}),
    Layers({Step(kVectorObjectModule)}),
    Layers({Step(kBobObjectModule)}),
    Layers({Step(kTextPagesModule), Step(kWaveScroller1Module), Step(kWaveScroller2Module)}),
    Layers({Step(kShapeModule)}),  // after the text machinery
    Shell(EndPrepare),             // end the scene; load the timeline
};

constexpr int32_t CountInOrder(int32_t id, int32_t step) {
  int32_t n = 0;
  for (const PrepareStep& s : kPrepareOrder) {
    for (const ModulePrepareStep& m : s.Modules()) n += m.id == id && m.step == step ? 1 : 0;
  }
  return n;
}

// Each prepare step a module has is in the order exactly once, and no step
// it lacks. The late effect is prepared by the frame loop once its start
// tick has come, never by the pass.
template <class S>
constexpr bool PlacedOnce(const LayerModule<S>& m) {
  for (int32_t k = 0; k < static_cast<int32_t>(m.prepare.size()); ++k) {
    const int32_t wanted = m.prepare[static_cast<size_t>(k)] != nullptr && m.id != kLateEffectId ? 1 : 0;
    if (CountInOrder(m.id, k) != wanted) return false;
  }
  return true;
}
template <const auto&... M>
constexpr bool EveryPrepareStepPlacedOnce(ModuleList<M...>) {
  return (PlacedOnce(M) && ...);
}
static_assert(EveryPrepareStepPlacedOnce(LayerModules{}),
              "the prepare order runs every prepare step of every module once, and nothing else");

}  // namespace

std::span<const PrepareStep> PrepareOrder() { return kPrepareOrder; }

int32_t PrepareStepOf(int32_t id, int32_t step) {
  for (size_t i = 0; i < kPrepareOrder.size(); ++i) {
    for (const ModulePrepareStep& m : kPrepareOrder[i].Modules()) {
      if (m.id == id && m.step == step) return static_cast<int32_t>(i) + 1;
    }
  }
  return 0;
}

}  // namespace kalv
