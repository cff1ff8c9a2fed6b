// The timeline: starts, ends, rounds and the set-layer operation.
#include <gtest/gtest.h>

#include <memory>

#include "shell/engine.h"
#include "shell/layer_table.h"
#include "shell/timeline.h"

namespace kalv {
namespace {

// One timeline entry in the order it is stored: four 32-bit integers, 16 bytes.
struct Entry {
  int32_t id, takes_part, start, end;
};

// Writes the timeline straight into the demo's data. LoadTimeline turns that data into engine
// state, so Header and Put must come before it; after that each TimelineTick call moves the show
// on by one tick.
class TimelineTest : public ::testing::Test {
 protected:
  std::unique_ptr<Engine> e = std::make_unique<Engine>();

  void SetUp() override {
    // With FadeOn at 0 the header's fade flag would be dropped on loading, and the round fade
    // could not be tested.
    e->settings.FadeOn = 1;
    e->fade.fader = Fader{0, 0, 255};
    // Order 0..24 by default, nobody takes part.
    for (int k = 0; k < kLayerCount; ++k) Put(k, Entry{k, 0, 0, 0});
  }
  // A loop of 0 means the show never starts another round. The integer at offset 8 is left as it
  // was.
  void Header(int32_t loop, int32_t tick_field, int32_t fade) {
    e->demo.WriteInt(slot::TimelineHeader.offset, loop);
    e->demo.WriteInt(slot::TimelineHeader.offset + 4, tick_field);
    e->demo.WriteInt(slot::TimelineHeader.offset + 12, fade);
  }
  void Put(int k, Entry x) {
    // Entries lie 16 bytes apart by position, not by layer id: position 3 starts 48 bytes in.
    const uint32_t base = slot::TimelineEntries.offset + static_cast<uint32_t>(k) * 16;
    e->demo.WriteInt(base, x.id);
    e->demo.WriteInt(base + 4, x.takes_part);
    e->demo.WriteInt(base + 8, x.start);
    e->demo.WriteInt(base + 12, x.end);
  }
  int32_t Visible(int id) const { return e->layers[static_cast<size_t>(id)].visible; }
};

TEST_F(TimelineTest, StartTickOneShowsLayerOnFirstTick) {
  Header(0, 1, 0);
  // The end tick itself no longer shows the layer: start 1 and end 5 make it visible for ticks 1
  // to 4.
  Put(3, Entry{3, 1, 1, 5});
  LoadTimeline(*e);
  EXPECT_EQ(Visible(3), 0);
  EXPECT_EQ(e->timeline.tick_ms, 25);
  TimelineTick(*e);
  EXPECT_EQ(Visible(3), 1);
  EXPECT_EQ(e->layers[3].allowed, 0);  // the timeline took it over
  for (int i = 0; i < 3; ++i) TimelineTick(*e);
  EXPECT_EQ(Visible(3), 1);  // tick 4
  TimelineTick(*e);
  EXPECT_EQ(Visible(3), 0);  // tick 5 ends it
}

TEST_F(TimelineTest, StartTickZeroIsNeverEnded) {
  Header(0, 1, 0);
  // A start of 0 shows the layer while loading, before any tick. Its end at 2 is then ignored,
  // though the ten ticks below run well past it.
  Put(7, Entry{7, 1, 0, 2});
  LoadTimeline(*e);
  EXPECT_EQ(Visible(7), 1);
  for (int i = 0; i < 10; ++i) TimelineTick(*e);
  EXPECT_EQ(Visible(7), 1);
}

TEST_F(TimelineTest, LayerNotTakingPartIsNeverShown) {
  Header(0, 1, 0);
  Put(5, Entry{5, 0, 2, 9});
  LoadTimeline(*e);
  for (int i = 0; i < 5; ++i) TimelineTick(*e);
  EXPECT_EQ(Visible(5), 0);
}

TEST_F(TimelineTest, TickLengthIsTwentyFiveMsPerUnitAndZeroAllowed) {
  for (int32_t field : {0, 1, 25}) {
    Header(0, field, 0);
    LoadTimeline(*e);
    EXPECT_EQ(e->timeline.tick_ms, 25 * field);
  }
  Header(0, INT32_MAX, 0);
  LoadTimeline(*e);
  EXPECT_EQ(e->timeline.tick_ms, INT32_MAX);  // saturates instead of wrapping
}

TEST_F(TimelineTest, StartBeyondLoopNeverFiresInAnyRound) {
  // The tick counts 1, 2, 3 and goes back to 0 on the fourth call, so it never gets to 10. Twenty
  // calls make five such rounds.
  Header(3, 1, 0);
  Put(4, Entry{4, 1, 10, 20});
  LoadTimeline(*e);
  for (int i = 0; i < 20; ++i) {
    TimelineTick(*e);
    EXPECT_EQ(Visible(4), 0) << "tick " << i;
  }
}

TEST_F(TimelineTest, LoopWithoutFadeRestartsAtOnceAndUncovers) {
  Header(2, 1, 0);
  Put(6, Entry{6, 1, 1, 2});
  LoadTimeline(*e);
  TimelineTick(*e);  // 1: shown
  EXPECT_EQ(Visible(6), 1);
  TimelineTick(*e);  // 2: ended
  EXPECT_EQ(Visible(6), 0);
  TimelineTick(*e);  // 3 > loop: restart within this tick
  EXPECT_EQ(e->timeline.tick, 0);
  EXPECT_EQ(e->fade.fader.Level, 0);  // covered for no frame at all
  EXPECT_EQ(Visible(6), 0);           // waiting for its start tick again
  TimelineTick(*e);
  EXPECT_EQ(Visible(6), 1);
}

TEST_F(TimelineTest, LoopWithFadeWaitsForFullCoverThenFadesIn) {
  Header(1, 1, 1);
  LoadTimeline(*e);
  TimelineTick(*e);
  TimelineTick(*e);  // 2 > 1: fade out starts
  EXPECT_EQ(e->fade.fader.Speed, 5);
  // The tick is held at 2 while the cover closes; the round restarts only once the level is full.
  EXPECT_EQ(e->timeline.tick, 2);
  // The timeline sets the fader's speed but does not move it, so the test steps it: 51 steps of 5
  // take the level from 0 to 255.
  for (int i = 0; i < 51; ++i) StepFader(e->fade.fader);
  EXPECT_EQ(e->fade.fader.Level, 255);
  TimelineTick(*e);  // a later tick sees the full cover
  EXPECT_EQ(e->timeline.tick, 0);
  EXPECT_EQ(e->fade.fader.Speed, -5);
}

TEST_F(TimelineTest, LoopWaitsWhileShowIsEnding) {
  Header(1, 1, 0);
  LoadTimeline(*e);
  // While the show is ending, the tick passes the loop length of 1 and counts on to 4 instead of
  // restarting.
  e->fade.state = kFadeEnding;
  for (int i = 0; i < 4; ++i) TimelineTick(*e);
  EXPECT_EQ(e->timeline.tick, 4);
}

TEST_F(TimelineTest, FadeOnZeroSwitchesRoundFadeOff) {
  e->settings.FadeOn = 0;
  // The header asks for a fade, but the setting overrules it on loading.
  Header(1, 1, 1);
  LoadTimeline(*e);
  EXPECT_EQ(e->timeline.fade_between_rounds, 0);
}

TEST_F(TimelineTest, OrderEntriesOutsideRangeAreSkipped) {
  Header(0, 1, 0);
  // Valid ids are 0 to 24. The third entry starts at 0, so it tries the range check during
  // loading, while the first two try it during the ticks.
  Put(0, Entry{-1, 1, 1, 2});
  Put(1, Entry{25, 1, 1, 2});
  Put(2, Entry{1000000, 1, 0, 0});
  LoadTimeline(*e);
  for (int i = 0; i < 3; ++i) TimelineTick(*e);
  SetLayer(*e, 27, 2);
  // The bad id is kept in the order as it was read, so code that walks the order has to check the
  // range itself.
  EXPECT_EQ(e->layers[0].order, -1);
}

TEST_F(TimelineTest, SetLayerModes) {
  Header(0, 1, 0);
  Put(2, Entry{2, 1, 0, 0});
  Put(3, Entry{3, 1, 0, 0});
  Put(4, Entry{4, 0, 0, 0});
  LoadTimeline(*e);
  // Mode 0 hides, 1 shows and 2 toggles. Hiding layer 3 first gives the toggle below one visible
  // and one hidden layer to flip.
  SetLayer(*e, 3, 0);
  EXPECT_EQ(Visible(3), 0);
  // 27 with toggle: each allowed layer flips on its own state.
  SetLayer(*e, 27, 2);
  EXPECT_EQ(Visible(2), 0);
  EXPECT_EQ(Visible(3), 1);
  EXPECT_EQ(Visible(4), 0);  // not allowed: untouched
  SetLayer(*e, 4, 1);
  EXPECT_EQ(Visible(4), 0);
  SetLayer(*e, 26, 1);  // no such layer
  SetLayer(*e, -5, 1);
}

TEST_F(TimelineTest, LayerListedTwiceIsLoadedForBothPositions) {
  Header(0, 1, 0);
  Put(9, Entry{9, 1, 0, 0});
  Put(10, Entry{9, 1, 0, 0});
  LoadTimeline(*e);
  // The order is indexed by position and visibility by layer id, so both positions hold 9 while
  // only one layer is shown.
  EXPECT_EQ(e->layers[9].order, 9);
  EXPECT_EQ(e->layers[10].order, 9);
  EXPECT_EQ(Visible(9), 1);
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

TEST(SetUpScriptTest, ScriptHidesAllowedLayersAndCoversThePicture) {
  auto e = std::make_unique<Engine>();
  // Position 0 gets layer 4, taking part. Its start is not written and counts as 0, so loading
  // shows it at once.
  e->demo.WriteInt(slot::TimelineEntries.offset, 4);
  e->demo.WriteInt(slot::TimelineEntries.offset + 4, 1);
  LoadTimeline(*e);
  ASSERT_EQ(e->layers[4].visible, 1);
  SetUpScript(*e);  // empty script slot: nothing changes
  EXPECT_FALSE(e->script.present);
  EXPECT_EQ(e->layers[4].visible, 1);
  // A nonzero value is enough here for the slot to count as holding a script.
  e->demo.WriteInt(slot::SequenceScript.offset, 0x01020304);
  SetUpScript(*e);
  EXPECT_TRUE(e->script.present);
  EXPECT_EQ(e->layers[4].visible, 0);
  EXPECT_EQ(e->fade.fader.Level, 255);
}

}  // namespace
}  // namespace kalv
