// The module table: every layer's module in id order, then the late
// effect's. A layer joins the player with one line here; the compiler checks
// that the ids run 0-24 in order, each once. The layer states hold one
// record of each module's state type.
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "effects/backdrop.h"
#include "effects/bob_object_layer.h"
#include "effects/border_strips.h"
#include "effects/bouncing_lens.h"
#include "effects/colour_ramp_backdrop.h"
#include "effects/dot_shape_layer.h"
#include "effects/figure_eight_letters.h"
#include "effects/flying_text.h"
#include "effects/function_key_display.h"
#include "effects/interference_screen.h"
#include "effects/logo.h"
#include "effects/mirror_band.h"
#include "effects/mirrored_picture.h"
#include "effects/path_letters.h"
#include "effects/picture_band.h"
#include "effects/picture_objects.h"
#include "effects/raster_bar_layer.h"
#include "effects/starfield_layer.h"
#include "effects/text/text_effects.h"
#include "effects/text_pager.h"
#include "effects/textured_shape.h"
#include "effects/vector_object_layer.h"
#include "effects/walking_sprites.h"
#include "music/equalizer.h"
#include "shell/layer_states.h"
#include "shell/shell_state.h"

namespace kalv {

// A std::tuple of the types Ts, each once, in the order of first mention.
template <class Done, class... Ts>
struct UniqueTypes {
  using type = Done;
};
template <class... Done, class T, class... Rest>
struct UniqueTypes<std::tuple<Done...>, T, Rest...> {
  using type = typename std::conditional_t<(std::is_same_v<T, Done> || ...),
                                           UniqueTypes<std::tuple<Done...>, Rest...>,
                                           UniqueTypes<std::tuple<Done..., T>, Rest...>>::type;
};

template <const auto&... M>
struct ModuleList {
  static constexpr std::array<int32_t, sizeof...(M)> kIds{M.id...};
  using States = typename UniqueTypes<std::tuple<>, typename std::remove_cvref_t<decltype(M)>::State...>::type;
};

using LayerModules = ModuleList<kColourRampBackdropModule,  // 0
                                kMirroredPictureModule,     // 1
                                kRasterBarsModule,          // 2
                                kStarfieldModule,           // 3
                                kBorderStripsModule,        // 4
                                kDotShapeModule,            // 5
                                kVectorObjectModule,        // 6
                                kWalkersModule,             // 7
                                kBobObjectModule,           // 8
                                kLogoModule,                // 9
                                kTextPagesModule,           // 10
                                kWaveScroller1Module,       // 11
                                kWaveScroller2Module,       // 12
                                kTextPagerModule,           // 13
                                kBackdropModule,            // 14
                                kEqualizerModule,           // 15
                                kShapeModule,               // 16
                                kMirrorBandModule,          // 17
                                kFigureEightModule,         // 18
                                kLensModule,                // 19
                                kPictureBandModule,         // 20
                                kPathLettersModule,         // 21
                                kFlyingTextModule,          // 22
                                kPictureObjectsModule,      // 23
                                kFunctionKeyModule,         // 24
                                kInterferenceModule>;       // the late effect

constexpr int32_t kModuleCount = static_cast<int32_t>(LayerModules::kIds.size());

// Every id of the layer table has its module, in id order, and the late
// effect's comes last.
constexpr bool ModulesInIdOrder() {
  for (int32_t i = 0; i + 1 < kModuleCount; ++i) {
    if (LayerModules::kIds[static_cast<size_t>(i)] != i) return false;
  }
  return kModuleCount == kLayerCount + 1 && LayerModules::kIds.back() == kLateEffectId;
}
static_assert(ModulesInIdOrder(), "the module table lists layers 0-24 in id order, each once, then the late effect");

struct LayerStates {
  LayerModules::States records;

  template <class S>
  S& Get() {
    return std::get<S>(records);
  }
};

template <class S>
S& LayerStateStore::Get() const {
  return states_->Get<S>();
}

}  // namespace kalv
