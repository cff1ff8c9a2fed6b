// Copying the settings into EngineSettings and the derived display values.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "shell/builtin_demo.h"
#include "shell/demo_description.h"
#include "shell/demo_layout.h"
#include "shell/engine_settings.h"

namespace kalv {
namespace {

// A block where every 32-bit settings field holds its own offset plus 1000, so a copy
// from the wrong place shows.
DemoDescription OffsetBlock() {
  DemoDescription d;
  for (uint32_t o = 0x08; o < setting::Title.offset; o += 4) d.WriteInt(o, static_cast<int32_t>(o + 1000));
  const std::string title = "A TITLE OF TWENTY-EIGHT CHRS";  // 28 characters, no zero
  std::copy(title.begin(), title.end(), d.bytes.begin() + setting::Title.offset);
  d.bytes[setting::Title.offset + 28] = '!';
  return d;
}

TEST(EngineSettingsCopy, LayerStepCopiesOnlyTheFlags) {
  const DemoDescription d = OffsetBlock();
  EngineSettings s;
  CopyLayerSettings(d, s);
  std::set<uint32_t> seen;
  for (const EngineSettingsMember& m : LayerSettingMembers()) {
    EXPECT_EQ(s.*m.member, static_cast<int32_t>(m.field.offset + 1000)) << m.field.name;
    seen.insert(m.field.offset);
  }
  // Every field from 0x08 to 0x78 is covered, plus the setup-dialog flag.
  for (uint32_t o = kLayerSettingsBegin; o < kLayerSettingsEnd; o += 4) EXPECT_TRUE(seen.count(o)) << o;
  EXPECT_TRUE(seen.count(setting::SetupDialogOn.offset));
  EXPECT_EQ(seen.size(), 30u);
  for (const EngineSettingsMember& m : DisplaySettingMembers()) EXPECT_EQ(s.*m.member, 0) << m.field.name;
  EXPECT_EQ(s.Title, "");
}

TEST(EngineSettingsCopy, DisplayStepCopiesDisplayFieldsAndTitle) {
  const DemoDescription d = OffsetBlock();
  EngineSettings s;
  CopyDisplaySettings(d, s);
  uint32_t expected_offset = kDisplaySettingsBegin;
  for (const EngineSettingsMember& m : DisplaySettingMembers()) {
    EXPECT_EQ(m.field.offset, expected_offset);
    EXPECT_EQ(s.*m.member, static_cast<int32_t>(m.field.offset + 1000)) << m.field.name;
    expected_offset += 4;
  }
  EXPECT_EQ(expected_offset, kDisplaySettingsEnd);
  EXPECT_EQ(s.Title, "A TITLE OF TWENTY-EIGHT CHRS");  // bounded at 28 bytes
  for (const EngineSettingsMember& m : LayerSettingMembers()) EXPECT_EQ(s.*m.member, 0) << m.field.name;
}

TEST(EngineSettingsCopy, EveryNumberFieldIsCopiedByExactlyOneStep) {
  // The title is copied on its own; every other settings field has one
  // member, filled either before or after the setup dialog, never twice.
  std::map<std::string, int> copies;
  for (const auto members : {LayerSettingMembers(), DisplaySettingMembers()}) {
    for (const EngineSettingsMember& m : members) ++copies[m.field.name];
  }
  for (const SettingField& f : kSettingFields) {
    if (f.type == FieldType::Text) continue;
    EXPECT_EQ(copies[f.name], 1) << f.name;
  }
  EXPECT_EQ(copies.size(), std::size(kSettingFields) - 1);
}

TEST(EngineSettingsDerived, BorderHeightRoundsHalfToEven) {
  struct Case {
    int32_t height;
    int32_t percent;
    int32_t border;
  };
  const Case cases[] = {
      {480, 2, 10},  // 9.6 in single precision
      {600, 2, 12},
      {480, 0, 0},
      {768, 5, 38},  // 38.4
      {250, 1, 2},   // exactly 2.5: down to even
      {350, 1, 4},   // exactly 3.5: up to even
      {150, 1, 2},   // exactly 1.5
      {50, 1, 0},    // exactly 0.5
      {480, -2, -10},
      {INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX, INT_MIN, INT_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeBorderHeight(c.height, c.percent), c.border) << c.height << " x " << c.percent;
  }
}

// The band between the borders never has a negative height: percents
// outside 0-49 are held to that range.
TEST(EngineSettingsDerived, BorderPercentIsHeldToZeroToFortyNine) {
  struct Case {
    int32_t percent;
    int32_t border;
  } cases[] = {{49, 235}, {50, 235}, {60, 235}, {INT_MAX, 235}, {-1, 0}, {INT_MIN, 0}, {2, 10}};
  for (const Case& c : cases) {
    EngineSettings s;
    s.BorderPercent = c.percent;
    ComputeDerived(s, 640, 480, 60);
    EXPECT_EQ(s.BorderHeight, c.border) << c.percent;
    EXPECT_EQ(s.BorderPercent, c.percent);  // the copy of the field itself stays
  }
}

TEST(EngineSettingsDerived, FrameRateAndScreen) {
  struct Case {
    int32_t frame_rate;
    int32_t desktop;
    int32_t effective;
  };
  const Case cases[] = {{60, 75, 60}, {0, 75, 75}, {0, 144, 144}, {50, 0, 50}, {0, 0, 60}, {0, -1, 60}};
  for (const Case& c : cases) {
    EngineSettings s;
    s.FrameRate = c.frame_rate;
    s.BorderPercent = 2;
    ComputeDerived(s, 800, 600, c.desktop);
    EXPECT_EQ(s.EffectiveFrameRate, c.effective) << c.frame_rate << " " << c.desktop;
    EXPECT_EQ(s.FrameRate, c.frame_rate);
    EXPECT_EQ(s.ScreenWidth, 800);
    EXPECT_EQ(s.ScreenHeight, 600);
    EXPECT_EQ(s.BorderHeight, 12);
  }
}

TEST(EngineSettingsDump, OneLinePerMember) {
  EngineSettings s;
  const DemoDescription d = DemoDescription::FromBytes(BuiltinDemoBlock());
  CopyLayerSettings(d, s);
  s.Depth = 32;
  CopyDisplaySettings(d, s);
  s.BackgroundColour = 0x00FF8040;
  s.Title = "MARIGOLD\x01\"";
  ComputeDerived(s, 640, 480, 75);
  const std::string dump = DumpSettings(s);
  for (const char* line :
       {"Layer3On = 0\n", "Layer11On = 1\n", "SetupDialogOn = 0\n", "DisplayMode = 1\n",
        "Width = 640\n", "BackgroundColour = 0x00FF8040\n", "FrameRate = 60\n",
        "QuadFiltering = 1\n", "Title = \"MARIGOLD\\x01\\x22\"\n", "ScreenWidth = 640\n",
        "ScreenHeight = 480\n", "Depth = 32\n", "BorderHeight = 10\n", "EffectiveFrameRate = 60\n"}) {
    EXPECT_NE(dump.find(line), std::string::npos) << line;
  }
  // Every member appears exactly once: 30 flags, 13 display fields, the title, 5 derived.
  size_t lines = 0;
  for (char c : dump) lines += c == '\n';
  EXPECT_EQ(lines, 49u);
  for (const SettingField& f : kSettingFields) {
    const std::string key = std::string(f.name) + " = ";
    const size_t at = dump.find(key);
    EXPECT_TRUE(at != std::string::npos && (at == 0 || dump[at - 1] == '\n')) << f.name;
  }
}

}  // namespace
}  // namespace kalv
