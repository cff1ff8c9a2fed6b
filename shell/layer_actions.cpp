#include "shell/layer_actions.h"

#include "shell/engine.h"

namespace kalv {

// Layers whose effects are not part of this player yet have no special
// handling: they end, reset and switch like any other layer.

bool EndLayerByTimeline(Engine& e, int32_t id) {
  (void)e;
  (void)id;
  return false;
}

void ResetLayerForRound(Engine& e, int32_t id) {
  (void)e;
  (void)id;
}

int32_t SetLayerSpecial(Engine& e, int32_t id, int32_t mode, int32_t direction) {
  (void)e;
  (void)id;
  (void)mode;
  (void)direction;
  return -1;
}

void RestartLayersAfterRound(Engine& e) { (void)e; }

}  // namespace kalv
