// Layer 8: the bob object of the description with its eight textures,
// drawn in a grid of copies when the sequence script asks for one.
#pragma once

#include <cstdint>

#include "layer/layer_module.h"
#include "effects/common/object_grid.h"
#include "layer/layer_context.h"
#include "shell/param_records.h"

namespace kalv {

struct ScriptTarget;

// A packed bob texture may unpack to at most this many bytes; larger ones
// are left out (the texture draws nothing).
constexpr uint32_t kMaxBobTextureBytes = 16u << 20;

// The layer's parameter block. The spins are stored Z, Y, X.
using BobObjectParams = blocks::Layer8Params;

struct BobObjectLayer {
  int32_t Prepared = 0;
  BobObjectParams Params;
  int32_t QuadFlags = 0;  // set only by the script
  ObjectGrid Grid;
};

// Loads definition 0 and the textures, places the object.
void PrepareBobObject(LayerContext& c, BobObjectLayer& s);
void DrawBobObjectLayer(LayerContext& c, BobObjectLayer& s);
// The tail: the bob list is emptied.
void ReleaseBobObject(LayerContext& c, BobObjectLayer& s);

// The script's item action: empty the list and load definition n.
void LoadBobObjectEntry(LayerContext& c, BobObjectLayer& s, int32_t n);

// The sequence script's table for layer 8: as layer 6's with the bob
// object's block and setters (its spins stored Z, Y, X), and no wireframe
// or shading; an item command empties the list and loads definition item.
extern const ScriptTarget kBobObjectTarget;

// Layer 8's module; the tail empties the bob list.
inline constexpr LayerModule<BobObjectLayer> kBobObjectModule = {
    .id = 8,
    .flag = &EngineSettings::Layer8On,
    .prepare = {PrepareBobObject},
    .render = DrawBobObjectLayer,
    .release = ReleaseBobObject,
    .target = &kBobObjectTarget,
};

}  // namespace kalv
