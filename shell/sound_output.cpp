#include "shell/sound_output.h"

#include <cstdio>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/system/system.h"
#include "shell/engine.h"
#include "shell/temp_folder.h"

namespace kalv {
namespace {

constexpr uint64_t kLeadFrames = 2048;

}  // namespace

void OpenSoundOutput(Engine& e) {
  if (!e.sound && e.platform.backend) {
    e.sound = e.platform.backend->OpenAudio();
    // The show goes on silent; the viewer is told why (a headless run
    // always has its own device).
    if (!e.sound) std::fprintf(e.err != nullptr ? e.err : stderr, "kalv: no sound card: playing without sound\n");
  }
  // A sound card is fed by the music module's own thread; a device without
  // one (headless, a page) by the frame loop, on the show's clock, so a
  // headless run's bytes repeat.
  e.music.output = e.sound;
  e.music.own_thread = e.platform.backend && e.platform.backend->Abilities().audio_thread;
  e.music.temp_path = TempPath;
  e.music.named_files_folder = EngineFolder();
  // The pack would play silently otherwise: the viewer is told why.
  e.music.on_temp_folder_refused = [] {
    std::fprintf(stderr,
                 "kalv: cannot use the temporary folder %s (it must be a folder of your own, not a link): "
                 "the music pack stays silent\n",
                 TempFolderName().c_str());
  };
  // The function keys (and the display's "#SUB" and "#DAT" entries) select
  // tunes through the music's SelectTune.
  e.tunes.owner = &e;
  e.tunes.select = [](void* owner, int32_t n) {
    Engine& engine = *static_cast<Engine*>(owner);
    SelectTune(engine, engine.music, n);
  };
}

void FeedSoundOutput(Engine& e) {
  const bool music = FeedMusic(e, e.music);
  if (!e.sound) return;
  e.played_sound.now = e.sound->PlayedFrames();
  if (music) return;
  const uint64_t queued = e.sound->QueuedFrames();
  if (queued >= kLeadFrames) return;
  static const std::vector<int16_t> silence(kLeadFrames * 2, 0);
  e.sound->Queue(silence.data(), static_cast<size_t>(kLeadFrames - queued));
}

void CloseSoundOutput(Engine& e) {
  if (e.sound) e.sound->Close();
  e.sound = nullptr;
  e.music.output = nullptr;
}

}  // namespace kalv
