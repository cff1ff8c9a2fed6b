// The default intro as the build packs it (demos/default/default.kalv in the
// build folder): its settings, timeline and parameter blocks, and that every
// picture it names decodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "music/music_pack.h"
#include "music/sid/psid_file.h"
#include "platform/codecs/image_codec.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/demo_description.h"
#include "shell/demo_layout.h"

namespace kalv {
namespace {

const char kBlockPath[] = KALV_BINARY_DIR "/demos/default/default.kalv";

class DefaultDemo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(kBlockPath, std::ios::binary);
    bytes_ = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    demo_ = DemoDescription::FromBytes(bytes_);
  }

  void SetUp() override {
    // The build makes this file before the tests; a missing file is a failure.
    ASSERT_EQ(bytes_.size(), kDemoBlockSize) << kBlockPath;
  }

  // Decodes an image that starts at `data`, unpacking it first when packed.
  static bool DecodeAt(std::span<const uint8_t> data, Surface& out, std::string& error) {
    if (Jcalg1IsPacked(data)) {
      const Jcalg1Result unpacked = Jcalg1Decode(data);
      if (!unpacked.ok) {
        error = unpacked.error;
        return false;
      }
      return DecodeImageBytes(unpacked.data, out, &error);
    }
    return DecodeImageBytes(data, out, &error);
  }

  static std::vector<uint8_t> bytes_;
  static DemoDescription demo_;
};

std::vector<uint8_t> DefaultDemo::bytes_;
DemoDescription DefaultDemo::demo_;

TEST_F(DefaultDemo, StartsWithTheMagic) {
  EXPECT_EQ(std::string(bytes_.begin(), bytes_.begin() + kDemoMagicSize), std::string("KALVDAT\0", 8));
}

TEST_F(DefaultDemo, SettingsHoldTheIntrosValuesAndZeroElsewhere) {
  struct Value {
    const SettingField& field;
    int32_t value;
  };
  const Value values[] = {
      {setting::Layer11On, 1},      {setting::Layer12On, 1},    {setting::MusicOn, 1},
      {setting::Layer1On, 1},       {setting::FadeOn, 1},       {setting::LateEffectOn, 1},
      {setting::Layer23On, 1},      {setting::DisplayMode, 1},  {setting::Width, 640},
      {setting::Height, 480},       {setting::BorderPercent, 2}, {setting::ExitKey, 1},
      {setting::FrameRate, 59},     {setting::IdleDelay, 8},    {setting::QuadFiltering, 1},
      {setting::EqualizerOn, 1},
  };
  for (const SettingField& field : kSettingFields) {
    if (field.type == FieldType::Text) continue;
    int32_t expected = 0;
    for (const Value& v : values) {
      if (v.field.offset == field.offset) expected = v.value;
    }
    EXPECT_EQ(demo_.ReadInt(field), expected) << field.name;
  }
  // The two unnamed words between the layer flags and the display fields.
  EXPECT_EQ(demo_.ReadInt(0x7C), 0);
  EXPECT_EQ(demo_.ReadInt(0x80), 0);
  EXPECT_EQ(demo_.ReadText(setting::Title.offset, setting::Title.size), "MARIGOLD.BBS");
  EXPECT_EQ(demo_.bytes[setting::Title.offset + 12], 0);
}

TEST_F(DefaultDemo, TimelineShowsItsFiveLayersFromTheStart) {
  const SlotInfo& header = slot::TimelineHeader;
  EXPECT_EQ(demo_.ReadInt(header, 0), -1);  // no loop
  EXPECT_EQ(demo_.ReadInt(header, 4), 25);  // 625 ms ticks
  EXPECT_EQ(demo_.ReadInt(header, 8), 0);
  EXPECT_EQ(demo_.ReadInt(header, 12), 1);  // fade between rounds

  const int32_t order[25] = {0, 16, 3, 1, 2, 5, 6, 8, 13, 7, 12, 15, 17, 18, 19, 20, 21, 14, 10, 23, 11, 22, 9, 4, 24};
  const SlotInfo& entries = slot::TimelineEntries;
  for (uint32_t k = 0; k < 25; ++k) {
    const int32_t id = order[k];
    const bool takes_part = id == 1 || id == 11 || id == 12 || id == 15 || id == 23;
    EXPECT_EQ(demo_.ReadInt(entries, 16 * k), id) << "entry " << k;
    EXPECT_EQ(demo_.ReadInt(entries, 16 * k + 4), takes_part ? 1 : 0) << "layer " << id;
    EXPECT_EQ(demo_.ReadInt(entries, 16 * k + 8), 0) << "layer " << id;
    EXPECT_EQ(demo_.ReadInt(entries, 16 * k + 12), 0) << "layer " << id;
  }
}

TEST_F(DefaultDemo, Layer1DriftsRightBesideItsMirrorImageBetweenTheBorders) {
  const int32_t expected[6] = {4, 1, 0, 0, 1, 2};  // x speed, x mode, y speed, y mode, mirror, placement
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(demo_.ReadInt(slot::Layer1Params, 4 * i), expected[i]) << "word " << i;

  Surface picture;
  std::string error;
  ASSERT_TRUE(DecodeAt(demo_.SlotBytes(slot::Layer1Image), picture, error)) << error;
  // Drawn at its own size in the band between 10-pixel borders of a 640 x 480 screen.
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 460);
}

TEST_F(DefaultDemo, LateEffectIsOneSecondOfStripesFromTheStart) {
  const uint32_t expected[5] = {0, 1, 0, 0xFFFFFF, 1};  // start tick, seconds, key colour, colour, mode
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(static_cast<uint32_t>(demo_.ReadInt(slot::LateEffectParams, 4 * i)), expected[i]) << "word " << i;
  }
}

// Every object in use points at a picture that decodes, fits its frames and
// sits on the screen, fully opaque or translucent but never invisible.
TEST_F(DefaultDemo, PictureObjectsPointAtDecodablePictures) {
  const std::span<const uint8_t> area = demo_.SlotBytes(slot::Layer23Pictures);
  ASSERT_EQ(area.size(), slot::Layer23Pictures.capacity);
  int used = 0, animated = 0, moving = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE("object " + std::to_string(i));
    const uint32_t record = 52 * i;
    const auto Int = [&](uint32_t field) { return demo_.ReadInt(slot::Layer23ParamsMore, record + field); };
    const auto Float = [&](uint32_t field) { return demo_.ReadFloat(slot::Layer23ParamsMore, record + field); };
    if (Int(0x00) == 0) continue;
    ++used;
    const int32_t offset = demo_.ReadInt(slot::Layer23Params, 4 * i);
    ASSERT_GE(offset, 0);
    ASSERT_LT(static_cast<uint32_t>(offset), area.size());
    Surface picture;
    std::string error;
    ASSERT_TRUE(DecodeAt(area.subspan(static_cast<uint32_t>(offset)), picture, error)) << error;

    if (Int(0x0C) != 0) {
      ++animated;
      const int32_t frames = Int(0x10);
      ASSERT_GE(frames, 1);
      ASSERT_LE(frames, 129);
      const int32_t per_row = frames >= 8 ? 8 : frames;
      const int32_t rows = (frames + per_row - 1) / per_row;
      EXPECT_EQ(picture.width % per_row, 0) << "frames of equal width";
      EXPECT_EQ(picture.height % rows, 0) << "rows of equal height";
      EXPECT_GT(Int(0x14), 0) << "frame time";
    }
    if (Int(0x2C) != 0) ++moving;
    EXPECT_GT(Int(0x20), 0) << "alpha";
    EXPECT_LE(Int(0x20), 255) << "alpha";
    EXPECT_GT(Float(0x24), 0.0f) << "scale";
    EXPECT_GE(Float(0x04), 0.0f);
    EXPECT_LE(Float(0x04), 640.0f);
    EXPECT_GE(Float(0x08), 0.0f);
    EXPECT_LE(Float(0x08), 480.0f);
  }
  EXPECT_GE(used, 3);
  EXPECT_GE(animated, 1);
  EXPECT_GE(moving, 1);
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

TEST_F(DefaultDemo, PlaysItsOwnTuneThroughTheBuiltInPlayer) {
  const int32_t length = demo_.SlotNumber(slot::MusicLength);
  const std::span<const uint8_t> music = demo_.SlotBytes(slot::MusicData);
  ASSERT_GT(length, 0);
  PsidTune tune;
  std::string error;
  ASSERT_TRUE(ParsePsid(music.first(size_t(length)), tune, error)) << error;
  EXPECT_EQ(std::string(tune.name.data()), "Kalv Lights");
  // Both module slots carry the markers that bind the built-in modules.
  EXPECT_EQ(demo_.SlotText(slot::MusicModule), kBuiltInPlayerMarker);
  EXPECT_EQ(demo_.SlotText(slot::SpectrumModule), kBuiltInSpectrumMarker);
  EXPECT_EQ(demo_.ReadInt(field::EqualizerParams::Style), 5);
}

}  // namespace
}  // namespace kalv
