// The default intro packed into a player by kalv-pack: the block is stored
// compressed, and the player plays exactly what the built-in intro and a
// plainly appended block play.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tool_run.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;
using testing_tools::ReadTextFile;
using testing_tools::RunShell;
using testing_tools::ToolRun;

const std::string kBin = KALV_BINARY_DIR;

class PackedPlayerTest : public testing_tools::FreshFolderTest {
 protected:
  // Runs a command; its standard output, or "" when it failed.
  std::string Output(const std::string& command) {
    const ToolRun r = RunShell(dir_, command + " 2>&1");
    EXPECT_TRUE(r.exit_code == 0) << command << ": " << r.out;
    return r.out;
  }
};

TEST_F(PackedPlayerTest, DefaultIntroPlaysTheSameCompressedPlainAndBuiltIn) {
  const fs::path compressed = dir_ / "intro", plain = dir_ / "intro_plain";
  Output(kBin + "/kalv-pack " + kBin + "/demos/default/manifest.toml --player " + kBin + "/kalv -o " +
         compressed.string());
  // The player with the block appended as it is, as older players were made.
  {
    std::ofstream out(plain, std::ios::binary);
    out << ReadTextFile(kBin + "/kalv") << ReadTextFile(kBin + "/demos/default/default.kalv");
  }
  ASSERT_EQ(::chmod(plain.c_str(), 0755), 0);
  const uintmax_t player = fs::file_size(kBin + "/kalv");
  EXPECT_LT(fs::file_size(compressed), player + 200000) << "the block takes a few pages, not megabytes";
  EXPECT_GT(fs::file_size(plain), fs::file_size(compressed) + 4000000);

  const struct {
    std::string program, name, description;
  } players[] = {
      {kBin + "/kalv", "builtin", "Description: built into the player\n"},
      {compressed.string(), "compressed", "Description: appended to " + compressed.string() + ", zstd-compressed ("},
      {plain.string(), "plain", "Description: appended to " + plain.string() + ", plain (4664304 bytes)\n"},
  };
  for (const auto& p : players) {
    EXPECT_EQ(Output(p.program + " --info").rfind(p.description, 0), 0u) << p.name;
    const fs::path frames = dir_ / p.name;
    fs::create_directories(frames);
    Output(p.program + " --headless --frames=241 --png-every=60 --png=" + frames.string() +
           " --wav=" + (frames / "sound.wav").string());
  }
  int compared = 0;
  for (const auto& f : fs::directory_iterator(dir_ / "builtin")) {
    const std::string expected = ReadTextFile(f.path());
    for (const char* other : {"compressed", "plain"}) {
      EXPECT_EQ(ReadTextFile(dir_ / other / f.path().filename()), expected) << other << " " << f.path().filename();
    }
    ++compared;
  }
  EXPECT_EQ(compared, 5 + 1);  // frames 0, 60, 120, 180, 240 and the sound
}

}  // namespace
}  // namespace kalv
