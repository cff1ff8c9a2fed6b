/*
 * Turns a list of PSID files into one music pack, vets music given as a ready file, and writes
 * markers for modules the manifest leaves out. PackBlob in pack_slots.cpp calls the first two
 * while it fills a slot. The marker step reads what the slot and settings passes left in the
 * context and block, so it has to run after both.
 */
#include "tools/kalv_pack/pack_music.h"

#include <cstring>
#include <string>

#include "music/music_pack.h"
#include "music/sid/psid_file.h"
#include "platform/jcalg1/jcalg1.h"
#include "platform/system/input_limits.h"
#include "shell/demo_layout.h"
#include "tools/kalv_pack/field_checks.h"
#include "tools/kalv_pack/toml_values.h"

namespace kalv::pack {
namespace {

// `magic` is four letters plus the literal's closing zero, which is not compared. Data shorter
// than four bytes never matches.
bool StartsWith(std::span<const uint8_t> bytes, const char (&magic)[5]) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
}

void RefuseRsid(const toml::node& at, const std::string& desc, std::span<const uint8_t> bytes) {
  if (!StartsWith(bytes, "RSID")) return;
  Fail(at, desc + " is an RSID tune, which this player cannot play: an RSID tune needs a whole C64 (its " +
               "ROMs, its VIC and CIA chips, an init that may never return), and this player calls a tune's init " +
               "once and then its play routine in 64 KB of RAM without ROMs (give a PSID tune)");
}

}  // namespace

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
      // The empty entry keeps later tunes at their index: in ["a", "", "b"], b stays at index 2.
      files.emplace_back();  // no tune at this index
      continue;
    }
    std::vector<uint8_t> bytes = ReadNamedFile(ctx, item);
    RefuseRsid(item, name, bytes);
    // Parsed only as a check; the pack gets the file's own bytes.
    PsidTune tune;
    std::string error;
    if (!ParsePsid(bytes, tune, error)) Fail(item, name + " is not a PSID tune: " + error);
    files.push_back(std::move(bytes));
  }
  return BuildMusicPack(files);
}

void CheckMusicData(const toml::node& at, const std::string& desc, std::span<const uint8_t> bytes) {
  std::vector<uint8_t> unpacked;
  if (Jcalg1IsPacked(bytes)) {
    Jcalg1Result r = Jcalg1Decode(bytes, kMaxMusicDataBytes);
    if (!r.ok) Fail(at, desc + " is packed but cannot be unpacked: " + r.error);
    unpacked = std::move(r.data);
    // `bytes` now views `unpacked`, which is declared outside this block so that the checks below
    // can still read it.
    bytes = unpacked;
  }
  RefuseRsid(at, desc, bytes);
  if (StartsWith(bytes, "PSID")) {
    PsidTune tune;
    std::string error;
    if (!ParsePsid(bytes, tune, error)) Fail(at, desc + " is not a PSID tune the player can read: " + error);
    return;
  }
  if (IsMusicPack(bytes)) return;
  Fail(at, desc + " is " + DescribeBytes(bytes) + ", not a PSID tune or a music pack (MPAK)");
}

namespace {

// Copies all N bytes, including the closing zero when the marker is a string literal.
template <size_t N>
void PutMarker(PackContext& ctx, const SlotInfo& slot, const char (&marker)[N]) {
  PutBytes(ctx.block, slot.offset, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(marker), N));
}

}  // namespace

void FillModuleMarkers(PackContext& ctx) {
  // The length entry exists once music was stored, even as -1 for a runtime_file. An empty module
  // table still counts as given and blocks the marker.
  if (ctx.stored_lengths.count(slot::MusicLength.role) && !ctx.given_slots.count(slot::MusicModule.role)) {
    PutMarker(ctx, slot::MusicModule, kBuiltInPlayerMarker);
  }
  // Any nonzero byte means on, so the word's byte order does not matter.
  const uint8_t* on = ctx.block.data() + setting::EqualizerOn.offset;
  if ((on[0] | on[1] | on[2] | on[3]) != 0 && !ctx.given_slots.count(slot::SpectrumModule.role)) {
    PutMarker(ctx, slot::SpectrumModule, kBuiltInSpectrumMarker);
  }
}

}  // namespace kalv::pack
