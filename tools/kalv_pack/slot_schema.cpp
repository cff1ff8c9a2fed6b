// The slot schema table of kalv-pack.
#include "tools/kalv_pack/slot_schema.h"

#include <string_view>

namespace kalv::pack {
namespace {

// The layer-23 blocks repeat one layout per object, so their rows are spelt
// once here: "Picture<n>Offset" in Layer23Params and "Object<n><Field>" for
// the thirteen fields of object n's record in Layer23ParamsMore.
#define KALV_PICTURE_OFFSET_FIELD(n) {"Layer23Params", "Picture" #n "Offset", 4 * (n), FieldType::Int}
#define KALV_PICTURE_OBJECT_FIELDS(n)                                                        \
  {"Layer23ParamsMore", "Object" #n "On", 52 * (n) + 0x00, FieldType::Flag},                \
      {"Layer23ParamsMore", "Object" #n "X", 52 * (n) + 0x04, FieldType::Float},            \
      {"Layer23ParamsMore", "Object" #n "Y", 52 * (n) + 0x08, FieldType::Float},            \
      {"Layer23ParamsMore", "Object" #n "Animated", 52 * (n) + 0x0C, FieldType::Flag},      \
      {"Layer23ParamsMore", "Object" #n "FrameCount", 52 * (n) + 0x10, FieldType::Int},     \
      {"Layer23ParamsMore", "Object" #n "FrameTime", 52 * (n) + 0x14, FieldType::Int},      \
      {"Layer23ParamsMore", "Object" #n "FirstFrame", 52 * (n) + 0x18, FieldType::Int},     \
      {"Layer23ParamsMore", "Object" #n "EndFrame", 52 * (n) + 0x1C, FieldType::Int},       \
      {"Layer23ParamsMore", "Object" #n "Alpha", 52 * (n) + 0x20, FieldType::Int},          \
      {"Layer23ParamsMore", "Object" #n "Scale", 52 * (n) + 0x24, FieldType::Float},        \
      {"Layer23ParamsMore", "Object" #n "Angle", 52 * (n) + 0x28, FieldType::Float},        \
      {"Layer23ParamsMore", "Object" #n "Motion", 52 * (n) + 0x2C, FieldType::Int},         \
      {"Layer23ParamsMore", "Object" #n "Speed", 52 * (n) + 0x30, FieldType::Float}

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
    // Late effect (the interference screen): the timeline tick it starts
    // at, its length, the frozen picture's transparent colour, the stripe
    // colour limit or bar colour, and the mode (1 stripes, 2 progress bar).
    {"LateEffectParams", "StartTick", 0, FieldType::Int},
    {"LateEffectParams", "Seconds", 4, FieldType::Int},
    {"LateEffectParams", "KeyColour", 8, FieldType::Colour},
    {"LateEffectParams", "Colour", 12, FieldType::Colour},
    {"LateEffectParams", "Mode", 16, FieldType::Int},
    // Picture objects (layer 23): where each object's image starts inside
    // the picture area (Layer23Pictures), then eight 52-byte object records.
    KALV_PICTURE_OFFSET_FIELD(0), KALV_PICTURE_OFFSET_FIELD(1), KALV_PICTURE_OFFSET_FIELD(2),
    KALV_PICTURE_OFFSET_FIELD(3), KALV_PICTURE_OFFSET_FIELD(4), KALV_PICTURE_OFFSET_FIELD(5),
    KALV_PICTURE_OFFSET_FIELD(6), KALV_PICTURE_OFFSET_FIELD(7),
    KALV_PICTURE_OBJECT_FIELDS(0), KALV_PICTURE_OBJECT_FIELDS(1), KALV_PICTURE_OBJECT_FIELDS(2),
    KALV_PICTURE_OBJECT_FIELDS(3), KALV_PICTURE_OBJECT_FIELDS(4), KALV_PICTURE_OBJECT_FIELDS(5),
    KALV_PICTURE_OBJECT_FIELDS(6), KALV_PICTURE_OBJECT_FIELDS(7),
    // The 3D letterbox flag read by the shell.
    {"Layer16ParamsMore", "Letterbox", 0, FieldType::Flag},
};

#undef KALV_PICTURE_OBJECT_FIELDS
#undef KALV_PICTURE_OFFSET_FIELD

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
