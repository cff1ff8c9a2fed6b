/*
 * Keeps a wait as a kind and a clock deadline; running out does not clear the kind.
 */
#include "shell/show_pause.h"

#include "shell/engine.h"

namespace kalv {

void BeginPause(Engine& e, PauseKind kind, uint32_t ms) {
  e.pause.kind = kind;
  e.pause.until_ms = Milliseconds(e.platform) + ms;
}

bool Paused(const Engine& e) { return e.pause.kind != PauseKind::None; }

uint32_t PauseLeftMs(Engine& e) {
  if (!Paused(e)) return 0;
  // Signed, so a passed deadline goes negative: due 1000, now 1016 gives -16, returned as 0.
  const auto left = static_cast<int32_t>(e.pause.until_ms - Milliseconds(e.platform));
  return left > 0 ? static_cast<uint32_t>(left) : 0;
}

}  // namespace kalv
