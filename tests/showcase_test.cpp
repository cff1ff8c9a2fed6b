// Every showcase demo (and the default intro) plays headless: its frames are
// the same from run to run, it draws more than the background, and it runs
// to the end of its frames without the show stopping.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "demos/default_demo.h"
#include "demos/showcases.h"
#include "platform/jcalg1/jcalg1.h"
#include "platform/system/system.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

// Caps the length of a run and is also the exact number of frame hashes a full run must yield.
constexpr int kFrames = 240;

// These names select the demos and become the test name suffixes below, so each must be unique and
// made of characters GoogleTest accepts.
std::vector<std::string> Shows() {
  std::vector<std::string> shows = {"default"};
  for (const std::string& s : ShowcaseNames()) shows.push_back(s);
  return shows;
}

// The built-in demo is unpacked from memory, while the others are read from disk and give nullopt
// if unreadable or not exactly kDemoBlockSize bytes.
std::optional<DemoDescription> LoadShow(const std::string& name) {
  if (name == "default") return DemoDescription::FromBytes(Jcalg1Decode(DefaultDemoPacked()).data);
  const auto bytes = ReadWholeFile(ShowcaseBlockPath(name));
  if (!bytes || bytes->size() != kDemoBlockSize) return std::nullopt;
  return DemoDescription::FromBytes(*bytes);
}

struct Played {
  std::vector<uint64_t> frame_hashes;
  size_t distinct_colours = 0;
};

// Builds a new engine per call and passes the same options and the same 7, so two calls can differ
// only through state outside the engine.
Played Play(const DemoDescription& demo) {
  Played out;
  auto e = std::make_unique<Engine>();
  e->demo = demo;
  EXPECT_TRUE(StartHeadlessShow(*e, HeadlessOptions{}, 7));
  std::set<Pixel> colours;
  // Reaching kFadeEnd leaves fewer than kFrames hashes, which is how the caller notices an early
  // stop.
  for (int f = 0; f < kFrames && e->fade.state != kFadeEnd; ++f) {
    RunFrame(*e);
    uint64_t h = 1469598103934665603ull;
    for (const Pixel p : e->platform.back_buffer.pixels) {
      // Mixing each pixel into the running value makes the hash depend on pixel order as well as
      // on colour.
      h = (h ^ p) * 1099511628211ull;
      // The set stops growing at 64 since the test needs just more than 4 colours.
      if (colours.size() < 64) colours.insert(p);
    }
    out.frame_hashes.push_back(h);
  }
  out.distinct_colours = colours.size();
  ShutdownPlatform(e->platform);
  return out;
}

class ShowcaseTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ShowcaseTest, PlaysTheSameFramesEveryRunAndDrawsSomething) {
  const std::optional<DemoDescription> demo = LoadShow(GetParam());
  ASSERT_TRUE(demo) << ShowcaseBlockPath(GetParam()) << " is missing or not a demo description";
  const Played first = Play(*demo);
  const Played second = Play(*demo);
  EXPECT_EQ(first.frame_hashes.size(), static_cast<size_t>(kFrames)) << "the show stopped early";
  EXPECT_EQ(first.frame_hashes, second.frame_hashes);
  EXPECT_GT(first.distinct_colours, 4u) << "nothing but the background was drawn";
  // The picture moves.
  EXPECT_GT(std::set<uint64_t>(first.frame_hashes.begin(), first.frame_hashes.end()).size(), 10u);
}

// A frame lasts 1 / (FrameRate + 1) s, so FrameRate 59 gives a 60 Hz screen
// one frame per refresh; 60 would run a window at 61 frames/s and drop or
// double frames against the screen.
TEST_P(ShowcaseTest, PacesOneFrameASixtiethOfASecond) {
  const std::optional<DemoDescription> demo = LoadShow(GetParam());
  ASSERT_TRUE(demo) << ShowcaseBlockPath(GetParam()) << " is missing or not a demo description";
  EXPECT_EQ(demo->ReadInt(setting::FrameRate) + 1, 60);
}

// Each show is a small intro to copy from: a title, its tune, and a text
// layer (a scroller, text pages or letters) beside the layers it shows off.
TEST_P(ShowcaseTest, IsAComposedIntroWithTitleTuneAndText) {
  const std::optional<DemoDescription> demo = LoadShow(GetParam());
  ASSERT_TRUE(demo) << ShowcaseBlockPath(GetParam()) << " is missing or not a demo description";
  EXPECT_NE(demo->ReadText(setting::Title.offset, setting::Title.size), "");
  EXPECT_NE(demo->ReadInt(setting::MusicOn), 0);
  const std::span<const uint8_t> tune = demo->SlotBytes(slot::MusicData);
  EXPECT_TRUE(tune.size() >= 4 && std::string(tune.begin(), tune.begin() + 4) == "PSID") << "no tune";
  bool text = false;
  for (const SettingField* f : {&setting::Layer10On, &setting::Layer11On, &setting::Layer12On, &setting::Layer13On,
                                &setting::Layer18On, &setting::Layer21On, &setting::Layer22On}) {
    text = text || demo->ReadInt(*f) != 0;
  }
  EXPECT_TRUE(text) << "no scroller, text page or letters";
}

INSTANTIATE_TEST_SUITE_P(Shows, ShowcaseTest, ::testing::ValuesIn(Shows()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace kalv
