// The frame loop: screen fades, the exit key, the screenshot key and the
// function keys, on a headless engine.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "shell/builtin_demo.h"
#include "shell/engine.h"
#include "shell/frame_3d.h"
#include "shell/frame_loop.h"
#include "shell/initialise.h"
#include "shell/layer_dispatch.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

using Edit = std::function<void(DemoDescription&)>;

// `frame_cost_ms` makes every frame that much slower on the virtual clock.
std::unique_ptr<Engine> StartEngine(const Edit& edit, const std::string& keys, uint32_t frame_cost_ms = 0,
                                    bool end_on_interrupt = false) {
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(BuiltinDemoBlock());
  e->demo.WriteInt(setting::LateEffectOn, 0);
  if (edit) edit(e->demo);
  HeadlessOptions h;
  h.keys = KeysOf(keys);
  h.frame_cost_ms = frame_cost_ms;
  h.end_on_interrupt = end_on_interrupt;
  EXPECT_TRUE(StartHeadlessShow(*e, h));
  return e;
}

// Frames run until the show ends, at most `limit`.
int RunUntilEnd(Engine& e, int limit = 1000) {
  int frames = 0;
  while (e.fade.state != kFadeEnd && frames < limit) {
    RunFrame(e);
    ++frames;
  }
  return frames;
}

TEST(FrameLoopTest, ShowStartsCoveredAndFadesInOver51Frames) {
  auto e = StartEngine(nullptr, "");
  ASSERT_TRUE(e->fade.has_quad);
  EXPECT_EQ(e->fade.fader.Level, 255);
  for (int i = 0; i < 50; ++i) RunFrame(*e);
  EXPECT_EQ(e->fade.fader.Level, 5);
  RunFrame(*e);
  EXPECT_EQ(e->fade.fader.Level, 0);
  RunFrame(*e);  // the step below 0 stops the fader
  EXPECT_EQ(e->fade.fader.Level, 0);
  EXPECT_EQ(e->fade.fader.Speed, 0);
}

TEST(FrameLoopTest, FadeQuadCoversThePicture) {
  auto e = StartEngine([](DemoDescription& d) { d.WriteInt(setting::BackgroundColour, 0x0000FF); }, "");
  RunFrame(*e);  // level 250 of 255 black over red
  const Pixel p = e->platform.back_buffer.At(10, 10);
  EXPECT_LE(PixelRed(p), 6u);
  for (int i = 0; i < 60; ++i) RunFrame(*e);
  EXPECT_EQ(e->platform.back_buffer.At(10, 10), PixelRGB(255, 0, 0));
}

// With the 3D letterbox the viewport leaves out the border rows; the fade
// still covers every row, at the top, in the band and at the bottom.
TEST(FrameLoopTest, FadeCoversTheBorderRowsWithTheLetterbox) {
  auto e = StartEngine(
      [](DemoDescription& d) {
        d.WriteInt(setting::BackgroundColour, 0x0000FF);
        d.WriteInt(setting::BorderPercent, 10);
        d.WriteInt(field::Layer16ParamsMore::Letterbox, 1);
      },
      "");
  ASSERT_EQ(e->settings.BorderHeight, 48);
  RunFrame(*e);  // level 250 of 255
  for (int y : {0, 47, 48, 240, 431, 432, 479}) {
    EXPECT_LE(PixelRed(e->platform.back_buffer.At(320, y)), 6u) << "row " << y;
  }
}

// The viewport clear at the start of a frame is left out only where the
// frame's clear of the whole back buffer covers it: with the back buffer as
// the 3D target and no pre-render step (which uses the back buffer as
// scratch) drawing in between. A marked pixel shows whether it ran.
TEST(FrameLoopTest, FrameStartClearsTheViewportOnlyWhereNothingCoversIt) {
  struct Case {
    const char* name;
    bool scroller_visible;  // layer 12 has a pre-render step
    bool sprite_target;     // the 3D target is a sprite, not the back buffer
    bool cleared;
  };
  const Case cases[] = {
      {"covered by the frame's clear", false, false, false},
      {"a pre-render step draws first", true, false, true},
      {"the 3D target is a sprite", false, true, true},
  };
  constexpr Pixel kMark = 0x123456;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = StartEngine([](DemoDescription& d) { d.WriteInt(setting::Layer12On, 1); }, "");
    for (auto& layer : e->layers) layer.visible = 0;
    e->layers[12].visible = c.scroller_visible ? 1 : 0;
    Platform& p = e->platform;
    constexpr uint32_t kTarget = 900001;
    ASSERT_TRUE(MakeRenderTargetSprite(p, kTarget, 64, 64));
    if (c.sprite_target) SetRenderTarget3D(p, static_cast<int32_t>(kTarget));
    Surface& target = *RenderTargetSurface(p);
    const int y = target.height / 2;
    target.Row(y)[5] = kMark;
    BeginFrame3D(*e, AnyPreRenderDue(*e));
    EndFrame3D(*e);
    EXPECT_EQ(target.At(5, y) == kMark, !c.cleared);
  }
}

TEST(FrameLoopTest, ExitKeyFadesOutThenEnds) {
  // Exit key held from frame 60 on: 51 frames of fade-out, then the end.
  auto e = StartEngine(nullptr, "60-400:1");
  const int frames = RunUntilEnd(*e);
  EXPECT_EQ(e->fade.state, kFadeEnd);
  EXPECT_EQ(frames, 60 + 51);  // holding the key does not restart the fade
}

// However slow the frames are, the fade-out after the exit key ends within
// its time limit; at the show's own pace it is the 51 frames it always was,
// and a second press of the key ends the show at once.
TEST(FrameLoopTest, ExitEndsWithinItsTimeLimitHoweverSlowTheFrames) {
  struct Case {
    const char* name;
    std::string keys;
    uint32_t frame_cost_ms;
    int32_t frame_rate;  // 0: the intro's own
    int frames;  // from the press to the end
  } cases[] = {
      // Frames of 1/61 s: 51 frames take 836 ms, within the 1 s limit.
      {"at the show's pace", "60-400:1", 0, 0, 51},
      // Frames of 516 ms: the second ends past 1 s after the press.
      {"frames half a second slow", "60-400:1", 500, 0, 2},
      {"frames four seconds slow", "60-400:1", 4000, 0, 1},
      {"frames 200 ms slow", "60-400:1", 200, 0, 5},
      // Frames of 1/6 s would take 8.5 s: cut to 5 s, 30 frames.
      {"a slow frame rate: at most five seconds", "60-400:1", 0, 5, 30},
      {"pressed again", "60:1,63:1", 0, 0, 3},
      {"pressed again while slow", "60:1,62-400:1", 200, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = StartEngine(
        [&](DemoDescription& d) {
          if (c.frame_rate != 0) d.WriteInt(setting::FrameRate, c.frame_rate);
        },
        c.keys, c.frame_cost_ms);
    while (e->fade.state == kFadeRunning && e->frame_count < 100) RunFrame(*e);
    ASSERT_EQ(e->fade.state, kFadeEnding);
    const uint32_t pressed = Milliseconds(e->platform);
    const int frames = RunUntilEnd(*e, 100);
    EXPECT_EQ(e->fade.state, kFadeEnd);
    EXPECT_EQ(frames, c.frames);
    // From the press to the end: the limit, and the frame that got past it.
    const int64_t limit = ExitFadeLimitMs(e->settings, e->platform.windowed);
    EXPECT_LE(Milliseconds(e->platform) - pressed, limit + c.frame_cost_ms + 200);
    EXPECT_LE(limit, kExitFadeMaxMs);
  }
}

// Ctrl+C while the show runs headless: it ends after that frame, without
// the fade-out, and so do the files it writes.
TEST(FrameLoopTest, InterruptEndsTheShowAfterThisFrame) {
  auto e = StartEngine(nullptr, "", 0, true);
  for (int i = 0; i < 60; ++i) RunFrame(*e);
  ASSERT_EQ(std::raise(SIGINT), 0);
  RunFrame(*e);
  EXPECT_EQ(e->fade.state, kFadeEnd);
  std::signal(SIGINT, SIG_DFL);
}

TEST(FrameLoopTest, FadeOnZeroEndsAfterTheCurrentFrame) {
  auto e = StartEngine([](DemoDescription& d) { d.WriteInt(setting::FadeOn, 0); }, "10:1");
  EXPECT_FALSE(e->fade.has_quad);
  EXPECT_EQ(RunUntilEnd(*e), 10);
}

TEST(FrameLoopTest, OtherExitKeyLeavesEscapeWithoutRole) {
  auto e = StartEngine([](DemoDescription& d) { d.WriteInt(setting::ExitKey, 57); }, "5-20:1,70:57");
  EXPECT_EQ(RunUntilEnd(*e), 70 + 51);
}

TEST(FrameLoopTest, BackspaceWithExitKeyTakesNoScreenshot) {
  auto e = StartEngine(nullptr, "5:1,5:14");
  for (int i = 0; i < 4; ++i) RunFrame(*e);
  const uint32_t before = Milliseconds(e->platform);
  RunFrame(*e);  // keys read after the fifth present
  const uint32_t spent = Milliseconds(e->platform) - before;
  EXPECT_LT(spent, 100u);  // no screenshot pauses
  EXPECT_EQ(e->fade.state, kFadeEnding);
}

TEST(FrameLoopTest, FunctionKeyRepeatsAfter250Ms) {
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  auto e = StartEngine([](DemoDescription& d) { d.WriteInt(setting::FunctionKeysOn, 1); }, "1-40:61");
  e->trace.kinds = {"keys"};
  e->trace.out = log;
  for (int i = 0; i < 40; ++i) RunFrame(*e);
  std::rewind(log);
  int actions = 0;
  char line[256];
  while (std::fgets(line, sizeof line, log)) actions += std::string(line).find("function key entry 2") != std::string::npos;
  std::fclose(log);
  // 40 frames of 1/61 s = 656 ms held: the first action, then one every
  // 250 ms (frames 1, 17, 33).
  EXPECT_EQ(actions, 3);
}

TEST(FrameLoopTest, HeadlessRunIsDeterministic) {
  auto a = StartEngine(nullptr, "");
  auto b = StartEngine(nullptr, "");
  for (int i = 0; i < 30; ++i) {
    RunFrame(*a);
    RunFrame(*b);
  }
  EXPECT_EQ(a->platform.back_buffer.pixels, b->platform.back_buffer.pixels);
}

}  // namespace
}  // namespace kalv
