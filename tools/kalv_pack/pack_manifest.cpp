// Packing a manifest: parse the TOML, then fill the block section by section.
#include "tools/kalv_pack/pack_manifest.h"

#include <toml++/toml.h>

#include <cstring>
#include <string_view>

#include "shell/demo_description.h"
#include "shell/demo_layout.h"
#include "shell/show_checks.h"
#include "tools/kalv_pack/file_io.h"
#include "tools/kalv_pack/pack_context.h"
#include "tools/kalv_pack/pack_error.h"
#include "tools/kalv_pack/pack_music.h"
#include "tools/kalv_pack/toml_values.h"

namespace kalv::pack {
namespace {

// Real manifests are a few KB (a dumped one at most a few hundred); the TOML
// parser takes some forty times a manifest's size in memory, so the bound
// keeps a stray large file from costing hundreds of MB.
constexpr uint64_t kMaxManifestFile = 1u << 20;

toml::table ParseManifest(std::string_view text, const std::string& path) {
  // The parser's own exception becomes a ManifestError, so a syntax error leaves by the same route
  // as a bad value and carries its line; the column goes into the reason text.
  try {
    return toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    const auto& at = e.source().begin;
    FailAtLine(at.line, std::string(e.description()) + " (column " + std::to_string(at.column) + ")");
  }
}

// The length words that describe the item after them: set from what was
// stored unless the manifest gives them.
void FillRecordedLengths(PackContext& ctx) {
  for (const auto& [role, length] : ctx.stored_lengths) {
    if (!ctx.given_slots.count(role)) PutWord(ctx.block, FindSlot(role)->offset, static_cast<uint32_t>(length));
  }
}

// The show checks on the packed block: each finding becomes a warning at the
// line of the first of its places that the manifest gives (0: none of them).
void AddShowWarnings(PackContext& ctx) {
  for (const ShowFinding& f : CheckShow(DemoDescription::FromBytes(ctx.block))) {
    uint32_t line = 0;
    for (const std::string& place : f.places) {
      if (const auto it = ctx.places.find(place); it != ctx.places.end()) {
        line = it->second;
        break;
      }
    }
    ctx.warnings.push_back(ManifestError{line, f.message, {}});
  }
}

}  // namespace

void PutWord(std::vector<uint8_t>& block, uint32_t offset, uint32_t value) {
  // Low byte first: 640, which is 0x280, becomes 80 02 00 00. A write past the end throws from
  // at().
  for (int i = 0; i < 4; ++i) block.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

void PutBytes(std::vector<uint8_t>& block, uint32_t offset, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  // The offset is tested first, so the subtraction cannot wrap; adding offset and size instead
  // could overflow.
  if (offset > block.size() || bytes.size() > block.size() - offset) {
    FailTool("internal error: write outside the block");
  }
  std::memcpy(block.data() + offset, bytes.data(), bytes.size());
}

std::vector<uint8_t> ReadNamedFile(const PackContext& ctx, const toml::node& name_node) {
  const std::string name = ExpectString(name_node, "file");
  if (name.empty()) Fail(name_node, "file name is empty");
  const std::filesystem::path path = ctx.base_folder / std::filesystem::path(name);
  // Named before it is read: a file that cannot be read yet is watched too.
  if (ctx.paths_read) ctx.paths_read->push_back(path.string());
  FileRead read = ReadFileBytes(path.string(), kMaxResourceFile);
  if (!read.ok) Fail(name_node, "cannot read " + name + ": " + read.error);
  if (ctx.files_read) ctx.files_read->push_back(read.id);
  return std::move(read.data);
}

std::vector<uint8_t> PackManifest(const std::string& manifest_path, std::vector<FileId>* files_read, bool lenient,
                                  std::vector<ManifestError>* warnings, std::vector<std::string>* paths_read) {
  if (paths_read) paths_read->push_back(manifest_path);
  FileRead read = ReadFileBytes(manifest_path, kMaxManifestFile);
  if (!read.ok) FailTool("cannot read " + manifest_path + ": " + read.error);
  if (files_read) files_read->push_back(read.id);
  const std::string_view text(reinterpret_cast<const char*>(read.data.data()), read.data.size());
  return PackManifestText(text, manifest_path, files_read, lenient, warnings, paths_read);
}

std::vector<uint8_t> PackManifestText(std::string_view text, const std::string& manifest_path,
                                      std::vector<FileId>* files_read, bool lenient,
                                      std::vector<ManifestError>* warnings, std::vector<std::string>* paths_read) {
  const toml::table root = ParseManifest(text, manifest_path);

  PackContext ctx;
  ctx.files_read = files_read;
  ctx.paths_read = paths_read;
  ctx.lenient = lenient;
  ctx.base_folder = std::filesystem::path(manifest_path).parent_path();
  ctx.block.assign(kDemoBlockSize, 0);
  PutBytes(ctx.block, 0, DemoMagic());
  PackDefaultSettings(ctx);

  const toml::table* timeline = nullptr;
  for (const auto& [key, node] : InSourceOrder(root)) {
    if (key == "settings") {
      PackSettings(ctx, ExpectTable(*node, "[settings]"));
    } else if (key == "slots") {
      PackSlots(ctx, ExpectTable(*node, "[slots]"));
    } else if (key == "timeline") {
      timeline = &ExpectTable(*node, "[timeline]");
    } else {
      Fail(*node, "unknown section '" + key + "' (expected settings, slots or timeline)");
    }
  }
  // An absent [timeline] still fills in the drawing order.
  PackTimeline(ctx, timeline);
  FillRecordedLengths(ctx);
  FillModuleMarkers(ctx);
  AddShowWarnings(ctx);
  if (warnings != nullptr) *warnings = std::move(ctx.warnings);
  return std::move(ctx.block);
}

}  // namespace kalv::pack
