// The input as a demo's music data: the pack table is read, every tune it
// names is parsed, and the engine makes the data usable (unpacking "JC"
// data), takes a pack's tunes apart without a temporary folder, starts
// what plays, renders a little and switches through the function keys.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "music/music_pack.h"
#include "music/music_player.h"
#include "music/sid/psid_file.h"
#include "music/sid/sid_player.h"
#include "platform/backend/backend.h"
#include "shell/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kalv;
  const std::span<const uint8_t> input(data, size);
  for (const std::span<const uint8_t> tune : PackTunes(input)) {
    PsidTune parsed;
    std::string error;
    ParsePsid(tune, parsed, error);
  }

  auto e = std::make_unique<Engine>();
  InitPlatform(e->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
  e->settings.MusicOn = 1;
  std::span<uint8_t> module = e->demo.SlotBytes(slot::MusicModule);
  module[0] = 'k';
  std::span<uint8_t> area = e->demo.SlotBytes(slot::MusicData);
  const size_t n = std::min(area.size(), size);
  std::copy_n(data, n, area.begin());
  e->demo.WriteInt(slot::MusicLength.offset, int32_t(n));
  e->demo.WriteInt(slot::MusicFirstTune.offset, size > 0 ? data[0] % 14 - 1 : 0);
  e->music.temp_path = [](const std::string&) { return std::string(); };

  MusicPlayback& m = e->music;
  m.timing.started = true;
  LoadPlayer(*e, m);
  // A smaller bound than the player's keeps each input quick.
  if (m.player) m.player->machine.instruction_bound = 20'000;
  StartMusic(*e, m);
  SleepMs(e->platform, 100);
  FeedMusic(*e, m);
  for (int32_t key = 0; key < 12; ++key) {
    SelectTune(*e, m, key);
    if (m.player) m.player->machine.instruction_bound = 20'000;
  }
  UnloadPlayer(*e, m);
  return 0;
}
