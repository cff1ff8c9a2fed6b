// kalv-pack and the 3D object blocks: the dot shape's, vector object's and
// bob object's parameters by name, object texts from .vec and .bob files
// (plain or packed), bob textures as images, and --dump writing them back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/shared_helpers.h"
#include "fxlib/object_text.h"
#include "platform/codecs/image_codec.h"
#include "shell/demo_description.h"
#include "shell/param_fields.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

// Packs one manifest that mixes named fields, inline and packed object texts and texture images,
// then checks the result in three ways: by decoding the block through DemoDescription, by reading
// the files --dump writes, and by packing that dump again and comparing the blocks. Run sends
// stdout and stderr into one hidden file, which Output returns for failure messages until the next
// Run overwrites it. Each stage reads what the one before it wrote, so a failed run ends the test.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // The {} is a default-made iterator, which marks the end of the stream. A file that cannot be
  // opened gives an empty vector, not an error.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& data) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                          static_cast<std::streamsize>(data.size()));
}

std::string Text(std::span<const uint8_t> b) { return std::string(b.begin(), b.end()); }

class KalvPackObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kalv_pack_objects_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs kalv-pack with the arguments; its exit code.
  int Run(const std::string& args) {
    // The order of the redirections matters: 2>&1 comes last so that stderr follows stdout into
    // the file. Reversed, the error text would go to the test's own output and Output would miss
    // it.
    const std::string cmd = "'" + std::string(KALV_BINARY_DIR) + "/kalv-pack' " + args + " >'" +
                            (dir_ / ".out").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() {
    const std::vector<uint8_t> b = ReadBytes(dir_ / ".out");
    return std::string(b.begin(), b.end());
  }

  fs::path dir_;
};

TEST_F(KalvPackObjects, ObjectTextsTexturesAndNamedFieldsRoundTrip) {
  std::string cube = "FX   = Vector\nName = cube\nPoints = 7\n";
  // Writes eight lines whose first number alternates, -50 for even i and 50 for odd. The
  // repetition gives the compressor something to remove, which the later check that the stored
  // entry is smaller than the text depends on.
  for (int i = 0; i < 8; ++i) cube += "Data " + std::to_string(i % 2 ? 50 : -50) + ", 50, -50\n";
  cube += "Surfaces = 0\nPoly 0, 1, 2, 3, 1, 255, 4\nColor 1, 200, 0, 0\n";
  const std::string bobs = "FX   = 3DBobs\nData 0, 0, 0, 0, 145, 0\nData 10, 0, 0, 1, 100, 0\n";
  WriteBytes(dir_ / "cube.vec", std::vector<uint8_t>(cube.begin(), cube.end()));
  WriteBytes(dir_ / "ring.bob", std::vector<uint8_t>(bobs.begin(), bobs.end()));
  Surface ball(8, 8);
  for (Pixel& p : ball.pixels) p = PixelRGB(0, 0, 200);
  const std::vector<uint8_t> png = EncodePng(ball);
  WriteBytes(dir_ / "ball.png", png);
  // Inside the raw string \n stays two characters, so it is the TOML parser that turns it into a
  // line break in the second Layer6Objects text. The {} among the textures leaves item 1 empty, so
  // the second ball.png has to land at index 2.
  const std::string manifest = R"(
[settings]
Layer5On = 1
Layer6On = 1
Layer8On = 1
[slots.Layer5ShapeName]
text = "bo-tie"
[slots.Layer5Params]
AmplitudeX = 100
Shading = 1
WobbleSpeedX = 1.5
SpinZ = -0.25
[slots.Layer6Params]
X = 320.0
Z = 40.0
SpinY = 2.0
Style = 2
[slots.Layer8Params]
Y = 200.0
SpinZ = 1.0
SpinX = 3.0
AngleZ = 30.0
[slots.Layer6Objects]
items = [{ file = "cube.vec", pack = true }, { text = "Points = 0\nData 1, 2, 3\n" }]
[slots.Layer8Objects]
items = [{ file = "ring.bob" }]
[slots.Layer8Textures]
items = [{ file = "ball.png" }, {}, { file = "ball.png" }]
)";
  WriteBytes(dir_ / "m.toml", std::vector<uint8_t>(manifest.begin(), manifest.end()));
  ASSERT_EQ(Run("'" + (dir_ / "m.toml").string() + "' -o '" + (dir_ / "m.kalv").string() + "'"), 0) << Output();
  const std::vector<uint8_t> block = ReadBytes(dir_ / "m.kalv");
  const DemoDescription demo = DemoDescription::FromBytes(block);

  EXPECT_EQ(demo.SlotText(slot::Layer5ShapeName), "bo-tie");
  EXPECT_EQ(demo.ReadInt(field::Layer5Params::AmplitudeX), 100);
  // Exact comparison is sound here because 1.5, -0.25 and the other values used have exact binary
  // forms.
  EXPECT_EQ(demo.ReadFloat(field::Layer5Params::WobbleSpeedX), 1.5f);
  EXPECT_EQ(demo.ReadFloat(field::Layer5Params::SpinZ), -0.25f);
  EXPECT_EQ(demo.ReadFloat(field::Layer6Params::Z), 40.0f);
  EXPECT_EQ(demo.ReadInt(field::Layer6Params::Style), 2);
  EXPECT_EQ(demo.ReadFloat(field::Layer8Params::SpinX), 3.0f);
  EXPECT_EQ(demo.ReadFloat(field::Layer8Params::AngleZ), 30.0f);
  // The packed entry is stored as JCALG1 data and unpacks to the file.
  const std::span<const uint8_t> objects = demo.SlotBytes(slot::Layer6Objects);
  const std::span<const uint8_t> first = ObjectTextEntry(objects, 0);
  // Stops the test before first[0] is read from an entry that might be empty.
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0], 'J');
  EXPECT_LT(first.size(), cube.size());
  SharedHelpers h;
  // ObjectTextEntry above gives the bytes as stored, ObjectDefinition the text after unpacking.
  // The same call is used on the plain entries below, so both storage forms are read in one way.
  EXPECT_EQ(Text(ObjectDefinition(h, objects, 0).bytes), cube);
  EXPECT_EQ(Text(ObjectDefinition(h, objects, 1).bytes), "Points = 0\nData 1, 2, 3\n");
  EXPECT_EQ(Text(ObjectDefinition(h, demo.SlotBytes(slot::Layer8Objects), 0).bytes), bobs);
  const std::span<const uint8_t> textures = demo.SlotBytes(slot::Layer8Textures);
  // Textures sit in cells of kBobTextureSize bytes, so item 2 starts at twice that size whatever
  // the first image's own length is.
  EXPECT_TRUE(std::equal(png.begin(), png.end(), textures.begin() + 2 * slot::kBobTextureSize));

  // --dump writes the texts as .vec and .bob files (the packed one as
  // stored), the textures as images and the blocks by name.
  const fs::path dump = dir_ / "dump";
  ASSERT_EQ(Run("--dump '" + (dir_ / "m.kalv").string() + "' '" + dump.string() + "'"), 0) << Output();
  const std::vector<uint8_t> written = ReadBytes(dump / "manifest.toml");
  const std::string text(written.begin(), written.end());
  // Dumped items are named slot, index, ending. The packed entry gets .jc in place of .vec,
  // because its stored bytes are not readable text.
  EXPECT_TRUE(fs::exists(dump / "Layer6Objects.0.jc"));
  EXPECT_EQ(Text(ReadBytes(dump / "Layer6Objects.1.vec")), "Points = 0\nData 1, 2, 3\n");
  EXPECT_EQ(Text(ReadBytes(dump / "Layer8Objects.0.bob")), bobs);
  EXPECT_EQ(ReadBytes(dump / "Layer8Textures.2.png"), png);
  for (const char* line : {"WobbleSpeedX = 1.5", "Style = 2", "SpinX = 3.0", "AngleZ = 30.0"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  ASSERT_EQ(Run("'" + (dump / "manifest.toml").string() + "' -o '" + (dir_ / "again.kalv").string() + "'"), 0)
      << Output();
  // Covers the packed entry as well: the cube must come back from its .jc file with the same
  // stored bytes, not merely the same text.
  EXPECT_TRUE(ReadBytes(dir_ / "again.kalv") == block);
}

}  // namespace
}  // namespace kalv
