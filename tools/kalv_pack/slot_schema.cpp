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
const std::vector<ParamField>& ExpandedFields() {
  static const std::vector<ParamField> fields = [] {
    std::vector<ParamField> out;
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

// Word types of mixed parameter blocks, 'f' for a float; words past the end
// of a pattern are integers.
struct WordPattern {
  const char* role;
  const char* words;
};
constexpr WordPattern kWordPatterns[] = {
    {"Layer5Params", "iiifffff"},       // 3 integers, 5 floats
    {"Layer13ObjectParams", "fiii"},    // 1 float, 3 integers
    {"Layer3Params", "iiifffffi"},      // 3 integers, 5 floats, 1 integer
    {"Layer0Params", "iifiiii"},        // 2 integers, 1 float, 4 integers
    {"Layer6Params", "ffffffffffffi"},  // 12 floats, 1 integer
    {"Layer8Params", "ffffffffffff"},   // 12 floats
};

}  // namespace

SlotSchema SchemaOf(const SlotInfo& slot) {
  const std::string_view role = slot.role;
  SlotSchema s;
  if (role == slot::TimelineHeader.role || role == slot::TimelineEntries.role) {
    s.form = SlotForm::Timeline;
  } else if (role == slot::WaveScroller1.role || role == slot::WaveScroller2.role) {
    s.form = SlotForm::Text;
    s.leading_ints = 5;
  } else if (role == slot::FunctionKeyTable.role) {
    s.form = SlotForm::KeyTable;
  } else if (role == slot::SequenceScript.role) {
    s.form = SlotForm::Blob;  // 4-byte commands, not text
  } else if (role == slot::TextPageTexts.role) {
    s.form = SlotForm::Items;
    s.item_count = slot::kTextPageCount;
    s.item_stride = slot::kTextPageSize;
    s.item_form = SlotForm::Text;
    s.item_leading_ints = 7;
    s.item_role = kTextPageRole;
  } else if (role == slot::ColourBarImages.role) {
    s.form = SlotForm::Items;
    s.item_count = slot::ColourBarImages.capacity / slot::kColourBarImageSize;
    s.item_stride = slot::kColourBarImageSize;
    s.item_form = SlotForm::Image;
  } else if (role == slot::Layer8Textures.role) {
    s.form = SlotForm::Items;
    s.item_count = slot::kBobTextureCount;
    s.item_stride = slot::kBobTextureSize;
    s.item_form = SlotForm::Image;
  } else if (role == slot::Layer13Text.role) {
    // Lines end with CR LF; the byte 1 ends the text.
    s.form = SlotForm::Lines;
    s.line_end = "\r\n";
    s.line_end_size = 2;
    s.text_end = 1;
  } else if (role == slot::Layer22Text.role) {
    // Lines end with a zero byte; a byte of 92-127 ends the text.
    s.form = SlotForm::Lines;
    s.line_end = "";
    s.line_end_size = 1;
    s.text_end = 127;
  } else if (role == slot::Layer18ParamsMore.role) {
    s.form = SlotForm::Text;  // the figure-eight's text
  } else if (role == slot::Layer21Data.role) {
    s.form = SlotForm::Path;
    s.packable = true;
  } else if (role == slot::Layer6Objects.role || role == slot::Layer8Objects.role) {
    s.form = SlotForm::Chain;
  } else {
    switch (slot.kind) {
      case SlotKind::Image: s.form = SlotForm::Image; s.packable = true; break;
      case SlotKind::Library:
        s.form = SlotForm::Library;
        s.packable = role != slot::SpectrumModule.role;  // loaded as it is
        break;
      case SlotKind::Music: s.form = SlotForm::Music; s.packable = true; break;
      case SlotKind::Text: s.form = SlotForm::Text; break;
      case SlotKind::Name: s.form = SlotForm::Name; break;
      case SlotKind::Params: s.form = SlotForm::Params; break;
      case SlotKind::Data: s.form = SlotForm::Blob; break;
    }
  }
  if (s.form == SlotForm::Items && s.item_form == SlotForm::Image) s.packable = true;
  return s;
}

std::vector<ParamField> ParamFieldsOf(std::string_view role) {
  std::vector<ParamField> out;
  for (const ParamField& f : ExpandedFields()) {
    if (role == f.role) out.push_back(f);
  }
  return out;
}

const ParamField* FindParamField(std::string_view role, std::string_view name) {
  for (const ParamField& f : ExpandedFields()) {
    if (role == f.role && name == f.name) return &f;
  }
  return nullptr;
}

bool WordIsFloat(std::string_view role, uint32_t index) {
  for (const WordPattern& p : kWordPatterns) {
    if (role != p.role) continue;
    const std::string_view words = p.words;
    return index < words.size() && words[index] == 'f';
  }
  for (const ParamField& f : ExpandedFields()) {
    if (role == f.role && f.offset == index * 4) return f.type == FieldType::Float;
  }
  return false;
}

}  // namespace kalv::pack
