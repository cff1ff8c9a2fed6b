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

// Every step in the order is a prepare step of a layer module (the late
// effect is prepared by the frame loop once its start tick has come), named
// once. That every step a module has is named is left to a test
// (tests/layer_modules_test.cpp): whether a module has a procedure is not a
// constant expression under every compiler setting (the sanitizers').
constexpr bool IsLayerId(int32_t id) {
  for (const int32_t m : LayerModules::kIds) {
    if (m == id) return id != kLateEffectId;
  }
  return false;
}
constexpr bool EveryOrderStepOnce() {
  for (const PrepareStep& s : kPrepareOrder) {
    for (const ModulePrepareStep& m : s.Modules()) {
      const bool known = IsLayerId(m.id) && m.step >= 0 && m.step < kModulePrepareSteps;
      if (!known || CountInOrder(m.id, m.step) != 1) return false;
    }
  }
  return true;
}
static_assert(EveryOrderStepOnce(), "the prepare order names each prepare step of a layer module once");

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
