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
  // Layer and feature flags (copied before the setup dialog runs).
  int32_t Layer3On = 0;
  int32_t Layer11On = 0;
  int32_t Layer12On = 0;
  int32_t Layer4On = 0;
  int32_t Layer2On = 0;
  int32_t Layer0On = 0;
  int32_t MusicOn = 0;
  int32_t Layer9On = 0;
  int32_t Layer1On = 0;
  int32_t Layer10On = 0;
  int32_t Layer8On = 0;
  int32_t Layer13On = 0;
  int32_t Layer5On = 0;
  int32_t Layer6On = 0;
  int32_t Layer7On = 0;
  int32_t Layer14On = 0;
  int32_t EqualizerOn = 0;
  int32_t DesktopModeOn = 0;
  int32_t FadeOn = 0;
  int32_t Layer16On = 0;
  int32_t FunctionKeysOn = 0;
  int32_t Layer17On = 0;
  int32_t Layer19On = 0;
  int32_t Layer18On = 0;
  int32_t Layer20On = 0;
  int32_t LateEffectOn = 0;
  int32_t Layer21On = 0;
  int32_t Layer22On = 0;
  int32_t Layer23On = 0;
  // Read by the setup dialog from the block itself; kept here for display only.
  int32_t SetupDialogOn = 0;
  // Display settings (copied after the setup dialog, which may change them).
  int32_t DisplayMode = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t WindowX = 0;
  int32_t WindowY = 0;
  int32_t BorderPercent = 0;
  int32_t ExitKey = 0;
  int32_t BackgroundColour = 0;
  int32_t KeyColour = 0;
  int32_t ScreenFollowsWindow = 0;
  int32_t FrameRate = 0;
  int32_t IdleDelay = 0;
  int32_t QuadFiltering = 0;
  std::string Title;  // at most 28 bytes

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
