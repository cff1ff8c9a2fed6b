// kalv-pack, run as a program on manifests written into a temporary folder:
// block contents at their offsets, player copies, packing, the dump round
// trip, the one-line error messages and what the output's name may be.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demos/showcases.h"
#include "music/music_pack.h"
#include "music/sid/psid_file.h"
#include "platform/codecs/image_codec.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/compressed_block.h"
#include "shell/demo_layout.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

// Runs kalv-pack as a child process in a private folder for each test and checks the bytes it
// writes, its messages and what it leaves on disk. Free helpers make inputs that do or do not
// compress and read words and strings from a block. Run captures one invocation; Pack builds on
// it, demands success without unexpected warnings and leaves NAME.toml and NAME.bin for later
// steps. A recurring path is Pack, --dump, a second pack and a comparison of the two blocks. The
// later tests turn to scripts, output names, signals, streams and size limits.
struct RunResult {
  int exit_code = -1;
  std::string out, err;
};

// Makes one shell word of any text. A quote cannot be escaped inside single quotes, so the string
// is closed, an escaped quote added and the string opened again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened reads as an empty string, and so as an empty vector through
// ReadBytes. Tests that need the file to exist have to show it by size or content.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  const std::string s = ReadText(p);
  return std::vector<uint8_t>(s.begin(), s.end());
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& data) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void WriteText(const fs::path& p, const std::string& text) {
  WriteBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
}

// Builds the word low byte first, whatever the host's byte order. The top byte is cast before its
// shift because a promoted int would shift into its sign bit. The caller must keep offset + 3
// inside the block.
uint32_t Word(const std::vector<uint8_t>& b, uint32_t offset) {
  return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | static_cast<uint32_t>(b[offset + 3]) << 24;
}

// Takes exactly size bytes, zeros included, so a test can check a text's ending zero and padding
// as well. offset + size must not pass the end of b.
std::string Str(const std::vector<uint8_t>& b, uint32_t offset, uint32_t size) {
  return std::string(b.begin() + offset, b.begin() + offset + size);
}

// Bytes that compress well: a short repeated sentence.
std::vector<uint8_t> Compressible(size_t n) {
  const std::string s = "KALV packs this sentence again and again. ";
  std::vector<uint8_t> out(n);
  // The index wraps round the sentence, so any length works, zero included, and the last copy may
  // be cut short.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(s[i % s.size()]);
  return out;
}

// Music data kalv-pack takes that packs well: a music pack's magic and then
// the same sentence.
std::vector<uint8_t> CompressibleMusic(size_t n) {
  std::vector<uint8_t> out = Compressible(n);
  // Overwrites the first four bytes in place, so the length stays n; n must be at least 4.
  std::copy_n("MPAK", 4, out.begin());
  return out;
}

// A picture the player reads that packs well: a 24-bit BMP of stripes.
std::vector<uint8_t> CompressiblePicture() {
  Surface s(96, 64);
  for (int y = 0; y < s.height; ++y) {
    // x / 8 changes every 8 pixels, so a row of 96 holds 12 stripes of two alternating colours,
    // and all 64 rows are alike.
    for (int x = 0; x < s.width; ++x) s.pixels[static_cast<size_t>(y * s.width + x)] = (x / 8) % 2 ? 0xFF8800u : 0x0044FFu;
  }
  return EncodeBmp24(s);
}

// A picture that does not pack: a small BMP of noise.
std::vector<uint8_t> NoisePicture() {
  Surface s(24, 24);
  // The fixed seed makes each call return the same picture, so a test can call the function again
  // for the expected bytes instead of keeping a copy.
  uint32_t x = 12345;
  for (Pixel& p : s.pixels) {
    x = x * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves a 24-bit colour, all of which a 24-bit BMP can hold.
    p = x >> 8;
  }
  return EncodeBmp24(s);
}

// Bytes that do not compress: a fixed linear congruential sequence.
std::vector<uint8_t> Incompressible(size_t n) {
  std::vector<uint8_t> out(n);
  uint32_t x = 12345;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of such a sequence repeat quickly: with an odd
    // factor and an odd addend the lowest bit simply alternates.
    b = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

class KalvPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep simultaneous tests in separate folders, and whatever
    // an earlier run left under the same name is removed before use.
    dir_ = fs::temp_directory_path() /
           ("kalv_pack_test_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The captures always go to the same two files, so two calls must not overlap within one test.
  // The FIFO test calls this from a second thread, and its main thread makes no call of its own
  // until that thread is joined.
  RunResult Run(const std::vector<std::string>& args) {
    // A hang (e.g. on a FIFO) ends as exit code 124 instead of a stuck test.
    std::string cmd = "timeout 60 " + Quote(std::string(KALV_BINARY_DIR) + "/kalv-pack");
    for (const std::string& a : args) cmd += " " + Quote(a);
    const fs::path out = dir_ / ".stdout", err = dir_ / ".stderr";
    cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    const int status = std::system(cmd.c_str());
    RunResult r;
    // A run that did not end in a normal exit gives -1, so it can satisfy neither an expected 0
    // nor an expected 1.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadText(out);
    r.err = ReadText(err);
    // The captures are removed before returning because some tests look at the folder itself:
    // HiddenFiles counts names that begin with a dot, and the error test lists all entries.
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  // Packs `manifest` (written as m.toml) and returns the block.
  std::vector<uint8_t> Pack(const std::string& manifest, const std::string& name = "m") {
    WriteText(dir_ / (name + ".toml"), manifest);
    const RunResult r = Run({(dir_ / (name + ".toml")).string(), "-o", (dir_ / (name + ".bin")).string()});
    // A function that returns a value can use EXPECT but not ASSERT. After a failure it therefore
    // goes on and may return an empty vector, which is why callers assert the block's size before
    // they read words from it.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Anything on stderr besides the show checks' warnings fails here, so a new warning shows up
    // in every test that packs this way.
    EXPECT_EQ(WithoutShowWarnings(r.err, dir_ / (name + ".bin")), "");
    return ReadBytes(dir_ / (name + ".bin"));
  }

  // `err` without the warnings of the show checks on `block` (these
  // manifests set fields, they are no whole shows), which must stand in the
  // order kalv --check gives them.
  std::string WithoutShowWarnings(const std::string& err, const fs::path& block) {
    const std::string cmd = Quote(std::string(KALV_BINARY_DIR) + "/kalv") + " --check " + Quote(block.string()) + " >" +
                            Quote((dir_ / ".check").string());
    std::system(cmd.c_str());
    std::vector<std::string> reasons;
    std::istringstream findings(ReadText(dir_ / ".check"));
    fs::remove(dir_ / ".check");
    // Keeps just the reason: ": warning: " is 11 characters long, and what stands before it is
    // dropped since the two programs need not agree on it. The line must contain the marker.
    for (std::string line; std::getline(findings, line);) reasons.push_back(line.substr(line.find(": warning: ") + 11));
    std::string rest;
    size_t next = 0;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
      // Only the next reason still expected is tried, which is what enforces the order. Once all
      // have been matched, tail is empty and the remaining lines are kept.
      const std::string tail = next < reasons.size() ? ": warning: " + reasons[next] : "";
      // Compares line ends, with the length checked first so that the subtraction cannot wrap on a
      // short line. A match consumes one reason; a line that does not match goes into rest.
      if (!tail.empty() && line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
        ++next;
      } else {
        rest += line + "\n";
      }
    }
    // A reason that is missing or out of order stops next from advancing, so it is caught here
    // even if the text left over looks harmless.
    EXPECT_EQ(next, reasons.size()) << err;
    return rest;
  }

  fs::path dir_;
};

TEST_F(KalvPackTest, BuildsBlockWithFieldsAtTheirOffsets) {
  const std::vector<uint8_t> b = Pack(R"(
[settings]
Layer11On = 1
MusicOn = true
FrameRate = 60
Title = "MARIGOLD.BBS"
KeyColour = 0xFF00FF
BackgroundColour = 0xFFFFFFFF
WindowX = -5

[timeline]
LoopLength = -1
TickLength = 25
FadeBetweenRounds = 1
entries = [
  { Layer = 16 },
  { Layer = 1, TakesPart = 1, StartTick = 4, EndTick = 9 },
  [3, 1, 0, 0],
]

[slots]
MusicFirstTune = 3
Layer5Params = [1, -2, 3, 0.5, 2]

[slots.Layer1Params]
XSpeed = 4
Mirror = true
Placement = 2

[slots.WaveScroller1]
ints = [7, 8]
BarSpeed = 5
text = "HI\r\n"

[slots.ExitDocument]
text = "readme.txt"

[slots.Layer3Params]
floats = [1, 0.25]
)");
  ASSERT_EQ(b.size(), kDemoBlockSize);
  // The length is given because the magic ends in a zero byte, which a plain C string comparison
  // would leave out.
  EXPECT_EQ(Str(b, 0, 8), std::string("KALVDAT\0", 8));
  EXPECT_EQ(Word(b, setting::Layer11On.offset), 1u);
  EXPECT_EQ(Word(b, setting::MusicOn.offset), 1u);
  EXPECT_EQ(Word(b, setting::Layer12On.offset), 0u);
  EXPECT_EQ(Word(b, setting::FrameRate.offset), 60u);
  EXPECT_EQ(Word(b, setting::KeyColour.offset), 0xFF00FFu);
  EXPECT_EQ(Word(b, setting::BackgroundColour.offset), 0xFFFFFFFFu);
  // Negative settings are stored in two's complement, so -5 is expected as 0xFFFFFFFB.
  EXPECT_EQ(Word(b, setting::WindowX.offset), static_cast<uint32_t>(-5));
  // Unset display fields take the defaults of a show that can be left.
  EXPECT_EQ(Word(b, setting::DisplayMode.offset), 1u);
  EXPECT_EQ(Word(b, setting::Width.offset), 640u);
  EXPECT_EQ(Word(b, setting::Height.offset), 480u);
  EXPECT_EQ(Word(b, setting::ExitKey.offset), 1u);
  // The title has 12 characters and the field 28 bytes; comparing the other 16 as zeros checks
  // that nothing else is left in the field.
  EXPECT_EQ(Str(b, setting::Title.offset, 28), std::string("MARIGOLD.BBS") + std::string(16, '\0'));

  const uint32_t h = slot::TimelineHeader.offset;
  EXPECT_EQ(Word(b, h), 0xFFFFFFFFu);
  EXPECT_EQ(Word(b, h + 4), 25u);
  // The header's third word has no key in the manifest above and stays 0, so FadeBetweenRounds,
  // the third key written, is found in the fourth word.
  EXPECT_EQ(Word(b, h + 8), 0u);
  EXPECT_EQ(Word(b, h + 12), 1u);
  const uint32_t e = slot::TimelineEntries.offset;
  // An entry is four words: Layer, TakesPart, StartTick, EndTick. Entry 1 thus starts at e + 16
  // and its EndTick of 9 is at e + 28. The manifest gives two entries as tables and one as a plain
  // array, and both forms must produce this layout.
  EXPECT_EQ(Word(b, e), 16u);
  EXPECT_EQ(Word(b, e + 16), 1u);
  EXPECT_EQ(Word(b, e + 20), 1u);
  EXPECT_EQ(Word(b, e + 24), 4u);
  EXPECT_EQ(Word(b, e + 28), 9u);
  EXPECT_EQ(Word(b, e + 32), 3u);
  EXPECT_EQ(Word(b, e + 36), 1u);
  // The remaining entries list the other layers in ascending order.
  const uint32_t rest[] = {0, 2, 4, 5};
  // Layers 16, 1 and 3 are taken by the manifest, so the filling starts with 0, 2, 4 and 5 in
  // entries 3 to 6. Their second word is 0: a layer nobody listed takes no part.
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Word(b, e + 16 * (3 + k)), rest[k]) << "entry " << 3 + k;
    EXPECT_EQ(Word(b, e + 16 * (3 + k) + 4), 0u);
  }
  // Layer ids run from 0 to 24. Three given entries and 22 filled ones make 25, so the last, entry
  // 24, holds the highest id.
  EXPECT_EQ(Word(b, e + 16 * 24), 24u);

  EXPECT_EQ(Word(b, slot::MusicFirstTune.offset), 3u);
  const uint32_t p5 = slot::Layer5Params.offset;
  EXPECT_EQ(Word(b, p5 + 4), static_cast<uint32_t>(-2));
  // Floats are compared by bit pattern, because the block is read as plain words. The value 0.5 is
  // the list's fourth, hence byte 12.
  EXPECT_EQ(Word(b, p5 + 12), std::bit_cast<uint32_t>(0.5f));
  EXPECT_EQ(Word(b, p5 + 16), 2u);  // an integer in `values` stays an integer
  const uint32_t p3 = slot::Layer3Params.offset;
  EXPECT_EQ(Word(b, p3), std::bit_cast<uint32_t>(1.0f));  // an integer in `floats` is a float
  EXPECT_EQ(Word(b, p3 + 4), std::bit_cast<uint32_t>(0.25f));

  const uint32_t p1 = slot::Layer1Params.offset;
  const uint32_t layer1[] = {4, 0, 0, 0, 1, 2};
  // Mirror = true fills word 4 with 1 and Placement fills word 5. The words between stay 0, which
  // shows that names set their own word and do not pack together.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(Word(b, p1 + 4 * i), layer1[i]) << "word " << i;

  const uint32_t w1 = slot::WaveScroller1.offset;
  // The slot starts with five integers, 20 bytes, and its text follows. ints fills words 0 and 1,
  // BarSpeed is word 4 at byte 16, and the text begins at byte 20. The \r\n in the raw string is
  // decoded by the TOML parser.
  EXPECT_EQ(Word(b, w1), 7u);
  EXPECT_EQ(Word(b, w1 + 4), 8u);
  EXPECT_EQ(Word(b, w1 + 16), 5u);
  EXPECT_EQ(Str(b, w1 + 20, 5), std::string("HI\r\n\0", 5));
  EXPECT_EQ(Str(b, slot::ExitDocument.offset, 11), std::string("readme.txt\0", 11));
}

TEST_F(KalvPackTest, LateEffectAndPictureObjectFieldsByName) {
  const std::string manifest = R"(
[slots.LateEffectParams]
StartTick = 3
Seconds = 2
KeyColour = 0xFF00FF
Colour = 0xFFFFFFFF
Mode = 1

[slots.Layer23Params]
Picture0Offset = 0
Picture7Offset = 131072

[slots.Layer23ParamsMore]
Object0On = true
Object0X = 320
Object0Y = 240.5
Object0Alpha = 255
Object7Animated = 1
Object7FrameCount = 8
Object7FrameTime = 80
Object7FirstFrame = 2
Object7EndFrame = 6
Object7Scale = 150
Object7Angle = -45.25
Object7Motion = 3
Object7Speed = -1.5
)";
  const std::vector<uint8_t> b = Pack(manifest);
  ASSERT_EQ(b.size(), kDemoBlockSize);
  const uint32_t late = slot::LateEffectParams.offset;
  const uint32_t late_words[] = {3, 2, 0xFF00FF, 0xFFFFFFFF, 1};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Word(b, late + 4 * i), late_words[i]) << "late word " << i;
  // Picture offsets are one word each, so Picture7Offset is at byte 7 * 4 = 28.
  EXPECT_EQ(Word(b, slot::Layer23Params.offset + 28), 131072u);

  struct Expected {
    uint32_t offset;  // within the record block
    uint32_t word;
  };
  // An object's record is 52 bytes long, so object 7 starts at byte 364.
  const uint32_t o7 = 7 * 52;
  // Offsets combine the record's start with the field's place in it. The last two rows expect 0:
  // Object7On was never set, and byte 6 * 52 + 0x30 = 360 is the word just before record 7, so a
  // field written one word early would be noticed. Object7Scale = 150 is an integer in the
  // manifest but must be stored as a float, since the field is one.
  const Expected records[] = {
      {0x00, 1},
      {0x04, std::bit_cast<uint32_t>(320.0f)},
      {0x08, std::bit_cast<uint32_t>(240.5f)},
      {0x20, 255},
      {o7 + 0x0C, 1},
      {o7 + 0x10, 8},
      {o7 + 0x14, 80},
      {o7 + 0x18, 2},
      {o7 + 0x1C, 6},
      {o7 + 0x24, std::bit_cast<uint32_t>(150.0f)},
      {o7 + 0x28, std::bit_cast<uint32_t>(-45.25f)},
      {o7 + 0x2C, 3},
      {o7 + 0x30, std::bit_cast<uint32_t>(-1.5f)},
      {o7 + 0x00, 0},  // not set: stays 0
      {6 * 52 + 0x30, 0},
  };
  const uint32_t r = slot::Layer23ParamsMore.offset;
  for (const Expected& e : records) EXPECT_EQ(Word(b, r + e.offset), e.word) << "record byte " << e.offset;
  // Nothing spills past the last record.
  EXPECT_EQ(Word(b, slot::Layer23Pictures.offset), 0u);

  // The dump writes the blocks by these names and packs back to the same bytes.
  RunResult run = Run({"--dump", (dir_ / "m.bin").string(), (dir_ / "dump").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string dumped = ReadText(dir_ / "dump" / "manifest.toml");
  EXPECT_NE(dumped.find("Object7Speed = -1.5"), std::string::npos) << dumped;
  EXPECT_NE(dumped.find("Mode = 1"), std::string::npos) << dumped;
  run = Run({(dir_ / "dump" / "manifest.toml").string(), "-o", (dir_ / "again.bin").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Compares the whole block, so it also covers fields this test does not read one by one.
  EXPECT_TRUE(ReadBytes(dir_ / "again.bin") == b);
}

TEST_F(KalvPackTest, PictureLayerFieldsAndImagesByName) {
  Surface sheet(32, 8);
  for (size_t i = 0; i < sheet.pixels.size(); ++i) sheet.pixels[i] = static_cast<Pixel>(i * 0x010203u);
  // Real encoded images are needed here, since the tool refuses files the player cannot read as
  // pictures.
  WriteBytes(dir_ / "sheet.png", EncodePng(sheet));
  WriteBytes(dir_ / "texture.png", EncodePng(Surface(4, 4)));
  const std::string manifest = R"(
[slots.Layer7Params]
Count = 12
Scale = -100
WallColour = -1
FloorColour = 0x00FF00
MirrorOnTurn = true
FrameCount = 4
FrameDelay = 6
[slots.Layer7Image]
file = "sheet.png"
[slots.Layer14Params]
Mode = 3
AlphaMax = 200
[slots.Layer16Params]
Shape = 2
Culling = 3
FogColour = 0x102030
[slots.Layer16ParamsMore]
Letterbox = 1
FogEnd = 30
Z = 0.5
AngleZ = -0.25
[slots.Layer16Texture]
file = "texture.png"
[slots.Layer17Params]
BorderMode = 1
BandHeight = 200
BoxColour = 0x400000
[slots.Layer19Params]
Size = 64
X = 100.5
Dy = -2
[slots.Layer20Params]
Mode = 6
Top = -1
Height = 200
Speed = 2.5
)";
  const std::vector<uint8_t> b = Pack(manifest);
  ASSERT_EQ(b.size(), kDemoBlockSize);
  // Each row ties a name in the manifest to one word of its slot, counted in bytes from the slot's
  // start. The field decides the type, not the way the number is written: FogEnd = 30 is expected
  // as the float 30.0, FrameCount = 4 as an integer. WallColour = -1 comes out as 0xFFFFFFFF.
  struct Expected {
    const SlotInfo& slot;
    uint32_t offset;
    uint32_t word;
  } words[] = {
      {slot::Layer7Params, 0x00, 12},
      {slot::Layer7Params, 0x04, static_cast<uint32_t>(-100)},
      {slot::Layer7Params, 0x18, 0xFFFFFFFF},
      {slot::Layer7Params, 0x1C, 0x00FF00},
      {slot::Layer7Params, 0x20, 1},
      {slot::Layer7Params, 0x24, 4},
      {slot::Layer7Params, 0x28, 6},
      {slot::Layer14Params, 0x00, 3},
      {slot::Layer14Params, 0x04, 200},
      {slot::Layer16Params, 0x00, 2},
      {slot::Layer16Params, 0x04, 3},
      {slot::Layer16Params, 0x0C, 0x102030},
      {slot::Layer16ParamsMore, 0x00, 1},
      {slot::Layer16ParamsMore, 0x08, std::bit_cast<uint32_t>(30.0f)},
      {slot::Layer16ParamsMore, 0x14, std::bit_cast<uint32_t>(0.5f)},
      {slot::Layer16ParamsMore, 0x38, std::bit_cast<uint32_t>(-0.25f)},
      {slot::Layer17Params, 0x00, 1},
      {slot::Layer17Params, 0x08, 200},
      {slot::Layer17Params, 0x18, 0x400000},
      {slot::Layer19Params, 0x00, 64},
      {slot::Layer19Params, 0x04, std::bit_cast<uint32_t>(100.5f)},
      {slot::Layer19Params, 0x14, std::bit_cast<uint32_t>(-2.0f)},
      {slot::Layer20Params, 0x00, 6},
      {slot::Layer20Params, 0x04, static_cast<uint32_t>(-1)},
      {slot::Layer20Params, 0x08, 200},
      {slot::Layer20Params, 0x0C, std::bit_cast<uint32_t>(2.5f)},
  };
  for (const Expected& w : words) {
    EXPECT_EQ(Word(b, w.slot.offset + w.offset), w.word) << w.slot.role << " byte " << w.offset;
  }
  // A PNG file begins with a byte that is not a letter, followed by "PNG", hence the offset of 1.
  // It shows that the image is stored as the file was, not decoded.
  EXPECT_EQ(Str(b, slot::Layer7Image.offset + 1, 3), "PNG");
  EXPECT_EQ(Str(b, slot::Layer16Texture.offset + 1, 3), "PNG");

  RunResult run = Run({"--dump", (dir_ / "m.bin").string(), (dir_ / "dump").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string dumped = ReadText(dir_ / "dump" / "manifest.toml");
  // Colours are expected back in six-digit hexadecimal and floats in their short form, so a dumped
  // manifest can be edited by hand.
  for (const char* line : {"FloorColour = 0x00FF00", "Speed = 2.5", "AngleZ = -0.25", "FrameCount = 4"}) {
    EXPECT_NE(dumped.find(line), std::string::npos) << line << "\n" << dumped;
  }
  // The sheet is encoded a second time for the comparison, which relies on EncodePng giving the
  // same bytes for the same surface.
  EXPECT_EQ(ReadBytes(dir_ / "dump" / "Layer7Image.png"), EncodePng(sheet));
  run = Run({(dir_ / "dump" / "manifest.toml").string(), "-o", (dir_ / "again.bin").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(ReadBytes(dir_ / "again.bin") == b);
}

TEST_F(KalvPackTest, TextPagesByNameWithTheirCodesAsWritten) {
  const std::string manifest = R"(
[slots.TextPageTexts]
items = [
  { Type = 5, Speed = -3, Centre = 100, BarSpeed = 2, text = "HELLO ^S3 ^RC1 ^P " },
  {},
  { Type = 9, CharWidth = 20, CharHeight = 28, Advance = 18, ints = [1, 2], text = "PAGE TWO" },
]
)";
  const std::vector<uint8_t> b = Pack(manifest);
  ASSERT_EQ(b.size(), kDemoBlockSize);
  const uint32_t p0 = slot::TextPageTexts.offset;
  // Pages lie in cells of fixed size, so the third item starts at twice kTextPageSize even though
  // the second was left empty.
  const uint32_t p2 = p0 + 2 * slot::kTextPageSize;
  // A page starts with seven integers, 28 bytes, and its text follows. BarSpeed is the seventh, so
  // the three words between Centre and BarSpeed must stay 0.
  const uint32_t words0[] = {5, static_cast<uint32_t>(-3), 100, 0, 0, 0, 2};
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(Word(b, p0 + 4 * i), words0[i]) << "page 0 word " << i;
  // Built from a bare pointer, the string runs to the first zero byte, so this also checks that
  // the text is ended where the manifest ended it, after its trailing space.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + p0 + 28), "HELLO ^S3 ^RC1 ^P ");
  EXPECT_EQ(Word(b, p0 + slot::kTextPageSize), 0u) << "page 1 stays empty";
  // Names are written over the raw list: Type replaces its first word.
  const uint32_t words2[] = {9, 2, 0, 20, 28, 18, 0};
  // The raw list was [1, 2]. Its 2 survives in word 1 because no name in that item sets it, and
  // the sizes given by name land in words 3 to 5.
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(Word(b, p2 + 4 * i), words2[i]) << "page 2 word " << i;

  RunResult run = Run({"--dump", (dir_ / "m.bin").string(), (dir_ / "dump").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string dumped = ReadText(dir_ / "dump" / "manifest.toml");
  EXPECT_NE(dumped.find("Type = 5, Speed = -3, Centre = 100"), std::string::npos) << dumped;
  EXPECT_NE(dumped.find("text = \"HELLO ^S3 ^RC1 ^P \""), std::string::npos) << dumped;
  run = Run({(dir_ / "dump" / "manifest.toml").string(), "-o", (dir_ / "again.bin").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(ReadBytes(dir_ / "again.bin") == b);

  // A page's keys are its fields, ints and its text.
  const std::string bad = "[slots.TextPageTexts]\nitems = [{ Typ = 5 }]\n";
  WriteText(dir_ / "bad.toml", bad);
  run = Run({(dir_ / "bad.toml").string(), "-o", (dir_ / "bad.bin").string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("unknown key 'Typ'"), std::string::npos) << run.err;
  // The quoted 'Typ' does not itself contain "Type", so this second search passes only if the
  // message also offers the right name.
  EXPECT_NE(run.err.find("Type"), std::string::npos) << run.err;
}

TEST_F(KalvPackTest, TitleMayFillItsWholeField) {
  // 28 characters take up the whole field and leave no room for an ending zero, so a reader of the
  // title must stop at the field's size.
  const std::string title(28, 'T');
  const std::vector<uint8_t> b = Pack("[settings]\nTitle = \"" + title + "\"\n");
  ASSERT_EQ(b.size(), kDemoBlockSize);
  EXPECT_EQ(Str(b, setting::Title.offset, 28), title);
  EXPECT_EQ(Word(b, slot::SplashImage.offset), 0u);  // nothing spills past the field
}

TEST_F(KalvPackTest, PackedSlotDecodesToOriginalAndIncompressibleDataStaysPlain) {
  const std::vector<uint8_t> picture = CompressiblePicture();
  const std::vector<uint8_t> text = CompressibleMusic(20000);
  const std::vector<uint8_t> noise = NoisePicture();
  WriteBytes(dir_ / "pic.bmp", picture);
  WriteBytes(dir_ / "pic.bin", text);
  WriteBytes(dir_ / "noise.bmp", noise);
  // All three slots ask for packing. The bitmap of stripes and the repeated sentence shrink; the
  // noise does not, and for it the request must be dropped without an error.
  const std::vector<uint8_t> b = Pack(R"(
[slots.Layer1Image]
file = "pic.bmp"
pack = true

[slots.SplashImage]
file = "noise.bmp"
pack = true

[slots.MusicData]
file = "pic.bin"
pack = true
)");
  ASSERT_EQ(b.size(), kDemoBlockSize);
  // The span covers the whole slot, not just the packed bytes, so decoding it also shows that the
  // stream ends by itself and that the zeros behind it do no harm.
  const std::span<const uint8_t> image(b.data() + slot::Layer1Image.offset, slot::Layer1Image.capacity);
  ASSERT_TRUE(Jcalg1IsPacked(image));
  EXPECT_EQ(Jcalg1UnpackedSize(image), picture.size());
  const Jcalg1Result decoded = Jcalg1Decode(image);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.data, picture);

  // The noise must appear byte for byte although pack = true was given, because its packed form
  // would save nothing.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + slot::SplashImage.offset,
                                 b.begin() + slot::SplashImage.offset + noise.size()),
            noise);
  // The music length records what is stored: the packed size.
  const std::span<const uint8_t> music(b.data() + slot::MusicData.offset, slot::MusicData.capacity);
  ASSERT_TRUE(Jcalg1IsPacked(music));
  // Bounds the stored length from both sides: more than a bare header, less than the unpacked
  // text. A tool that recorded the original size of 20000 would fail the second check.
  const uint32_t length = Word(b, slot::MusicLength.offset);
  EXPECT_GT(length, kJcalg1HeaderSize);
  EXPECT_LT(length, text.size());
  // Only the recorded number of bytes is given to the decoder, so a length that is too short would
  // cut the stream and fail here.
  const Jcalg1Result music_decoded = Jcalg1Decode(music.first(length));
  ASSERT_TRUE(music_decoded.ok) << music_decoded.error;
  EXPECT_EQ(music_decoded.data, text);
}

TEST_F(KalvPackTest, PlayerCopyEndsWithTheBlockAndKeepsExecutableBits) {
  const std::vector<uint8_t> block = Pack("[settings]\nTitle = \"P\"\n");
  // The player is plain noise, not a program. The tool is expected to copy it without looking for
  // an executable format, and noise makes any changed byte show.
  const std::vector<uint8_t> player = Incompressible(5000);
  const fs::path player_path = dir_ / "player";
  WriteBytes(player_path, player);
  // The mode is set by hand because WriteBytes creates an ordinary file without execute bits.
  ASSERT_EQ(::chmod(player_path.c_str(), 0755), 0);

  const fs::path out = dir_ / "show";
  RunResult r = Run({(dir_ / "m.toml").string(), "--player", player_path.string(), "-o", out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The player, then the block compressed.
  std::vector<uint8_t> show = ReadBytes(out);
  // The file must be exactly the player plus the compressed tail, with no padding or second block
  // between them.
  ASSERT_EQ(show.size(), player.size() + CompressedTailSize(show));
  // A block with just a title is nearly all zeros, so its compressed form must stay under 4096
  // bytes however large the plain block is.
  EXPECT_LT(show.size(), player.size() + 4096);
  EXPECT_TRUE(std::equal(player.begin(), player.end(), show.begin()));
  EXPECT_EQ(CompressedTailBlock(show), block);
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // The mask keeps the nine permission bits and drops the file type, which stat returns in the
  // same field.
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  // Packing onto a player that already carries a block, compressed or plain,
  // replaces that block.
  WriteText(dir_ / "m2.toml", "[settings]\nTitle = \"Q\"\n");
  // The second carrier is the noise followed by the block as it is, uncompressed, to check that
  // both kinds of tail are recognised and cut off.
  std::vector<uint8_t> plain_show = player;
  plain_show.insert(plain_show.end(), block.begin(), block.end());
  WriteBytes(dir_ / "plain_show", plain_show);
  for (const fs::path& carrier : {out, dir_ / "plain_show"}) {
    const fs::path again = dir_ / "show2";
    r = Run({(dir_ / "m2.toml").string(), "--player", carrier.string(), "-o", again.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    show = ReadBytes(again);
    // The size check is what proves the replacement: had the old block been kept, the file would
    // be longer than player plus new tail, even though the new title could still be read.
    ASSERT_EQ(show.size(), player.size() + CompressedTailSize(show)) << carrier;
    const std::optional<std::vector<uint8_t>> unpacked = CompressedTailBlock(show);
    ASSERT_TRUE(unpacked.has_value()) << carrier;
    // The first block was titled P, so a Q here means the new block is the one found.
    EXPECT_EQ((*unpacked)[setting::Title.offset], 'Q') << carrier;
  }
}

// Manifests that use every form of item; each must survive pack -> dump -> pack.
TEST_F(KalvPackTest, RoundTripThroughDumpGivesIdenticalBytes) {
  WriteBytes(dir_ / "pic.bin", CompressibleMusic(30000));
  // The music file a manifest names for the player to read at run time.
  fs::create_directories(dir_ / "tunes");
  // This file has a music pack's magic despite its .sid name. It is accepted all the same, so the
  // check goes by content.
  WriteBytes(dir_ / "tunes" / "intro.sid", CompressibleMusic(100));
  WriteBytes(dir_ / "pic.bmp", CompressiblePicture());
  WriteBytes(dir_ / "noise.bmp", NoisePicture());
  std::vector<uint8_t> dll = Incompressible(3000);
  dll[0] = 'M';
  dll[1] = 'Z';
  std::fill(dll.end() - 200, dll.end(), 0);  // trailing zeros kept by the recorded size
  WriteBytes(dir_ / "plugin.dll", dll);
  // The text ends in a line break and a 0x01 byte, so the dump has to keep control bytes and not
  // only readable text.
  WriteText(dir_ / "scroll.txt", std::string(3000, 'S') + "\r\n\x01");
  WriteText(dir_ / "cube.txt", "object cube\nvertices 8\n");
  WriteBytes(dir_ / "script.bin", {1, 0, 0, 0, 5, 0, 0, 0});
  // Not a well-formed chain (its first length runs past the slot): kept raw.
  WriteBytes(dir_ / "chain.bin", {0xFF, 0xFF, 0xFF, 0x7F, 'x', 0, 0, 9});

  // The second manifest holds values that are awkward to write back. 0x7FC00001 is a NaN when read
  // as a float, and nan is refused in values, so the dump must keep it as an integer. Its timeline
  // lists id 30 twice as plain arrays, which is accepted in that form although the table form
  // limits Layer to 0-24. The last manifest fills 32 bytes of the key table without a zero, which
  // the items form cannot hold.
  const std::string manifests[] = {
      R"(
[settings]
Layer1On = 1
Layer11On = 1
Title = "ROUND TRIP"
KeyColour = 0xFF00FF
[timeline]
LoopLength = 100
TickLength = 2
entries = [{ Layer = 1, TakesPart = 1, StartTick = 3, EndTick = 50 }]
[slots]
MusicFirstTune = 2
Layer5Params = [1, 2, 3, 0.1, -1.5e-7, 3.0e30]
DeleteTempFolder = 1
[slots.Layer1Params]
XSpeed = 4
XMode = 1
Mirror = 1
[slots.Layer2Params]
ints = [0xFFFFFFFF, -1, 7]
[slots.Layer8Params]
floats = [0.5, 1, 2]
[slots.LateEffectParams]
ints = [10, 20]
[slots.Layer1Image]
file = "pic.bmp"
pack = true
[slots.Layer14Image]
file = "noise.bmp"
[slots.PluginModule]
file = "plugin.dll"
[slots.MusicData]
file = "pic.bin"
[slots.WaveScroller2]
Amplitude = 12
Top = -1
file = "scroll.txt"
[slots.Layer13Text]
text = "LINE@1\r\n\u0001"
[slots.Layer5ShapeName]
text = "torus"
[slots.TextPageTexts]
items = [{}, { ints = [2, 0, 100], text = "PAGE ONE" }, { file = "scroll.txt" }]
[slots.ColourBarImages]
items = [{ file = "pic.bmp", pack = true }, {}, { file = "noise.bmp" }]
[slots.Layer6Objects]
items = [{ file = "cube.txt" }, { text = "object dot" }]
[slots.Layer8Objects]
file = "chain.bin"
[slots.SequenceScript]
file = "script.bin"
[slots.FunctionKeyTable]
bytes = [1, 2, 3]
)",
      R"(
[settings]
Title = [0x41, 0xE9, 0x42]
[timeline]
header = [5, 1, 9, 0]
entries = [[30, 1, 0, 0], [30, 0, 0, 0]]
[slots.MusicData]
runtime_file = "tunes/intro.sid"
[slots.PluginStartupExport]
bytes = [0x53, 0xFF]
[slots.Layer13ObjectParams]
values = [0x7FC00001, 1, 2]
[slots.Layer22Text]
lines = ["HELLO", "", "WÖRLD"]
[slots.Layer21Data]
points = [[0, 8], [-300, 32767], [5, -32768]]
[slots.Layer18ParamsMore]
text = "FIGURE EIGHT"
[slots.Layer18Params]
SizeMode = 2
XAmplitude = 3.5
[slots.Layer22Params]
X0 = 12.5
LinesPerGroup = 3
)",
      R"(
[slots.Layer13Text]
text = "NO END\r\nAFTER\u0002"
[slots.Layer22Text]
file = "scroll.txt"
[slots.Layer21Data]
bytes = [1, 0, 0, 0, 2]
)",
      R"(
[slots.Layer9Params]
Style = 7
KeyColour = 0xFF00FF
X = -1
FadeOn = 1
Zoom = 100
[slots.FunctionKeyTable]
items = [
  { Off = "F1 SONG", On = "F1 SONG <", Kind = "#SUB", Value = "0", StartsOn = 1 },
  {},
  { Kind = "Flash", Value = "caf\u00e9" },
]
)",
      R"(
[slots.FunctionKeyTable]
ints = [0x41414141, 0x41414141, 0x41414141, 0x41414141, 0x41414141, 0x41414141, 0x41414141, 0x41414141]
)",
  };
  for (size_t i = 0; i < std::size(manifests); ++i) {
    SCOPED_TRACE("manifest " + std::to_string(i));
    // Each manifest gets its own file and dump names, since dump0 is still inspected after the
    // loop; again.bin is simply overwritten.
    const std::string name = "m" + std::to_string(i);
    const std::vector<uint8_t> first = Pack(manifests[i], name);
    ASSERT_EQ(first.size(), kDemoBlockSize);

    const fs::path dump = dir_ / ("dump" + std::to_string(i));
    RunResult r = Run({"--dump", (dir_ / (name + ".bin")).string(), dump.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The run-time music file goes with the dumped manifest, as it would go with the player.
    fs::copy(dir_ / "tunes", dump / "tunes");
    // The copied folder has to be in place before this run: the second manifest names
    // tunes/intro.sid as its runtime_file, and packing refuses one that is not beside the
    // manifest.
    r = Run({(dump / "manifest.toml").string(), "-o", (dir_ / "again.bin").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err << ReadText(dump / "manifest.toml");
    EXPECT_TRUE(ReadBytes(dir_ / "again.bin") == first) << ReadText(dump / "manifest.toml");
  }
  // Packed data is dumped as stored, with a note in the manifest.
  const std::vector<uint8_t> stored = ReadBytes(dir_ / "dump0" / "Layer1Image.jc");
  // The decoder needs a complete header, so the size is checked before the stream is unpacked.
  ASSERT_GT(stored.size(), kJcalg1HeaderSize);
  const Jcalg1Result decoded = Jcalg1Decode(stored);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.data, CompressiblePicture());
  // The note gives the size after unpacking, computed here from a fresh copy of the picture.
  const std::string note = "# JCALG1-packed (" + std::to_string(CompressiblePicture().size()) + " bytes unpacked)";
  EXPECT_NE(ReadText(dir_ / "dump0" / "manifest.toml").find(note), std::string::npos);
  EXPECT_EQ(ReadBytes(dir_ / "dump0" / "Layer8Objects.bin"),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 'x', 0, 0, 9}));
  // Files keep the length the block records for them, trailing zeros included.
  EXPECT_EQ(ReadBytes(dir_ / "dump0" / "PluginModule.dll"), dll);
  EXPECT_EQ(ReadBytes(dir_ / "dump0" / "Layer14Image.bmp"), NoisePicture());
}

// Texts of lines and paths of points, in the bytes the player reads.
TEST_F(KalvPackTest, LinesAndPointsAsThePlayerReadsThem) {
  const std::vector<uint8_t> b = Pack(R"(
[slots.Layer13Text]
lines = ["PAGE@1", ""]
[slots.Layer22Text]
lines = ["AB", "C"]
[slots.Layer21Data]
points = [[1, -2], [300, 4]]
)");
  // Each line is followed by \r\n and the whole text by 0x01 and a zero: 6 + 2 for the first line,
  // 2 for the second, and 2 for the ending make the 12 bytes compared.
  EXPECT_EQ(Str(b, slot::Layer13Text.offset, 12), std::string("PAGE@1\r\n\r\n\x01\0", 12));
  // This slot uses another form: every line ends in a zero byte and 0x7F closes the list, so AB
  // and C take 3 + 2 bytes before the closing pair.
  EXPECT_EQ(Str(b, slot::Layer22Text.offset, 7), std::string("AB\0C\0\x7F\0", 7));
  // The points start at byte 6 as signed 16-bit pairs, low byte first: 1, then -2 as FE FF, then
  // 300 as 2C 01 (1 * 256 + 44), then 4. The two bytes just before them hold 1 for this list of
  // two points.
  EXPECT_EQ(Str(b, slot::Layer21Data.offset, 14),
            std::string("\0\0\0\0\x01\0\x01\0\xFE\xFF\x2C\x01\x04\0", 14));
}

TEST_F(KalvPackTest, FunctionKeyTableAsAListOfEntries) {
  const std::vector<uint8_t> b = Pack(R"(
[slots.FunctionKeyParams]
X = 320
Y = 40
LineSpacing = 18
[slots.FunctionKeyTable]
items = [
  { Off = "F1 OFF", On = "F1 ON", Kind = "#SUB", Value = "2", StartsOn = true },
  {},
  { Kind = "Flash", Value = "1234567890123456789012345678901234567890" },
]
)");
  ASSERT_EQ(b.size(), kDemoBlockSize);
  // An entry is 360 bytes: Off at 0, On at 0x20, Kind at 0x40, Value at 0x60 and StartsOn at
  // 0x164.
  const uint32_t t = slot::FunctionKeyTable.offset;
  EXPECT_EQ(Word(b, slot::FunctionKeyParams.offset + 8), 18u);
  EXPECT_EQ(Str(b, t, 7), std::string("F1 OFF\0", 7));
  EXPECT_EQ(Str(b, t + 0x20, 6), std::string("F1 ON\0", 6));
  EXPECT_EQ(Str(b, t + 0x40, 5), std::string("#SUB\0", 5));
  EXPECT_EQ(Str(b, t + 0x60, 2), std::string("2\0", 2));
  EXPECT_EQ(Word(b, t + 0x164), 1u);
  // The {} entry must be all zeros and still take its full 360 bytes, so that the third entry,
  // starting at 720, stays with the third key.
  EXPECT_TRUE(std::all_of(b.begin() + t + 360, b.begin() + t + 720, [](uint8_t x) { return x == 0; }));
  EXPECT_EQ(Str(b, t + 720 + 0x40, 6), std::string("Flash\0", 6));
  // Value has room from 0x60 to 0x164, far more than the 32 bytes of the fields before it, so
  // these 40 digits fit without being cut.
  EXPECT_EQ(Str(b, t + 720 + 0x60, 40), "1234567890123456789012345678901234567890");

  // --dump writes the entries back as a list.
  WriteBytes(dir_ / "fk.bin", b);
  const RunResult r = Run({"--dump", (dir_ / "fk.bin").string(), (dir_ / "fk").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string m = ReadText(dir_ / "fk" / "manifest.toml");
  // Matches the whole table as one string, which fixes the key order and the leaving out of unset
  // keys. StartsOn was given as true and comes back as 1.
  EXPECT_NE(m.find("[slots.FunctionKeyTable]\nitems = [\n"
                   "  { Off = \"F1 OFF\", On = \"F1 ON\", Kind = \"#SUB\", Value = \"2\", StartsOn = 1 },\n"
                   "  {},\n"
                   "  { Kind = \"Flash\", Value = \"1234567890123456789012345678901234567890\" },\n]"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("[slots.FunctionKeyParams]\nX = 320\nY = 40\nLineSpacing = 18\n"), std::string::npos) << m;
}

TEST_F(KalvPackTest, FunctionKeyTableThatTheListCannotHoldIsDumpedRaw) {
  // A kind filling its whole field (no zero inside it) and a byte after a
  // text's zero: neither has a place in the list form.
  for (const char* ints : {"[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x41414141, 0x41414141, 0x41414141, "
                           "0x41414141, 0x41414141, 0x41414141, 0x41414141, 0x41414141]",
                           "[0x00000041, 0x00000100]"}) {
    SCOPED_TRACE(ints);
    // In the first case 16 zero words are 64 bytes, exactly up to Kind at 0x40, and eight words of
    // 0x41414141 then fill its 32 bytes with no zero. In the second, byte 0 is a letter, byte 1 a
    // zero and byte 5 is 1, a leftover that a text in the list form would lose.
    const std::vector<uint8_t> first = Pack("[slots.FunctionKeyTable]\nints = " + std::string(ints) + "\n");
    WriteBytes(dir_ / "raw.bin", first);
    // Clears the first case's dump, so the second cannot pass on a FunctionKeyTable.bin left from
    // it.
    fs::remove_all(dir_ / "raw");
    RunResult r = Run({"--dump", (dir_ / "raw.bin").string(), (dir_ / "raw").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string m = ReadText(dir_ / "raw" / "manifest.toml");
    EXPECT_NE(m.find("# entries that the items form cannot hold: written as raw bytes\n[slots.FunctionKeyTable]\n"
                     "file = \"FunctionKeyTable.bin\""),
              std::string::npos)
        << m;
    r = Run({(dir_ / "raw" / "manifest.toml").string(), "-o", (dir_ / "again.bin").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(ReadBytes(dir_ / "again.bin") == first);
  }
}

TEST_F(KalvPackTest, DumpFindsTheBlockAppendedToAPlayer) {
  const std::vector<uint8_t> block = Pack("[settings]\nTitle = \"APPENDED\"\n");
  // A player that holds the magic (and a block of its own) before the appended one.
  std::vector<uint8_t> player = Incompressible(1000);
  // The bare magic has no block behind it, so a search that took the first match for a block would
  // go wrong here.
  player.insert(player.end(), {'K', 'A', 'L', 'V', 'D', 'A', 'T', 0});
  std::vector<uint8_t> builtin(block);
  // Changes the title in the player's own block to XPPENDED. The final check for APPENDED
  // therefore tells the two blocks apart.
  builtin[setting::Title.offset] = 'X';
  player.insert(player.end(), builtin.begin(), builtin.end());
  WriteBytes(dir_ / "player", player);
  const fs::path show = dir_ / "show";
  RunResult r = Run({(dir_ / "m.toml").string(), "--player", (dir_ / "player").string(), "-o", show.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = Run({"--dump", show.string(), (dir_ / "dump").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(ReadText(dir_ / "dump" / "manifest.toml").find("Title = \"APPENDED\""), std::string::npos);
}

// An expected text may be just the start of the reason. ":2: " alone, used for the syntax error,
// fixes the line and leaves the wording to the TOML parser.
struct ErrorCase {
  const char* manifest;
  const char* expected;  // ":LINE: reason" fragment of the one stderr line
};

TEST_F(KalvPackTest, ErrorsGiveOneLineWithFileLineAndReasonAndLeaveNoOutput) {
  // One byte more than the 3080 SplashImage holds, and of a kind that does not compress, so pack =
  // true cannot bring it under the limit.
  WriteBytes(dir_ / "big.bin", Incompressible(3081));
  // Many rows sit one step past a limit, so a limit that moves by one is noticed: 29 bytes for a
  // title of 28, 2147483648 for a signed word, 4294967296 for any 32-bit word, 13 entries for 12
  // keys. Where a text needs its ending zero the limit is one less than the field: 12 bytes are
  // too many for a field of 12. In the timeline row the repeated layer is reported on its own
  // line, 3, not at the start of the list.
  const ErrorCase cases[] = {
      {"[settings]\nLayer99On = 1\n", ":2: unknown setting 'Layer99On'"},
      {"[slots.Layer22Text]\nlines = [\"AB\", \"cd\"]\n",
       ":2: line 1 of slot Layer22Text holds the byte 99, which ends this text (write capitals)"},
      {"[slots.Layer13Text]\nlines = [\"A\\tB\"]\n", ":2: line 0 of slot Layer13Text holds the byte 9, a control byte"},
      {"[slots.Layer21Data]\npoints = [[1, 2, 3]]\n", ":2: point 0 of slot Layer21Data must be [x, y]"},
      {"[slots.Layer21Data]\npoints = [[1, 40000]]\n", ":2: point 0 of slot Layer21Data = 40000 does not fit a 16-bit signed integer"},
      {"[slots.Layer21Data]\npoints = []\n", ":2: points has 0 entries, slot Layer21Data holds 1 to 256"},
      {"[slots.Layer99Image]\nfile = \"a.png\"\n", ":1: unknown slot 'Layer99Image'"},
      {"[slots.Layer1Image]\nfil = \"a.png\"\n", ":2: unknown key 'fil' in slot Layer1Image (did you mean file?)"},
      {"[slots.SpectrumModule]\nfile = \"big.bin\"\npack = true\n",
       ":3: unknown key 'pack' in slot SpectrumModule (expected file)"},
      {"[slots.Layer1Params]\nXSpeed = 1\nSpeed = 2\n", ":3: unknown key 'Speed' in slot Layer1Params"},
      {"[setings]\n", ":1: unknown section 'setings'"},
      {"[settings]\nFrameRate = \"60\"\n", ":2: FrameRate must be an integer, not a string"},
      {"[settings]\nTitle = 5\n", ":2: Title must be a string, not an integer"},
      {"[slots.Layer1Image]\nfile = \"big.bin\"\npack = 1\n", ":3: pack must be true or false, not an integer"},
      {"[settings]\nWidth = 2147483648\n", ":2: Width = 2147483648 does not fit a 32-bit signed integer"},
      {"[slots]\nLayer2Params = [1, 4294967296]\n", ":2: values[1] = 4294967296 does not fit 32 bits"},
      {"[settings]\nTitle = \"12345678901234567890123456789\"\n", ":2: Title is 29 bytes, the field holds 28"},
      {"\n[slots.Layer1Image]\nfile = \"missing.png\"\n", ":3: cannot read missing.png: No such file or directory"},
      {"[slots.SplashImage]\nfile = \"big.bin\"\npack = true\n", ":2: big.bin is 3081 bytes, slot SplashImage holds 3080"},
      {"[slots]\nLayer1Params = [1, 2, 3, 4, 5, 6, 7]\n",
       ":2: values (7 values) is 28 bytes, slot Layer1Params holds 24"},
      {"[slots.Layer5ShapeName]\ntext = \"twelve chars\"\n",
       ":2: text is 12 bytes, slot Layer5ShapeName holds 11 (12 less the ending zero)"},
      {"[slots.WaveScroller1]\nints = [1, 2, 3, 4, 5, 6]\n",
       ":2: ints has 6 values, slot WaveScroller1 starts with 5 integers"},
      {"[slots.Layer21Text]\ntext = \"a\\u0000b\"\n", ":2: text holds a zero byte at offset 1"},
      {"[slots.WaveScroller1]\ntext = \"a\"\nfile = \"big.bin\"\n", ":3: slot WaveScroller1 takes only one of text and file"},
      {"[slots.TimelineHeader]\nints = [1]\n", ":1: slot TimelineHeader is set by the [timeline] table"},
      {"[slots.Layer6Objects]\nitems = [{ text = \"\" }]\n", ":2: slot Layer6Objects item 0 is empty"},
      {"[timeline]\nentries = [{ Layer = 1 },\n { Layer = 1 }]\n", ":3: layer 1 is listed twice in the timeline"},
      {"[timeline]\nentries = [{ Layer = 25 }]\n", ":2: Layer = 25 is not a layer id (0-24)"},
      {"[timeline]\nentries = [{ TakesPart = 1 }]\n", ":2: timeline entry 0 needs Layer"},
      {"[timeline]\nTickLen = 1\n", ":2: unknown key 'TickLen' in [timeline]"},
      {"[slots.FunctionKeyTable]\nitems = [{ Kind = \"12345678901234567890123456789012\" }]\n",
       ":2: Kind is 32 bytes, slot FunctionKeyTable entry 0 (F1) holds 31 (32 less the ending zero)"},
      {"[slots.FunctionKeyTable]\nitems = [{}, { Of = \"A\" }]\n",
       ":2: unknown key 'Of' in slot FunctionKeyTable entry 1 (F2) (expected Off, On, Kind, Value, StartsOn)"},
      {"[slots.FunctionKeyTable]\nitems = [{},{},{},{},{},{},{},{},{},{},{},{},{}]\n",
       ":2: items has 13 entries, slot FunctionKeyTable holds 12 (F1-F12)"},
      {"[slots.FunctionKeyTable]\nitems = []\nbytes = [1]\n",
       ":3: slot FunctionKeyTable takes only one of items and bytes"},
      {"[slots.FunctionKeyTable]\nitems = [{ Value = 3 }]\n", ":2: Value must be a string, not an integer"},
      {"[slots.Layer9Params]\nStyle = 16\n", ":2: Style = 16 is outside 0-15"},
      {"[slots.Layer9Params]\nFrameCount = 1025\n", ":2: FrameCount = 1025 is outside 0-1024"},
      {"[settings]\nFrameRate = = 60\n", ":2: "},  // TOML syntax error, reported by the parser
      {"[slots]\nLayer19Params = [1.0, nan]\n", ":2: values[1] = nan is not a number"},
      {"[slots]\nLayer19Params = [inf]\n", ":2: values[0] = inf is not a finite number"},
      {"[slots]\nLayer19Params = [-inf]\n", ":2: values[0] = -inf is not a finite number"},
      {"[slots.Layer23ParamsMore]\nObject0X = nan\n", ":2: Object0X = nan is not a number"},
      // Names and texts from the manifest are escaped, never printed raw.
      {"[slots.Layer1Image]\nfile = \"a\\nb\\r.png\"\n", ":2: cannot read a\\nb\\r.png: No such file or directory"},
      {"[settings]\n\"Layer\\u0007On\\n\" = 1\n", ":2: unknown setting 'Layer\\x07On\\n'"},
  };
  const fs::path manifest = dir_ / "bad.toml";
  const fs::path out = dir_ / "out.bin";
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.manifest);
    WriteText(manifest, c.manifest);
    const RunResult r = Run({manifest.string(), "-o", out.string()});
    EXPECT_EQ(r.exit_code, 1);
    const std::string prefix = "kalv-pack: " + manifest.string();
    // The path and the expected text are joined before the search from position 0, so the message
    // must begin with them and nothing may stand between file name and line number.
    EXPECT_EQ(r.err.rfind(prefix + c.expected, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(out));
  }
  // Nothing but the inputs is left in the folder: no temporary files.
  size_t files = 0;
  // Run has already deleted its captures, so just the manifest and big.bin may remain. The count
  // afterwards also notices if one of these two has gone.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    ++files;
    EXPECT_TRUE(entry.path() == manifest || entry.path().filename() == "big.bin") << entry.path();
  }
  EXPECT_EQ(files, 2u);
}

TEST_F(KalvPackTest, ScriptFileIsAssembledIntoTheScriptSlotAndDumpedAsText) {
  WriteText(dir_ / "intro.script",
            "; shows layer 1, then loops\n"
            "    ON 1\n"
            "again:\n"
            "    WAIT 4\n"
            "    GOTO again\n");
  const std::vector<uint8_t> block = Pack("[slots.SequenceScript]\nscript = \"intro.script\"\n");
  const uint32_t at = slot::SequenceScript.offset;
  // A command is one word with the argument in the upper half and the command number in the lower:
  // WAIT 4 is 4 * 65536 + 12, or 0x0004000C. The label "again" becomes number 1, and GOTO stores
  // that number, not a position.
  EXPECT_EQ(Word(block, at), 0x00010001u);       // ON 1
  EXPECT_EQ(Word(block, at + 4), 0x00010005u);   // LABEL 1
  EXPECT_EQ(Word(block, at + 8), 0x0004000Cu);   // WAIT 4
  EXPECT_EQ(Word(block, at + 12), 0x00010006u);  // GOTO 1
  EXPECT_EQ(Word(block, at + 16), 0u);

  const RunResult r = Run({"--dump", (dir_ / "m.bin").string(), (dir_ / "dump").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The block keeps no comments and no label names, so the dump writes L1 from the stored number.
  // Packing it again still gives the same words, as the last check shows.
  EXPECT_EQ(ReadText(dir_ / "dump" / "SequenceScript.script"), "    ON 1\nL1:\n    WAIT 4\n    GOTO L1\n");
  EXPECT_NE(ReadText(dir_ / "dump" / "manifest.toml").find("script = \"SequenceScript.script\""), std::string::npos);
  const RunResult again = Run({(dir_ / "dump" / "manifest.toml").string(), "-o", (dir_ / "again.bin").string()});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_TRUE(ReadBytes(dir_ / "again.bin") == block);
}

TEST_F(KalvPackTest, ScriptSlotWithBytesPastTheScriptIsDumpedRaw) {
  // The slot's last eight bytes cannot be written as commands.
  std::vector<uint8_t> raw(slot::SequenceScript.capacity, 0);
  // A first command that is not zero makes the slot look like a real script, so it is the stray
  // byte further on that must decide for the raw form.
  raw[0] = 12;
  // A script holds at most 1280 commands of 4 bytes, which end at byte 5120. Byte 5125 lies past
  // them, where no line of script text could put it.
  raw[5125] = 7;
  WriteBytes(dir_ / "raw.bin", raw);
  const std::vector<uint8_t> block = Pack("[slots.SequenceScript]\nfile = \"raw.bin\"\n");
  RunResult r = Run({"--dump", (dir_ / "m.bin").string(), (dir_ / "dump").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Had a script file been written, the byte at 5125 would have been lost without notice; the
  // comparison below checks that it is kept.
  EXPECT_FALSE(fs::exists(dir_ / "dump" / "SequenceScript.script"));
  r = Run({(dir_ / "dump" / "manifest.toml").string(), "-o", (dir_ / "again.bin").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ReadBytes(dir_ / "again.bin") == block);
}

TEST_F(KalvPackTest, ScriptErrorsNameTheScriptFileAndLine) {
  std::string long_script;
  for (int i = 0; i <= 1280; ++i) long_script += "WAIT 1\n";
  const std::pair<std::string, std::string> cases[] = {
      {"ON 1\nWIAT 3\n", ":2: unknown command 'WIAT'"},
      {"\nSET_X 99999\n", ":2: argument 99999 is outside 16 bits (-32768 to 65535)"},
      {"GOTO nowhere\n", ":1: unknown label 'nowhere'"},
      {long_script, ":1281: the script has more than 1280 commands"},
  };
  const fs::path manifest = dir_ / "m.toml";
  // The manifest is written once and stays valid; only bad.script changes between the cases. The
  // messages must therefore name the script's path, not the manifest's.
  WriteText(manifest, "[slots.SequenceScript]\nscript = \"bad.script\"\n");
  for (const auto& [text, expected] : cases) {
    WriteText(dir_ / "bad.script", text);
    const RunResult r = Run({manifest.string(), "-o", (dir_ / "out.bin").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "kalv-pack: " + (dir_ / "bad.script").string() + expected + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
  }
}

TEST_F(KalvPackTest, FailedRunKeepsAnExistingOutputUntouched) {
  const fs::path out = dir_ / "out.bin";
  // If the tool opened its output before it had checked the manifest, this text would already be
  // cut to nothing when the error is found.
  WriteText(out, "old");
  WriteText(dir_ / "bad.toml", "[settings]\nNope = 1\n");
  const RunResult r = Run({(dir_ / "bad.toml").string(), "-o", out.string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReadText(out), "old");
}

// A FIFO as the manifest or as a resource is refused at once, not waited on.
TEST_F(KalvPackTest, OnlyRegularFilesAreRead) {
  const fs::path fifo = dir_ / "fifo";
  // Nobody ever opens this FIFO for writing, so a plain blocking open for reading would wait for
  // ever. Run's time limit would then give 124 where 1 is expected.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunResult r = Run({fifo.string(), "-o", (dir_ / "out.bin").string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("cannot read " + fifo.string() + ": is not a regular file"), std::string::npos) << r.err;
  WriteText(dir_ / "m.toml", "[slots.Layer1Image]\nfile = \"fifo\"\n");
  r = Run({(dir_ / "m.toml").string(), "-o", (dir_ / "out.bin").string()});
  EXPECT_EQ(r.exit_code, 1);
  // A resource is named as the manifest writes it, after the manifest's line number; the manifest
  // itself, in the check above, is named by its path with no line.
  EXPECT_NE(r.err.find(":2: cannot read fifo: is not a regular file"), std::string::npos) << r.err;
  r = Run({"--dump", fifo.string(), (dir_ / "d").string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
}

// Writing the output over a file that was read would destroy it: the
// manifest, a resource (also under another name), the player, or the file
// being dumped. Each is refused and left as it was.
TEST_F(KalvPackTest, AnOutputThatIsAnInputIsRefused) {
  const std::vector<uint8_t> picture = NoisePicture();
  // The file holds a BMP although it is called .png. The pack that must succeed below shows that
  // the contents count and not the ending.
  WriteBytes(dir_ / "pic.png", picture);
  // A hard link shares the file itself but not its path, so comparing names, even resolved ones,
  // would not find that alias.png and pic.png are the same file.
  ASSERT_EQ(::link((dir_ / "pic.png").c_str(), (dir_ / "alias.png").c_str()), 0);
  const std::string manifest_text = "[slots.Layer1Image]\nfile = \"pic.png\"\n";
  WriteText(dir_ / "m.toml", manifest_text);
  WriteBytes(dir_ / "player", Incompressible(1000));
  const std::string m = (dir_ / "m.toml").string();
  const std::string player = (dir_ / "player").string();
  // A block named manifest.toml: dumping it into its own folder would
  // write manifest.toml over it.
  ASSERT_EQ(Run({m, "-o", (dir_ / "manifest.toml").string()}).exit_code, 0);
  // The second row spells the manifest's path differently, with a "." in it. In the last row the
  // output's name is not given at all: it follows from --dump, which writes manifest.toml into the
  // folder.
  const std::vector<std::vector<std::string>> cases = {
      {m, "-o", m},
      {m, "-o", (dir_ / "." / "m.toml").string()},
      {m, "-o", (dir_ / "pic.png").string()},
      {m, "-o", (dir_ / "alias.png").string()},
      {m, "--player", player, "-o", player},
      {"--dump", (dir_ / "manifest.toml").string(), dir_.string()},
  };
  // Read after the pack that created it and before the loop, as the reference for the check that
  // the dump did not overwrite its own input.
  const std::vector<uint8_t> block = ReadBytes(dir_ / "manifest.toml");
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const RunResult r = Run(args);
    EXPECT_EQ(r.exit_code, 1);
    // One message serves all the cases, so it is searched for inside the line; which file is named
    // differs from case to case.
    EXPECT_NE(r.err.find("is one of the files read; choose another name"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(ReadText(dir_ / "m.toml"), manifest_text);
  EXPECT_EQ(ReadBytes(dir_ / "pic.png"), picture);
  EXPECT_EQ(ReadBytes(dir_ / "player"), Incompressible(1000));
  EXPECT_EQ(ReadBytes(dir_ / "manifest.toml"), block);
}

// A run ended by a signal while it writes its output leaves neither the
// output nor its hidden temporary file. The player is large (and sparse, so
// cheap to make) to give the write time to be caught in the act.
TEST_F(KalvPackTest, InterruptedRunRemovesItsTemporaryFile) {
  WriteText(dir_ / "m.toml", "[settings]\nTitle = \"I\"\n");
  const fs::path player = dir_ / "player";
  // The comma expression first writes one byte, so that the file exists, and then yields the path
  // to be resized. 160u << 20 is 160 MiB, all but the first byte a hole that takes no disk space
  // on most file systems.
  fs::resize_file((WriteText(player, "x"), player), 160u << 20);
  const fs::path out_dir = dir_ / "out";
  fs::create_directories(out_dir);
  // Counts names starting with a dot in the output folder. That folder is separate from dir_, so
  // nothing but this run's own files can be counted.
  const auto temp_files = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(out_dir)) n += entry.path().filename().string()[0] == '.';
    return n;
  };
  bool caught = false;
  // The write may be over before it is seen, so up to five runs are tried. The loop ends as soon
  // as one was caught.
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    // The program is started directly and not through Run, because the signal has to reach the
    // tool's own process; std::system would hide its id behind a shell.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string tool = std::string(KALV_BINARY_DIR) + "/kalv-pack";
      const std::string m = (dir_ / "m.toml").string(), p = player.string(), o = (out_dir / "show").string();
      ::execl(tool.c_str(), tool.c_str(), m.c_str(), "--player", p.c_str(), "-o", o.c_str(), nullptr);
      ::_exit(127);
    }
    int status = 0;
    for (;;) {
      // The temporary file is looked for before the child's state, so the signal is sent while the
      // child has not yet been waited for and its id cannot belong to another process.
      if (temp_files() > 0) {
        ::kill(pid, SIGTERM);
        caught = true;
        break;
      }
      // WNOHANG makes this a poll. A match means the run ended before its temporary file was seen;
      // the child is then already collected and must not be waited for again.
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      ::usleep(200);
    }
    if (caught) {
      // A blocking wait, so the clean-up is finished before the folder is examined below.
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      // The tool must still be reported as ended by SIGTERM. Removing the file and then leaving
      // with an ordinary exit code would fail here, since callers could not tell that the run was
      // interrupted.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    } else {
      // This attempt ran to its end and left a complete output. It is removed so that the final
      // check for a missing output speaks of the interrupted run alone.
      fs::remove(out_dir / "show");
    }
  }
  // Without this, five runs that all finished too quickly would let the test pass without having
  // tested anything.
  ASSERT_TRUE(caught) << "the write was never seen in progress";
  EXPECT_EQ(temp_files(), 0);
  EXPECT_FALSE(fs::exists(out_dir / "show"));
}

// The fragments are searched for, not compared. An empty fragment is found in any text, so it
// leaves that stream unchecked.
struct CommandCase {
  std::vector<std::string> args;
  int exit_code;
  const char* out_fragment;
  const char* err_fragment;
};

// --list-inputs: what the live preview watches. Each file as it is opened,
// the manifest first; after a failure the files up to the one that failed.
TEST_F(KalvPackTest, ListInputsNamesTheFilesReadAlsoWhenPackingFails) {
  WriteBytes(dir_ / "splash.bmp", NoisePicture());
  WriteText(dir_ / "page.txt", "HELLO");
  const std::string splash = "[slots.SplashImage]\nfile = \"splash.bmp\"\n";
  const std::string page = "[slots.Layer13Text]\nfile = \"page.txt\"\n";
  const std::string m = (dir_ / "m.toml").string(), out = (dir_ / "m.bin").string();
  struct Case {
    const char* what;
    std::string manifest;
    int exit_code;
    std::vector<std::string> listed;  // after the manifest, relative to its folder
  };
  // The missing file is listed too, since the list is of files the tool tries to open; a preview
  // can then notice when the file appears. The manifest that does not parse still lists itself, so
  // a corrected version can be picked up.
  const Case cases[] = {
      {"two files", splash + page, 0, {"splash.bmp", "page.txt"}},
      {"no files", "[settings]\nWidth = 320\n", 0, {}},
      {"a missing file", splash + "[slots.Layer13Text]\nfile = \"absent.txt\"\n", 1, {"splash.bmp", "absent.txt"}},
      {"a manifest that does not parse", "[settings\n", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(m, c.manifest);
    const RunResult r = Run({m, "-o", out, "--list-inputs"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // One path per line: the manifest as it was given on the command line, then each resource
    // joined to the manifest's folder. The order is that of the manifest's slots.
    std::string expected = m + "\n";
    for (const std::string& f : c.listed) expected += (dir_ / f).string() + "\n";
    EXPECT_EQ(r.out, expected);
  }
  // The list and the block cannot share standard output, because a reader could not separate them,
  // so the combination is refused before anything is packed.
  const RunResult to_stdout = Run({m, "-o", "-", "--list-inputs"});
  EXPECT_EQ(to_stdout.exit_code, 1);
  EXPECT_EQ(to_stdout.err, "kalv-pack: --list-inputs and -o - would both write to standard output\n");
}

TEST_F(KalvPackTest, CommandLine) {
  WriteText(dir_ / "small.bin", "no block here");
  const std::string small = (dir_ / "small.bin").string();
  // The option errors must come before any file is opened: this test writes no m.toml, yet those
  // rows expect a message about -o and not about a file that cannot be read.
  const CommandCase cases[] = {
      {{"--version"}, 0, "kalv-pack 0.1.0\n", ""},
      {{"--help"}, 0, "usage: kalv-pack MANIFEST.toml -o OUT", ""},
      {{}, 1, "", "usage:"},
      {{"--frobnicate"}, 1, "", "kalv-pack: unknown option '--frobnicate'"},
      {{"m.toml"}, 1, "", "kalv-pack: no output given: use -o OUT"},
      {{"m.toml", "-o"}, 1, "", "kalv-pack: -o needs a value"},
      {{(dir_ / "absent.toml").string(), "-o", (dir_ / "x.bin").string()}, 1, "",
       "kalv-pack: cannot read "},
      {{"--dump", small, (dir_ / "d").string()}, 1, "", "holds no demo description"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args[0]);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.out.find(c.out_fragment), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err_fragment), std::string::npos) << r.err;
  }
  // The two failing runs that name an output or a dump folder must not have created either.
  EXPECT_FALSE(fs::exists(dir_ / "x.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "d"));
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

// The name and the number of songs go into the header, so two tunes made here differ in bytes and
// a pack that swapped them would be noticed. The program data is the same in all of them.
std::vector<uint8_t> SmallTune(const std::string& name, uint16_t songs) {
  PsidHeaderFields f;
  f.songs = songs;
  f.name = name;
  return WritePsid(f, std::vector<uint8_t>{0xA9, 0x0F, 0x8D, 0x18, 0xD4, 0x60, 0x60});
}

// Reads up to the first zero but never past the slot's capacity, so a slot without an ending zero
// gives its whole contents instead of running into the next slot.
std::string BlockText(const std::vector<uint8_t>& b, const SlotInfo& slot) {
  const auto begin = b.begin() + slot.offset;
  return std::string(begin, std::find(begin, begin + slot.capacity, uint8_t{0}));
}

TEST_F(KalvPackTest, MusicPackFromPsidFilesMarksTheModulesAndDumpsBackAsTunes) {
  const std::vector<uint8_t> a = SmallTune("A", 1), b = SmallTune("B", 3);
  WriteBytes(dir_ / "a.sid", a);
  WriteBytes(dir_ / "b.sid", b);
  // The same manifest is tried plain and packed. The pack line can simply be appended, because
  // MusicData is the manifest's last table.
  for (const char* pack : {"", "pack = true\n"}) {
    SCOPED_TRACE(pack);
    const std::vector<uint8_t> block = Pack(std::string(R"(
[settings]
MusicOn = 1
EqualizerOn = 1
[slots]
MusicFirstTune = 2
MusicTimeLimit = 30
[slots.MusicData]
tunes = ["a.sid", "", "b.sid"]
)") + pack);
    ASSERT_EQ(block.size(), kDemoBlockSize);
    // The slot is larger than its data, so the recorded length is needed to cut out the exact
    // bytes.
    const uint32_t length = Word(block, slot::MusicLength.offset);
    std::vector<uint8_t> data(block.begin() + slot::MusicData.offset, block.begin() + slot::MusicData.offset + length);
    // Looks at the string's first character: it is zero just for the empty variant. After
    // unpacking, both variants go through the same checks.
    if (*pack != 0) {
      ASSERT_TRUE(Jcalg1IsPacked(data));
      Jcalg1Result r = Jcalg1Decode(data);
      ASSERT_TRUE(r.ok) << r.error;
      data = r.data;
    }
    ASSERT_TRUE(IsMusicPack(data));
    const auto tunes = PackTunes(data);
    EXPECT_EQ(std::vector<uint8_t>(tunes[0].begin(), tunes[0].end()), a);
    // The gap in the list must stay a gap. If the tunes were closed up, b.sid would become tune 1
    // and MusicFirstTune = 2 would point at nothing.
    EXPECT_TRUE(tunes[1].empty());
    EXPECT_EQ(std::vector<uint8_t>(tunes[2].begin(), tunes[2].end()), b);
    for (size_t i = 3; i < tunes.size(); ++i) EXPECT_TRUE(tunes[i].empty());
    EXPECT_EQ(Word(block, slot::MusicFirstTune.offset), 2u);
    EXPECT_EQ(Word(block, slot::MusicTimeLimit.offset), 30u);
    // The manifest names neither module. The packer fills both slots with markers by itself, the
    // first because PSID music is given and the second because the equalizer is on as well.
    EXPECT_EQ(BlockText(block, slot::MusicModule), kBuiltInPlayerMarker);
    EXPECT_EQ(BlockText(block, slot::SpectrumModule), kBuiltInSpectrumMarker);

    WriteBytes(dir_ / "m.bin", block);
    const fs::path dump = dir_ / "dump";
    fs::remove_all(dump);
    RunResult r = Run({"--dump", (dir_ / "m.bin").string(), dump.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string manifest = ReadText(dump / "manifest.toml");
    // Dumped tunes are named by their place in the pack, so the third is tune2.sid and the empty
    // second place is kept in the list.
    EXPECT_NE(manifest.find("tunes = [\"tune0.sid\", \"\", \"tune2.sid\"]"), std::string::npos) << manifest;
    EXPECT_EQ(manifest.find("MusicModule"), std::string::npos) << "the marker is written again by packing";
    EXPECT_EQ(manifest.find("SpectrumModule"), std::string::npos);
    EXPECT_EQ(ReadBytes(dump / "tune2.sid"), b);
    r = Run({(dump / "manifest.toml").string(), "-o", (dir_ / "again.bin").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(ReadBytes(dir_ / "again.bin") == block) << manifest;
  }
}

TEST_F(KalvPackTest, AGivenModuleIsKeptAndEveryTuneMustBeAPsidFile) {
  WriteBytes(dir_ / "a.sid", SmallTune("A", 1));
  WriteBytes(dir_ / "module.dll", std::vector<uint8_t>{'M', 'Z', 1, 2});
  const std::vector<uint8_t> block = Pack(R"(
[slots.MusicData]
file = "a.sid"
[slots.MusicModule]
file = "module.dll"
)");
  // A module given in the manifest must win over the marker that PSID music would otherwise bring.
  // The four bytes of module.dll are followed by the slot's zeros, which end the text.
  EXPECT_EQ(BlockText(block, slot::MusicModule), std::string("MZ\x01\x02"));
  EXPECT_EQ(BlockText(block, slot::SpectrumModule), "") << "the equalizer is off";

  WriteBytes(dir_ / "noise.bin", Incompressible(200));
  const ErrorCase cases[] = {
      {"[slots.MusicData]\ntunes = [\"a.sid\",\n \"noise.bin\"]\n", ":3: noise.bin is not a PSID tune"},
      {"[slots.MusicData]\ntunes = []\n", ":2: tunes is empty"},
      {"[slots.MusicData]\ntunes = [\"a.sid\", \"a.sid\", \"a.sid\", \"a.sid\", \"a.sid\", \"a.sid\", \"a.sid\", "
       "\"a.sid\", \"a.sid\", \"a.sid\", \"a.sid\", \"a.sid\", \"a.sid\"]\n",
       ":2: tunes has 13 files, a music pack holds 12"},
  };
  for (const ErrorCase& c : cases) {
    WriteText(dir_ / "bad.toml", c.manifest);
    const RunResult r = Run({(dir_ / "bad.toml").string(), "-o", (dir_ / "bad.bin").string()});
    EXPECT_EQ(r.exit_code, 1) << c.manifest;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "bad.bin"));
  }
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

// What a path itself is, links not followed: "file", "folder", "link",
// "fifo", "socket", "char 1:3", "block 0:0", or "missing".
std::string KindOf(const fs::path& p) {
  struct stat st {};
  // Any failure of lstat counts as missing, not just an absent name.
  if (::lstat(p.c_str(), &st) != 0) return "missing";
  // Worked out for every kind, but it only has a meaning for device nodes, so only those two
  // results include it.
  const std::string numbers = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISSOCK(st.st_mode)) return "socket";
  if (S_ISCHR(st.st_mode)) return "char " + numbers;
  if (S_ISBLK(st.st_mode)) return "block " + numbers;
  return "other";
}

// Hidden temporary files left in a folder.
int HiddenFiles(const fs::path& dir) {
  int n = 0;
  // Adds 1 for each name that begins with a dot. Only the folder itself is looked at, not its
  // subfolders.
  for (const auto& entry : fs::directory_iterator(dir)) n += entry.path().filename().string()[0] == '.';
  return n;
}

// make is matched by name in the test's set-up code, while kind uses the words KindOf returns, so
// the two can differ: "dangling link" is made and "link" is found.
struct OutputCase {
  const char* what;
  const char* make;      // what is at the output's name before the run
  bool dump;             // the output is DIR/manifest.toml of --dump
  int exit_code;
  const char* error;     // the reason after "cannot write OUT: ", or "" for success
  const char* kind;      // what is at the output's name after the run
};

// An output name that holds something other than a regular file is never
// renamed over: a character device (the null device, for a check-only run)
// is written into, whatever cannot take a demo is refused with one line, and
// either way it is left as it was; --dump refuses before it writes any of
// its files. The device nodes are private ones in the test's folder.
TEST_F(KalvPackTest, OutputsThatAreNotRegularFilesAreNeverReplaced) {
  const OutputCase cases[] = {
      {"null device", "char", false, 0, "", "char 1:3"},
      {"null device behind a link", "link to char", false, 0, "", "link"},
      {"null device as a dumped file", "char", true, 0, "", "char 1:3"},
      {"block device", "block", false, 1, "is a block device", "block 0:0"},
      {"folder", "folder", false, 1, "is a folder", "folder"},
      {"folder as a dumped file", "folder", true, 1, "is a folder", "folder"},
      {"socket", "socket", false, 1, "is a socket", "socket"},
      {"link to nothing", "dangling link", false, 1, "is a symbolic link to a missing file", "link"},
  };
  // The dump of this block writes a file besides its manifest.
  const std::vector<uint8_t> block = Pack("[slots.Layer13Text]\ntext = \"" + std::string(300, 'D') + "\"\n");
  const fs::path m = dir_ / "m.toml", input = dir_ / "m.bin";
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out_dir = dir_ / "out";
    // Each case starts with an empty folder, which the later count of exactly one entry depends
    // on.
    fs::remove_all(out_dir);
    fs::create_directories(out_dir);
    // With --dump the tool picks the file's name itself, so the obstacle has to stand where
    // manifest.toml will be written.
    const fs::path out = out_dir / (c.dump ? "manifest.toml" : "target");
    const std::string make = c.make;
    if (make == "char" || make == "block" || make == "link to char") {
      const bool block_node = make == "block";
      // For the link case the device gets a name of its own and the output's name becomes a link
      // to it. The target is relative, so it resolves inside out_dir.
      const fs::path node = make == "link to char" ? out_dir / "null" : out;
      // Device 1:3 is the null device on Linux. The block node 0:0 is only there to be recognised
      // by its type and refused.
      if (::mknod(node.c_str(), (block_node ? S_IFBLK : S_IFCHR) | 0600,
                  block_node ? makedev(0, 0) : makedev(1, 3)) != 0) {
        // Making device nodes usually needs special rights. The skip leaves the whole test, so
        // without them the folder, socket and link cases below do not run either, the first case
        // being a device.
        GTEST_SKIP() << "device nodes cannot be made here: " << std::strerror(errno);
      }
      if (make == "link to char") {
        ASSERT_EQ(::symlink("null", out.c_str()), 0);
      }
    } else if (make == "folder") {
      fs::create_directories(out);
    } else if (make == "socket") {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      // Strictly less leaves room for the ending zero that the copy below writes. The folder's
      // name contains the test's long name, so a deep temporary folder could really exceed this
      // limit.
      ASSERT_LT(out.string().size(), sizeof addr.sun_path);
      std::strcpy(addr.sun_path, out.c_str());
      // Binding is what creates the socket's file. Closing the descriptor does not remove it, so
      // it is still there when the tool runs.
      ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
      ::close(fd);
    } else if (make == "dangling link") {
      ASSERT_EQ(::symlink("missing", out.c_str()), 0);
    }
    const RunResult r = c.dump ? Run({"--dump", input.string(), out_dir.string()})
                               : Run({m.string(), "-o", out.string()});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.exit_code == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      // The message names the path as the tool was given it or built it, and its exact text is
      // compared, so nothing else may appear on stderr.
      EXPECT_EQ(r.err, "kalv-pack: cannot write " + out.string() + ": " + c.error + "\n");
    }
    EXPECT_EQ(KindOf(out), c.kind);
    if (c.exit_code != 0) {  // refused before anything was written
      // Each refused case puts exactly one entry into the folder, so a count of one means that the
      // dump wrote neither its text file nor anything else.
      EXPECT_EQ(std::distance(fs::directory_iterator(out_dir), fs::directory_iterator()), 1);
    }
    if (make == "link to char") {
      // In this case out is the link; the device behind it must not have been replaced by an
      // ordinary file either.
      EXPECT_EQ(KindOf(out_dir / "null"), "char 1:3");
    }
    EXPECT_EQ(HiddenFiles(out_dir), 0);
  }
  EXPECT_EQ(ReadBytes(input), block);
}

// The bytes reach what the output names: standard output for "-", a FIFO's
// reader, and the file a symbolic link points to (the link stays a link).
TEST_F(KalvPackTest, OutputsAreWrittenThroughStandardOutputFifosAndLinks) {
  const std::vector<uint8_t> block = Pack("[settings]\nTitle = \"STREAM\"\n");
  const std::string m = (dir_ / "m.toml").string();

  RunResult r = Run({m, "-o", "-"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Nothing but the block may appear on standard output, since any message there would become part
  // of the data.
  EXPECT_TRUE(std::vector<uint8_t>(r.out.begin(), r.out.end()) == block) << r.out.size() << " bytes";

  WriteText(dir_ / "old.bin", "old");
  ASSERT_EQ(::symlink("old.bin", (dir_ / "link").c_str()), 0);
  r = Run({m, "-o", (dir_ / "link").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(KindOf(dir_ / "link"), "link");
  // The old file must have received the new block. Replacing the link by a new file would leave
  // "old" here.
  EXPECT_TRUE(ReadBytes(dir_ / "old.bin") == block);
  EXPECT_EQ(HiddenFiles(dir_), 0);

  // The reader opens first (without waiting for a writer) and reads until
  // the run has ended and the FIFO is drained.
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened without blocking, a FIFO's reading end returns at once even though no writer exists
  // yet. The tool then finds a reader waiting and its own open does not hang.
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::atomic<bool> ended{false};
  // The tool has to run beside the reader, because a FIFO holds only a limited amount: run one
  // after the other, a writer with more than that to say would wait for ever. The thread stores
  // into r, so r must not be touched before the join.
  std::thread run([&] {
    r = Run({m, "-o", fifo.string()});
    ended = true;
  });
  std::vector<uint8_t> received;
  for (;;) {
    // The flag is read before the data. Were it read after an empty read, the tool could write its
    // last bytes and end in between, and the loop would stop without them.
    const bool was_ended = ended;
    uint8_t chunk[65536];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // Both 0, when no writer is connected, and -1, when one is connected but has sent nothing,
    // count as no data for now; the flag alone decides whether to go on.
    if (n > 0) {
      received.insert(received.end(), chunk, chunk + n);
    } else if (was_ended) {
      break;
    } else {
      ::usleep(1000);
    }
  }
  run.join();
  ::close(fd);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(KindOf(fifo), "fifo");
  EXPECT_TRUE(received == block) << received.size() << " bytes";
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

// A manifest as --dump writes it, with `pack = true` wherever a file may be
// packed: picture, library and music slots given by a file, and the files
// of picture lists and object chains.
std::string WithEveryFilePacked(const std::string& manifest) {
  std::istringstream in(manifest);
  std::string out, line;
  const SlotInfo* slot = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("[", 0) == 0) {
      // "[slots." is 7 characters and the closing bracket one more: from "[slots.MusicData]", 17
      // characters long, 9 are taken from position 7, "MusicData". Any other header resets slot,
      // so keys in [settings] or [timeline] are left alone.
      slot = line.rfind("[slots.", 0) == 0 ? FindSlot(line.substr(7, line.size() - 8)) : nullptr;
    }
    const std::string_view role = slot ? slot->role : "";
    // SpectrumModule is excluded because that slot takes no pack key and the packer would refuse
    // the manifest.
    const bool packable_slot = slot && (slot->kind == SlotKind::Image || slot->kind == SlotKind::Music ||
                                        (slot->kind == SlotKind::Library && role != slot::SpectrumModule.role));
    const bool packable_items = role == slot::ColourBarImages.role || role == slot::Layer8Textures.role ||
                                role == slot::Layer6Objects.role || role == slot::Layer8Objects.role;
    // Relies on the way --dump lays out lists, one item to a line with two spaces before it. Empty
    // items and items given as text do not start like this and stay as they are.
    if (packable_items && line.rfind("  { file = ", 0) == 0 && line.ends_with(" },")) {
      // " }," is three characters long, so the option goes in just before it: { file = "a.bmp" },
      // becomes { file = "a.bmp", pack = true },.
      line.insert(line.size() - 3, ", pack = true");
    }
    out += line + "\n";
    // For a whole slot the option is a line of its own after the key, while the lines above it are
    // copied unchanged.
    if (packable_slot && (line.rfind("file = ", 0) == 0 || line.rfind("tunes = ", 0) == 0)) out += "pack = true\n";
  }
  return out;
}

// Every packed slot survives --dump: the dumped .jc files keep their streams
// up to the end code's word, also when that word is all zero, so they unpack
// and packing the dump again gives the same block. The blocks: every
// showcase with all its files packed, and streams of the real compressor
// stored as they are.
TEST_F(KalvPackTest, PackedSlotsSurviveTheDumpWhateverTheirLastWord) {
  // Dumps a block and packs the dump again: the same block, and every packed
  // file of the dump unpacks. Counts the packed files, and those whose last
  // word is all zero (the end code at the start of that word).
  int packed_files = 0, zero_endings = 0;
  // The lambda adds to the two counters outside it, so they run on over all blocks. An ASSERT that
  // fails in here leaves the lambda, not the test, and the caller goes on with the next block.
  const auto expect_round_trip = [&](const fs::path& block_file, const fs::path& dump) {
    SCOPED_TRACE(block_file.string());
    RunResult r = Run({"--dump", block_file.string(), dump.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const auto& entry : fs::directory_iterator(dump)) {
      if (entry.path().extension() != ".jc") continue;
      SCOPED_TRACE(entry.path().filename().string());
      const std::vector<uint8_t> stored = ReadBytes(entry.path());
      const Jcalg1Result decoded = Jcalg1Decode(stored);
      EXPECT_TRUE(decoded.ok) << decoded.error;
      ++packed_files;
      // The size check comes first, so that the last four bytes read are stream and not header,
      // and so that the subtraction cannot wrap.
      zero_endings += stored.size() >= kJcalg1HeaderSize + 4 &&
                      Word(stored, static_cast<uint32_t>(stored.size() - 4)) == 0;
    }
    // Appending to the string puts the file beside the dump folder and not inside it.
    const fs::path again = dump.string() + ".again";
    r = Run({(dump / "manifest.toml").string(), "-o", again.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(ReadBytes(again) == ReadBytes(block_file));
  };

  const fs::path vectors = fs::path(KALV_SOURCE_DIR) / "tests/data/jcalg1";
  // Quote is used for TOML here: a path in single quotes is a literal string there, which holds as
  // long as the path contains no quote. The streams go in as ready data, without pack = true, so
  // the packer does not compress them again.
  Pack("[slots.MusicModule]\nfile = " + Quote((vectors / "far_repeats.w256k.jc").string()) + "\n"
       "[slots.SpectrumModule]\nfile = " + Quote((vectors / "zeros_64k.w64k.jc").string()) + "\n",
       "compressor");
  expect_round_trip(dir_ / "compressor.bin", dir_ / "compressor");
  // Exact counts are possible because this block holds just these two packed files; both were
  // chosen to end in a zero word.
  EXPECT_EQ(packed_files, 2);
  EXPECT_EQ(zero_endings, 2);

  std::vector<std::string> showcases = ShowcaseNames();
  showcases.push_back("default");
  for (const std::string& name : showcases) {
    SCOPED_TRACE(name);
    const fs::path plain = dir_ / name;
    RunResult r = Run({"--dump", ShowcaseBlockPath(name), plain.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Saved inside the dump folder, since the file names in it are relative to the manifest.
    WriteText(plain / "packed.toml", WithEveryFilePacked(ReadText(plain / "manifest.toml")));
    const fs::path packed = dir_ / (name + ".packed.kalv");
    r = Run({(plain / "packed.toml").string(), "-o", packed.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    expect_round_trip(packed, dir_ / (name + ".packed"));
  }
  // Makes sure the showcases really contain the case the test is about. If few streams ended in a
  // zero word, the round trips could all pass and prove little.
  EXPECT_GE(zero_endings, 10) << "of " << packed_files << " packed files";
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

struct ManifestSizeCase {
  size_t size;
  bool read;
};

// A manifest is a few KB; one of more than 1 MiB is refused before it is
// parsed (the parser takes about forty times a manifest's size in memory).
// The manifests are a setting padded with a comment to the size.
TEST_F(KalvPackTest, ManifestsOfMoreThanOneMiBAreRefused) {
  // The limit is tried exactly, 1048576 bytes being read and 1048577 refused, and then far beyond
  // at 16 MiB.
  const ManifestSizeCase cases[] = {{1u << 20, true}, {(1u << 20) + 1, false}, {16u << 20, false}};
  const fs::path m = dir_ / "m.toml", out = dir_ / "out.bin";
  for (const ManifestSizeCase& c : cases) {
    SCOPED_TRACE(c.size);
    // The head ends in #, so the padding that follows is a comment and the document stays valid
    // TOML at any size; a refusal can then only come from its length.
    const std::string head = "[settings]\nTitle = \"BIG\"\n#";
    // One byte is held back for the final newline, so that head, padding and newline add up to
    // c.size, which the next line confirms.
    WriteText(m, head + std::string(c.size - head.size() - 1, 'x') + "\n");
    ASSERT_EQ(fs::file_size(m), c.size);
    const RunResult r = Run({m.string(), "-o", out.string()});
    if (c.read) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(Str(ReadBytes(out), setting::Title.offset, 4), std::string("BIG\0", 4));
    } else {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, "kalv-pack: cannot read " + m.string() + ": is " + std::to_string(c.size) +
                           " bytes, more than the 1048576 bytes kalv-pack reads\n");
      EXPECT_FALSE(fs::exists(out));
    }
    // The accepted case comes first and leaves an output, which must be gone before the refused
    // ones check that none exists.
    fs::remove(out);
  }
}

}  // namespace
}  // namespace kalv
