// The script targets of the letter layers: 13 (the pager's place), 18 (the
// figure-eight's centre, amplitudes and level) and 22 (the flying text's
// offsets, zoom, hold, rate, entry style and the restart of a group).
#include <gtest/gtest.h>

#include "effects/figure_eight_letters.h"
#include "effects/flying_text.h"
#include "effects/text_pager.h"
#include "shell/layer_registry.h"
#include "tests/script_engine.h"

namespace kalv {
namespace {

TEST(LetterTargetsTest, RowsHandOutTheTables) {
  for (const int32_t id : {13, 18, 22}) EXPECT_NE(FindLayerRow(id)->target, nullptr) << id;
  EXPECT_EQ(FindLayerRow(21)->target, nullptr);
}

TEST(LetterTargetsTest, PagerPlace) {
  StepEngine s({{op::Select, 13}, {op::SetX, 30}, {op::AddX, -45}, {op::SetY, 8}, {op::AddY, 2}, {op::End, 0}});
  s.Step();
  const TextPager& pager = StateOf<TextLayer>(*s.e).pager;
  EXPECT_EQ(pager.X, -15);
  EXPECT_EQ(pager.Y, 10);
  EXPECT_EQ(s.e->script.readout_x[13], -15.0f);
  EXPECT_EQ(s.e->script.readout_y[13], 10.0f);
}

TEST(LetterTargetsTest, FigureEightCentreAmplitudesAndLevel) {
  StepEngine s({{op::Select, 18}, {op::SetX, 100}, {op::AddY, 5}, {op::SetZoom, 50}, {op::AddZoom, 2},
                {op::SetAlpha, 300}, {op::AddAlpha, -100}, {op::End, 0}});
  FigureEight& eight = StateOf<FigureEight>(*s.e);
  eight.CentreY = 20;
  eight.XAmplitude = 10.0f;
  eight.YAmplitude = 4.0f;
  eight.fader = Fader{5, 0, 255};
  s.Step();
  EXPECT_EQ(eight.CentreX, 100);
  EXPECT_EQ(eight.CentreY, 25);
  EXPECT_FLOAT_EQ(eight.XAmplitude, 7.0f);  // 10 x 0.5 + 2
  EXPECT_FLOAT_EQ(eight.YAmplitude, 4.0f);  // 4 x 0.5 + 2
  EXPECT_EQ(eight.fader.Level, 155);        // 255 (clamped), then - 100
  EXPECT_EQ(eight.fader.Speed, 0);
  EXPECT_EQ(s.e->script.readout_alpha[18], 155);
}

TEST(LetterTargetsTest, FlyingTextProperties) {
  StepEngine s({{op::Select, 22}, {op::SetX, 7}, {op::AddY, -3}, {op::SetSpeed, 4}, {op::SetRate, 2},
                {op::AddRate, 1}, {op::Style, 9}, {op::Style, 18}, {op::SetZoom, 150}, {op::End, 0}});
  FlyingText& f = StateOf<FlyingText>(*s.e);
  f.Prepared = 1;
  s.Step();
  EXPECT_EQ(f.XOffset, 7);
  EXPECT_EQ(f.YOffset, -3);
  EXPECT_EQ(f.HoldTime, 100);  // 4 x 25 ms
  EXPECT_FLOAT_EQ(f.BackgroundRate, 3.0f);
  EXPECT_EQ(f.EntryStyle, 9);  // 18 is not a style: ignored
  EXPECT_EQ(s.e->demo.ReadInt(field::Layer22ParamsMore::EntryStyle), 9);
  EXPECT_FLOAT_EQ(f.Zoom, 150.0f);
  EXPECT_FLOAT_EQ(f.ZoomApplied, 150.0f);
  EXPECT_EQ(s.e->script.readout_zoom[22], 150.0f);
}

TEST(LetterTargetsTest, ItemCommandsRestartALetterGroup) {
  StepEngine s({{op::Select, 22}, {op::SetItem, 2}, {op::SetItem, 7}, {op::End, 0}});
  FlyingText& f = StateOf<FlyingText>(*s.e);
  f.Prepared = 1;
  f.GroupCount = 3;
  f.CurrentGroup = 0;
  s.Step();
  // Group 7 does not exist: group 0 is restarted and becomes the item.
  EXPECT_EQ(f.CurrentGroup, 0);
  EXPECT_EQ(f.Phase, 1);
  EXPECT_EQ(f.Fade, 0);
  EXPECT_EQ(s.e->script.item[22], 0);
}

}  // namespace
}  // namespace kalv
