// A show driven in steps by a host that owns the loop: the same frames as the
// sleeping frame loop, and the waits (splash image, screenshot, the pause
// before the shutdown) as clock states that pass while the host goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "shell/builtin_demo.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "shell/show_steps.h"
#include "tests/test_engine.h"
#include "tests/tool_run.h"

namespace kalv {
namespace {

// A digest of the frame's pixels.
size_t See(Engine& e) {
  const std::vector<Pixel>& px = e.platform.back_buffer.pixels;
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(px.data()), px.size() * sizeof(Pixel)));
}

class ShowStepsTest : public testing_tools::FreshFolderTest {
 protected:
  // The built-in intro with a 16 x 8 splash picture, the screenshot key held
  // on frame 10, and `fade_on` for the screen fade.
  std::unique_ptr<Engine> NewEngine(bool fade_on = true) {
    auto e = std::make_unique<Engine>();
    e->demo = DemoDescription::FromBytes(BuiltinDemoBlock());
    e->demo.WriteInt(setting::FadeOn, fade_on ? 1 : 0);
    Surface splash(16, 8);
    for (Pixel& p : splash.pixels) p = 0x3366CC;
    const std::vector<uint8_t> png = EncodePng(splash);
    std::span<uint8_t> slot = e->demo.SlotBytes(slot::SplashImage);
    std::copy(png.begin(), png.end(), slot.begin());
    e->options.shots_dir = dir_.string();
    e->options.seed = 1;
    out_ = std::tmpfile();
    e->out = out_;
    return e;
  }
  void TearDown() override {
    if (out_ != nullptr) std::fclose(out_);
    FreshFolderTest::TearDown();
  }
  HeadlessOptions Keys(const std::string& script) {
    HeadlessOptions h;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(script, h.keys, error)) << error;
    return h;
  }
  size_t ShotsSaved() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }
  std::FILE* out_ = nullptr;
};

TEST_F(ShowStepsTest, StepsGiveTheFramesOfTheSleepingLoop) {
  constexpr int kFrames = 40;
  // The sleeping pieces: set-up with the splash image's second, frames with
  // the screenshot's pauses inside them.
  auto sleeping = NewEngine();
  ASSERT_TRUE(StartHeadlessShow(*sleeping, Keys("10:14")));
  std::vector<size_t> expected;
  for (int i = 0; i < kFrames; ++i) {
    RunFrame(*sleeping);
    expected.push_back(See(*sleeping));
  }
  const uint32_t expected_end_ms = Milliseconds(sleeping->platform);
  ASSERT_EQ(ShotsSaved(), 1u);
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);

  // The host's loop: it sleeps only what the show says is left of a wait.
  auto stepped = NewEngine();
  ASSERT_EQ(StartShow(*stepped, MakeHeadlessBackend(Keys("10:14")), stderr), -1);
  std::vector<size_t> seen;
  int waits = 0;
  while (static_cast<int>(seen.size()) < kFrames) {
    const ShowStep step = RunShowFrame(*stepped);
    ASSERT_NE(step, ShowStep::Ended);
    if (step == ShowStep::Frame) seen.push_back(See(*stepped));
    if (step == ShowStep::Waiting) {
      ++waits;
      SleepMs(stepped->platform, ShowWaitLeftMs(*stepped));
    }
  }
  SleepOutPauses(*stepped);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Milliseconds(stepped->platform), expected_end_ms);
  EXPECT_EQ(waits, 3);  // the splash image, then the screenshot's two halves
  EXPECT_EQ(ShotsSaved(), 1u);
  EXPECT_EQ(EndShow(*stepped, stderr), 0);
  ShutdownPlatform(sleeping->platform);
}

// A host that comes back every 16 ms (a page's animation frames) until a
// step does something other than wait; returns how often it came back.
int HostFramesUntilDone(Engine& e, ShowStep& step) {
  int calls = 0;
  for (;;) {
    const uint32_t before = Milliseconds(e.platform);
    const uint64_t frames_before = e.frame_count;
    step = RunShowFrame(e);
    if (step != ShowStep::Waiting) return calls;
    // Waiting neither draws nor moves the clock.
    EXPECT_EQ(e.frame_count, frames_before);
    EXPECT_EQ(Milliseconds(e.platform), before);
    ++calls;
    SleepMs(e.platform, 16);
    if (calls > 1000) return calls;
  }
}

TEST_F(ShowStepsTest, WaitsPassOnTheClockWhileTheHostGoesOn) {
  auto e = NewEngine(false);
  // Key frames count the splash image's present: Backspace is seen after
  // the second frame, Escape after the fourth; without a fade the show ends
  // then.
  ASSERT_EQ(StartShow(*e, MakeHeadlessBackend(Keys("3:14,5:1")), stderr), -1);
  ShowStep step{};
  // The splash image's 1000 ms: 62 host frames of 16 ms are 992 ms, the 63rd
  // comes back at 1008 ms.
  EXPECT_EQ(ShowWaitLeftMs(*e), 1000u);
  EXPECT_EQ(HostFramesUntilDone(*e, step), 63);
  EXPECT_EQ(step, ShowStep::Frame);
  EXPECT_EQ(e->frame_count, 1u);
  // Backspace after the second frame: the grab, then 500 ms before the file
  // is saved and 500 ms more before the next frame.
  ASSERT_EQ(RunShowFrame(*e), ShowStep::Frame);
  EXPECT_EQ(ShotsSaved(), 0u);
  EXPECT_EQ(ShowWaitLeftMs(*e), 500u);
  const uint64_t frames = e->frame_count;
  int calls = 0;
  while (ShotsSaved() == 0 && calls < 100) {
    SleepMs(e->platform, 16);
    ++calls;
    EXPECT_EQ(RunShowFrame(*e), ShowStep::Waiting);
  }
  EXPECT_EQ(calls, 32);  // 512 ms
  EXPECT_EQ(ShotsSaved(), 1u);
  EXPECT_EQ(HostFramesUntilDone(*e, step), 32);  // 500 ms from the save
  EXPECT_EQ(step, ShowStep::Frame);
  EXPECT_EQ(e->frame_count, frames + 1);
  // Escape after the fourth frame ends the show; the tail runs, then the
  // 250 ms before the shutdown pass in 16 host frames.
  ASSERT_EQ(RunShowFrame(*e), ShowStep::Frame);
  EXPECT_EQ(e->fade.state, kFadeEnd);
  EXPECT_EQ(HostFramesUntilDone(*e, step), 16);
  EXPECT_EQ(step, ShowStep::Ended);
  EXPECT_EQ(e->frame_count, 4u);
  EXPECT_EQ(RunShowFrame(*e), ShowStep::Ended);
  EXPECT_EQ(EndShow(*e, stderr), 0);
}

TEST_F(ShowStepsTest, HostEndingEarlyStillShutsDown) {
  auto e = NewEngine();
  ASSERT_EQ(StartShow(*e, MakeHeadlessBackend(HeadlessOptions{}), stderr), -1);
  while (RunShowFrame(*e) == ShowStep::Waiting) SleepMs(e->platform, 100);
  EXPECT_EQ(EndShow(*e, stderr), 0);
  EXPECT_EQ(e->platform.backend, nullptr);
  EXPECT_EQ(RunShowFrame(*e), ShowStep::Ended);
  EXPECT_EQ(EndShow(*e, stderr), 0);
}

}  // namespace
}  // namespace kalv
