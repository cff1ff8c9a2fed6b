// Without SDL (WebAssembly) there is no window and no sound card: the player
// runs headless, and a page brings a backend of its own.
#include "platform/backend/backend.h"

namespace kalv {

std::unique_ptr<Backend> MakeSdlBackend(const SdlOptions& options) {
  (void)options;
  return nullptr;
}

bool SdlDisplayAvailable() { return false; }

std::unique_ptr<AudioDevice> OpenSoundCard() { return nullptr; }

}  // namespace kalv
