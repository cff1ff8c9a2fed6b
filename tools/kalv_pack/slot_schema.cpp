// The slot schema table of kalv-pack.
#include "tools/kalv_pack/slot_schema.h"

#include <string_view>

namespace kalv::pack {
namespace {

// The named fields of every block, from the player's field table: plain
// fields as they are, the fields of repeated records once per record
// ("Object3X"), and the fields of timeline entries, text pages and
// function-key entries under "TimelineEntry", "TextPage" and
// "FunctionKeyEntry" with their offsets inside one entry or page (the
// manifest gives them as lists of tables).
const std::vector<ManifestField>& ExpandedFields() {
  static const std::vector<ManifestField> fields = [] {
    std::vector<ManifestField> out;
    for (const kalv::ParamField& f : kParamFields) {
      if (f.record == nullptr) {
        out.push_back({f.block->role, f.name, f.offset, f.type, f.meaning, &f});
      } else if (f.record == &field::TimelineEntries::Entry::kRun) {
        out.push_back({kTimelineEntryRole, f.name, f.offset, f.type, f.meaning, &f});
      } else if (f.record == &field::TextPageTexts::Page::kRun) {
        out.push_back({kTextPageRole, f.name, f.offset, f.type, f.meaning, &f});
      } else if (f.record == &field::FunctionKeyTable::Entry::kRun) {
        out.push_back({kFunctionKeyEntryRole, f.name, f.offset, f.type, f.meaning, &f});
      } else {
        for (uint32_t n = 0; n < f.record->count; ++n) {
          out.push_back({f.block->role, std::string(f.record->name) + std::to_string(n) + f.name, f.OffsetIn(n),
                         f.type, f.meaning, &f});
        }
      }
    }
    return out;
  }();
  return fields;
}

// The slots whose form is not the one their kind gives (FormOfKind), and
// the details of each form.
struct SlotFormRow {
  const SlotInfo* slot;
  SlotSchema schema;
};
const SlotFormRow kSlotForms[] = {
    {&slot::TimelineHeader, {.form = SlotForm::Timeline}},
    {&slot::TimelineEntries, {.form = SlotForm::Timeline}},
    {&slot::WaveScroller1, {.form = SlotForm::Text, .leading_ints = 5}},
    {&slot::WaveScroller2, {.form = SlotForm::Text, .leading_ints = 5}},
    {&slot::FunctionKeyTable, {.form = SlotForm::KeyTable}},
    {&slot::SequenceScript, {.form = SlotForm::Script}},
    {&slot::TextPageTexts,
     {.form = SlotForm::Items,
      .item_count = slot::kTextPageCount,
      .item_stride = slot::kTextPageSize,
      .item_form = SlotForm::Text,
      .item_leading_ints = 7,
      .item_role = kTextPageRole}},
    {&slot::ColourBarImages,
     {.form = SlotForm::Items,
      .packable = true,
      .item_count = slot::ColourBarImages.capacity / slot::kColourBarImageSize,
      .item_stride = slot::kColourBarImageSize}},
    {&slot::Layer8Textures,
     {.form = SlotForm::Items, .packable = true, .item_count = slot::kBobTextureCount, .item_stride = slot::kBobTextureSize}},
    // Lines end with CR LF; the byte 1 ends the text.
    {&slot::Layer13Text, {.form = SlotForm::Lines, .line_end = "\r\n", .line_end_size = 2, .text_end = 1}},
    // Lines end with a zero byte; a byte of 92-127 ends the text.
    {&slot::Layer22Text, {.form = SlotForm::Lines, .line_end = "", .line_end_size = 1, .text_end = 127}},
    {&slot::Layer18ParamsMore, {.form = SlotForm::Text}},  // the figure-eight's text
    {&slot::Layer21Data, {.form = SlotForm::Path, .packable = true}},
    {&slot::Layer6Objects, {.form = SlotForm::Chain}},
    {&slot::Layer8Objects, {.form = SlotForm::Chain}},
    {&slot::Layer23Pictures, {.form = SlotForm::Pictures}},
    {&slot::SpectrumModule, {.form = SlotForm::Library}},  // loaded as it is, never packed
    {&slot::PluginModule, {.form = SlotForm::Library, .packable = true, .length_slot = &slot::PluginSize}},
    {&slot::MusicData, {.form = SlotForm::Music, .packable = true, .length_slot = &slot::MusicLength}},
};

SlotSchema FormOfKind(SlotKind kind) {
  switch (kind) {
    case SlotKind::Image: return {.form = SlotForm::Image, .packable = true};
    case SlotKind::Library: return {.form = SlotForm::Library, .packable = true};
    case SlotKind::Music: return {.form = SlotForm::Music, .packable = true};
    case SlotKind::Text: return {.form = SlotForm::Text};
    case SlotKind::Name: return {.form = SlotForm::Name};
    case SlotKind::Params: return {.form = SlotForm::Params};
    case SlotKind::Data: return {.form = SlotForm::Blob};
  }
  return {};
}

}  // namespace

SlotSchema SchemaOf(const SlotInfo& slot) {
  for (const SlotFormRow& row : kSlotForms) {
    if (row.slot->offset == slot.offset) return row.schema;
  }
  return FormOfKind(slot.kind);
}

std::vector<ManifestField> ManifestFieldsOf(std::string_view role) {
  std::vector<ManifestField> out;
  for (const ManifestField& f : ExpandedFields()) {
    if (role == f.role) out.push_back(f);
  }
  return out;
}

const ManifestField* FindManifestField(std::string_view role, std::string_view name) {
  for (const ManifestField& f : ExpandedFields()) {
    if (role == f.role && name == f.name) return &f;
  }
  return nullptr;
}

bool WordIsFloat(std::string_view role, uint32_t index) {
  for (const ManifestField& f : ExpandedFields()) {
    if (role == f.role && f.offset == index * 4) return f.type == FieldType::Float;
  }
  return false;
}

}  // namespace kalv::pack
