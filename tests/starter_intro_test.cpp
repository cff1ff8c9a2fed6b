// kalv-pack new DIR: the starter intro packs without a word, plays and shows
// something within its first seconds, names every parameter block, and a
// folder that cannot be made is refused with one line, leaving everything
// as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "platform/system/system.h"
#include "shell/engine_settings.h"
#include "shell/param_fields.h"
#include "tests/tool_run.h"
#include "tools/kalv_pack/pack_error.h"
#include "tools/kalv_pack/starter_intro.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;
using namespace testing_tools;

// Runs the kalv-pack and kalv command lines inside dir_, the fixture's fresh folder, and judges
// them by exit code, printed text and the files they leave. Entries gives the exact names in a
// folder, so a stray temporary one makes a comparison fail. LitShare and ReadFrame turn the frames
// the player wrote into something measurable, so packing has to come before playing and playing
// before reading. The last test calls WriteStarterIntro directly, with a file list of its own, to
// make a write fail.
class StarterIntroTest : public FreshFolderTest {
 protected:
  std::set<std::string> Entries(const fs::path& p) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(p)) names.insert(e.path().filename().string());
    return names;
  }
};

// Share of the frame's pixels that are not black.
double LitShare(const Surface& s) {
  // A surface without pixels counts as dark; the division below would otherwise be 0 / 0.
  if (s.pixels.empty()) return 0;
  // The mask drops the top byte, so 0xFF000000 is black just as 0 is.
  const auto lit = std::count_if(s.pixels.begin(), s.pixels.end(), [](Pixel p) { return (p & 0xFFFFFFu) != 0; });
  return static_cast<double>(lit) / static_cast<double>(s.pixels.size());
}

Surface ReadFrame(const fs::path& p) {
  Surface s;
  const auto bytes = ReadWholeFile(p.string());
  // The && keeps a missing file from being dereferenced. A failure is recorded but does not stop
  // the test, and the caller then gets the surface as it stands.
  EXPECT_TRUE(bytes && DecodeImageBytes(*bytes, s)) << p;
  return s;
}

TEST_F(StarterIntroTest, PacksWithoutAWordAndShowsAMovingPictureAtOnce) {
  const auto made = RunShell(dir_, "kalv-pack new intro");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_NE(made.out.find("intro/manifest.toml"), std::string::npos) << made.out;
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"intro"});  // no temporary folder left beside it
  EXPECT_EQ(Entries(dir_ / "intro"), (std::set<std::string>{"manifest.toml", "picture.png", "logo.png",
                                                            "charset16.png", "bar16.png", "tune.sid"}));

  const auto packed = RunShell(dir_ / "intro", "kalv-pack manifest.toml -o intro.kalv");
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_EQ(packed.err, "") << "the starter intro packs without warnings";

  fs::create_directories(dir_ / "frames");
  // Counted from 0, 121 frames end with number 120, the second of the two multiples of 60 that are
  // read below.
  const auto played = RunShell(dir_, "kalv intro/intro.kalv --headless --frames=121 --png=frames --png-every=60");
  ASSERT_EQ(played.exit_code, 0) << played.err;
  const Surface one_second = ReadFrame(dir_ / "frames/frame_000060.png");
  const Surface two_seconds = ReadFrame(dir_ / "frames/frame_000120.png");
  EXPECT_GT(LitShare(one_second), 0.5);
  EXPECT_GT(LitShare(two_seconds), 0.5);
  // A still picture would pass both brightness checks, so the two frames are also compared with
  // each other.
  EXPECT_NE(one_second.pixels, two_seconds.pixels) << "the show moves";
}

TEST_F(StarterIntroTest, ManifestGivesEveryParameterBlockAndSwitchesEveryLayer) {
  ASSERT_EQ(RunShell(dir_, "kalv-pack new intro").exit_code, 0);
  const std::string manifest = ReadTextFile(dir_ / "intro/manifest.toml");
  std::set<std::string> blocks;
  // Several fields can belong to one block; the set keeps each role once.
  for (const ParamField& f : kParamFields) blocks.insert(f.block->role);
  for (const std::string& block : blocks) {
    if (block.rfind("Timeline", 0) == 0) continue;  // given in [timeline]
    EXPECT_NE(manifest.find("[slots." + block + "]"), std::string::npos) << block;
  }
  for (const EngineSettingsMember& m : LayerSettingMembers()) {
    // The leading line break ties the name to the start of a line, so a longer key that ends in
    // the same name, or a line that begins with a comment sign, does not count.
    EXPECT_NE(manifest.find("\n" + std::string(m.field.name) + " = "), std::string::npos) << m.field.name;
  }
  EXPECT_NE(manifest.find("[timeline]"), std::string::npos);
}

TEST_F(StarterIntroTest, AnEmptyFolderIsFilled) {
  fs::create_directories(dir_ / "empty");
  const auto made = RunShell(dir_, "kalv-pack new empty/");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "empty/manifest.toml"));
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"empty"});
}

TEST_F(StarterIntroTest, RefusesWhatItCannotCreateAndTouchesNothing) {
  fs::create_directories(dir_ / "full");
  std::ofstream(dir_ / "full/keep.txt") << "mine";
  std::ofstream(dir_ / "file") << "mine too";
  fs::create_directories(dir_ / "empty");
  // The target is an empty folder, which would be accepted under its own name; the link to it must
  // still be refused.
  fs::create_symlink("empty", dir_ / "link");
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"new full", "kalv-pack: full: exists and is not an empty folder"},
      {"new file", "kalv-pack: file: exists and is not an empty folder"},
      {"new link", "kalv-pack: link: exists and is not an empty folder"},
      {"new missing/intro", "kalv-pack: missing/intro: no such folder missing"},
      {"new", "kalv-pack: new takes one folder"},
      {"new a b", "kalv-pack: new takes one folder"},
  };
  const std::set<std::string> before = Entries(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto run = RunShell(dir_, std::string("kalv-pack ") + c.args);
    EXPECT_EQ(run.exit_code, 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the line may go on after the message.
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(Entries(dir_), before);
  }
  // Entries(dir_) sees only top-level names, so what lies inside the folders and the file is
  // checked separately.
  EXPECT_EQ(ReadTextFile(dir_ / "full/keep.txt"), "mine");
  EXPECT_EQ(Entries(dir_ / "full"), std::set<std::string>{"keep.txt"});
  EXPECT_EQ(ReadTextFile(dir_ / "file"), "mine too");
  EXPECT_TRUE(fs::is_empty(dir_ / "empty"));
}

TEST_F(StarterIntroTest, AFileThatCannotBeWrittenLeavesNoFolderBehind) {
  static const unsigned char kBytes[] = {1, 2, 3};
  // The second name lies in folders that do not exist, so it cannot be written although the first
  // one can.
  const pack::EmbeddedFile files[] = {{"manifest.toml", kBytes}, {"no/such/folder.png", kBytes}};
  const std::string target = (dir_ / "intro").string();
  try {
    pack::WriteStarterIntro(target, files);
    // Reached only when nothing was thrown; the test then still goes on to check the folder.
    ADD_FAILURE() << "a file that cannot be written was not reported";
  } catch (const pack::ToolError& e) {
    EXPECT_NE(e.reason.find("no/such/folder.png"), std::string::npos) << e.reason;
  }
  EXPECT_TRUE(fs::is_empty(dir_)) << "neither the folder nor its temporary folder is left";
}

}  // namespace
}  // namespace kalv
