// What the timeline and the set-layer operation do to particular layers:
// fade them, reset them for a new round, free their scroller objects. One
// switch per action, so each layer's part is found under its id.
#pragma once

#include <cstdint>

namespace kalv {

struct Engine;

// The timeline ended layer `id`. Returns true when the layer keeps fading
// out and so stays visible and counts as started until a later tick.
bool EndLayerByTimeline(Engine& e, int32_t id);

// The timeline starts a new round: layer `id` was waiting for its start tick.
void ResetLayerForRound(Engine& e, int32_t id);

// SetLayer on a layer with special handling; returns the visible value to
// store, or -1 when the layer has none and takes `mode` as it is.
int32_t SetLayerSpecial(Engine& e, int32_t id, int32_t mode, int32_t direction);

// After a new round was loaded: layer 9's fade and per-style counters.
void RestartLayersAfterRound(Engine& e);

}  // namespace kalv
