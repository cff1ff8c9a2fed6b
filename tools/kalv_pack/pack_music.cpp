/*
 * Turns a list of tune files into one music pack, and writes the markers of the built-in modules
 * into the block. The markers must come after the sections, because they depend on which slots
 * were given, on the recorded music length and on the equalizer setting. A module slot the
 * manifest sets itself gets no marker.
 */
#include "tools/kalv_pack/pack_music.h"

#include <cstring>
#include <string>

#include "music/music_pack.h"
#include "music/sid/psid_file.h"
#include "shell/demo_layout.h"
#include "tools/kalv_pack/toml_values.h"

namespace kalv::pack {

std::vector<uint8_t> PackTuneList(const PackContext& ctx, const toml::node& tunes) {
  const toml::array& list = ExpectArray(tunes, "tunes");
  if (list.empty()) Fail(tunes, "tunes is empty (give 1 to 12 PSID files)");
  if (list.size() > size_t(kPackTunes)) {
    Fail(tunes, "tunes has " + std::to_string(list.size()) + " files, a music pack holds " + std::to_string(kPackTunes));
  }
  std::vector<std::vector<uint8_t>> files;
  for (const toml::node& item : list) {
    const std::string name = ExpectString(item, "tunes");
    if (name.empty()) {
      // The empty entry holds the place: in ["a", "", "b"] the third file stays at index 2.
      files.emplace_back();  // no tune at this index
      continue;
    }
    std::vector<uint8_t> bytes = ReadNamedFile(ctx, item);
    PsidTune tune;
    std::string error;
    if (!ParsePsid(bytes, tune, error)) Fail(item, name + " is not a PSID tune: " + error);
    files.push_back(std::move(bytes));
  }
  return BuildMusicPack(files);
}

namespace {

template <size_t N>
void PutMarker(PackContext& ctx, const SlotInfo& slot, const char (&marker)[N]) {
  PutBytes(ctx.block, slot.offset, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(marker), N));
}

}  // namespace

void FillModuleMarkers(PackContext& ctx) {
  // A recorded length of -1 or 0 counts as well, since the test is for a value being present.
  if (ctx.music_data_length && !ctx.given_slots.count(slot::MusicModule.role)) {
    PutMarker(ctx, slot::MusicModule, kBuiltInPlayerMarker);
  }
  // The setting is read back from the block, and one nonzero byte of the word is enough.
  const uint8_t* on = ctx.block.data() + setting::EqualizerOn.offset;
  if ((on[0] | on[1] | on[2] | on[3]) != 0 && !ctx.given_slots.count(slot::SpectrumModule.role)) {
    PutMarker(ctx, slot::SpectrumModule, kBuiltInSpectrumMarker);
  }
}

}  // namespace kalv::pack
