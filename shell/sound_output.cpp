#include "shell/sound_output.h"

#include <vector>

#include "shell/engine.h"

namespace kalv {
namespace {

constexpr uint64_t kLeadFrames = 2048;

}  // namespace

void OpenSoundOutput(Engine& e) {
  if (!e.sound && e.platform.backend) e.sound = e.platform.backend->OpenAudio();
}

void FeedSoundOutput(Engine& e) {
  if (!e.sound) return;
  const uint64_t queued = e.sound->QueuedFrames();
  if (queued >= kLeadFrames) return;
  static const std::vector<int16_t> silence(kLeadFrames * 2, 0);
  e.sound->Queue(silence.data(), static_cast<size_t>(kLeadFrames - queued));
}

void CloseSoundOutput(Engine& e) {
  if (e.sound) e.sound->Close();
  e.sound = nullptr;
}

}  // namespace kalv
