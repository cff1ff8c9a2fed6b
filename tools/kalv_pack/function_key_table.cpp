/*
 * Converts the function-key table between its two forms: a manifest's list of items and the
 * fixed-size entries of the demo block. Packing goes item by item through PackEntry, which writes
 * into ctx.block and fails at the offending value. The way back reads raw bytes and gives up with
 * nullopt where the list form could not reproduce them. Both directions look up the same text
 * fields and the same named fields of the entry role, so a key written by one is known to the
 * other.
 */
#include "tools/kalv_pack/function_key_table.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "shell/demo_layout.h"
#include "tools/kalv_pack/slot_schema.h"
#include "tools/kalv_pack/toml_text.h"
#include "tools/kalv_pack/toml_values.h"

namespace kalv::pack {
namespace {

// A text inside an entry: offset counts from the start of the entry, and size includes the ending
// zero.
struct TextField {
  const char* name;
  uint32_t offset;
  uint32_t size;
};
// The order here is also the order of the keys in a dump and in the "expected" list of an error.
constexpr TextField kTextFields[] = {
    {"Off", slot::kFunctionKeyOffTextOffset, slot::kFunctionKeyShortTextSize},
    {"On", slot::kFunctionKeyOnTextOffset, slot::kFunctionKeyShortTextSize},
    {"Kind", slot::kFunctionKeyKindOffset, slot::kFunctionKeyShortTextSize},
    {"Value", slot::kFunctionKeyValueOffset, slot::kFunctionKeyValueSize},
};

// Reads a little-endian word, the counterpart of PutWord: bytes 01 02 00 00 give 0x0201, or 513.
// The caller must leave four bytes from offset on.
uint32_t Word(std::span<const uint8_t> b, size_t offset) {
  return static_cast<uint32_t>(b[offset]) | static_cast<uint32_t>(b[offset + 1]) << 8 |
         static_cast<uint32_t>(b[offset + 2]) << 16 | static_cast<uint32_t>(b[offset + 3]) << 24;
}

std::string KeyList() {
  std::string keys;
  for (const TextField& t : kTextFields) keys += std::string(keys.empty() ? "" : ", ") + t.name;
  for (const ManifestField& f : ManifestFieldsOf(kFunctionKeyEntryRole)) keys += ", " + f.name;
  return keys;
}

// Keys the item leaves out are not touched, so their bytes keep what the block already holds.
void PackEntry(PackContext& ctx, const Region& entry, const toml::table& t) {
  for (const auto& [key, node] : InSourceOrder(t)) {
    const TextField* text = nullptr;
    for (const TextField& f : kTextFields) text = key == f.name ? &f : text;
    if (text != nullptr) {
      const std::string s = ExpectString(*node, key);
      if (s.find('\0') != std::string::npos) Fail(*node, key + " holds a zero byte, which would end the text");
      // The ending zero needs a byte too: in a 32-byte field a text of 31 bytes fits (31 + 1 =
      // 32), one of 32 does not.
      if (s.size() + 1 > text->size) {
        Fail(*node, key + " is " + std::to_string(s.size()) + " bytes, " + entry.label + " holds " +
                        std::to_string(text->size - 1) + " (" + std::to_string(text->size) + " less the ending zero)");
      }
      // The ending zero is not written here: it comes from the block, which PackManifestText fills
      // with zeros before it packs any section.
      PutBytes(ctx.block, entry.offset + text->offset, std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
      continue;
    }
    const ManifestField* field = FindManifestField(kFunctionKeyEntryRole, key);
    if (field == nullptr) Fail(*node, "unknown key '" + key + "' in " + entry.label + " (expected " + KeyList() + ")");
    PutWord(ctx.block, entry.offset + field->offset, ExpectWord(*node, key, WordKindOf(field->type)));
  }
}

}  // namespace

void PackFunctionKeyItems(PackContext& ctx, const Region& region, const toml::node& items_node) {
  const toml::array& items = ExpectArray(items_node, "items");
  // Checked before the first write, so a list that is too long never reaches the bytes after the
  // last entry.
  if (items.size() > slot::kFunctionKeyCount) {
    Fail(items_node, "items has " + std::to_string(items.size()) + " entries, " + region.label + " holds " +
                         std::to_string(slot::kFunctionKeyCount) + " (F1-F12)");
  }
  for (uint32_t i = 0; i < items.size(); ++i) {
    // An item's position decides its key: with entries of 360 bytes, item 2 starts 720 bytes into
    // the region and is labelled F3.
    const Region entry{region.offset + i * slot::kFunctionKeyEntrySize, slot::kFunctionKeyEntrySize,
                       region.label + " entry " + std::to_string(i) + " (F" + std::to_string(i + 1) + ")"};
    PackEntry(ctx, entry, ExpectTable(items[i], "item " + std::to_string(i) + " of " + region.label));
  }
}

std::optional<std::string> FunctionKeyItemsText(std::span<const uint8_t> table) {
  if (table.size() < slot::kFunctionKeyCount * slot::kFunctionKeyEntrySize) return std::nullopt;
  const std::vector<ManifestField> fields = ManifestFieldsOf(kFunctionKeyEntryRole);
  std::vector<std::string> items;
  for (uint32_t i = 0; i < slot::kFunctionKeyCount; ++i) {
    const std::span<const uint8_t> e = table.subspan(i * slot::kFunctionKeyEntrySize, slot::kFunctionKeyEntrySize);
    std::vector<std::string> pairs;
    for (const TextField& f : kTextFields) {
      const std::span<const uint8_t> field = e.subspan(f.offset, f.size);
      const auto end = std::find(field.begin(), field.end(), uint8_t{0});
      if (end == field.end()) return std::nullopt;  // not ended inside its field
      // Bytes after the zero have no place in a manifest string and would be lost on packing
      // again.
      if (std::any_of(end, field.end(), [](uint8_t b) { return b != 0; })) return std::nullopt;
      const std::span<const uint8_t> text = field.first(static_cast<size_t>(end - field.begin()));
      if (text.empty()) continue;
      if (!IsUtf8(text)) return std::nullopt;
      pairs.push_back(std::string(f.name) + " = " +
                      TomlString(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
    }
    for (const ManifestField& f : fields) {
      const uint32_t w = Word(e, f.offset);
      // Zero words are left out, as packing leaves them zero anyway. Others are written signed:
      // 0xFFFFFFFF becomes -1.
      if (w != 0) pairs.push_back(f.name + " = " + std::to_string(static_cast<int32_t>(w)));
    }
    std::string item = "{}";
    if (!pairs.empty()) {
      item = "{ ";
      for (size_t k = 0; k < pairs.size(); ++k) item += (k ? ", " : "") + pairs[k];
      item += " }";
    }
    items.push_back(item);
  }
  // Every byte of an entry is a text field or a named field: nothing else to keep.
  while (!items.empty() && items.back() == "{}") items.pop_back();
  // Just the trailing empty items are gone by now; those in between stay, since dropping one would
  // move later entries to another key. A table with F3 alone set gives two "{}" and then its item.
  std::string out = "items = [\n";
  for (const std::string& it : items) out += "  " + it + ",\n";
  return out + "]";
}

}  // namespace kalv::pack
