// The player as a user runs it: options, switches, demo files, headless
// frames and sound, exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "platform/codecs/image_codec.h"
#include "shell/builtin_demo.h"
#include "shell/demo_description.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

// Runs the built player as a separate process through the shell and judges it by its exit code,
// its two output streams and the files it leaves behind. The fixture gives a test a fresh folder;
// demo files, frames and sound go there, and Run captures both streams in the same place. A second
// run in one test overwrites the captured files, which is why a result holds the text itself and
// not the paths. A few tests also start the packing tool and feed its output to the player.
struct RunResult {
  int exit_code = -1;
  std::string out, err;
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened reads as an empty string, so a missing file and an empty one look
  // the same here. Tests for which that matters check size or existence first.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PlayerTest : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep tests that run at the same time apart. A process id
    // can come round again, so a leftover folder of that name is deleted before use.
    dir = fs::temp_directory_path() / ("kalv_player_test_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // `env` is put before the command, e.g. "TMPDIR=/x".
  RunResult Run(const std::string& args, const std::string& env = "") {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    // The shell splits this line on blanks, which lets one string carry several options or
    // assignments. For the same reason a path passed in must not contain blanks.
    const std::string cmd =
        env + " " + std::string(KALV_BINARY_DIR) + "/kalv " + args + " >" + out.string() + " 2>" + err.string();
    RunResult r;
    const int status = std::system(cmd.c_str());
    // The status is that of the shell. If the shell itself is killed the result is -1; if it
    // outlives a player killed by a signal, it reports a code above 128. Neither can be mistaken
    // for the 0, 1 or 2 the tests expect.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadText(out);
    r.err = ReadText(err);
    return r;
  }
  int CountFiles(const fs::path& folder, const std::string& ending) {
    int n = 0;
    // The bool from ends_with adds 0 or 1. Subfolders are not searched, and a folder that does not
    // exist throws, which fails the test.
    for (const auto& f : fs::directory_iterator(folder)) n += f.path().string().ends_with(ending);
    return n;
  }
};

TEST_F(PlayerTest, DumpSettingsAppliesSwitchesLeftToRight) {
  // The built-in description asks for full screen, as the --info test shows, so DisplayMode 0 has
  // to come from the command line. -Y must take "-10" as its number although it begins with a
  // dash, and ScreenWidth stays 640 while Width becomes 800.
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
  // The length is given because the last of the 8 bytes is a zero, at which a plain C string would
  // end after 7.
  const std::string magic("KALVDAT\0", 8);
  const std::string player = std::string(KALV_BINARY_DIR) + "/kalv";
  const std::string pack = std::string(KALV_BINARY_DIR) + "/kalv-pack";
  for (const std::string& program : {player, pack}) {
    const std::string bytes = ReadText(program);
    // Guards the search below: an unreadable program would give an empty string, in which the
    // magic is trivially not found.
    ASSERT_GT(bytes.size(), 10000u) << program;
    EXPECT_EQ(bytes.find(magic), std::string::npos) << program;
  }
  const RunResult played = Run(player + " --headless --frames=1");
  EXPECT_EQ(played.exit_code, 2);
  EXPECT_NE(played.err.find("no demo description found"), std::string::npos) << played.err;
  // popen passes on standard output only, so the error stream is joined to it to catch the
  // message.
  const std::string dump = pack + " --dump " + player + " " + (dir / "dump").string() + " 2>&1";
  FILE* pipe = ::popen(dump.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
  // pclose waits for the tool and returns a wait status, not an exit code. The loop above has read
  // to the end of the pipe by then, so the tool cannot hang on a full one.
  EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 1);
  EXPECT_NE(said.find("holds no demo description"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(dir / "dump"));
}

// Writes the built-in description, changed by `edit`, as a demo file.
std::string WriteDemo(const fs::path& path, const std::function<void(DemoDescription&)>& edit) {
  DemoDescription d = DemoDescription::FromBytes(BuiltinDemoBlock());
  edit(d);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a caller can start the player on it. What gets written is d.bytes, so an edit has to
  // change those bytes to have an effect.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(d.bytes.data()),
                                              static_cast<std::streamsize>(d.bytes.size()));
  return path.string();
}

// A display that cannot be opened is a failure: one line naming the mode
// and the size, exit code 1.
TEST_F(PlayerTest, ADisplayThatCannotBeOpenedFailsWithOneLine) {
  const std::string full = WriteDemo(dir / "full.kalv", [](DemoDescription& d) {
    d.WriteInt(setting::DisplayMode, 1);
    d.WriteInt(setting::Width, 16384);
    d.WriteInt(setting::Height, 16384);
  });
  const struct {
    std::string args, line;
  } cases[] = {
      {full, "kalv: cannot open a full screen of 16384 x 16384\n"},
      {"-W 9000", "kalv: cannot open a window of 9000 x 480\n"},
      {"-W 7681 -H 4320", "kalv: cannot open a window of 7681 x 4320\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = Run("--headless --frames=1 " + c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args;
    // Comparing the whole error text also proves that nothing else was printed. The height of 480
    // in the second case is not on its command line; it comes from the built-in description.
    EXPECT_EQ(r.err, c.line) << c.args;
  }
  // 8192 is wider than the refused 7681, so 7681 x 4320 is not refused for its width alone. 9000 x
  // 480 has only 4,320,000 pixels against 33,181,920 there, yet it is refused too, so a small area
  // does not save a picture that is too wide.
  EXPECT_EQ(Run("--headless --frames=1 -W 8192 -H 4").exit_code, 0);
}

// Outputs that cannot be written fail before the show, with one line.
TEST_F(PlayerTest, UnwritableOutputsFailAtStart) {
  // A plain file where a folder is needed blocks creation at that path and beneath it, whichever
  // user runs the tests; taking away write permission would not stop root.
  std::ofstream(dir / "a-file") << "x";
  const struct {
    std::string args, fragment;
  } cases[] = {
      {"--wav=" + (dir / "no-folder" / "a.wav").string(), "kalv: --wav: cannot write "},
      {"--wav=" + dir.string(), "kalv: --wav: cannot write "},
      {"--png=" + (dir / "a-file").string(), "kalv: --png: cannot create folder "},
      {"--png=" + (dir / "a-file" / "sub").string(), "kalv: --png: cannot create folder "},
  };
  for (const auto& c : cases) {
    const RunResult r = Run("--headless --frames=3 " + c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args;
    // rfind with start position 0 can match only at the beginning, so the message has to start
    // with the fragment.
    EXPECT_EQ(r.err.rfind(c.fragment, 0), 0u) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// --dump-settings prints and ends: the temporary folder the description
// asks to delete is left alone.
TEST_F(PlayerTest, DumpSettingsTouchesNoTemporaryFolder) {
  const std::string demo = WriteDemo(dir / "delete.kalv", [](DemoDescription& d) {
    d.WriteInt(slot::DeleteTempFolder.offset, 1);
  });
  const fs::path tmp = dir / "tmp";
  std::vector<fs::path> kept;
  // Both folder names, plain and with the user id, are prepared, so the test does not depend on
  // which of them the player uses.
  for (const std::string& first : {std::string("Hollowfen"), "Hollowfen-" + std::to_string(::getuid())}) {
    fs::create_directories(tmp / first / "KALV");
    // Replacing the permissions gives exactly owner-only access, whatever the umask left on the
    // new folder.
    fs::permissions(tmp / first, fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(tmp / first / "KALV", fs::perms::owner_all, fs::perm_options::replace);
    kept.push_back(tmp / first / "KALV" / "0.tmp");
    std::ofstream(kept.back()) << "tune";
  }
  // Assignments before a command hold for that command alone. The player looks in the prepared
  // tree, while this process keeps its own temporary folder.
  const std::string env = "XDG_RUNTIME_DIR= TMPDIR=" + tmp.string();
  const RunResult dump = Run("--headless --dump-settings " + demo, env);
  EXPECT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_NE(dump.out.find("Width = 640"), std::string::npos);
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  // The show itself does delete it.
  const RunResult show = Run("--headless --frames=2 " + demo, env);
  EXPECT_EQ(show.exit_code, 0) << show.err;
  // Passes as soon as one of the two files is gone.
  EXPECT_FALSE(fs::exists(kept[0]) && fs::exists(kept[1]));
}

// Stray parameters that begin with "-" are ignored, and a number switch's
// number is never taken for an option: each of these plays.
TEST_F(PlayerTest, StrayDashParametersAreIgnored) {
  // The leniency has limits: an unknown "--" word standing by itself is an error with code 2, as
  // the next test shows. Here "--5" and "--frames=9" directly follow a switch that takes a number.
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
      {(dir / "missing.kalv").string(), "missing.kalv: no such file"},
      {dir.string(), dir.string() + ": is a folder"},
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
  // Ten frames of 1/60 s of sound (silence until a tune plays): 16666 us
  // of 44.1 kHz stereo 16-bit samples each, after a 44-byte header.
  ASSERT_TRUE(fs::exists(dir / "a" / "s.wav"));
  EXPECT_EQ(fs::file_size(dir / "a" / "s.wav"), 44u + 4u * (166660u * 441u / 10000u));
  for (const auto& f : fs::directory_iterator(dir / "a")) {
    EXPECT_EQ(ReadText(f.path()), ReadText(dir / "b" / f.path().filename())) << f.path();
  }
}

// A disk that refuses the writes (here: no file may grow past 0 bytes, with
// SIGXFSZ ignored, so each write fails with EFBIG) makes every output fail
// with one line naming its file and exit code 1, and leaves no file behind.
TEST_F(PlayerTest, OutputsTheDiskRefusesFailWithOneLine) {
  const fs::path out = dir / "out";
  const struct {
    std::string option, named;
  } cases[] = {
      {"--wav=" + (out / "a.wav").string(), (out / "a.wav").string() + ": cannot write the file: file too large"},
      {"--png=" + out.string(), (out / "frame_000000.png").string() + ": cannot write the file: file too large"},
      {"--export=" + (out / "a.mp4").string(), (out / "a.mp4").string() + ": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    fs::remove_all(out);
    fs::create_directories(out);
    // stderr goes into a pipe, which the limit does not cover.
    const std::string cmd = "trap '' XFSZ; ulimit -f 0; " + std::string(KALV_BINARY_DIR) + "/kalv --headless --frames=30 " +
                            c.option + " 2>&1 >/dev/null";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << ": " << said;
    EXPECT_EQ(said.rfind("kalv: " + c.named, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(fs::is_empty(out)) << "left behind: " << fs::directory_iterator(out)->path();
  }
}

// A music file the description names (kalv-pack's runtime_file) is read
// only from inside the player's folder, links resolved; an absolute name or
// a link out of it is refused, whatever file it names.
TEST_F(PlayerTest, ARuntimeMusicFileIsReadOnlyInsideThePlayersFolder) {
  const fs::path tune = fs::path(KALV_BINARY_DIR) / "demos" / "tune" / "intro_tune.sid";
  ASSERT_TRUE(fs::exists(tune));
  const std::string inner = "kalv_runtime_file_test_" + std::to_string(::getpid());
  const fs::path player_folder = fs::path(KALV_BINARY_DIR) / inner;
  fs::remove_all(player_folder);
  fs::create_directories(player_folder);
  fs::copy_file(tune, player_folder / "intro.sid");
  fs::copy_file(tune, dir / "outside.sid");
  fs::create_symlink(dir / "outside.sid", player_folder / "linked.sid");
  const struct {
    std::string name;
    bool read;
  } cases[] = {
      {inner + "/intro.sid", true},
      {(dir / "outside.sid").string(), false},
      {inner + "/linked.sid", false},
      {inner + "/../" + inner + "/intro.sid", false},
  };
  // kalv-pack refuses names the player would not read, so the name goes into
  // the block as a description made elsewhere would hold it.
  std::ofstream(dir / "m.toml") << "[settings]\nMusicOn = 1\n[slots]\nMusicLength = -1\n";
  const std::string pack = std::string(KALV_BINARY_DIR) + "/kalv-pack " + (dir / "m.toml").string() + " -o " +
                           (dir / "d.kalv").string() + " 2>/dev/null";
  ASSERT_EQ(std::system(pack.c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::fstream block(dir / "d.kalv", std::ios::in | std::ios::out | std::ios::binary);
      block.seekp(slot::MusicData.offset);
      block.write(c.name.c_str(), static_cast<std::streamsize>(c.name.size() + 1));
      ASSERT_TRUE(block.good());
    }
    const RunResult r = Run("--headless --frames=2 --trace=music " + (dir / "d.kalv").string());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const bool read = r.err.find(": " + std::to_string(fs::file_size(tune)) + " bytes") != std::string::npos;
    EXPECT_EQ(read, c.read) << r.err;
    EXPECT_EQ(r.err.find("refused") != std::string::npos, !c.read) << r.err;
  }
  fs::remove_all(player_folder);
}

// A music pack needs the temporary folder for its tunes; a folder refused as
// unsafe (planted as a link, or owned by someone else) leaves the show
// silent, and one line says why.
TEST_F(PlayerTest, AnUnsafeTemporaryFolderIsToldInOneLine) {
  const fs::path tune = fs::path(KALV_BINARY_DIR) / "demos" / "tune" / "intro_tune.sid";
  fs::copy_file(tune, dir / "a.sid");
  std::ofstream(dir / "m.toml") << "[settings]\nMusicOn = 1\n[slots.MusicData]\ntunes = [\"a.sid\"]\n";
  const std::string pack = std::string(KALV_BINARY_DIR) + "/kalv-pack " + (dir / "m.toml").string() + " -o " +
                           (dir / "pack.kalv").string();
  ASSERT_EQ(std::system(pack.c_str()), 0);
  const std::string first = "Hollowfen-" + std::to_string(::getuid());
  enum class Plant { Nothing, Link, OtherOwner };
  for (const Plant plant : {Plant::Nothing, Plant::Link, Plant::OtherOwner}) {
    const fs::path tmp = dir / "tmp";
    fs::remove_all(tmp);
    fs::create_directories(tmp / "elsewhere" / "KALV");
    if (plant == Plant::Link) fs::create_directory_symlink(tmp / "elsewhere", tmp / first);
    if (plant == Plant::OtherOwner) {
      fs::create_directories(tmp / first);
      // Only root can give a folder away; others check the link alone.
      if (::chown((tmp / first).c_str(), 65534, 65534) != 0) continue;
    }
    const RunResult r = Run("--headless --frames=2 " + (dir / "pack.kalv").string(), "XDG_RUNTIME_DIR= TMPDIR=" + tmp.string());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (plant == Plant::Nothing) {
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(fs::exists(tmp / first / "KALV" / "0.tmp"));
    } else {
      EXPECT_EQ(r.err, "kalv: cannot use the temporary folder " + (tmp / first / "KALV").string() +
                           "/ (it must be a folder of your own, not a link): the music pack stays silent\n");
      EXPECT_FALSE(fs::exists(tmp / "elsewhere" / "KALV" / "0.tmp"));
    }
  }
}

// --desktop-image is checked whether the show runs headless or on a display
// (SDL's offscreen driver stands in for one): a picture that is missing or
// cannot be decoded, or a bad colour, ends the run with one line and code 2.
TEST_F(PlayerTest, ADesktopImageThatCannotBeUsedIsRefusedWithOrWithoutADisplay) {
  const std::vector<uint8_t> png = EncodePng(Surface(2, 2));
  std::ofstream(dir / "good.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  std::ofstream(dir / "bad.png") << "not a picture";
  const struct {
    std::string value;
    int exit_code;
    std::string line;
  } cases[] = {
      {(dir / "good.png").string(), 0, ""},
      {"#102030", 0, ""},
      {(dir / "missing.png").string(), 2, "kalv: --desktop-image: " + (dir / "missing.png").string() + ": no such file\n"},
      {(dir / "bad.png").string(), 2,
       "kalv: --desktop-image: " + (dir / "bad.png").string() + " is not a PNG, JPEG or BMP picture: not a PNG, JPEG or BMP image\n"},
      {"#12", 2, "kalv: --desktop-image: a colour is written #RRGGBB, not #12\n"},
  };
  for (const char* display : {"--headless", ""}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(display) + " " + c.value);
      // The leak check is off for the display's runs: the GL driver behind
      // SDL's offscreen windows keeps memory to the end, which a build with
      // the sanitizers would report as the player's.
      const RunResult r = Run(std::string(display) + " --frames=2 --desktop-image=" + c.value,
                              "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy" +
                                  std::string(display[0] == '\0' ? " ASAN_OPTIONS=detect_leaks=0" : ""));
      EXPECT_EQ(r.exit_code, c.exit_code);
      EXPECT_EQ(r.err, c.line);
    }
  }
}

TEST_F(PlayerTest, ExitKeyEndsTheShowAfterTheFade) {
  fs::create_directories(dir / "f");
  // The limit of 1000 frames only stops the run if the key fails to end it; the expected count is
  // far below.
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
  // The packed file sets Width but not ScreenWidth, and still ScreenWidth is 320. With the -W
  // switch, in the first test, it keeps its old value.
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
    // A refused show shares code 1 with a display that cannot be opened; malformed options give 2.
    if (c.exit_code == 1) {
      EXPECT_EQ(r.err,
                "kalv: no display and nothing to write: give --png, --wav or --export, and --seconds or --frames\n");
    }
  }
}

TEST_F(PlayerTest, FullscreenAndWindowAreTheSwitchesByName) {
  // The later switch wins: --fullscreen also takes back the 800 and returns the width to 640.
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
  for (const char* line : {"Title: \"MARIGOLD.BBS\"\n", "Display: full screen 640 x 480, frame rate 59",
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

// Read from the build folder, so the tune has to be there before these tests run.
const std::string kIntroTune = std::string(KALV_BINARY_DIR) + "/demos/tune/intro_tune.sid";

TEST_F(PlayerTest, PlaySidRendersTheTuneAsTheShowPlaysIt) {
  for (const char* run : {"a", "b"}) {
    const RunResult r = Run("--play-sid=" + kIntroTune + " --seconds=2 --wav=" + (dir / run).string() + ".wav");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, kIntroTune + ": \"Kalv Lights\" by kalv (2026 kalv), song 1 of 1\n");
  }
  const std::string a = ReadText(dir / "a.wav");
  // Two seconds at 44100 samples of 4 bytes, plus the header: 352844 bytes.
  ASSERT_EQ(a.size(), 44u + 4u * 88200u);
  EXPECT_EQ(a, ReadText(dir / "b.wav"));
  EXPECT_NE(a.find_first_not_of('\0', 44), std::string::npos) << "the tune is heard";
  // The default intro plays the same tune from its first frame on.
  const RunResult show = Run("--headless --seconds=3 --wav=" + (dir / "show.wav").string());
  // The show runs a second longer than the tune above, so its file holds enough to compare. Both
  // headers are skipped, as they describe different lengths.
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
      {"--play-sid=" + (dir / "missing.sid").string() + " --wav=x.wav", "missing.sid: no such file"},
      {"--play-sid=" + dir.string() + " --wav=x.wav", dir.string() + ": is a folder"},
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

namespace kalv {
namespace {

// --play-sid gives the SID and instruction traces the show gives; a write
// to a second or third SID is named by that SID's address.
TEST_F(PlayerTest, PlaySidTracesSidWritesAndInstructions) {
  const std::string tune = std::string(KALV_BINARY_DIR) + "/tests/data/sid/three_sids.sid";
  const std::string wav = " --seconds=0.1 --wav=" + (dir / "t.wav").string();
  const RunResult sid = Run("--play-sid=" + tune + wav + " --trace=sid");
  ASSERT_EQ(sid.exit_code, 0) << sid.err;
  EXPECT_NE(sid.err.find("sid: init: D401=10 D418=0F D405=09 D406=F0 D404=21 D421=15 D438=0F D425=09 D426=F0 "
                         "D424=21 DE01=1B DE18=0F DE05=09 DE06=F0 DE04=21\n"),
            std::string::npos)
      << sid.err;
  EXPECT_EQ(sid.err.find("cpu:"), std::string::npos) << "instructions only by name";
  const RunResult cpu = Run("--play-sid=" + tune + wav + " --trace=cpu");
  ASSERT_EQ(cpu.exit_code, 0) << cpu.err;
  EXPECT_NE(cpu.err.find("cpu: 1000  A2 10     LDX #$10"), std::string::npos) << cpu.err.substr(0, 400);
  EXPECT_NE(cpu.err.find("cpu: 104A  60        RTS"), std::string::npos) << "the play routine";
  EXPECT_EQ(cpu.err.find("sid:"), std::string::npos);
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

// True when the machine could open something on its own, without a display
// variable or a session: a DRM device (SDL's console video) or a sound card
// the kernel lists. The cases below assume neither.
bool MachineHasDevices() {
  if (fs::exists("/dev/dri")) return true;
  const std::string cards = ReadText("/proc/asound/cards");
  return !cards.empty() && cards.find("no soundcards") == std::string::npos;
}

// An X display name with no server behind it.
std::string AbsentDisplay() {
  int n = 99;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
  return ":" + std::to_string(n);
}

// What the player writes on stderr, run in a chosen environment (nothing
// of the test's own): one line of its own where something is missing,
// nothing of the libraries it uses.
TEST_F(PlayerTest, WithoutADisplayStderrHoldsOnlyThePlayersOwnLines) {
  if (MachineHasDevices()) GTEST_SKIP() << "this machine has a DRM device or a sound card";
  const std::string d = dir.string();
  const std::string absent = AbsentDisplay();
  const struct {
    std::string env, args, err;
    int exit_code;
  } cases[] = {
      // No display: the settings and a limited show run headless, saying so.
      {"", "--dump-settings", "kalv: no display available, running headless\n", 0},
      {"DISPLAY=" + absent, "--frames=2 --png=" + d + "/f", "kalv: no display available, running headless\n", 0},
      {"XDG_RUNTIME_DIR=" + d, "--dump-settings", "kalv: no display available, running headless\n", 0},
      // A window asked for by name is not replaced by a headless run.
      {"DISPLAY=" + absent, "--window --frames=2", "kalv: --window: the display " + absent + " cannot be opened\n", 1},
      {"", "--window --frames=2 --png=" + d + "/f", "kalv: --window: no display (DISPLAY is not set)\n", 1},
      // Headless by choice: nothing at all.
      {"", "--headless --frames=2 --png=" + d + "/f", "", 0},
      {"DISPLAY=" + absent, "--window --headless --frames=2 --png=" + d + "/f", "", 0},
      // The tune player without a sound card.
      {"", "--play-sid=" + kIntroTune, "kalv: no sound card: give --wav=FILE to render the tune\n", 2},
      // Files that cannot be read say why.
      {"", d + "/missing.kalv", "kalv: " + d + "/missing.kalv: no such file\n", 2},
      {"", d, "kalv: " + d + ": is a folder\n", 2},
      {"", "--headless --frames=1 --desktop-image=" + d + "/missing.png",
       "kalv: --desktop-image: " + d + "/missing.png: no such file\n", 2},
      {"", "--play-sid=" + d + "/missing.sid --wav=" + d + "/x.wav", "kalv: " + d + "/missing.sid: no such file\n", 2},
  };
  for (const auto& c : cases) {
    // Only HOME, TMPDIR and the case's own variables are set. The leak
    // check is off: SDL's look for an X display starts D-Bus, which keeps
    // memory to the end (a build with the sanitizers would report it).
    const RunResult r = Run(c.args, "env -i HOME=" + d + " TMPDIR=" + d + " ASAN_OPTIONS=detect_leaks=0 " + c.env);
    EXPECT_EQ(r.err, c.err) << c.env << " " << c.args;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.env << " " << c.args;
  }
}

}  // namespace
}  // namespace kalv
