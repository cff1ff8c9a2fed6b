// The 25 layers by id: the name traces and messages give each, and the
// settings field that switches it on (its prepare flag). The player's layer
// registry, the description checks and kalv-pack all read this one table.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

#include "shell/demo_layout.h"

namespace kalv {

struct LayerName {
  int32_t id;
  const char* name;
  const SettingField* on;  // the prepare flag
};

inline constexpr LayerName kLayerNames[] = {
    {0, "colour-ramp backdrop", &setting::Layer0On},
    {1, "mirrored picture scroller", &setting::Layer1On},
    {2, "raster bars", &setting::Layer2On},
    {3, "starfield", &setting::Layer3On},
    {4, "border strips", &setting::Layer4On},
    {5, "dot shape", &setting::Layer5On},
    {6, "vector object", &setting::Layer6On},
    {7, "walking sprites", &setting::Layer7On},
    {8, "bob object", &setting::Layer8On},
    {9, "logo", &setting::Layer9On},
    {10, "text pages", &setting::Layer10On},
    {11, "wave scroller 1", &setting::Layer11On},
    {12, "wave scroller 2", &setting::Layer12On},
    {13, "text pager", &setting::Layer13On},
    {14, "backdrop", &setting::Layer14On},
    {15, "equalizer", &setting::EqualizerOn},
    {16, "textured shape", &setting::Layer16On},
    {17, "mirror band", &setting::Layer17On},
    {18, "letters on a figure-eight", &setting::Layer18On},
    {19, "bouncing lens", &setting::Layer19On},
    {20, "picture band", &setting::Layer20On},
    {21, "letters on a path", &setting::Layer21On},
    {22, "flying text", &setting::Layer22On},
    {23, "picture objects", &setting::Layer23On},
    {24, "function-key display", &setting::FunctionKeysOn},
};
inline constexpr int32_t kLayerNameCount = static_cast<int32_t>(std::size(kLayerNames));

constexpr bool LayerNamesInIdOrder() {
  for (int32_t i = 0; i < kLayerNameCount; ++i) {
    if (kLayerNames[i].id != i) return false;
  }
  return kLayerNameCount == 25;
}
static_assert(LayerNamesInIdOrder(), "the layer names must list ids 0-24 in order");

// The late effect's name, as traces give it.
inline constexpr const char* kLateEffectName = "interference screen";

// The name of layer `id`, of the late effect (id -1), or "" for other ids.
constexpr const char* LayerName(int32_t id) {
  if (id == -1) return kLateEffectName;
  return id >= 0 && id < kLayerNameCount ? kLayerNames[id].name : "";
}

// "layer 9 (logo)".
inline std::string LayerLabel(int32_t id) {
  const std::string name = LayerName(id);
  return "layer " + std::to_string(id) + (name.empty() ? std::string() : " (" + name + ")");
}

}  // namespace kalv
