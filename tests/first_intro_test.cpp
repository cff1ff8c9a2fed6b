// docs/first_intro.md works as written: its shell blocks, run in order in a
// fresh folder, make a starter intro, pack it, change it, and make a player
// that carries it. Blocks marked as needing a display are played headless
// for a few frames instead of in a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/tool_run.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;
using namespace testing_tools;

constexpr const char* kDisplayMark = "<!-- needs a display";

// The tutorial's shell blocks as one script; `headless` is added to every
// command of a block that needs a display.
std::string TutorialScript(const std::string& page, const std::string& headless) {
  std::istringstream lines(page);
  std::string line, script = "set -euxo pipefail\n";
  bool in_block = false, needs_display = false;
  while (std::getline(lines, line)) {
    if (!in_block && line.rfind(kDisplayMark, 0) == 0) {
      needs_display = true;
    } else if (!in_block && line == "```sh") {
      in_block = true;
    } else if (in_block && line == "```") {
      in_block = false;
      needs_display = false;
    } else if (in_block) {
      script += line + (needs_display ? " " + headless : "") + "\n";
    }
  }
  return script;
}

using FirstIntroTest = FreshFolderTest;

TEST_F(FirstIntroTest, EveryCommandOfTheTutorialWorks) {
  const std::string page = ReadTextFile(std::string(KALV_SOURCE_DIR) + "/docs/first_intro.md");
  const std::string script =
      TutorialScript(page, "--headless --frames=30 --png=" + ShellQuote((dir_ / "played").string()));
  ASSERT_NE(script.find("kalv-pack new myintro"), std::string::npos) << script;
  ASSERT_NE(script.find("--player"), std::string::npos) << script;
  ASSERT_NE(script.find("kalv --watch manifest.toml"), std::string::npos) << script;

  const auto run = RunShell(dir_, script, 300);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const fs::path intro = dir_ / "myintro";
  EXPECT_TRUE(fs::is_regular_file(intro / "frames/frame_000120.png"));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "played/frame_000029.png")) << "the window commands played";
  // The changes the tutorial makes are in the packed intro and in the player.
  const std::string block = ReadTextFile(intro / "intro.kalv");
  EXPECT_NE(block.find("GREETINGS FROM MY FIRST INTRO"), std::string::npos);
  const auto info = RunShell(intro, "./myintro --info");
  EXPECT_EQ(info.exit_code, 0) << info.err;
  EXPECT_NE(info.out.find("MY FIRST INTRO"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("raster bars"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace kalv
