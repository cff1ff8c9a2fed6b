// The player as a user runs it: options, switches, demo files, headless
// frames and sound, exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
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

// Neither program holds the 8-byte magic in its own bytes, so each, given as
// a file without an appended block, is reported as holding no description
// instead of being played or dumped as garbage.
TEST_F(PlayerTest, OurExecutablesHoldNoMagic) {
  const std::string magic("KALVDAT\0", 8);
  const std::string player = std::string(KALV_BINARY_DIR) + "/kalv";
  const std::string pack = std::string(KALV_BINARY_DIR) + "/kalv-pack";
  for (const std::string& program : {player, pack}) {
    const std::string bytes = ReadText(program);
    ASSERT_GT(bytes.size(), 10000u) << program;
    EXPECT_EQ(bytes.find(magic), std::string::npos) << program;
  }
  const RunResult played = Run(player + " --headless --frames=1");
  EXPECT_EQ(played.exit_code, 2);
  EXPECT_NE(played.err.find("no demo description found"), std::string::npos) << played.err;
  const std::string dump = pack + " --dump " + player + " " + (dir / "dump").string() + " 2>&1";
  FILE* pipe = ::popen(dump.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
  EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 1);
  EXPECT_NE(said.find("holds no demo description"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(dir / "dump"));
}

// Stray parameters that begin with "-" are ignored, and a number switch's
// number is never taken for an option: each of these plays.
TEST_F(PlayerTest, StrayDashParametersAreIgnored) {
  for (const char* args : {"-s", "-q -x", "-X --5", "-W --frames=9 -H 300", "-", "-K 57 -m"}) {
    const RunResult r = Run(std::string("--headless --frames=2 ") + args);
    EXPECT_EQ(r.exit_code, 0) << args << ": " << r.err;
    EXPECT_EQ(r.err, "") << args;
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
      {"--headless --trace=timeline,nonsense", "unknown trace kind 'nonsense'"},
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
