// The default demo description made in code: the magic and the default settings, with
// every resource slot empty, so every effect without its resources stays switched off.
#include "shell/builtin_demo.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "shell/demo_description.h"

namespace kalv {

std::vector<uint8_t> BuiltinDemoBlock() {
  DemoDescription d;
  const auto magic = DemoMagic();
  std::memcpy(d.bytes.data(), magic.data(), kDemoMagicSize);
  struct Value {
    const SettingField& field;
    int32_t value;
  };
  // Every field not listed stays 0.
  const Value values[] = {
      {setting::Layer11On, 1},     {setting::Layer12On, 1},   {setting::MusicOn, 1},
      {setting::Layer1On, 1},      {setting::FadeOn, 1},      {setting::LateEffectOn, 1},
      {setting::Layer23On, 1},     {setting::DisplayMode, 1}, {setting::Width, 640},
      {setting::Height, 480},      {setting::BorderPercent, 2}, {setting::ExitKey, 1},
      {setting::FrameRate, 60},    {setting::IdleDelay, 8},   {setting::QuadFiltering, 1},
  };
  for (const Value& v : values) d.WriteInt(v.field, v.value);
  constexpr std::string_view kTitle = "MARIGOLD.BBS";
  std::copy(kTitle.begin(), kTitle.end(), d.bytes.begin() + setting::Title.offset);
  return std::move(d.bytes);
}

}  // namespace kalv
