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

#include "platform/codecs/image_codec.h"
#include "shell/demo_layout.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

// Drives the built kalv-pack program through the shell and judges it from outside: its exit code,
// its captured stderr and whether an output file appears. The fixture gives each test its own
// folder with a few seeded input files; Pack writes a manifest there, runs the tool and returns a
// Result, and Line builds the message expected for that same manifest path. The refusal tables run
// many cases in one folder, so their check for a missing m.kalv only holds while no earlier case
// has packed. Two other tests carry on from a successful pack, one reading words straight from the
// block and one running --dump.
struct Result {
  int exit_code = -1;
  std::string err;
};

class KalvPackChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time apart. The folder is
    // cleared first, because a process id can come round again and find the leavings of a run that
    // died before TearDown.
    dir_ = fs::temp_directory_path() / ("kalv_pack_checks_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "anim.gif", std::ios::binary) << "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    std::ofstream(dir_ / "notes.txt") << "this is not a picture\n";
    Surface s(2, 2);
    const std::vector<uint8_t> png = EncodePng(s);
    // Written with an explicit length: PNG data holds zero bytes, at which streaming it as a C
    // string would stop.
    std::ofstream(dir_ / "ok.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                          static_cast<std::streamsize>(png.size()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Overwrites m.toml on each call but does not remove an m.kalv left by an earlier one, so a test
  // that expects no output must not have packed successfully before. extra goes into the command
  // unquoted, so "--lenient" becomes an argument of its own and an empty string adds none.
  Result Pack(const std::string& manifest, const std::string& extra = "") {
    std::ofstream(dir_ / "m.toml") << manifest;
    const std::string cmd = std::string(KALV_BINARY_DIR) + "/kalv-pack " + extra + " '" + (dir_ / "m.toml").string() +
                            "' -o '" + (dir_ / "m.kalv").string() + "' 2>'" + (dir_ / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    Result r;
    // std::system returns a wait status, not an exit code. Anything but a normal exit becomes -1,
    // which matches neither the 0 nor the 1 the tests expect.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir_ / "err");
    r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
  }
  // Gives the whole line with its newline, so it can be compared with stderr as it stands; callers
  // that want only a prefix cut the newline off first.
  std::string Line(int n, const std::string& reason) {
    return "kalv-pack: " + (dir_ / "m.toml").string() + ":" + std::to_string(n) + ": " + reason + "\n";
  }

  fs::path dir_;
};

TEST_F(KalvPackChecksTest, MistakesAreRefusedWithOneLine) {
  struct Case {
    std::string manifest;
    // Counted from 1 within the manifest. The timeline case expects 3 because the bad entry stands
    // on the third line, after the section header and the line that opens the list.
    int line;
    std::string reason;
  };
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
    // Line ends in a newline, so size() - 1 leaves a prefix without it. The reason "(did you mean
    // Object0X", which has no closing bracket, therefore passes whatever further names the tool
    // suggests after it.
    const std::string expected = Line(c.line, c.reason);
    // Reasons that end in a library's detail are compared up to it.
    EXPECT_EQ(r.err.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1)) << c.manifest;
    // The prefix comparison does not look at the tail of stderr; counting newlines is what shows
    // that the tail stays on the same line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "m.kalv")) << c.manifest;
  }
}

// Packs one manifest twice. The alpha of 300 is the only value out of range, so it decides both
// results: refused without the option, packed with a warning when --lenient is given.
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

TEST_F(KalvPackChecksTest, PictureObjectsTakeTheirPicturesAsAListOfFiles) {
  // The size differs from the 2 by 2 ok.png, so the two encoded files differ as well. Finding
  // these bytes in the block proves the second file was placed, not the first one twice.
  Surface big(5, 3);
  const std::vector<uint8_t> second = EncodePng(big);
  std::ofstream(dir_ / "two.png", std::ios::binary).write(reinterpret_cast<const char*>(second.data()),
                                                           static_cast<std::streamsize>(second.size()));
  const Result r = Pack("[slots.Layer23Pictures]\nfiles = [\"ok.png\", \"two.png\"]\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::ifstream in(dir_ / "m.kalv", std::ios::binary);
  const std::string block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Copies four bytes instead of casting the pointer, since an offset into a string need not be
  // aligned for uint32_t. There is no range check: at + 4 must not pass the end of the block.
  const auto word = [&](uint32_t at) {
    uint32_t w = 0;
    std::memcpy(&w, block.data() + at, 4);
    return w;
  };
  const uint32_t first_size = static_cast<uint32_t>(fs::file_size(dir_ / "ok.png"));
  // Layer23Params starts with one offset per picture, counted from the start of Layer23Pictures.
  // The first picture is at 0 and the second directly after it: were ok.png 70 bytes long, the
  // first two words would be 0 and 70.
  EXPECT_EQ(word(slot::Layer23Params.offset), 0u);
  EXPECT_EQ(word(slot::Layer23Params.offset + 4), first_size);
  EXPECT_EQ(block.substr(slot::Layer23Pictures.offset + first_size, second.size()),
            std::string(second.begin(), second.end()));

  // The pack above left m.kalv in the folder, so this failure is judged by exit code and message,
  // not by a missing output.
  const Result bad = Pack("[slots.Layer23Pictures]\nfiles = [\"ok.png\", \"notes.txt\"]\n");
  EXPECT_EQ(bad.exit_code, 1);
  const std::string expected = Line(2, "notes.txt is text the player cannot read");
  // rfind with position 0 can only match at the start, which makes this a "begins with" test.
  EXPECT_EQ(bad.err.rfind(expected.substr(0, expected.size() - 1), 0), 0u) << bad.err;
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

TEST_F(KalvPackChecksTest, DumpLeavesOutWhatIsAtItsDefault) {
  // Two tables are set only in part, so the dump has to choose key by key: XSpeed stays while
  // XMode, from the same table, goes.
  ASSERT_EQ(Pack("[settings]\nWidth = 800\nFadeOn = 1\n\n[slots.Layer1Params]\nXSpeed = 4\nPlacement = 2\n").exit_code, 0);
  const std::string cmd = std::string(KALV_BINARY_DIR) + "/kalv-pack --dump '" + (dir_ / "m.kalv").string() + "' '" +
                          (dir_ / "dump").string() + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir_ / "dump" / "manifest.toml");
  const std::string dumped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* kept : {"Width = 800\n", "FadeOn = 1\n", "XSpeed = 4\n", "Placement = 2\n"}) {
    EXPECT_NE(dumped.find(kept), std::string::npos) << kept << dumped;
  }
  // The fragments include " =" so that they match an assignment and not a mention of the name
  // elsewhere in the dump.
  for (const char* left_out : {"Height =", "DisplayMode =", "Layer3On =", "XMode =", "Title ="}) {
    EXPECT_EQ(dumped.find(left_out), std::string::npos) << left_out << dumped;
  }
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

// What packs but cannot work is refused too: a script given as raw data
// that is really script text, script commands naming nothing, music that
// is no PSID tune or music pack, a run-time music file that is not there,
// misspelt slots and layer keys by number, packed data larger than the
// player unpacks.
TEST_F(KalvPackChecksTest, RefusesWhatCannotWork) {
  std::ofstream(dir_ / "s.script") << "ON 26\nWAIT 10\nQUIT\n";
  std::ofstream(dir_ / "on30.script") << "ON 26\nON 30\n";
  std::ofstream(dir_ / "select.script") << "SELECT 26\n";
  std::ofstream(dir_ / "swap.script") << "SWAP_LAYER 25\n";
  std::string rsid(0x7C + 8, '\0');
  rsid.replace(0, 4, "RSID");
  std::ofstream(dir_ / "tune.sid", std::ios::binary) << rsid;
  // The shift binds tighter than the bitwise or: 4194304 | 1 is 4194305, the size quoted in the
  // expected message.
  std::string pack(size_t{4} << 20 | 1, '\0');  // one byte more than the player unpacks as music
  pack.replace(0, 4, "MPAK");
  std::ofstream(dir_ / "big.mpak", std::ios::binary) << pack;
  // 1048576 + 1 bytes. Object texts have a lower limit than music, so this file needs a case of
  // its own.
  std::ofstream(dir_ / "big.vec") << std::string((size_t{1} << 20) + 1, 'a');
  const std::string rsid_why =
      "tune.sid is an RSID tune, which this player cannot play: an RSID tune needs a whole C64 (its ROMs, its VIC "
      "and CIA chips, an init that may never return), and this player calls a tune's init once and then its play "
      "routine in 64 KB of RAM without ROMs (give a PSID tune)";
  struct Case {
    std::string manifest;
    std::string file;  // the file the line is in: the manifest when empty
    int line;
    std::string reason;
  };
  // Errors inside a script name the script file and its line; the others name the manifest. Where
  // pack = true comes before file, the expected line moves from 2 to 3, since the message points
  // at the key that names the tune.
  const Case cases[] = {
      {"[slots.SequenceScript]\nfile = \"s.script\"\n", "", 2,
       "s.script is text, not script commands: give a script in the script language as script = \"s.script\" "
       "(docs/script.md)"},
      {"[slots.SequenceScript]\nscript = \"on30.script\"\n", "on30.script", 2,
       "ON 30: there is no such subject (0-24 a layer, 25 the music, 26 the screen fade, 27 every layer)"},
      {"[slots.SequenceScript]\nscript = \"select.script\"\n", "select.script", 1,
       "SELECT 26: there is no such target (0-24 a layer, 25 the music)"},
      {"[slots.SequenceScript]\nscript = \"swap.script\"\n", "swap.script", 1, "SWAP_LAYER 25: there is no such layer (0-24)"},
      {"[slots.MusicData]\nfile = \"ok.png\"\n", "", 2, "ok.png is a PNG picture, not a PSID tune or a music pack (MPAK)"},
      {"[slots.MusicData]\nfile = \"tune.sid\"\n", "", 2, rsid_why},
      {"[slots.MusicData]\npack = true\nfile = \"tune.sid\"\n", "", 3, rsid_why},
      {"[slots.MusicData]\ntunes = [\"tune.sid\"]\n", "", 2, rsid_why},
      {"[slots.MusicData]\nruntime_file = \"gone.sid\"\n", "", 2,
       "runtime_file gone.sid: no such file beside the manifest; the player reads it from its own folder when the "
       "show starts and would stay silent"},
      {"[slots.MusicData]\nruntime_file = \"../ok.sid\"\n", "", 2,
       "runtime_file ../ok.sid leaves the player's folder, the only place the player reads it from (give a relative "
       "name without \"..\")"},
      {"[slots.MusicData]\nruntime_file = \"ok.png\"\n", "", 2,
       "ok.png is a PNG picture, not a PSID tune or a music pack (MPAK)"},
      {"[slots.Layer1Imag]\nfile = \"ok.png\"\n", "", 1, "unknown slot 'Layer1Imag' (did you mean Layer1Image, Layer3Image or Layer4Image?)"},
      {"[settings]\nLayer15On = 1\n", "", 2,
       "unknown setting 'Layer15On' (layer 15 (equalizer) is switched on by EqualizerOn)"},
      {"[settings]\nLayer24On = 1\n", "", 2,
       "unknown setting 'Layer24On' (layer 24 (function-key display) is switched on by FunctionKeysOn)"},
      {"[slots.MusicData]\nfile = \"big.mpak\"\npack = true\n", "", 2,
       "big.mpak is 4194305 bytes, more than the player unpacks (4194304): it would drop the packed data"},
      {"[slots.Layer6Objects]\nitems = [{ file = \"big.vec\", pack = true }]\n", "", 2,
       "big.vec is 1048577 bytes, more than the player unpacks (1048576): it would drop the packed data"},
  };
  for (const Case& c : cases) {
    const Result r = Pack(c.manifest);
    EXPECT_EQ(r.exit_code, 1) << c.manifest;
    const std::string file = c.file.empty() ? (dir_ / "m.toml").string() : (dir_ / c.file).string();
    // The whole of stderr is compared here, so each reason in the table must be complete to its
    // last bracket.
    EXPECT_EQ(r.err, "kalv-pack: " + file + ":" + std::to_string(c.line) + ": " + c.reason + "\n") << c.manifest;
    EXPECT_FALSE(fs::exists(dir_ / "m.kalv")) << c.manifest;
  }
  // A PSID tune, a music pack and a run-time file that is there still pack.
  std::string psid(0x7C + 2 + 1, '\0');
  // The string is a header of 0x7C bytes, a two-byte load address and one byte of data. The
  // address is stored low byte first, so 0x00 at 0x7C and 0x10 at 0x7D make 0x1000.
  psid.replace(0, 4, "PSID");
  // PSID header numbers are stored high byte first, so a small value goes into the second byte of
  // its pair: version in bytes 4 and 5, data offset in 6 and 7.
  psid[5] = 2;     // version 2
  psid[7] = 0x7C;  // data offset
  psid[0x7D] = 0x10;  // load address 0x1000
  std::ofstream(dir_ / "ok.sid", std::ios::binary) << psid;
  // These must run after the refusal loop: once one of them has packed, m.kalv exists and that
  // loop's check for a missing output would fail.
  for (const std::string good : {"file = \"ok.sid\"", "file = \"ok.sid\"\npack = true", "tunes = [\"ok.sid\"]",
                                 "runtime_file = \"ok.sid\""}) {
    const Result r = Pack("[slots.MusicData]\n" + good + "\n");
    EXPECT_EQ(r.exit_code, 0) << good << r.err;
  }
}

}  // namespace
}  // namespace kalv
