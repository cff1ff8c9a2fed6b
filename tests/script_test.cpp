// The sequence script's interpreter: control and timing commands, registers,
// conditionals, switch commands, the screen fade and the safety limits, on
// an engine whose script steps are run one by one or by the frame loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/mirrored_picture.h"
#include "effects/script/script_commands.h"
#include "effects/script/script_step.h"
#include "shell/builtin_demo.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "shell/keys.h"
#include "shell/layer_table.h"
#include "shell/script_host.h"
#include "tests/script_engine.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

TEST(ScriptStepTest, LoopRunsItsBlock101TimesAndYieldsAtEachNext) {
  StepEngine s({{op::Select, 1}, {op::Loop, 100}, {op::AddX, 1}, {op::Next, 0}, {op::End, 0}});
  int steps = 0;
  while (!s.e->script.halted && steps < 500) {
    s.Step();
    ++steps;
    if (!s.e->script.halted) {
      EXPECT_TRUE(s.Yielded()) << "step " << steps;
      s.Ahead();
    }
  }
  EXPECT_EQ(steps, 101);
  EXPECT_EQ(s.Layer1().X0, 101);
}

TEST(ScriptStepTest, WaitEndsTheStepAndYieldsOnlyForAWaitAboveZero) {
  StepEngine zero({{op::Wait, 0}, {op::Select, 1}, {op::SetX, 5}, {op::End, 0}});
  zero.Step();
  EXPECT_FALSE(zero.Yielded());  // the next step comes with the next tick
  EXPECT_EQ(zero.e->script.position, 4u);
  zero.Step();
  EXPECT_EQ(zero.Layer1().X0, 5);

  // WAIT 3 with 100 ms ticks: the steps before 300 ms return at once.
  StepEngine three({{op::Wait, 3}, {op::Select, 1}, {op::SetX, 5}, {op::End, 0}});
  three.Step();
  EXPECT_TRUE(three.Yielded());
  three.Ahead();
  SleepMs(three.e->platform, 299);
  three.Step();
  EXPECT_EQ(three.e->script.position, 4u);
  EXPECT_EQ(three.Layer1().X0, 0);
  SleepMs(three.e->platform, 1);
  three.Step();
  EXPECT_EQ(three.Layer1().X0, 5);
}

TEST(ScriptStepTest, TickCommands) {
  StepEngine s({{op::TickLength, 2}, {op::SetTick, 7}, {op::WaitTick, 9}, {op::Select, 1}, {op::SetX, 1}, {0, 0}});
  s.Step();
  EXPECT_EQ(s.e->timeline.tick_ms, 50);
  EXPECT_EQ(s.e->timeline.tick, 7);
  EXPECT_TRUE(s.Yielded());
  s.e->timeline.tick = 8;
  s.Step();
  EXPECT_EQ(s.Layer1().X0, 0);
  s.e->timeline.tick = 9;
  s.Step();
  EXPECT_EQ(s.Layer1().X0, 1);
}

TEST(ScriptStepTest, RegistersAsTargetAndArgument) {
  StepEngine s({{R(0), 7},
                {R(3), 50},
                {R(1), R(3)},  // copies register 3
                {op::Select, 1},
                {op::SetX, R(3)},
                {op::SetY, R(0)},
                {op::End, 0}});
  s.Step();
  EXPECT_EQ(s.e->script.registers[0], 7);
  EXPECT_EQ(s.e->script.registers[1], 50);
  EXPECT_EQ(s.Layer1().X0, 50);
  EXPECT_EQ(s.Layer1().Y0, 7);
}

TEST(ScriptStepTest, ConditionalsSkipTheNextCommandWhenTheyFail) {
  // Before the test, x of layer 1 is 150, its item 3 and the tick 20. Each
  // case runs: condition, SET_Y 1; so y shows whether it held.
  struct Case {
    int32_t opcode, argument;
    bool holds;
  };
  const Case cases[] = {
      {61, 100, true},  {61, 150, false}, {68, 151, true}, {68, 150, false}, {75, 150, true},
      {75, 149, false}, {65, 19, true},   {72, 20, false}, {79, 20, true},   {66, 2, true},
      {73, 3, false},   {80, 3, true},    {62, 0, false},  {69, 1, true},    {76, 0, true},
      {64, -1, true},   {71, 0, false},   {78, 0, true},   {70, 1, true},    {63, 0, false},
  };
  for (const Case& c : cases) {
    StepEngine s({{op::Select, 1},
                  {op::SetX, 150},
                  {op::SetItem, 3},
                  {c.opcode, c.argument},
                  {op::SetY, 1},
                  {op::End, 0}});
    s.e->timeline.tick = 20;
    for (int i = 0; i < 3 && !s.e->script.halted; ++i) s.Step();
    EXPECT_EQ(s.Layer1().Y0, c.holds ? 1 : 0) << "opcode " << c.opcode << " argument " << c.argument;
  }
}

TEST(ScriptStepTest, ConditionalJumpsOnlyWhenTheReadoutIsAbove) {
  for (const int32_t x : {101, 100}) {
    StepEngine s({{op::Select, 1},
                  {op::SetX, x},
                  {61, 100},
                  {op::Goto, 4},
                  {op::SetY, 1},
                  {op::End, 0},
                  {op::Label, 4},
                  {op::SetY, 2},
                  {op::End, 0}});
    s.Step();
    EXPECT_EQ(s.Layer1().Y0, x > 100 ? 2 : 1);
    EXPECT_EQ(s.e->script.last_label, x > 100 ? 4 : 0);
  }
}

TEST(ScriptStepTest, RandomConditionHoldsAboutTenTimesInTwentyOne) {
  // IF_RANDOM_ABOVE 10 draws 0..20: 10 of 21 values are above 10.
  StepEngine s({{op::Select, 1}, {op::Label, 1}, {67, 10}, {op::AddX, 1}, {op::AddY, 1}, {op::Wait, 0},
                {op::Goto, 1}});
  for (int i = 0; i < 4200; ++i) s.Step();
  EXPECT_EQ(s.Layer1().Y0, 4200);
  EXPECT_NEAR(s.Layer1().X0, 2000, 150);
}

TEST(ScriptStepTest, EightNestedGosubsReturnAndANinthSavesNoReturn) {
  // Label k: ADD_Y 1, GOSUB k+1, ADD_X 1, RETURN; label 9 only returns. The
  // ninth GOSUB (in label 8) saves nothing, so label 9's RETURN goes on
  // after the eighth GOSUB: label 8's ADD_X is skipped.
  Script script = {{op::Select, 1}, {op::Gosub, 1}, {op::SetHeight, 0}, {op::End, 0}};
  for (int k = 1; k <= 8; ++k) {
    for (const auto& c : Script{{op::Label, k}, {op::AddY, 1}, {op::Gosub, k + 1}, {op::AddX, 1}, {op::Return, 0}}) {
      script.push_back(c);
    }
  }
  for (const auto& c : Script{{op::Label, 9}, {op::AddY, 1}, {op::Return, 0}}) script.push_back(c);
  StepEngine s(script);
  s.Step();
  EXPECT_EQ(s.e->script.halted, 1);
  EXPECT_EQ(s.Layer1().Y0, 9);
  EXPECT_EQ(s.Layer1().X0, 7);
  EXPECT_EQ(s.e->script.call_depth, 0);
}

TEST(ScriptStepTest, ControlCommandsWithNothingToDoGoOn) {
  // A missing label, RETURN with an empty stack, NEXT and BREAK without a
  // loop, and unused opcodes all continue with the next command.
  StepEngine s({{op::Select, 1}, {op::Goto, 99}, {op::Return, 0}, {op::Next, 0}, {op::Break, 0}, {95, 1},
                {-3, 2}, {82, 0}, {op::SetX, 3}, {op::End, 0}});
  s.Step();
  EXPECT_EQ(s.Layer1().X0, 3);
  EXPECT_EQ(s.e->script.halted, 1);
}

TEST(ScriptStepTest, BreakLeavesTheLoopAfterItsFirstPass) {
  // The second pass breaks: it jumps past the NEXT, so its own ADD_Y 10
  // does not run a second time.
  StepEngine s({{op::Select, 1}, {op::Loop, 5}, {op::AddX, 1}, {61, 1}, {op::Break, 0}, {op::AddY, 10},
                {op::Next, 0}, {op::AddY, 1}, {op::End, 0}});
  s.Step();  // first pass, NEXT loops back
  s.Step();  // second pass
  EXPECT_EQ(s.e->script.halted, 1);
  EXPECT_EQ(s.e->script.loop_count, 0);
  EXPECT_EQ(s.Layer1().X0, 2);
  EXPECT_EQ(s.Layer1().Y0, 11);
}

TEST(ScriptStepTest, AScriptThatNeverWaitsEndsEachStepAndGoesOnNextTime) {
  StepEngine s({{op::Select, 1}, {op::Label, 1}, {op::AddX, 1}, {op::Goto, 1}});
  s.Step();
  const int32_t after_one = s.Layer1().X0;
  EXPECT_GT(after_one, 0);
  EXPECT_EQ(s.e->script.halted, 0);
  s.Step();
  EXPECT_GT(s.Layer1().X0, after_one);

  // With the next tick already due, a step runs a single command.
  StepEngine due({{op::Select, 1}, {op::SetX, 4}, {op::End, 0}});
  due.e->timeline.next_tick_ms = Milliseconds(due.e->platform);
  SleepMs(due.e->platform, 1);
  due.Step();
  EXPECT_EQ(due.e->script.position, 4u);
  EXPECT_EQ(due.Layer1().X0, 0);
}

TEST(ScriptStepTest, PositionWrapsAtTheScriptsEndAndNeverLeavesTheSlot) {
  // 1,279 labels and a WAIT 0 fill the script; the step ends past it and the
  // next one starts over.
  Script full(kScriptCommandCount - 1, {op::Label, 0});
  full.push_back({op::Wait, 0});
  StepEngine s(full);
  s.Step();
  EXPECT_EQ(s.e->script.position, 0u);

  // A label in the slot's last eight bytes: the command after it is the
  // slot's last, and the one after that is read from the script's start.
  StepEngine tail({{op::Goto, 7}});
  WriteCommand(tail.e->demo, kScriptBytes, op::Label, 7);
  WriteCommand(tail.e->demo, kScriptBytes + 4, op::Select, 1);
  tail.Step();
  EXPECT_EQ(tail.e->script.halted, 0);
  EXPECT_EQ(tail.e->script.target, 1);
}

TEST(ScriptStepTest, VolumeIsClampedToZeroToHundred) {
  StepEngine s({{op::SetVolume, 150}, {op::Wait, 0}, {op::AddVolume, -30}, {op::Wait, 0}, {op::SetVolume, -5},
                {op::Wait, 0}, {op::AddVolume, 40}, {op::End, 0}});
  for (const int32_t expected : {100, 70, 0, 40}) {
    s.Step();
    EXPECT_EQ(s.e->music.record.volume, expected);
  }
}

TEST(ScriptStepTest, SwapLayerExchangesOrderEntries) {
  StepEngine s({{op::Select, 4}, {op::SwapLayer, 9}, {op::SwapLayer, 30}, {op::End, 0}});
  for (int k = 0; k < kLayerCount; ++k) s.e->layers[static_cast<size_t>(k)].order = k;
  s.Step();
  EXPECT_EQ(s.e->layers[4].order, 9);
  EXPECT_EQ(s.e->layers[9].order, 4);
  for (int k = 0; k < kLayerCount; ++k) {
    if (k != 4 && k != 9) {
      EXPECT_EQ(s.e->layers[static_cast<size_t>(k)].order, k);
    }
  }
}

TEST(ScriptStepTest, SwitchCommandsBySubject) {
  StepEngine s({{op::On, 3},     {op::Wait, 0}, {op::Toggle, 3}, {op::Wait, 0}, {op::Toggle, 27}, {op::Wait, 0},
                {op::Off, 26},   {op::Wait, 0}, {op::On, 26},    {op::Wait, 0}, {op::Off, 25},    {op::Wait, 0},
                {op::On, 25},    {op::Wait, 0}, {op::Off, 25},   {op::End, 0}});
  s.e->settings.MusicOn = 1;
  s.e->layers[3].allowed = 1;
  s.e->layers[5].allowed = 1;
  s.e->layers[6].visible = 1;  // not allowed: no switch touches it
  s.Step();
  EXPECT_TRUE(s.Yielded());
  EXPECT_EQ(s.e->layers[3].visible, 1);
  s.Step();
  EXPECT_EQ(s.e->layers[3].visible, 0);
  s.Step();  // every allowed layer toggles on its own state
  EXPECT_EQ(s.e->layers[3].visible, 1);
  EXPECT_EQ(s.e->layers[5].visible, 1);
  EXPECT_EQ(s.e->layers[6].visible, 1);
  s.Step();
  EXPECT_EQ(s.e->fade.fader.Speed, 5);
  s.Step();
  EXPECT_EQ(s.e->fade.fader.Speed, -5);
  s.Step();  // OFF 25 before the script started the music: nothing
  EXPECT_FALSE(s.e->music.timing.started);
  s.Step();
  EXPECT_TRUE(s.e->music.timing.started);
  s.Step();
  EXPECT_FALSE(s.e->music.timing.started);
}

TEST(ScriptStepTest, MusicSwitchNeedsTheShowsMusic) {
  StepEngine s({{op::On, 25}, {op::End, 0}});
  s.Step();
  EXPECT_FALSE(s.e->music.timing.started);
}

TEST(ScriptStepTest, MusicItemSelectsATuneAndEndsTheStepOnlyWithSeveralTunes) {
  for (const bool several : {false, true}) {
    StepEngine s({{op::Select, 25}, {op::SetItem, 3}, {op::Select, 1}, {op::SetX, 1}, {op::End, 0}});
    s.e->keys.tune_keys_on = several;
    s.Step();
    EXPECT_EQ(s.e->script.item[25], 3);
    EXPECT_EQ(s.Layer1().X0, several ? 0 : 1) << several;
  }
}

TEST(ScriptStepTest, TargetsOutsideTheTablesChangeAndReadNothing) {
  StepEngine s({{op::Select, 27}, {op::SetItem, 5}, {op::SetX, 9}, {64, -1}, {op::Select, 1}, {op::SetX, 2},
                {op::Select, -4}, {op::AddItem, 1}, {80, 0}, {op::Select, 0}, {op::SetX, 6}, {op::End, 0}});
  s.Step();
  EXPECT_EQ(s.Layer1().X0, 2);  // the alpha readout of target 27 reads 0
  EXPECT_EQ(s.e->script.halted, 1);
}

TEST(ScriptStepTest, TraceShowsCommandsWaitsAndTheStepsEnd) {
  StepEngine s({{R(2), 40}, {op::Select, 1}, {op::SetX, R(2)}, {op::Wait, 2}, {op::End, 0}});
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  s.e->trace.kinds = {"script"};
  s.e->trace.out = out;
  s.Step();
  std::rewind(out);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, out)) text += buf;
  std::fclose(out);
  EXPECT_NE(text.find("script: @0000 R2 = 40\n"), std::string::npos) << text;
  EXPECT_NE(text.find("script: @0008 SET_X 40\n"), std::string::npos) << text;
  EXPECT_NE(text.find("script: @000C WAIT 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("waiting until 200 ms"), std::string::npos) << text;
  EXPECT_NE(text.find("step ends: the command ends it; yield; next @0010"), std::string::npos) << text;
}

// --- Through the frame loop -----------------------------------------------

// The built-in intro with a script; ticks of 25 ms x tick_field (0: a tick
// on every frame).
std::unique_ptr<Engine> StartScriptShow(const Script& script, bool fade_on = true, int32_t tick_field = 0) {
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(BuiltinDemoBlock());
  e->demo.WriteInt(setting::LateEffectOn, 0);
  e->demo.WriteInt(setting::FadeOn, fade_on ? 1 : 0);
  e->demo.WriteInt(slot::TimelineHeader.offset + field::TimelineHeader::TickLength.OffsetIn(), tick_field);
  // Layers in id order; 1 and 23 take part.
  namespace entry = field::TimelineEntries::Entry;
  for (uint32_t k = 0; k < kLayerCount; ++k) {
    e->demo.WriteInt(slot::TimelineEntries.offset + entry::Layer.OffsetIn(k), static_cast<int32_t>(k));
    e->demo.WriteInt(slot::TimelineEntries.offset + entry::TakesPart.OffsetIn(k), k == 1 || k == 23 ? 1 : 0);
  }
  WriteScript(e->demo, script);
  EXPECT_TRUE(StartHeadlessShow(*e));
  return e;
}

int RunFramesUntilEnd(Engine& e, int limit) {
  int frames = 0;
  while (e.fade.state != kFadeEnd && frames < limit) {
    RunFrame(e);
    ++frames;
  }
  return frames;
}

TEST(ScriptShowTest, ScriptHidesTheLayersAndShowsWhatItSwitchesOn) {
  // WAIT 3 of 25 ms ticks: about five frames of 16.4 ms.
  auto e = StartScriptShow({{op::Wait, 3}, {op::On, 1}, {op::End, 0}}, true, 1);
  EXPECT_EQ(e->layers[1].visible, 0);
  EXPECT_EQ(e->layers[23].visible, 0);
  for (int i = 0; i < 4; ++i) RunFrame(*e);
  EXPECT_EQ(e->layers[1].visible, 0);
  for (int i = 0; i < 4; ++i) RunFrame(*e);
  EXPECT_EQ(e->layers[1].visible, 1);
  EXPECT_EQ(e->layers[23].visible, 0);
  EXPECT_EQ(e->script.halted, 1);
}

TEST(ScriptShowTest, WhiteFlashReturnsOver64Frames) {
  auto e = StartScriptShow({{op::FadeColour, 4095}, {op::Flash, 4}, {op::End, 0}});
  e->settings.BackgroundColour = 0;
  int frames = 0;
  while (e->script.position == 0 && frames < 10) {
    RunFrame(*e);
    ++frames;
  }
  ASSERT_EQ(e->fade.fader.Level, 251);  // drawn once already
  const Pixel p = e->platform.back_buffer.At(5, 5);
  EXPECT_GE(PixelRed(p), 245u);
  EXPECT_GE(PixelGreen(p), 245u);
  EXPECT_GE(PixelBlue(p), 245u);
  int more = 0;
  while (e->fade.fader.Level > 0 && more < 100) {
    RunFrame(*e);
    ++more;
  }
  EXPECT_EQ(1 + more, 64);
}

TEST(ScriptShowTest, FlashOf255ShowsNothing) {
  auto e = StartScriptShow({{op::FadeColour, 4095}, {op::Flash, 255}, {op::End, 0}});
  e->settings.BackgroundColour = 0;
  for (int i = 0; i < 5 && e->script.position == 0; ++i) RunFrame(*e);
  EXPECT_EQ(e->fade.fader.Level, 0);
  EXPECT_EQ(PixelRed(e->platform.back_buffer.At(5, 5)), 0u);
}

TEST(ScriptShowTest, MagentaFlashStillCoversThePicture) {
  // Magenta is the fade quad's transparent colour; the flash is drawn in
  // (255, 0, 254) instead.
  auto e = StartScriptShow({{op::FadeColour, 0xF0F}, {op::Flash, 4}, {op::End, 0}});
  e->settings.BackgroundColour = 0;
  for (int i = 0; i < 10 && e->script.position == 0; ++i) RunFrame(*e);
  const Pixel p = e->platform.back_buffer.At(5, 5);
  EXPECT_GE(PixelRed(p), 245u);
  EXPECT_EQ(PixelGreen(p), 0u);
  EXPECT_GE(PixelBlue(p), 244u);
  EXPECT_EQ(e->fade.colour, 0xFF00FFu);
}

TEST(ScriptShowTest, FadeInBySwitchCommand) {
  auto e = StartScriptShow({{op::On, 26}, {op::End, 0}});
  EXPECT_EQ(e->fade.fader.Level, 255);
  const int frames = [&] {
    int n = 0;
    while (e->fade.fader.Level > 0 && n < 200) {
      RunFrame(*e);
      ++n;
    }
    return n;
  }();
  EXPECT_EQ(frames, 51);
  EXPECT_EQ(e->fade.state, kFadeRunning);
}

TEST(ScriptShowTest, QuitFadesOutAndEnds) {
  // A second of waiting (61 frames), then 51 frames of fading out.
  auto e = StartScriptShow({{op::Wait, 40}, {op::Quit, 0}}, true, 1);
  const int frames = RunFramesUntilEnd(*e, 1000);
  EXPECT_EQ(e->fade.state, kFadeEnd);
  EXPECT_EQ(e->script.halted, 1);
  EXPECT_GE(frames, 61 + 51);
  EXPECT_LE(frames, 61 + 51 + 3);

  auto plain = StartScriptShow({{op::Quit, 0}}, false);
  EXPECT_LE(RunFramesUntilEnd(*plain, 100), 3);
}

TEST(ScriptShowTest, ExitKeyEndsTheShowEvenWhileTheScriptFadesIn) {
  // The script keeps switching the fade in; once the exit key has started
  // the fade-out, that no longer holds the show.
  auto e = StartScriptShow({{op::Label, 1}, {op::On, 26}, {op::Wait, 0}, {op::Goto, 1}});
  for (int i = 0; i < 60; ++i) RunFrame(*e);
  RequestShowEnd(*e);
  EXPECT_LE(RunFramesUntilEnd(*e, 200), 52);
  EXPECT_EQ(e->fade.state, kFadeEnd);
}

TEST(ScriptShowTest, ExitKeyFadesToTheScriptsFadeColour) {
  auto e = StartScriptShow({{op::FadeColour, 0x0F0}, {op::End, 0}});
  for (int i = 0; i < 60; ++i) RunFrame(*e);
  RequestShowEnd(*e);
  RunFramesUntilEnd(*e, 200);
  EXPECT_EQ(e->fade.colour, 0x00FF00u);
  EXPECT_EQ(e->platform.back_buffer.At(5, 5), PixelRGB(0, 255, 0));
}

}  // namespace
}  // namespace kalv
