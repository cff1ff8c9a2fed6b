// Copying the settings block into EngineSettings and the values derived from it.
#include "shell/engine_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "shell/demo_description.h"
#include "shell/demo_layout.h"

namespace kalv {

namespace {

using S = EngineSettings;

// The number fields by when they are copied (the rows' Copied column).
#define KALV_SETTING_TEXT(NAME, OFFSET, SIZE)
#define KALV_COPIED_BeforeDialog(NAME) {setting::NAME, &S::NAME},
#define KALV_COPIED_AfterDialog(NAME)
#define KALV_SETTING(NAME, OFFSET, TYPE, COPIED, DEFAULT) KALV_COPIED_##COPIED(NAME)
const EngineSettingsMember kLayerMembers[] = {
#include "shell/setting_fields.inc"
};
#undef KALV_COPIED_BeforeDialog
#undef KALV_COPIED_AfterDialog
#define KALV_COPIED_BeforeDialog(NAME)
#define KALV_COPIED_AfterDialog(NAME) {setting::NAME, &S::NAME},
const EngineSettingsMember kDisplayMembers[] = {
#include "shell/setting_fields.inc"
};
#undef KALV_COPIED_BeforeDialog
#undef KALV_COPIED_AfterDialog
#undef KALV_SETTING
#undef KALV_SETTING_TEXT

void AppendLine(std::string& out, const char* name, const std::string& value) {
  out += name;
  out += " = ";
  out += value;
  out += '\n';
}

// The title as one printable line: bytes outside 0x20-0x7E become \xNN.
std::string Printable(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a byte such as 0xE9 would be negative, fail the range test and print
    // with extra leading F digits; as unsigned it gives \xE9.
    const auto b = static_cast<unsigned char>(c);
    // The quote and the backslash are escaped too, so a quote inside the text can't be taken for
    // the closing one: it prints as \x22.
    if (b < 0x20 || b > 0x7E || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

// The spans view static tables, so callers may keep them for the whole run.
std::span<const EngineSettingsMember> LayerSettingMembers() { return kLayerMembers; }
std::span<const EngineSettingsMember> DisplaySettingMembers() { return kDisplayMembers; }

void CopyLayerSettings(const DemoDescription& demo, EngineSettings& s) {
  // The member pointer is taken from the row first and then applied to s, so no parentheses are
  // needed.
  for (const EngineSettingsMember& m : kLayerMembers) s.*m.member = demo.ReadInt(m.field);
}

void CopyDisplaySettings(const DemoDescription& demo, EngineSettings& s) {
  for (const EngineSettingsMember& m : kDisplayMembers) s.*m.member = demo.ReadInt(m.field);
  s.Title = demo.ReadText(setting::Title.offset, setting::Title.size);
}

// Rounds by hand, so the result doesn't depend on the floating-point rounding mode set for
// conversions. A height of 480 at 15 percent gives 72.
int32_t ComputeBorderHeight(int32_t screen_height, int32_t border_percent) {
  const float x = static_cast<float>(screen_height) * 0.01f * static_cast<float>(border_percent);
  float r = std::floor(x);
  const float frac = x - r;
  // On an exact half the floor moves up only if it is odd: 2.5 stays at 2, while 3.5 becomes 4.
  if (frac > 0.5f || (frac == 0.5f && std::fmod(r, 2.0f) != 0.0f)) r += 1.0f;
  // Converting an out-of-range float to an integer is undefined, so both ends are tested first.
  // The largest int32_t has no exact float, hence the comparison with 2 to the 31st.
  if (r >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (r < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// Call this after CopyDisplaySettings, as it reads BorderPercent and FrameRate. It leaves Depth
// alone, and BorderPercent keeps its unclamped value: 80 on a 600-row screen is treated as 49,
// giving borders of 294 rows and a band of 12.
void ComputeDerived(EngineSettings& s, int32_t screen_width, int32_t screen_height,
                    int32_t desktop_refresh) {
  s.ScreenWidth = screen_width;
  s.ScreenHeight = screen_height;
  // Borders of 50 percent or more (or below 0) would leave a band of no or
  // negative height between them: the percent is held to 0-49.
  s.BorderHeight = ComputeBorderHeight(screen_height, std::clamp(s.BorderPercent, 0, kMaxBorderPercent));
  const int32_t desktop = desktop_refresh > 0 ? desktop_refresh : 60;
  // Only a FrameRate of exactly 0 takes the desktop's rate.
  s.EffectiveFrameRate = s.FrameRate != 0 ? s.FrameRate : desktop;
}

std::string DumpSettings(const EngineSettings& s) {
  std::string out;
  for (const auto members : {LayerSettingMembers(), DisplaySettingMembers()}) {
    for (const EngineSettingsMember& m : members) {
      const int32_t v = s.*m.member;
      if (m.field.type == FieldType::Colour) {
        char buf[16];
        // Colours read best as hex, and %X expects an unsigned argument, hence the cast.
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(v));
        AppendLine(out, m.field.name, buf);
      } else {
        AppendLine(out, m.field.name, std::to_string(v));
      }
    }
  }
  // Printable turns a line break in the title into an escape, which keeps the dump at one line per
  // setting.
  AppendLine(out, "Title", Printable(s.Title));
  AppendLine(out, "ScreenWidth", std::to_string(s.ScreenWidth));
  AppendLine(out, "ScreenHeight", std::to_string(s.ScreenHeight));
  AppendLine(out, "Depth", std::to_string(s.Depth));
  AppendLine(out, "BorderHeight", std::to_string(s.BorderHeight));
  AppendLine(out, "EffectiveFrameRate", std::to_string(s.EffectiveFrameRate));
  return out;
}

}  // namespace kalv
