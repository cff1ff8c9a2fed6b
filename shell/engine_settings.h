#pragma once
// EngineSettings: the copy of the settings block every effect reads, plus the display
// values derived once the display is open.
#include <cstdint>
#include <span>
#include <string>

namespace kalv {

struct DemoDescription;
struct SettingField;

struct EngineSettings {
  // One member per settings field (shell/setting_fields.inc).
#define KALV_SETTING(NAME, OFFSET, TYPE, COPIED, DEFAULT) int32_t NAME = 0;
#define KALV_SETTING_TEXT(NAME, OFFSET, SIZE) std::string NAME;
#include "shell/setting_fields.inc"
#undef KALV_SETTING
#undef KALV_SETTING_TEXT

  // Derived once the display is open.
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  int32_t Depth = 0;  // 32, or 16 after "Low Quality"
  int32_t BorderHeight = 0;
  int32_t EffectiveFrameRate = 0;  // FrameRate, or the desktop's refresh rate when 0
};

// One settings field and the member it is copied into.
struct EngineSettingsMember {
  const SettingField& field;
  int32_t EngineSettings::*member;
};
// The flags from 0x08 to 0x78 (and SetupDialogOn), then the display fields 0x88 to 0xB8.
std::span<const EngineSettingsMember> LayerSettingMembers();
std::span<const EngineSettingsMember> DisplaySettingMembers();

// Start-up step 1: the layer and feature flags.
void CopyLayerSettings(const DemoDescription& demo, EngineSettings& s);
// Start-up step 4: the display settings and the title.
void CopyDisplaySettings(const DemoDescription& demo, EngineSettings& s);

// ScreenHeight x 0.01 x BorderPercent in single precision, rounded to nearest, ties to
// even, clamped to the 32-bit range.
int32_t ComputeBorderHeight(int32_t screen_height, int32_t border_percent);
// ComputeDerived holds BorderPercent to 0 up to this, so the band between the
// borders always has a height.
constexpr int32_t kMaxBorderPercent = 49;
// Sets ScreenWidth, ScreenHeight, BorderHeight and EffectiveFrameRate. A desktop that
// reports no refresh rate (0 or less) counts as 60 Hz.
void ComputeDerived(EngineSettings& s, int32_t screen_width, int32_t screen_height,
                    int32_t desktop_refresh);

// One "Name = value" line per member, derived ones included.
std::string DumpSettings(const EngineSettings& s);

}  // namespace kalv
