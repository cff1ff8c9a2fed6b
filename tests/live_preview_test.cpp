// kalv --watch as a script uses it: the player runs headless as a child
// process on a manifest in a temporary folder while the test rewrites the
// manifest and a file it names, and reads the frames written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "platform/system/child_process.h"
#include "platform/system/system.h"
#include "tests/tool_run.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

constexpr auto kPatience = std::chrono::seconds(60);

using testing_tools::ReadTextFile;

// Written beside and renamed, as editors save, so the player never reads
// half a file.
void WriteFile(const fs::path& p, const std::string& text) {
  const fs::path part = p.string() + ".part";
  std::ofstream(part, std::ios::binary) << text;
  fs::rename(part, p);
}

// A show of one background colour (an engine colour: red in bits 0-7), no
// fade, with `splash` as its splash picture when given.
std::string Manifest(uint32_t background, const std::string& extra = "", bool splash = false) {
  std::string m = "[settings]\nFadeOn = 0\nSetupDialogOn = 0\nBackgroundColour = " + std::to_string(background) +
                  "\n" + extra;
  if (splash) m += "[slots.SplashImage]\nfile = \"splash.png\"\n";
  return m;
}

std::string SolidPng(Pixel colour) {
  Surface s;
  s.Resize(8, 8);
  for (Pixel& p : s.pixels) p = colour;
  const std::vector<uint8_t> png = EncodePng(s);
  return std::string(png.begin(), png.end());
}

// The pixel at (x, y) of a frame file, or nullopt while it is not there (or
// half written).
std::optional<Pixel> FramePixel(const fs::path& file, int x, int y) {
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file.string());
  Surface s;
  if (!bytes || !DecodeImageBytes(*bytes, s) || !s.Contains(x, y)) return std::nullopt;
  return s.At(x, y);
}

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

fs::path FrameFile(const fs::path& folder, int frame) {
  char name[40];
  std::snprintf(name, sizeof name, "frame_%06d.png", frame);
  return folder / name;
}

int HighestFrame(const fs::path& folder) {
  int highest = -1;
  for (const auto& f : fs::directory_iterator(folder)) {
    const std::string name = f.path().filename().string();
    if (name.starts_with("frame_") && name.ends_with(".png")) highest = std::max(highest, std::stoi(name.substr(6)));
  }
  return highest;
}

int CountLinesWith(const std::string& text, const std::string& part) {
  int n = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    n += text.substr(start, end - start).find(part) != std::string::npos;
    start = end + 1;
  }
  return n;
}

class LivePreviewTest : public ::testing::Test {
 protected:
  fs::path dir, frames;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kalv_live_preview_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    frames = dir / "frames";
    fs::create_directories(frames);
    // The preview's own temporary folder goes into ours.
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr) saved_tmpdir = tmpdir;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  void TearDown() override {
    StopChildProcess(child);
    if (saved_tmpdir) {
      ::setenv("TMPDIR", saved_tmpdir->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    for (const auto& f : fs::directory_iterator(dir)) {
      EXPECT_FALSE(f.path().filename().string().starts_with("kalv-watch-")) << "left behind: " << f.path();
    }
    fs::remove_all(dir);
  }

  void Start(const std::vector<std::string>& args) {
    std::optional<ChildProcess> started = StartChildProcess(std::string(KALV_BINARY_DIR) + "/kalv", args,
                                                            (dir / "out.txt").string(), (dir / "err.txt").string());
    ASSERT_TRUE(started);
    child = *started;
  }
  std::string Err() const { return ReadTextFile(dir / "err.txt"); }
  // The player's exit code, once it ended by itself.
  std::optional<int> WaitForExit() {
    std::optional<int> code;
    WaitFor([&] { return (code = PollChildProcess(child)).has_value(); });
    return code;
  }

  ChildProcess child;
  std::optional<std::string> saved_tmpdir;
};

constexpr int kCentre = 320, kCorner = 2;
// Frame 0 shows the splash picture alone; later frames the background.
constexpr int kLaterFrame = 20;

TEST_F(LivePreviewTest, ChangesRestartTheShowAndAPackingErrorKeepsTheLastGoodShow) {
  WriteFile(dir / "splash.png", SolidPng(0x00FF00));
  WriteFile(dir / "m.toml", Manifest(0x0000FF, "", true));  // red
  Start({(dir / "m.toml").string(), "--watch", "--headless", "--png=" + frames.string(), "--frames=100000"});
  const auto shows = [&](int frame, int x, Pixel colour) {
    return [=, this] { return FramePixel(FrameFile(frames, frame), x, x == kCentre ? 240 : kCorner) == colour; };
  };
  ASSERT_TRUE(WaitFor(shows(0, kCentre, 0x00FF00))) << Err();
  ASSERT_TRUE(WaitFor(shows(kLaterFrame, kCorner, 0xFF0000))) << Err();

  // Each change is seen in the frames of the restarted show: a file the
  // manifest names, then the manifest itself.
  struct Change {
    const char* what;
    std::string file, text;
    int frame, x;
    Pixel expected;
  };
  const Change changes[] = {
      {"the splash picture", "splash.png", SolidPng(0x0000FF), 0, kCentre, 0x0000FF},
      {"the background", "m.toml", Manifest(0xFF0000, "", true), kLaterFrame, kCorner, 0x0000FF},
      {"the background again", "m.toml", Manifest(0x00FFFF, "", true), kLaterFrame, kCorner, 0xFFFF00},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / c.file, c.text);
    EXPECT_TRUE(WaitFor(shows(c.frame, c.x, c.expected))) << Err();
  }
  EXPECT_EQ(CountLinesWith(Err(), "packed again: the show restarts"), 3) << Err();

  // A manifest that does not pack: one line naming it, and the show plays on.
  WriteFile(dir / "m.toml", Manifest(0xFF0000, "Bogus = 1\n", true));
  ASSERT_TRUE(WaitFor([&] { return Err().find("unknown setting 'Bogus'") != std::string::npos; })) << Err();
  EXPECT_EQ(CountLinesWith(Err(), "m.toml:5: unknown setting 'Bogus'"), 1) << Err();
  const int seen = HighestFrame(frames);
  ASSERT_TRUE(WaitFor([&] { return HighestFrame(frames) > seen + 10; }));
  EXPECT_EQ(FramePixel(FrameFile(frames, seen + 5), kCorner, kCorner), Pixel{0xFFFF00});
  EXPECT_EQ(CountLinesWith(Err(), "packed again"), 3) << Err();
  EXPECT_FALSE(PollChildProcess(child).has_value()) << "the preview ended after a packing error";
}

// --from: every show starts at that show time; the frames before it are
// run but not written, and those after it are those of a plain run.
TEST_F(LivePreviewTest, FromStartsEachShowAtItsTime) {
  // With the fade a show starts black and shows its background after 51
  // frames: a show that starts at 2 s shows it at once.
  WriteFile(dir / "m.toml", "[settings]\nSetupDialogOn = 0\nBackgroundColour = 255\n");
  Start({(dir / "m.toml").string(), "--watch", "--from=2", "--headless", "--png=" + frames.string(), "--frames=3"});
  ASSERT_EQ(WaitForExit(), 0) << Err();
  const int first = HighestFrame(frames) - 2;
  EXPECT_GE(first, 120);  // 2 s at 61 frames/s
  EXPECT_FALSE(fs::exists(FrameFile(frames, first - 1)));
  EXPECT_EQ(FramePixel(FrameFile(frames, first), kCorner, kCorner), Pixel{0xFF0000});

  // The same frames from the packed description, played from its start.
  const fs::path plain = dir / "plain";
  fs::create_directories(plain);
  const std::string pack = std::string(KALV_BINARY_DIR) + "/kalv-pack " + (dir / "m.toml").string() + " -o " +
                           (dir / "m.kalv").string();
  ASSERT_EQ(std::system(pack.c_str()), 0);
  Start({(dir / "m.kalv").string(), "--headless", "--png=" + plain.string(), "--frames=" + std::to_string(first + 3)});
  ASSERT_EQ(WaitForExit(), 0) << Err();
  for (int k = first; k < first + 3; ++k) {
    EXPECT_EQ(ReadWholeFile(FrameFile(frames, k).string()), ReadWholeFile(FrameFile(plain, k).string())) << k;
  }
}

// The setup dialog is answered once: a restarted show opens the display it
// chose without asking again.
TEST_F(LivePreviewTest, ARestartKeepsWhatTheSetupDialogChose) {
  // The screen follows the window, so the frames have the chosen size.
  const auto manifest = [](uint32_t background) {
    return "[settings]\nSetupDialogOn = 1\nScreenFollowsWindow = 4\nFadeOn = 0\nBackgroundColour = " +
           std::to_string(background) + "\n";
  };
  WriteFile(dir / "m.toml", manifest(255));
  Start({(dir / "m.toml").string(), "--watch", "--headless", "--desktop=800x600@60", "--setup=2,windowed",
         "--png=" + frames.string(), "--frames=100000"});
  const auto frame_is = [&](Pixel colour) {
    return [&, colour] {
      const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(FrameFile(frames, kLaterFrame).string());
      Surface s;
      return bytes && DecodeImageBytes(*bytes, s) && s.width == 400 && s.height == 300 && s.At(1, 1) == colour;
    };
  };
  ASSERT_TRUE(WaitFor(frame_is(0xFF0000))) << Err();
  WriteFile(dir / "m.toml", manifest(0xFF0000));
  EXPECT_TRUE(WaitFor(frame_is(0x0000FF))) << Err();
  StopChildProcess(child);  // its standard output is complete once it ended
  EXPECT_EQ(CountLinesWith(ReadTextFile(dir / "out.txt"), "setup: start"), 1) << ReadTextFile(dir / "out.txt");
}

TEST_F(LivePreviewTest, RefusesWhatItCannotWatch) {
  WriteFile(dir / "good.toml", Manifest(255));
  WriteFile(dir / "bad.toml", Manifest(255, "Bogus = 1\n"));
  const std::string png = "--png=" + frames.string();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  };
  const Case cases[] = {
      {{"--watch", "--headless", png, "--frames=1"}, 2, "--watch needs a manifest"},
      {{(dir / "good.toml").string(), "--from=1", "--headless", png, "--frames=1"}, 2, "--from=SECONDS is for --watch"},
      {{(dir / "good.toml").string(), "--watch", "--headless", "--wav=" + (dir / "s.wav").string(), "--frames=1"}, 2,
       "cannot be used with --wav"},
      {{(dir / "bad.toml").string(), "--watch", "--headless", png, "--frames=1"}, 1,
       "bad.toml:5: unknown setting 'Bogus'"},
      {{(dir / "missing.toml").string(), "--watch", "--headless", png, "--frames=1"}, 1, "missing.toml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Start(c.args);
    EXPECT_EQ(WaitForExit(), c.exit_code);
    const std::string err = Err();
    EXPECT_EQ(CountLinesWith(err, c.message), 1) << err;
    EXPECT_EQ(CountLinesWith(err, ""), 1) << err;  // one line in all
  }
  EXPECT_EQ(HighestFrame(frames), -1);
}

}  // namespace
}  // namespace kalv
