// The timeline's actions on the letter layers: the pager reset at its end,
// the figure-eight and the path fading out before they hide, and the
// flying text's group 0 again in a new round.
#include <gtest/gtest.h>

#include <memory>

#include "effects/figure_eight_letters.h"
#include "effects/flying_text.h"
#include "effects/path_letters.h"
#include "effects/text_pager.h"
#include "shell/engine.h"
#include "shell/layer_modules.h"
#include "shell/layer_table.h"
#include "shell/timeline.h"

namespace kalv {
namespace {

void Put(Engine& e, int k, int32_t id, int32_t start, int32_t end) {
  const uint32_t base = slot::TimelineEntries.offset + static_cast<uint32_t>(k) * 16;
  e.demo.WriteInt(base, id);
  e.demo.WriteInt(base + 4, 1);
  e.demo.WriteInt(base + 8, start);
  e.demo.WriteInt(base + 12, end);
}

TEST(LetterTimelineTest, EndsAndNewRounds) {
  auto e = std::make_unique<Engine>();
  e->settings.FadeOn = 1;
  e->fade.fader = Fader{0, 0, 255};
  for (int k = 0; k < kLayerCount; ++k) Put(*e, k, k, 0, 0);
  for (int id : {13, 18, 21, 22}) Put(*e, id, id, 1, 2);
  e->demo.WriteInt(slot::TimelineHeader.offset, 3);      // loop after tick 3
  e->demo.WriteInt(slot::TimelineHeader.offset + 4, 1);  // 25 ms ticks
  e->demo.WriteInt(slot::TimelineHeader.offset + 12, 0);  // no fade between rounds
  LoadTimeline(*e);

  TextLayer& pager = e->layer_states.Get<TextLayer>();
  pager.pager.Prepared = 1;
  pager.pager.LastLine = 0;
  pager.pager.LastPage = 2;
  pager.pager.PageCount = 2;
  pager.pager.Lines.assign(3, "A");
  pager.pager.Visible.assign(3, 0);
  pager.pager.CurrentPage = 2;
  FigureEight& eight = e->layer_states.Get<FigureEight>();
  eight.fader = Fader{0, 255, 255};
  PathLetters& path = e->layer_states.Get<PathLetters>();
  path.fader = Fader{0, 0, 255};  // already out: hides at once
  FlyingText& flying = e->layer_states.Get<FlyingText>();
  flying.Prepared = 1;
  flying.CurrentGroup = 1;
  flying.Phase = 1;

  TimelineTick(*e);  // tick 1: all four start
  for (int id : {13, 18, 21, 22}) EXPECT_EQ(e->layers[static_cast<size_t>(id)].visible, 1) << id;
  TimelineTick(*e);  // tick 2: they end
  EXPECT_EQ(pager.pager.CurrentPage, 0);  // the pager was reset ...
  EXPECT_EQ(pager.pager.Visible[2], 1);   // ... with its pages visible again
  EXPECT_EQ(e->layers[13].visible, 0);
  EXPECT_EQ(eight.fader.Speed, -5);
  EXPECT_EQ(e->layers[18].visible, 1);  // still fading out
  EXPECT_EQ(e->layers[21].visible, 0);
  EXPECT_EQ(path.fader.Speed, -5);
  EXPECT_EQ(e->layers[22].visible, 0);

  TimelineTick(*e);  // tick 3
  TimelineTick(*e);  // tick 4 > 3: a new round at once
  EXPECT_EQ(e->timeline.tick, 0);
  EXPECT_EQ(eight.fader.Speed, 5);  // waiting layers fade in again
  EXPECT_EQ(path.fader.Speed, 5);
  EXPECT_EQ(flying.CurrentGroup, 0);
  EXPECT_EQ(flying.Phase, 0);
}

}  // namespace
}  // namespace kalv
