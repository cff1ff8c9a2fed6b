// The layers' prepare and render steps, found by layer id.
#pragma once

#include <cstdint>

namespace kalv {

struct Engine;

// Every enabled effect's prepare step in the fixed order, then the timeline.
void PrepareEffects(Engine& e);

// The render step of layer `id` (0-24); ids without an effect draw nothing.
void RenderLayer(Engine& e, int32_t id);

}  // namespace kalv
