// The script showcase (demos/script/): its packed script disassembles to its
// source, and played headless it runs each command on the frame its timing
// says, then quits.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "demos/showcases.h"
#include "effects/picture_objects.h"
#include "effects/script/script_commands.h"
#include "effects/text/text_machinery.h"
#include "platform/system/system.h"
#include "tests/test_engine.h"
#include "tools/kalv_pack/script_assembler.h"

namespace kalv {
namespace {

// Lines without comments, blank lines and repeated spaces.
std::vector<std::string> Normalised(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t comment = line.find_first_of(";#");
    if (comment != std::string::npos) line.resize(comment);
    std::istringstream words(line);
    std::string word, joined;
    while (words >> word) joined += (joined.empty() ? "" : " ") + word;
    if (!joined.empty()) out.push_back(joined);
  }
  return out;
}

std::optional<DemoDescription> ScriptShowcase() {
  const auto bytes = ReadWholeFile(ShowcaseBlockPath("script"));
  if (!bytes || bytes->size() != kDemoBlockSize) return std::nullopt;
  return DemoDescription::FromBytes(*bytes);
}

TEST(ScriptShowcaseTest, DisassemblyMatchesTheSource) {
  const std::optional<DemoDescription> demo = ScriptShowcase();
  ASSERT_TRUE(demo);
  std::ifstream in(std::string(KALV_SOURCE_DIR) + "/demos/script/show.script");
  std::stringstream source;
  source << in.rdbuf();
  ASSERT_FALSE(source.str().empty());
  const std::string text = pack::DisassembleScript(demo->SlotBytes(slot::SequenceScript).first(kScriptBytes));
  EXPECT_EQ(Normalised(text), Normalised(source.str())) << text;
}

TEST(ScriptShowcaseTest, CommandsRunOnTheFramesTheirTimingSays) {
  const std::optional<DemoDescription> demo = ScriptShowcase();
  ASSERT_TRUE(demo);
  auto e = std::make_unique<Engine>();
  e->demo = *demo;
  ASSERT_TRUE(StartHeadlessShow(*e));
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  e->trace.kinds = {"script"};
  e->trace.out = out;
  int frames = 0;
  while (e->fade.state != kFadeEnd && frames < 2000) {
    RunFrame(*e);
    ++frames;
  }
  std::rewind(out);
  std::string trace;
  char buf[512];
  while (std::fgets(buf, sizeof buf, out)) trace += buf;
  std::fclose(out);

  // Frames last 1/60 s and ticks 50 ms. The first step runs on frame 1
  // (16.7 ms): WAIT 20 ends at 1,016.7 ms, on frame 62. One loop pass per
  // frame (60 frames), the flash, and the WAIT 20 from frame 122 (2,033 ms)
  // ends on frame 183; 50 + 10 passes for scroller 1, 24 for the picture
  // band, then the blue flash. WAIT 100 from frame 265 (4,416 ms) ends on
  // frame 566; the last WAIT 20 from there ends at 10,433 ms, on frame 627,
  // where the script quits; the fade-out takes 51 frames more.
  for (const char* line : {"[1] script: @0000 ON 25\n", "[1] script: @0010 WAIT 20\n",
                           "[62] script: @0020 ON 23\n", "[62] script: @0024 LOOP 59\n",
                           "[120] script: @0030 NEXT 0\n", "[121] script: @0034 IF_ZOOM_ABOVE 99\n",
                           "[121] script: @00AC FLASH 6\n", "[122] script: @00B0 RETURN 0\n",
                           "[122] script: @003C COPY_ITEM 8\n", "[122] script: @0050 ON 11\n",
                           "[183] script: @005C SELECT 11\n", "[232] script: @006C LOOP 9\n",
                           "[264] script: @008C GOSUB 1\n", "[265] script: @0090 WAIT 100\n",
                           "[566] script: @0094 SELECT 11\n", "[627] script: @00A4 QUIT 0\n"}) {
    EXPECT_NE(trace.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(e->script.halted, 1);
  EXPECT_EQ(frames, 627 + 51);
  // The loops ran their passes: the logo grew to full size and has a copy;
  // scroller 1 went back to its size.
  EXPECT_EQ(StateOf<PictureObjects>(*e).Objects[0].Scale, 100.0f);
  EXPECT_GT(StateOf<PictureObjects>(*e).Objects[8].Sprite, 0);
  EXPECT_EQ(e->script.readout_zoom[11], 0.0f);
  EXPECT_EQ(StateOf<TextMachinery>(*e).Scrollers[0].Angle, 0);
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

// The frames of the script showcase from `first` to `last`, every `step`,
// with the given layers' prepare flags switched off.
std::vector<Surface> ScriptFrames(std::initializer_list<const SettingField*> off, int first, int last, int step) {
  std::optional<DemoDescription> demo = ScriptShowcase();
  EXPECT_TRUE(demo);
  if (!demo) return {};
  for (const SettingField* f : off) demo->WriteInt(*f, 0);
  auto e = std::make_unique<Engine>();
  e->demo = *demo;
  EXPECT_TRUE(StartHeadlessShow(*e));
  std::vector<Surface> frames;
  for (int f = 1; f <= last && e->fade.state != kFadeEnd; ++f) {
    RunFrame(*e);
    if (f >= first && (f - first) % step == 0) frames.push_back(e->platform.back_buffer);
  }
  ShutdownPlatform(e->platform);
  return frames;
}

// While scroller 1 is grown and leant back (frames 200 to 600) it stays
// above scroller 2: in no column does a pixel only scroller 1 draws come
// within 4 rows of one only scroller 2 draws.
TEST(ScriptShowcaseTest, ScrollersKeepClearOfEachOther) {
  const std::vector<Surface> both = ScriptFrames({}, 200, 600, 20);
  const std::vector<Surface> without1 = ScriptFrames({&setting::Layer11On}, 200, 600, 20);
  const std::vector<Surface> without2 = ScriptFrames({&setting::Layer12On}, 200, 600, 20);
  ASSERT_EQ(both.size(), 21u);
  ASSERT_EQ(without1.size(), both.size());
  ASSERT_EQ(without2.size(), both.size());
  for (size_t k = 0; k < both.size(); ++k) {
    const Surface& f = both[k];
    int touching = 0;
    for (int x = 0; x < f.width; ++x) {
      int lowest1 = -1, highest2 = f.height;
      for (int y = 0; y < f.height; ++y) {
        if (f.At(x, y) != without1[k].At(x, y)) lowest1 = y;
        if (f.At(x, y) != without2[k].At(x, y)) highest2 = std::min(highest2, y);
      }
      touching += lowest1 >= 0 && highest2 < f.height && lowest1 + 4 >= highest2;
    }
    EXPECT_EQ(touching, 0) << "frame " << 200 + 20 * k;
  }
}

}  // namespace
}  // namespace kalv
