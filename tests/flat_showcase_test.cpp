// The flat-effects showcase as the build packs it (demos/flat/flat.kalv in
// the build folder): played headless it shows the ramp between the borders,
// the bars and both strips, the same picture on every run; its blocks dump
// by name and pack back to the same bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/test_engine.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

const char kBlockPath[] = KALV_BINARY_DIR "/demos/flat/flat.kalv";

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// The show's back buffer after `frames` frames.
Surface Play(int frames) {
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(ReadBytes(kBlockPath));
  EXPECT_TRUE(StartHeadlessShow(*e));
  for (int i = 0; i < frames; ++i) RunFrame(*e);
  EXPECT_NE(e->fade.state, kFadeEnd);
  Surface out = e->platform.back_buffer;
  ShutdownPlatform(e->platform);
  return out;
}

TEST(FlatShowcase, ShowsEveryLayerTheSameOnEveryRun) {
  ASSERT_EQ(ReadBytes(kBlockPath).size(), kDemoBlockSize) << kBlockPath;
  const Surface frame = Play(150);
  ASSERT_EQ(frame.width, 640);
  const auto at = [&](int x, int y) { return ColourFromPixel(frame.At(x, y)); };
  // Borders of round(480 x 0.04) = 19 rows; the 12-row strips are centred
  // on rows 18 and 461, and their stripes cover every column.
  const uint32_t stripes[] = {Rgb(255, 190, 60), Rgb(180, 60, 20)};
  for (int x = 0; x < 640; ++x) {
    for (int y : {14, 20, 457, 463}) {
      const uint32_t c = at(x, y);
      ASSERT_TRUE(c == stripes[0] || c == stripes[1]) << x << " " << y << " " << std::hex << c;
    }
  }
  // The last of the eight bars in the ramp towards (255, 192, 64), drawn
  // over the others: its middle row in full.
  bool bar = false;
  for (int y = 24; y < 455; ++y) bar |= at(320, y) == Rgb(248, 192, 64);
  EXPECT_TRUE(bar);
  // The backdrop fills the band: no pixel of it is left in the background.
  int background = 0;
  for (int y = 30; y < 450; y += 7)
    for (int x = 0; x < 640; x += 7) background += at(x, y) == 0;
  EXPECT_EQ(background, 0);

  EXPECT_EQ(Play(150).pixels, frame.pixels);
}

TEST(FlatShowcase, DumpNamesEveryFieldAndPacksBackTheSame) {
  const fs::path dir = fs::temp_directory_path() / ("kalv_flat_dump_" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::string pack = std::string(KALV_BINARY_DIR) + "/kalv-pack";
  ASSERT_EQ(std::system((pack + " --dump '" + kBlockPath + "' '" + dir.string() + "/d' >/dev/null").c_str()), 0);
  std::ifstream in(dir / "d" / "manifest.toml");
  const std::string manifest(std::istreambuf_iterator<char>(in), {});
  for (const char* key : {"[slots.Layer0Params]", "BaseColour =", "ScrollSpeed = 1.5", "HorizontalStep = 5",
                          "[slots.Layer2Params]", "Bar0Colour =", "Bar1Colour =", "Height = 24",
                          "[slots.Layer3Params]", "LayersOrSpin = 5", "Sprites =", "[slots.Layer4Params]",
                          "Speed = 2", "[slots.Layer3Image]", "[slots.Layer4Image]"}) {
    EXPECT_NE(manifest.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(manifest.find("ints ="), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "d" / "Layer3Image.png"));
  EXPECT_TRUE(fs::exists(dir / "d" / "Layer4Image.png"));
  ASSERT_EQ(std::system((pack + " '" + (dir / "d" / "manifest.toml").string() + "' -o '" + (dir / "again.kalv").string() +
                         "' >/dev/null")
                            .c_str()),
            0);
  EXPECT_EQ(ReadBytes(dir / "again.kalv"), ReadBytes(kBlockPath));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kalv
