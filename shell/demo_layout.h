#pragma once
// The one table of the demo description's layout: where every settings field and every
// resource slot sits in the block, and how large it is. The player, the authoring tool
// (kalv-pack) and the effects all take their offsets from here, so no code elsewhere
// writes a raw offset.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace kalv {

// The block runs from the first byte of the magic to this offset.
constexpr uint32_t kDemoBlockSize = 0x472BF0;
// "KALVDAT" followed by a zero byte: 8 bytes at offset 0.
constexpr uint32_t kDemoMagicSize = 8;
// The magic, built at run time (shell/demo_magic.cpp): the player and the
// authoring tool must not hold it anywhere in their own bytes, or a program
// without an appended block would be taken for a description.
std::array<uint8_t, kDemoMagicSize> DemoMagic();

enum class FieldType { Int, Float, Colour, Flag, Text };

struct SettingField {
  const char* name;  // the field's role name, e.g. "Layer11On"
  uint32_t offset;
  FieldType type;
  uint32_t size;  // 4 for numbers, 28 for the title
  int32_t manifest_default = 0;  // what kalv-pack writes when a manifest leaves it out
};

// Image: a raw PNG/JPEG/BMP file or the same JCALG1-packed. Text: zero-terminated text,
// possibly after a few leading integers. Data: a structured or composite item (tables,
// chains, several images in a row). Params: a parameter block or a single number.
// Library: a library image. Music: the tune data. Name: a zero-terminated name whose
// first byte 0 means "none".
enum class SlotKind { Image, Text, Data, Params, Library, Music, Name };

struct SlotInfo {
  const char* role;  // UpperCamelCase name of the item by its role
  uint32_t offset;
  uint32_t capacity;
  SlotKind kind;
};

// ---------------------------------------------------------------------------------------
// Settings fields (forty-five 32-bit fields from 0x08, two of them unnamed, then the title),
// from the rows of shell/setting_fields.inc.
#define KALV_SETTING(NAME, OFFSET, TYPE, COPIED, DEFAULT) \
  inline constexpr SettingField NAME{#NAME, OFFSET, FieldType::TYPE, 4, DEFAULT};
#define KALV_SETTING_TEXT(NAME, OFFSET, SIZE) inline constexpr SettingField NAME{#NAME, OFFSET, FieldType::Text, SIZE};
namespace setting {
#include "shell/setting_fields.inc"
}  // namespace setting
#undef KALV_SETTING
#undef KALV_SETTING_TEXT

// Fields in block order.
inline constexpr SettingField kSettingFields[] = {
#define KALV_SETTING(NAME, OFFSET, TYPE, COPIED, DEFAULT) setting::NAME,
#define KALV_SETTING_TEXT(NAME, OFFSET, SIZE) setting::NAME,
#include "shell/setting_fields.inc"
#undef KALV_SETTING
#undef KALV_SETTING_TEXT
};

// The layer flags copied before the display opens, and the display fields copied after.
constexpr uint32_t kLayerSettingsBegin = 0x08;
constexpr uint32_t kLayerSettingsEnd = 0x7C;    // one past Layer23On
constexpr uint32_t kDisplaySettingsBegin = 0x88;
constexpr uint32_t kDisplaySettingsEnd = 0xBC;  // one past QuadFiltering

// ---------------------------------------------------------------------------------------
// Items after the title and the resource slots, in block order.
namespace slot {
// Items that follow the title inside the settings area.
inline constexpr SlotInfo SplashImage{"SplashImage", 0x0D8, 3080, SlotKind::Image};
inline constexpr SlotInfo FunctionKeyParams{"FunctionKeyParams", 0xCE0, 12, SlotKind::Params};
inline constexpr SlotInfo PluginStartupExport{"PluginStartupExport", 0xCEC, 24, SlotKind::Name};
inline constexpr SlotInfo PluginShutdownExport{"PluginShutdownExport", 0xD04, 24, SlotKind::Name};
inline constexpr SlotInfo FunctionKeyTable{"FunctionKeyTable", 0xD1C, 12 * 360, SlotKind::Data};
constexpr uint32_t kFunctionKeyCount = 12;
constexpr uint32_t kFunctionKeyEntrySize = 360;
constexpr uint32_t kFunctionKeyTunePathOffset = 0x60;  // within an entry
constexpr uint32_t kFunctionKeyTunePathSize = 0x164 - 0x60;
// The texts of an entry (zero-terminated within their fields): what the
// display shows while the entry is off and on, its kind ("#SUB", "#DAT" or a
// plugin export's name) and its value, which is where the tune path goes.
constexpr uint32_t kFunctionKeyOffTextOffset = 0x00;
constexpr uint32_t kFunctionKeyOnTextOffset = 0x20;
constexpr uint32_t kFunctionKeyKindOffset = 0x40;
constexpr uint32_t kFunctionKeyShortTextSize = 0x20;  // off, on and kind
constexpr uint32_t kFunctionKeyValueOffset = kFunctionKeyTunePathOffset;
constexpr uint32_t kFunctionKeyValueSize = kFunctionKeyTunePathSize;

// Resource slots.
inline constexpr SlotInfo FunctionKeyFont{"FunctionKeyFont", 0x1DFC, 65536, SlotKind::Image};
inline constexpr SlotInfo PluginSize{"PluginSize", 0x11DFC, 4, SlotKind::Params};
inline constexpr SlotInfo PluginModule{"PluginModule", 0x11E00, 65544, SlotKind::Library};
inline constexpr SlotInfo DesktopParams{"DesktopParams", 0x21E08, 16, SlotKind::Params};
inline constexpr SlotInfo DesktopImage{"DesktopImage", 0x21E18, 262152, SlotKind::Image};
inline constexpr SlotInfo EqualizerParams{"EqualizerParams", 0x61E20, 40, SlotKind::Params};
inline constexpr SlotInfo SpectrumModule{"SpectrumModule", 0x61E48, 5120, SlotKind::Library};
inline constexpr SlotInfo EqualizerTexture{"EqualizerTexture", 0x63248, 5128, SlotKind::Image};
inline constexpr SlotInfo Layer5ShapeName{"Layer5ShapeName", 0x64650, 12, SlotKind::Name};
inline constexpr SlotInfo Layer5Params{"Layer5Params", 0x6465C, 40, SlotKind::Params};
inline constexpr SlotInfo Layer13Params{"Layer13Params", 0x64684, 32, SlotKind::Params};
inline constexpr SlotInfo Layer13ObjectParams{"Layer13ObjectParams", 0x646A4, 16, SlotKind::Params};
inline constexpr SlotInfo Layer13Text{"Layer13Text", 0x646B4, 10248, SlotKind::Text};
inline constexpr SlotInfo ExitDocument{"ExitDocument", 0x66EBC, 268, SlotKind::Name};
inline constexpr SlotInfo MusicModule{"MusicModule", 0x66FC8, 499720, SlotKind::Library};
inline constexpr SlotInfo Layer21Params{"Layer21Params", 0xE0FD0, 28, SlotKind::Params};
inline constexpr SlotInfo Layer21Text{"Layer21Text", 0xE0FEC, 260, SlotKind::Text};
inline constexpr SlotInfo Layer21Data{"Layer21Data", 0xE10F0, 1032, SlotKind::Data};
inline constexpr SlotInfo LateEffectParams{"LateEffectParams", 0xE14F8, 20, SlotKind::Params};
inline constexpr SlotInfo Reserved{"Reserved", 0xE150C, 8, SlotKind::Data};
inline constexpr SlotInfo Layer3Params{"Layer3Params", 0xE1514, 36, SlotKind::Params};
inline constexpr SlotInfo Layer3Image{"Layer3Image", 0xE1538, 10248, SlotKind::Image};
inline constexpr SlotInfo Layer4Params{"Layer4Params", 0xE3D40, 8, SlotKind::Params};
inline constexpr SlotInfo Layer4Image{"Layer4Image", 0xE3D48, 5128, SlotKind::Image};
inline constexpr SlotInfo Layer2Params{"Layer2Params", 0xE5150, 76, SlotKind::Params};
inline constexpr SlotInfo Layer0Params{"Layer0Params", 0xE519C, 36, SlotKind::Params};
inline constexpr SlotInfo Layer17Params{"Layer17Params", 0xE51C0, 28, SlotKind::Params};
inline constexpr SlotInfo Layer17ParamsMore{"Layer17ParamsMore", 0xE51DC, 8, SlotKind::Params};
inline constexpr SlotInfo TextPageTexts{"TextPageTexts", 0xE51E4, 40968, SlotKind::Data};
constexpr uint32_t kTextPageCount = 8;
constexpr uint32_t kTextPageSize = 5120;
inline constexpr SlotInfo WaveScroller1{"WaveScroller1", 0xEF1EC, 5120, SlotKind::Text};
inline constexpr SlotInfo WaveScroller2{"WaveScroller2", 0xF05EC, 5128, SlotKind::Text};
inline constexpr SlotInfo TimelineHeader{"TimelineHeader", 0xF19F4, 16, SlotKind::Params};
inline constexpr SlotInfo TimelineEntries{"TimelineEntries", 0xF1A04, 408, SlotKind::Data};
inline constexpr SlotInfo SequenceScript{"SequenceScript", 0xF1B9C, 5128, SlotKind::Data};
inline constexpr SlotInfo CharsetA{"CharsetA", 0xF2FA4, 65544, SlotKind::Image};
inline constexpr SlotInfo CharsetB{"CharsetB", 0x102FAC, 65544, SlotKind::Image};
inline constexpr SlotInfo CharsetC{"CharsetC", 0x112FB4, 65544, SlotKind::Image};
inline constexpr SlotInfo Layer22Charset{"Layer22Charset", 0x122FBC, 65544, SlotKind::Image};
inline constexpr SlotInfo ColourBarImages{"ColourBarImages", 0x132FC4, 15360, SlotKind::Data};
constexpr uint32_t kColourBarImageSize = 5120;
inline constexpr SlotInfo Layer22Background{"Layer22Background", 0x136BC4, 5128, SlotKind::Image};
inline constexpr SlotInfo Layer9Params{"Layer9Params", 0x137FCC, 60, SlotKind::Params};
inline constexpr SlotInfo Layer9Image{"Layer9Image", 0x138008, 511732, SlotKind::Image};
inline constexpr SlotInfo Layer9Picture{"Layer9Picture", 0x1B8008, 5128, SlotKind::Image};
inline constexpr SlotInfo Layer1Params{"Layer1Params", 0x1B9410, 24, SlotKind::Params};
inline constexpr SlotInfo Layer1Image{"Layer1Image", 0x1B9428, 262152, SlotKind::Image};
inline constexpr SlotInfo Layer14Params{"Layer14Params", 0x1F9430, 8, SlotKind::Params};
inline constexpr SlotInfo Layer14Image{"Layer14Image", 0x1F9438, 262152, SlotKind::Image};
inline constexpr SlotInfo Layer22Params{"Layer22Params", 0x239440, 16, SlotKind::Params};
inline constexpr SlotInfo Layer22ParamsMore{"Layer22ParamsMore", 0x239450, 8, SlotKind::Params};
inline constexpr SlotInfo Layer22ParamsLast{"Layer22ParamsLast", 0x239458, 12, SlotKind::Params};
constexpr uint32_t kLayer22ParamsBlockSize = 36;  // the three items above read as one block
inline constexpr SlotInfo Layer22Text{"Layer22Text", 0x239464, 81928, SlotKind::Text};
inline constexpr SlotInfo Layer18Params{"Layer18Params", 0x24D46C, 44, SlotKind::Params};
inline constexpr SlotInfo Layer18ParamsMore{"Layer18ParamsMore", 0x24D498, 60, SlotKind::Params};
inline constexpr SlotInfo Layer6Params{"Layer6Params", 0x24D4D4, 52, SlotKind::Params};
inline constexpr SlotInfo Layer6Objects{"Layer6Objects", 0x24D508, 131080, SlotKind::Data};
inline constexpr SlotInfo Layer23Params{"Layer23Params", 0x26D510, 32, SlotKind::Params};
inline constexpr SlotInfo Layer23ParamsMore{"Layer23ParamsMore", 0x26D530, 416, SlotKind::Params};
inline constexpr SlotInfo Layer23Pictures{"Layer23Pictures", 0x26D6D0, 524296, SlotKind::Data};
inline constexpr SlotInfo Layer7Params{"Layer7Params", 0x2ED6D8, 44, SlotKind::Params};
inline constexpr SlotInfo Layer7Image{"Layer7Image", 0x2ED704, 65544, SlotKind::Image};
inline constexpr SlotInfo Layer19Params{"Layer19Params", 0x2FD70C, 24, SlotKind::Params};
inline constexpr SlotInfo Layer19ParamsMore{"Layer19ParamsMore", 0x2FD724, 8, SlotKind::Params};
inline constexpr SlotInfo Layer20Params{"Layer20Params", 0x2FD72C, 16, SlotKind::Params};
inline constexpr SlotInfo Layer20Image{"Layer20Image", 0x2FD73C, 5128, SlotKind::Image};
inline constexpr SlotInfo Layer16Params{"Layer16Params", 0x2FEB44, 16, SlotKind::Params};
// Its first integer is the 3D letterbox flag read by the shell.
inline constexpr SlotInfo Layer16ParamsMore{"Layer16ParamsMore", 0x2FEB54, 60, SlotKind::Params};
inline constexpr SlotInfo Layer16Texture{"Layer16Texture", 0x2FEB90, 262152, SlotKind::Image};
inline constexpr SlotInfo Layer8Params{"Layer8Params", 0x33EB98, 48, SlotKind::Params};
inline constexpr SlotInfo Layer8Objects{"Layer8Objects", 0x33EBC8, 131080, SlotKind::Data};
inline constexpr SlotInfo Layer8Textures{"Layer8Textures", 0x35EBD0, 81928, SlotKind::Data};
constexpr uint32_t kBobTextureCount = 8;
constexpr uint32_t kBobTextureSize = 10240;
inline constexpr SlotInfo MusicTimeLimit{"MusicTimeLimit", 0x372BD8, 4, SlotKind::Params};
inline constexpr SlotInfo MusicFirstTune{"MusicFirstTune", 0x372BDC, 4, SlotKind::Params};
inline constexpr SlotInfo MusicLength{"MusicLength", 0x372BE0, 4, SlotKind::Params};
inline constexpr SlotInfo MusicData{"MusicData", 0x372BE4, 270615, SlotKind::Music};
inline constexpr SlotInfo DeleteTempFolder{"DeleteTempFolder", 0x472BEC, 4, SlotKind::Params};
}  // namespace slot

inline constexpr SlotInfo kSlots[] = {
    slot::SplashImage,      slot::FunctionKeyParams, slot::PluginStartupExport,
    slot::PluginShutdownExport, slot::FunctionKeyTable, slot::FunctionKeyFont,
    slot::PluginSize,       slot::PluginModule,      slot::DesktopParams,
    slot::DesktopImage,     slot::EqualizerParams,   slot::SpectrumModule,
    slot::EqualizerTexture, slot::Layer5ShapeName,   slot::Layer5Params,
    slot::Layer13Params,    slot::Layer13ObjectParams, slot::Layer13Text,
    slot::ExitDocument,     slot::MusicModule,       slot::Layer21Params,
    slot::Layer21Text,      slot::Layer21Data,       slot::LateEffectParams,
    slot::Reserved,         slot::Layer3Params,      slot::Layer3Image,
    slot::Layer4Params,     slot::Layer4Image,       slot::Layer2Params,
    slot::Layer0Params,     slot::Layer17Params,     slot::Layer17ParamsMore,
    slot::TextPageTexts,    slot::WaveScroller1,     slot::WaveScroller2,
    slot::TimelineHeader,   slot::TimelineEntries,   slot::SequenceScript,
    slot::CharsetA,         slot::CharsetB,          slot::CharsetC,
    slot::Layer22Charset,   slot::ColourBarImages,   slot::Layer22Background,
    slot::Layer9Params,     slot::Layer9Image,       slot::Layer9Picture,
    slot::Layer1Params,     slot::Layer1Image,       slot::Layer14Params,
    slot::Layer14Image,     slot::Layer22Params,     slot::Layer22ParamsMore,
    slot::Layer22ParamsLast, slot::Layer22Text,      slot::Layer18Params,
    slot::Layer18ParamsMore, slot::Layer6Params,     slot::Layer6Objects,
    slot::Layer23Params,    slot::Layer23ParamsMore, slot::Layer23Pictures,
    slot::Layer7Params,     slot::Layer7Image,       slot::Layer19Params,
    slot::Layer19ParamsMore, slot::Layer20Params,    slot::Layer20Image,
    slot::Layer16Params,    slot::Layer16ParamsMore, slot::Layer16Texture,
    slot::Layer8Params,     slot::Layer8Objects,     slot::Layer8Textures,
    slot::MusicTimeLimit,   slot::MusicFirstTune,    slot::MusicLength,
    slot::MusicData,        slot::DeleteTempFolder,
};

constexpr bool LayoutNamesEqual(const char* a, std::string_view b) {
  return std::string_view(a) == b;
}

// nullptr when no field has that name.
constexpr const SettingField* FindSettingField(std::string_view name) {
  for (const SettingField& f : kSettingFields) {
    if (LayoutNamesEqual(f.name, name)) return &f;
  }
  return nullptr;
}

// nullptr when no slot has that role.
constexpr const SlotInfo* FindSlot(std::string_view role) {
  for (const SlotInfo& s : kSlots) {
    if (LayoutNamesEqual(s.role, role)) return &s;
  }
  return nullptr;
}

// The layout must be in block order, free of overlaps and inside the block; the settings
// fields must end before the first item after the title.
constexpr bool LayoutIsConsistent() {
  uint32_t end = kDemoMagicSize;
  for (const SettingField& f : kSettingFields) {
    if (f.offset < end || f.size == 0) return false;
    end = f.offset + f.size;
  }
  for (const SlotInfo& s : kSlots) {
    if (s.offset < end || s.capacity == 0) return false;
    if (s.capacity > kDemoBlockSize || s.offset > kDemoBlockSize - s.capacity) return false;
    end = s.offset + s.capacity;
  }
  return true;
}
static_assert(LayoutIsConsistent(), "demo layout items overlap or leave the block");
static_assert(std::size(kSettingFields) == 44);
static_assert(slot::DeleteTempFolder.offset + slot::DeleteTempFolder.capacity == kDemoBlockSize);

}  // namespace kalv
