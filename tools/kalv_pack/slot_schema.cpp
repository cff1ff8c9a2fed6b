// The slot schema table of kalv-pack.
#include "tools/kalv_pack/slot_schema.h"

#include <string_view>

namespace kalv::pack {
namespace {

// Named fields. A row per field; offsets are within the slot.
constexpr ParamField kParamFields[] = {
    // Timeline header and one timeline entry.
    {"TimelineHeader", "LoopLength", 0, FieldType::Int},
    {"TimelineHeader", "TickLength", 4, FieldType::Int},
    {"TimelineHeader", "FadeBetweenRounds", 12, FieldType::Flag},
    {"TimelineEntry", "Layer", 0, FieldType::Int},
    {"TimelineEntry", "TakesPart", 4, FieldType::Flag},
    {"TimelineEntry", "StartTick", 8, FieldType::Int},
    {"TimelineEntry", "EndTick", 12, FieldType::Int},
    // Mirrored picture scroller (layer 1).
    {"Layer1Params", "XSpeed", 0, FieldType::Int},
    {"Layer1Params", "XMode", 4, FieldType::Int},
    {"Layer1Params", "YSpeed", 8, FieldType::Int},
    {"Layer1Params", "YMode", 12, FieldType::Int},
    {"Layer1Params", "Mirror", 16, FieldType::Flag},
    {"Layer1Params", "Placement", 20, FieldType::Int},
    // Wave scrollers: the five integers before the scroll text.
    {"WaveScroller1", "Amplitude", 0, FieldType::Int},
    {"WaveScroller1", "WaveSpeed", 4, FieldType::Int},
    {"WaveScroller1", "Top", 8, FieldType::Int},
    {"WaveScroller1", "ScrollSpeed", 12, FieldType::Int},
    {"WaveScroller1", "BarSpeed", 16, FieldType::Int},
    {"WaveScroller2", "Amplitude", 0, FieldType::Int},
    {"WaveScroller2", "WaveSpeed", 4, FieldType::Int},
    {"WaveScroller2", "Top", 8, FieldType::Int},
    {"WaveScroller2", "ScrollSpeed", 12, FieldType::Int},
    {"WaveScroller2", "BarSpeed", 16, FieldType::Int},
    // Late effect: its first integer is the timeline tick it starts at.
    {"LateEffectParams", "StartTick", 0, FieldType::Int},
    // The 3D letterbox flag read by the shell.
    {"Layer16ParamsMore", "Letterbox", 0, FieldType::Flag},
};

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
  } else if (role == slot::SequenceScript.role) {
    s.form = SlotForm::Blob;  // 4-byte commands, not text
  } else if (role == slot::TextPageTexts.role) {
    s.form = SlotForm::Items;
    s.item_count = slot::kTextPageCount;
    s.item_stride = slot::kTextPageSize;
    s.item_form = SlotForm::Text;
    s.item_leading_ints = 7;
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
  for (const ParamField& f : kParamFields) {
    if (role == f.role) out.push_back(f);
  }
  return out;
}

const ParamField* FindParamField(std::string_view role, std::string_view name) {
  for (const ParamField& f : kParamFields) {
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
  for (const ParamField& f : kParamFields) {
    if (role == f.role && f.offset == index * 4) return f.type == FieldType::Float;
  }
  return false;
}

}  // namespace kalv::pack
