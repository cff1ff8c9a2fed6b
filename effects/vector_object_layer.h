// Layer 6: the vector object of the description, drawn in a grid of copies
// when the sequence script asks for one.
#pragma once

#include <cstdint>

#include "layer/layer_module.h"
#include "effects/common/object_grid.h"
#include "layer/layer_context.h"
#include "shell/param_records.h"

namespace kalv {

struct ScriptTarget;

// The layer's parameter block (x and y are replaced by the prepare step's
// adjusted values, which the script then changes).
using VectorObjectParams = blocks::Layer6Params;

struct VectorObjectLayer {
  int32_t Prepared = 0;
  VectorObjectParams Params;
  int32_t StyleBits = 0;  // 4: shade quads made; 8: wireframe on
  int32_t QuadFlags = 0;  // SetQuadMode flags around the layer's quads
  ObjectGrid Grid;
};

// Loads definition 0, places the object and applies its style.
void PrepareVectorObject(LayerContext& c, VectorObjectLayer& s);
// One frame: the grid of copies, or the object once.
void DrawVectorObjectLayer(LayerContext& c, VectorObjectLayer& s);

// The script's operations on the layer: load definition n of the chain,
// and the quad-mode flags, whose bit 2 asks for shading and bit 3 for
// wireframe drawing.
void LoadVectorObjectEntry(LayerContext& c, VectorObjectLayer& s, int32_t n);
void SetVectorQuadFlags(LayerContext& c, VectorObjectLayer& s, int32_t flags);

// The sequence script's table for layer 6: the offsets, spins and angles of
// the block (each passed on to the library at once), the grid, the
// quad-mode flags; an item command loads definition item of the chain.
// Readouts x, y and zoom are the offsets.
extern const ScriptTarget kVectorObjectTarget;

// Layer 6's module.
inline constexpr LayerModule<VectorObjectLayer> kVectorObjectModule = {
    .id = 6,
    .flag = &EngineSettings::Layer6On,
    .prepare = {PrepareVectorObject},
    .render = DrawVectorObjectLayer,
    .target = &kVectorObjectTarget,
};

}  // namespace kalv
