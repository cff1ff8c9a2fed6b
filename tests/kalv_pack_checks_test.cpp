// kalv-pack refuses an author's mistakes with one line naming the manifest
// line and the problem: pictures the player cannot read, values outside a
// field's range, a timeline entry that ends before it starts, misspelt names
// (answered with the closest ones); --lenient packs out-of-range values with
// a warning.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/image_codec.h"
#include "shell/demo_layout.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the tool does not end by exiting, so a crash cannot pass for the 0
// or 1 that the tests expect.
struct Result {
  int exit_code = -1;
  std::string err;
};

// Gives each test a folder of its own, named after the process id and the test name, so test
// processes running side by side do not share files.
class KalvPackChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kalv_pack_checks_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same id is cleared first; a stale m.kalv would
    // upset the checks that no output exists.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "anim.gif", std::ios::binary) << "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    std::ofstream(dir_ / "notes.txt") << "this is not a picture\n";
    Surface s(2, 2);
    const std::vector<uint8_t> png = EncodePng(s);
    std::ofstream(dir_ / "ok.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                          static_cast<std::streamsize>(png.size()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool through the shell on a manifest written as m.toml. The extra argument goes in
  // unquoted ahead of the manifest, so it must be plain option text. An m.kalv from an earlier
  // call stays in place, so its absence proves a refusal only while no call in that test has
  // succeeded.
  Result Pack(const std::string& manifest, const std::string& extra = "") {
    // The unnamed stream closes at the end of this statement, so the manifest is complete on disk
    // before the tool starts.
    std::ofstream(dir_ / "m.toml") << manifest;
    const std::string cmd = std::string(KALV_BINARY_DIR) + "/kalv-pack " + extra + " '" + (dir_ / "m.toml").string() +
                            "' -o '" + (dir_ / "m.kalv").string() + "' 2>'" + (dir_ / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    Result r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir_ / "err");
    r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
  }
  // Builds the full message for a fault on a 1-based manifest line: n = 2 gives "kalv-pack:
  // <folder>/m.toml:2: reason" and a newline.
  std::string Line(int n, const std::string& reason) {
    return "kalv-pack: " + (dir_ / "m.toml").string() + ":" + std::to_string(n) + ": " + reason + "\n";
  }

  fs::path dir_;
};

TEST_F(KalvPackChecksTest, MistakesAreRefusedWithOneLine) {
  struct Case {
    std::string manifest;
    int line;
    std::string reason;
  };
  // The line is where the faulty value stands, not where its table begins: the timeline case
  // expects 3 because the entry sits on the third line of its text.
  const Case cases[] = {
      {"[slots.Layer1Image]\nfile = \"anim.gif\"\n", 2,
       "anim.gif is a GIF picture the player cannot read (it reads PNG, JPEG and BMP"},
      {"[slots.Layer1Image]\nfile = \"notes.txt\"\n", 2, "notes.txt is text the player cannot read"},
      {"[settings]\nWidth = -640\n", 2, "Width = -640 is outside 1-8192 (--lenient packs it anyway)"},
      {"[slots.Layer23ParamsMore]\nObject0Alpha = 300\n", 2,
       "Object0Alpha = 300 is outside 0-255 (--lenient packs it anyway)"},
      {"[timeline]\nentries = [\n  { Layer = 1, TakesPart = 1, StartTick = 5, EndTick = 2 },\n]\n", 3,
       "timeline entry 0: EndTick 2 precedes StartTick 5 (the layer would vanish at its first tick)"},
      {"[slots.Layer23ParamsMore]\nObject0x = 3.0\n", 2,
       "unknown key 'Object0x' in slot Layer23ParamsMore (did you mean Object0X"},
      {"[settings]\nWidht = 800\n", 2, "unknown setting 'Widht' (did you mean Width?)"},
  };
  for (const Case& c : cases) {
    const Result r = Pack(c.manifest);
    EXPECT_EQ(r.exit_code, 1) << c.manifest;
    // The expected text loses its newline and is matched as a prefix, which is why the GIF reason
    // can stop before its closing bracket.
    const std::string expected = Line(c.line, c.reason);
    // Reasons that end in a library's detail are compared up to it.
    EXPECT_EQ(r.err.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1)) << c.manifest;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "m.kalv")) << c.manifest;
  }
}

// Packs one manifest twice, so the option alone accounts for the different outcome.
TEST_F(KalvPackChecksTest, GoodValuesPassAndLenientWarns) {
  const std::string manifest = "[settings]\nWidth = 800\n\n[slots.Layer1Image]\nfile = \"ok.png\"\n\n"
                               "[slots.Layer23ParamsMore]\nObject0Alpha = 300\n";
  EXPECT_EQ(Pack(manifest).exit_code, 1);
  const Result r = Pack(manifest, "--lenient");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, Line(8, "warning: Object0Alpha = 300 is outside 0-255"));
  EXPECT_TRUE(fs::exists(dir_ / "m.kalv"));
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

// Checks that the offsets of listed pictures are worked out from their sizes and that the pictures
// lie back to back.
TEST_F(KalvPackChecksTest, PictureObjectsTakeTheirPicturesAsAListOfFiles) {
  Surface big(5, 3);
  const std::vector<uint8_t> second = EncodePng(big);
  std::ofstream(dir_ / "two.png", std::ios::binary).write(reinterpret_cast<const char*>(second.data()),
                                                           static_cast<std::streamsize>(second.size()));
  const Result r = Pack("[slots.Layer23Pictures]\nfiles = [\"ok.png\", \"two.png\"]\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::ifstream in(dir_ / "m.kalv", std::ios::binary);
  const std::string block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Copies four bytes in the host's byte order, so the comparisons hold on a little-endian
  // machine. Nothing checks the offset against the size of the block.
  const auto word = [&](uint32_t at) {
    uint32_t w = 0;
    std::memcpy(&w, block.data() + at, 4);
    return w;
  };
  const uint32_t first_size = static_cast<uint32_t>(fs::file_size(dir_ / "ok.png"));
  // Offsets count from the start of Layer23Pictures: picture 0 is at 0, and picture 1 begins where
  // picture 0 ends, at its file size.
  EXPECT_EQ(word(slot::Layer23Params.offset), 0u);
  EXPECT_EQ(word(slot::Layer23Params.offset + 4), first_size);
  EXPECT_EQ(block.substr(slot::Layer23Pictures.offset + first_size, second.size()),
            std::string(second.begin(), second.end()));

  // The output of the first run still exists here, so this part checks the exit code and the
  // message but not a missing file.
  const Result bad = Pack("[slots.Layer23Pictures]\nfiles = [\"ok.png\", \"notes.txt\"]\n");
  EXPECT_EQ(bad.exit_code, 1);
  const std::string expected = Line(2, "notes.txt is text the player cannot read");
  EXPECT_EQ(bad.err.rfind(expected.substr(0, expected.size() - 1), 0), 0u) << bad.err;
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

TEST_F(KalvPackChecksTest, DumpLeavesOutWhatIsAtItsDefault) {
  ASSERT_EQ(Pack("[settings]\nWidth = 800\nFadeOn = 1\n\n[slots.Layer1Params]\nXSpeed = 4\nPlacement = 2\n").exit_code, 0);
  const std::string cmd = std::string(KALV_BINARY_DIR) + "/kalv-pack --dump '" + (dir_ / "m.kalv").string() + "' '" +
                          (dir_ / "dump").string() + "' >/dev/null";
  // A raw status of 0 means that the shell exited normally with code 0, so it needs no decoding.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir_ / "dump" / "manifest.toml");
  const std::string dumped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* kept : {"Width = 800\n", "FadeOn = 1\n", "XSpeed = 4\n", "Placement = 2\n"}) {
    EXPECT_NE(dumped.find(kept), std::string::npos) << kept << dumped;
  }
  // These are substring searches over the whole manifest: "Height =" would also match a longer key
  // that ends in Height.
  for (const char* left_out : {"Height =", "DisplayMode =", "Layer3On =", "XMode =", "Title ="}) {
    EXPECT_EQ(dumped.find(left_out), std::string::npos) << left_out << dumped;
  }
}

}  // namespace
}  // namespace kalv
