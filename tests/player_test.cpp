// The player as a user runs it: options, switches, demo files, headless
// frames and sound, exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kalv {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exit_code = -1;
  std::string out, err;
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PlayerTest : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("kalv_player_test_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  RunResult Run(const std::string& args) {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string cmd = std::string(KALV_BINARY_DIR) + "/kalv " + args + " >" + out.string() + " 2>" + err.string();
    RunResult r;
    const int status = std::system(cmd.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadText(out);
    r.err = ReadText(err);
    return r;
  }
  int CountFiles(const fs::path& folder, const std::string& ending) {
    int n = 0;
    for (const auto& f : fs::directory_iterator(folder)) n += f.path().string().ends_with(ending);
    return n;
  }
};

TEST_F(PlayerTest, DumpSettingsAppliesSwitchesLeftToRight) {
  const RunResult r = Run("--headless --dump-settings -W 800 -H 600 -X 10 -Y -10");
  EXPECT_EQ(r.exit_code, 0);
  for (const char* line : {"DisplayMode = 0\n", "Width = 800\n", "Height = 600\n", "WindowX = 10\n", "WindowY = -10\n",
                           "ScreenWidth = 640\n", "BorderHeight = 10\n", "Title = \"MARIGOLD.BBS\"\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
}

TEST_F(PlayerTest, BadInputEndsWithOneLineAndCodeTwo) {
  std::ofstream(dir / "nomagic.bin") << "just some bytes";
  std::ofstream(dir / "cut.bin") << "xxKALVDAT" << '\0' << "short";
  const struct {
    std::string args, fragment;
  } cases[] = {
      {(dir / "missing.kalv").string(), "cannot be read"},
      {(dir / "nomagic.bin").string(), "nomagic.bin"},
      {(dir / "cut.bin").string(), "cut"},
      {"--frames=abc", "--frames"},
      {"--no-such-option", "--no-such-option"},
      {"--headless --keys=5-3:1", "--keys"},
  };
  for (const auto& c : cases) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST_F(PlayerTest, HeadlessFramesAndSoundAreWrittenAndRepeatable) {
  for (const char* run : {"a", "b"}) {
    fs::create_directories(dir / run);
    const RunResult r = Run("--headless --frames=10 --png=" + (dir / run).string() + " --wav=" + (dir / run / "s.wav").string());
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  EXPECT_EQ(CountFiles(dir / "a", ".png"), 10);
  // Ten frames of 1/61 s of sound (silence until a tune plays): 16393 us
  // of 44.1 kHz stereo 16-bit samples each, after a 44-byte header.
  ASSERT_TRUE(fs::exists(dir / "a" / "s.wav"));
  EXPECT_EQ(fs::file_size(dir / "a" / "s.wav"), 44u + 4u * (163930u * 441u / 10000u));
  for (const auto& f : fs::directory_iterator(dir / "a")) {
    EXPECT_EQ(ReadText(f.path()), ReadText(dir / "b" / f.path().filename())) << f.path();
  }
}

TEST_F(PlayerTest, ExitKeyEndsTheShowAfterTheFade) {
  fs::create_directories(dir / "f");
  const RunResult r = Run("--headless --keys=70:1 --frames=1000 --png=" + (dir / "f").string());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // 70 frames, then 51 of fading out.
  EXPECT_EQ(CountFiles(dir / "f", ".png"), 70 + 51);
}

TEST_F(PlayerTest, PlaysADescriptionMadeByThePackingTool) {
  std::ofstream(dir / "m.toml") << "[settings]\nFadeOn = 0\nWidth = 320\nHeight = 200\nTitle = \"PACKED\"\n";
  const std::string pack = std::string(KALV_BINARY_DIR) + "/kalv-pack " + (dir / "m.toml").string() + " -o " +
                           (dir / "d.kalv").string();
  ASSERT_EQ(std::system(pack.c_str()), 0);
  const RunResult dump = Run("--headless --dump-settings " + (dir / "d.kalv").string());
  EXPECT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_NE(dump.out.find("ScreenWidth = 320\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("Title = \"PACKED\"\n"), std::string::npos);
  fs::create_directories(dir / "f");
  const RunResult play = Run("--headless --frames=3 --png=" + (dir / "f").string() + " " + (dir / "d.kalv").string());
  EXPECT_EQ(play.exit_code, 0) << play.err;
  EXPECT_EQ(CountFiles(dir / "f", ".png"), 3);
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

TEST_F(PlayerTest, AHeadlessShowWithoutOutputsOrEndIsRefused) {
  struct Case {
    std::string args;
    int exit_code;
  };
  const Case cases[] = {
      {"--headless", 1},                 // would run forever and write nothing
      {"--headless --frames=5", 0},      // ends by itself
      {"--headless --keys=3:1", 0},      // the exit key ends it
      {"--headless --keys=3:14", 1},     // Backspace does not
      {"--headless --dump-settings", 0},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args << ": " << r.err;
    if (c.exit_code == 1) {
      EXPECT_EQ(r.err,
                "kalv: no display and nothing to write: give --png, --wav or --export, and --seconds or --frames\n");
    }
  }
}

TEST_F(PlayerTest, FullscreenAndWindowAreTheSwitchesByName) {
  const RunResult full = Run("--headless --dump-settings -W 800 --fullscreen");
  EXPECT_NE(full.out.find("DisplayMode = 1\n"), std::string::npos) << full.out;
  EXPECT_NE(full.out.find("Width = 640\n"), std::string::npos) << full.out;
  const RunResult window = Run("--headless --dump-settings --window");
  EXPECT_NE(window.out.find("DisplayMode = 0\n"), std::string::npos) << window.out;
  EXPECT_EQ(Run("--headless --frames=1 --scale=huge").exit_code, 2);
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

TEST_F(PlayerTest, InfoDescribesWhatADescriptionHolds) {
  const RunResult r = Run("--info");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (const char* line : {"Title: \"MARIGOLD.BBS\"\n", "Display: full screen 640 x 480, frame rate 60",
                           "  1    mirrored picture scroller\n", "  23   picture objects\n",
                           "Layer1Image            picture", "PNG 640 x 460", "Timeline (loop length -1, tick 625 ms):",
                           "    3      1  yes             0    0\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  // A packed showcase: its own title, and the packed pictures recognised.
  const RunResult flat = Run("--info " + std::string(KALV_BINARY_DIR) + "/demos/flat/flat.kalv");
  EXPECT_EQ(flat.exit_code, 0) << flat.err;
  EXPECT_NE(flat.out.find("  0    colour-ramp backdrop\n"), std::string::npos) << flat.out;
  EXPECT_EQ(flat.out.find("not a picture"), std::string::npos) << flat.out;
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

const std::string kIntroTune = std::string(KALV_BINARY_DIR) + "/demos/tune/intro_tune.sid";

TEST_F(PlayerTest, PlaySidRendersTheTuneAsTheShowPlaysIt) {
  for (const char* run : {"a", "b"}) {
    const RunResult r = Run("--play-sid=" + kIntroTune + " --seconds=2 --wav=" + (dir / run).string() + ".wav");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, kIntroTune + ": \"Kalv Lights\" by kalv (2026 kalv), song 1 of 1\n");
  }
  const std::string a = ReadText(dir / "a.wav");
  ASSERT_EQ(a.size(), 44u + 4u * 88200u);
  EXPECT_EQ(a, ReadText(dir / "b.wav"));
  EXPECT_NE(a.find_first_not_of('\0', 44), std::string::npos) << "the tune is heard";
  // The default intro plays the same tune from its first frame on.
  const RunResult show = Run("--headless --seconds=3 --wav=" + (dir / "show.wav").string());
  ASSERT_EQ(show.exit_code, 0) << show.err;
  EXPECT_EQ(ReadText(dir / "show.wav").substr(44, a.size() - 44), a.substr(44));
}

TEST_F(PlayerTest, PlaySidRefusesWhatItCannotPlayInOneLine) {
  std::ofstream(dir / "text.sid") << "not a tune at all, just some text of no use";
  struct Case {
    std::string args, fragment;
  };
  const Case cases[] = {
      {"--play-sid=" + (dir / "text.sid").string() + " --wav=x.wav", "text.sid: not a PSID tune"},
      {"--play-sid=" + (dir / "missing.sid").string() + " --wav=x.wav", "missing.sid: cannot be read"},
      {"--play-sid=" + dir.string() + " --wav=x.wav", ": cannot be read"},
      {"--play-sid=" + kIntroTune + " --song=2 --wav=x.wav", "--song=2: " + kIntroTune + " has 1 song"},
      {"--play-sid=" + kIntroTune + " --song=0", "bad value '0' for --song"},
      {"--play-sid=" + kIntroTune + " --headless", "give --wav=FILE"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists("x.wav"));
  }
}

}  // namespace
}  // namespace kalv
