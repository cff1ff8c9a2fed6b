// Every settings field at extreme values, played headless for a few frames
// with the default intro (the 3D letterbox on, so the border sums are used).
// Under the sanitizers (scripts/test.sh) any overflow or other undefined
// behaviour in the shell ends the test; in every build the derived values
// must stay sane.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "demos/default_demo.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

TEST(ExtremeSettings, EveryFieldAtEveryExtremePlaysOrFailsCleanly) {
  const Jcalg1Result intro = Jcalg1Decode(DefaultDemoPacked());
  ASSERT_TRUE(intro.ok);
  const DemoDescription base = DemoDescription::FromBytes(intro.data);
  for (const SettingField& field : kSettingFields) {
    if (field.type == FieldType::Text) continue;
    for (const int32_t value : {INT_MIN, -1, 50, INT_MAX}) {
      SCOPED_TRACE(std::string(field.name) + " = " + std::to_string(value));
      auto e = std::make_unique<Engine>();
      e->demo = base;
      e->demo.WriteInt(field::Layer16ParamsMore::Letterbox, 1);
      e->demo.WriteInt(setting::DisplayMode, 0);  // a window: -X and -Y count
      e->demo.WriteInt(setting::WindowX, INT_MAX);
      e->demo.WriteInt(setting::WindowY, 1);
      e->demo.WriteInt(field, value);
      if (!StartHeadlessShow(*e)) {
        // Only a display that cannot be opened may stop the show.
        EXPECT_TRUE(field.offset == setting::Width.offset || field.offset == setting::Height.offset ||
                    field.offset == setting::DisplayMode.offset)
            << "did not start";
        continue;
      }
      for (int frame = 0; frame < 3; ++frame) RunFrame(*e);
      const EngineSettings& s = e->settings;
      EXPECT_GE(s.BorderHeight, 0);
      EXPECT_LE(int64_t{2} * s.BorderHeight, s.ScreenHeight);
      EXPECT_GT(s.ScreenWidth, 0);
      EXPECT_GT(s.ScreenHeight, 0);
    }
  }
}

}  // namespace
}  // namespace kalv
