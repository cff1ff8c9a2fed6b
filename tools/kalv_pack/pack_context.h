// State shared by the parts of the packer while one manifest is packed.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "tools/kalv_pack/pack_error.h"
#include "tools/kalv_pack/file_io.h"

namespace kalv::pack {

struct PackContext {
  std::filesystem::path base_folder;  // files are named relative to it
  std::vector<uint8_t> block;         // the whole demo description
  std::set<std::string> given_slots;  // roles the manifest sets itself
  // Stored sizes of the items whose length the block records beside them,
  // by the role of the slot that records it; filled in unless the manifest
  // sets that slot itself.
  std::map<std::string, int32_t> stored_lengths;
  // --lenient: values outside their range are packed with a warning.
  bool lenient = false;
  std::vector<ManifestError> warnings;
  // The line of every setting, slot, named field ("Layer9Params.Zoom") and
  // timeline entry ("timeline entry 3") the manifest gives, so that a
  // finding of the show checks points at where its cause was written.
  std::map<std::string, uint32_t> places;
  // Every file read while packing, when the caller wants to know (it must
  // not write its output over one of them).
  std::vector<FileId>* files_read = nullptr;
  // The names of those files as opened, when the caller wants them (a live
  // preview watches them for changes).
  std::vector<std::string>* paths_read = nullptr;
};

// Largest file kalv-pack reads as a resource.
constexpr uint64_t kMaxResourceFile = 256u << 20;

// A stretch of the block that one item fills; `label` names it in messages
// ("slot Layer1Image", "slot TextPageTexts item 2").
struct Region {
  uint32_t offset;
  uint32_t capacity;
  std::string label;
};

void PutWord(std::vector<uint8_t>& block, uint32_t offset, uint32_t value);
void PutBytes(std::vector<uint8_t>& block, uint32_t offset, std::span<const uint8_t> bytes);

// Reads a file named by a manifest string value, relative to the manifest's
// folder; errors name the file as written and stand on the value's line.
std::vector<uint8_t> ReadNamedFile(const PackContext& ctx, const toml::node& name_node);

void PackSettings(PackContext& ctx, const toml::table& settings);
void PackDefaultSettings(PackContext& ctx);
// `timeline` may be null: the default order 0-24, nothing taking part.
void PackTimeline(PackContext& ctx, const toml::table* timeline);
void PackSlots(PackContext& ctx, const toml::table& slots);

}  // namespace kalv::pack
