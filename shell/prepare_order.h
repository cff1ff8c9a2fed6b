// The prepare pass's fixed order: 29 steps, each either a step of the
// shell's own (the 3D scene around the pass, the letterbox viewport, the
// shared character sets, the timeline at the end) or the prepare steps of
// one or more layer modules, run in the order given.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kalv {

struct Engine;

// Prepare step `step` (0 or 1) of the module with this id.
struct ModulePrepareStep {
  int32_t id = 0;
  int32_t step = 0;
};

struct PrepareStep {
  // A step of the shell's own, run when `when` holds; nullptr: the step
  // runs module steps.
  void (*shell)(Engine&) = nullptr;
  bool (*when)(const Engine&) = nullptr;
  // The module steps, each run when its layer's prepare flag is on.
  std::array<ModulePrepareStep, 3> modules{};
  int32_t module_count = 0;

  constexpr std::span<const ModulePrepareStep> Modules() const {
    return std::span(modules).first(static_cast<size_t>(module_count));
  }
};

constexpr int32_t kPrepareStepCount = 29;

// The 29 steps in order.
std::span<const PrepareStep> PrepareOrder();

// The place (1-29) of prepare step `step` of module `id` in the order, or 0
// when the order does not run it.
int32_t PrepareStepOf(int32_t id, int32_t step);

}  // namespace kalv
