// The [settings] table: one key per settings field, by the field's name.
#include <algorithm>
#include <cstring>
#include <string>

#include "shell/demo_layout.h"
#include "shell/layer_names.h"
#include "tools/kalv_pack/field_checks.h"
#include "tools/kalv_pack/pack_context.h"
#include "tools/kalv_pack/pack_error.h"
#include "tools/kalv_pack/toml_values.h"

namespace kalv::pack {
namespace {

// A text field: a string, or a list of byte values for text that is not
// UTF-8. It may fill its field completely: the player reads it bounded by the
// field's size, so a title of 28 characters keeps all 28.
void PackTextField(PackContext& ctx, const SettingField& field, const toml::node& node) {
  std::string text;
  if (node.is_array()) {
    const std::vector<uint8_t> bytes = ExpectByteList(node, field.name);
    text.assign(bytes.begin(), bytes.end());
  } else if (node.is_string()) {
    text = ExpectString(node, field.name);
  } else {
    Fail(node, std::string(field.name) + " must be a string, not " + TypeName(node));
  }
  if (text.find('\0') != std::string::npos) {
    Fail(node, std::string(field.name) + " contains a zero character, which would end it");
  }
  if (text.size() > field.size) {
    Fail(node, std::string(field.name) + " is " + std::to_string(text.size()) +
                   " bytes, the field holds " + std::to_string(field.size));
  }
  PutBytes(ctx.block, field.offset,
           std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// "Layer15On" for a layer whose key has another name: where its key is.
std::string LayerKeyHint(std::string_view key) {
  constexpr std::string_view kFront = "Layer", kBack = "On";
  if (key.size() <= kFront.size() + kBack.size() || !key.starts_with(kFront) || !key.ends_with(kBack)) return "";
  const std::string_view number = key.substr(kFront.size(), key.size() - kFront.size() - kBack.size());
  if (number.size() > 2 || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return "";
  }
  const int id = std::stoi(std::string(number));
  if (id >= kLayerNameCount) return "";
  return std::string(" (") + LayerLabel(id) + " is switched on by " + kLayerNames[id].on->name + ")";
}

}  // namespace

// An empty manifest still makes a show that opens and can be left: the
// fields with a default in shell/setting_fields.inc get it.
void PackDefaultSettings(PackContext& ctx) {
  for (const SettingField& f : kSettingFields) {
    if (f.manifest_default != 0) PutWord(ctx.block, f.offset, static_cast<uint32_t>(f.manifest_default));
  }
}

void PackSettings(PackContext& ctx, const toml::table& settings) {
  for (const auto& [key, node] : InSourceOrder(settings)) {
    const SettingField* field = FindSettingField(key);
    if (!field) {
      std::vector<std::string> names;
      for (const SettingField& f : kSettingFields) names.push_back(f.name);
      const std::string by_number = LayerKeyHint(key);
      Fail(*node, "unknown setting '" + key + "'" + (by_number.empty() ? DidYouMean(key, names) : by_number));
    }
    ctx.places[key] = LineOf(*node);
    if (field->type == FieldType::Text) {
      std::memset(ctx.block.data() + field->offset, 0, field->size);
      PackTextField(ctx, *field, *node);
    } else {
      const uint32_t word = ExpectWord(*node, key, WordKindOf(field->type));
      CheckInRange(ctx, *node, key, RangeOfSetting(key), word);
      PutWord(ctx.block, field->offset, word);
    }
  }
}

}  // namespace kalv::pack
