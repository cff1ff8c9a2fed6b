// Demo descriptions whose timeline, layers 0-23, the desktop overlay, the
// function keys and the late-effect items hold random bytes, with function
// keys held now and then: every show must run its frames without failing. Run
// under the sanitizers too, this is where out-of-bounds reads would show.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/codecs/image_codec.h"
#include "shell/builtin_demo.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "shell/initialise.h"
#include "shell/layer_dispatch.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

constexpr int kShows = 200;
constexpr int kShards = 10;
constexpr int kFrames = 300;

void Randomise(DemoDescription& d, const SlotInfo& slot, std::mt19937& rng, uint32_t limit = UINT32_MAX) {
  std::span<uint8_t> bytes = d.SlotBytes(slot);
  const size_t n = std::min<size_t>(bytes.size(), limit);
  // Mostly small numbers, so that modes and offsets land in their ranges
  // often, with fully random words in between.
  for (size_t i = 0; i + 4 <= n; i += 4) {
    uint32_t word = rng();
    switch (rng() % 4) {
      case 0: word %= 32; break;
      case 1: word = static_cast<uint32_t>(static_cast<int32_t>(word % 2000) - 1000); break;
      case 2: {
        const float f = static_cast<float>(static_cast<int32_t>(rng() % 2000) - 1000) * 0.37f;
        std::memcpy(&word, &f, 4);
        break;
      }
      default: break;
    }
    std::memcpy(bytes.data() + i, &word, 4);
  }
}

void PutPicture(DemoDescription& d, const SlotInfo& slot, uint32_t at, int w, int h, std::mt19937& rng) {
  Surface s(w, h);
  for (Pixel& p : s.pixels) p = rng() & 0xFFFFFF;
  const std::vector<uint8_t> png = EncodePng(s);
  std::span<uint8_t> bytes = d.SlotBytes(slot);
  if (at + png.size() <= bytes.size()) std::copy(png.begin(), png.end(), bytes.begin() + at);
}

// A random number for object text: mostly small, sometimes anything.
std::string RandomNumber(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return std::to_string(static_cast<int32_t>(rng()));
    case 1: return std::to_string(static_cast<int32_t>(rng() % 300) - 150);
    default: return std::to_string(rng() % 12);
  }
}

// Object text made of real keywords with random values, or raw bytes.
std::string RandomObjectText(std::mt19937& rng) {
  static const char* const kKeywords[] = {"Points = ", "Surfaces = ", "Data ", "Poly ", "Color ", "Colors = ",
                                          "AnimX ",    "AnimY ",      "AnimZ ", "junk "};
  std::string text;
  const int lines = static_cast<int>(rng() % 40);
  for (int i = 0; i < lines; ++i) {
    text += kKeywords[rng() % std::size(kKeywords)];
    const int values = static_cast<int>(rng() % 8);
    for (int v = 0; v < values; ++v) text += (v ? ", " : "") + RandomNumber(rng);
    text += rng() % 2 ? "\r\n" : "\n";
  }
  if (rng() % 8 == 0) {
    for (char& c : text) c = static_cast<char>(rng());
  }
  return text;
}

// The dot shape, vector object and bob object: random blocks, names, object
// text chains (with lengths that may run past the slot) and textures.
void RandomObjects(DemoDescription& d, std::mt19937& rng) {
  Randomise(d, slot::Layer5Params, rng);
  Randomise(d, slot::Layer6Params, rng);
  Randomise(d, slot::Layer8Params, rng);
  static const char* const kShapes[] = {"sphere", "3dstars", "twist", "torus2", "bo-tie", "nonsense"};
  const std::string shape = kShapes[rng() % std::size(kShapes)];
  std::copy(shape.begin(), shape.end(), d.SlotBytes(slot::Layer5ShapeName).begin());
  for (const SlotInfo* chain : {&slot::Layer6Objects, &slot::Layer8Objects}) {
    std::span<uint8_t> bytes = d.SlotBytes(*chain);
    size_t pos = 0;
    for (int entry = static_cast<int>(rng() % 3); entry >= 0 && pos + 4 < bytes.size(); --entry) {
      const std::string text = RandomObjectText(rng);
      const uint32_t length = rng() % 16 == 0 ? rng() : static_cast<uint32_t>(text.size());
      std::memcpy(bytes.data() + pos, &length, 4);
      std::copy_n(text.begin(), std::min(text.size(), bytes.size() - pos - 4), bytes.begin() + static_cast<long>(pos) + 4);
      pos += 4 + text.size();
    }
  }
  for (uint32_t k = 0; k < slot::kBobTextureCount; ++k) {
    if (rng() % 2) PutPicture(d, slot::Layer8Textures, k * slot::kBobTextureSize, 1 + rng() % 16, 1 + rng() % 16, rng);
  }
}

// A text of random lines: words, "@" values, line ends of the slot's kind
// and sometimes raw bytes.
std::string RandomLines(std::mt19937& rng, const std::string& line_end, char text_end) {
  static const char* const kWords[] = {"HELLO", "@", "@7", "KALV", " ", "", "WORLD!", "[]", "\x7F"};
  std::string text;
  const int lines = static_cast<int>(rng() % 60);
  for (int i = 0; i < lines; ++i) {
    const int words = static_cast<int>(rng() % 5);
    for (int w = 0; w < words; ++w) text += kWords[rng() % std::size(kWords)];
    text += line_end;
  }
  if (rng() % 4 != 0) text += text_end;
  if (rng() % 8 == 0) {
    for (char& c : text) c = static_cast<char>(rng());
  }
  return text;
}

// Layers 13, 18, 21 and 22: random blocks, texts, a path and character sets.
void RandomLetters(DemoDescription& d, std::mt19937& rng) {
  for (const SlotInfo& slot : {slot::Layer13Params, slot::Layer13ObjectParams, slot::Layer18Params,
                               slot::Layer21Params, slot::Layer22Params, slot::Layer22ParamsMore,
                               slot::Layer22ParamsLast}) {
    Randomise(d, slot, rng);
  }
  // Page shapes and character sets in range most of the time.
  if (rng() % 2) {
    d.WriteInt(field::Layer13Params::LastLine, static_cast<int32_t>(rng() % 6));
    d.WriteInt(field::Layer13Params::LastPage, static_cast<int32_t>(rng() % 12));
    d.WriteInt(field::Layer13Params::CharacterSet, static_cast<int32_t>(rng() % 3));
    d.WriteInt(field::Layer13Params::Variant, static_cast<int32_t>(rng() % 8));
  }
  const std::string pager = RandomLines(rng, "\r\n", '\x01');
  std::copy(pager.begin(), pager.begin() + static_cast<long>(std::min<size_t>(pager.size(), 10000)),
            d.SlotBytes(slot::Layer13Text).begin());
  std::string flying = RandomLines(rng, std::string(1, '\0'), '\x7F');
  if (rng() % 8 == 0) flying.assign(3000, 'A');  // past the letter limit
  std::copy(flying.begin(), flying.begin() + static_cast<long>(std::min<size_t>(flying.size(), 80000)),
            d.SlotBytes(slot::Layer22Text).begin());
  for (const SlotInfo* text : {&slot::Layer18ParamsMore, &slot::Layer21Text}) {
    std::span<uint8_t> b = d.SlotBytes(*text);
    const size_t n = rng() % 2 ? b.size() : rng() % b.size();
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(32 + rng() % 64);
  }
  std::span<uint8_t> path = d.SlotBytes(slot::Layer21Data);
  Randomise(d, slot::Layer21Data, rng);
  if (rng() % 2) {
    const uint32_t n = rng() % 20;
    path[4] = static_cast<uint8_t>(n);
    path[5] = 0;
    for (size_t i = 6; i < path.size(); i += 2) {
      const auto v = static_cast<int16_t>(static_cast<int32_t>(rng() % 800) - 100);
      path[i] = static_cast<uint8_t>(v & 0xFF);
      path[i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
  }
  for (const SlotInfo* image : {&slot::Layer22Charset, &slot::Layer22Background}) {
    if (rng() % 2) PutPicture(d, *image, 0, 1 + rng() % 320, 1 + rng() % 64, rng);
    else Randomise(d, *image, rng, 256);
  }
}

DemoDescription RandomDemo(uint32_t seed) {
  std::mt19937 rng(seed);
  DemoDescription d = DemoDescription::FromBytes(BuiltinDemoBlock());
  // A small window keeps the run quick; the items under test are random.
  d.WriteInt(setting::DisplayMode, 0);
  d.WriteInt(setting::Width, 160);
  d.WriteInt(setting::Height, 120);
  d.WriteInt(setting::ScreenFollowsWindow, 4);
  d.WriteInt(setting::IdleDelay, 0);
  Randomise(d, slot::TimelineHeader, rng);
  Randomise(d, slot::TimelineEntries, rng);
  Randomise(d, slot::Layer1Params, rng);
  Randomise(d, slot::Layer23Params, rng);
  Randomise(d, slot::Layer23ParamsMore, rng);
  Randomise(d, slot::LateEffectParams, rng);
  Randomise(d, slot::Layer0Params, rng);
  Randomise(d, slot::Layer2Params, rng);
  Randomise(d, slot::Layer3Params, rng);
  Randomise(d, slot::Layer4Params, rng);
  for (const SlotInfo& slot : {slot::Layer7Params, slot::Layer14Params, slot::Layer16Params, slot::Layer16ParamsMore,
                               slot::Layer17Params, slot::Layer19Params, slot::Layer20Params}) {
    Randomise(d, slot, rng);
  }
  for (const SlotInfo& slot : {slot::Layer7Image, slot::Layer14Image, slot::Layer16Texture, slot::Layer20Image}) {
    if (rng() % 2) {
      PutPicture(d, slot, 0, 1 + rng() % 64, 1 + rng() % 64, rng);
    } else {
      Randomise(d, slot, rng, 256);
    }
  }
  Randomise(d, slot::Layer9Params, rng);
  // The text machinery (layers 10-12): the scrollers' and pages' leading
  // integers, over character sets that are real pictures in most shows.
  Randomise(d, slot::WaveScroller1, rng, 20);
  Randomise(d, slot::WaveScroller2, rng, 20);
  for (uint32_t page = 0; page < slot::kTextPageCount; ++page) {
    std::span<uint8_t> bytes = d.SlotBytes(slot::TextPageTexts).subspan(page * slot::kTextPageSize, 28);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng() % 4 ? rng() % 8 : rng());
    const char text[] = "HI ^S3 ^P ^L2 ^W1";
    std::memcpy(d.SlotBytes(slot::TextPageTexts).data() + page * slot::kTextPageSize + 28, text, sizeof text);
  }
  const char scroll[] = "RANDOM SCROLL TEXT ";
  std::memcpy(d.SlotBytes(slot::WaveScroller1).data() + 20, scroll, sizeof scroll);
  std::memcpy(d.SlotBytes(slot::WaveScroller2).data() + 20, scroll, sizeof scroll);
  const std::pair<const SlotInfo*, int> charsets[] = {{&slot::CharsetA, 8}, {&slot::CharsetB, 16}, {&slot::CharsetC, 32}};
  for (const auto& [charset, cell] : charsets) {
    if (rng() % 4) PutPicture(d, *charset, 0, 320, cell * static_cast<int>(1 + rng() % 6), rng);
    else Randomise(d, *charset, rng, 256);
  }
  // The equalizer (layer 15) with a spectrum module present, and the desktop
  // overlay's block.
  Randomise(d, slot::EqualizerParams, rng);
  if (rng() % 2) d.WriteInt(slot::SpectrumModule.offset, 1);
  Randomise(d, slot::DesktopParams, rng);
  Randomise(d, slot::FunctionKeyParams, rng);
  Randomise(d, slot::FunctionKeyTable, rng);
  // Most logos in a style that exists; a few tune-selecting function keys.
  if (rng() % 4) d.WriteInt(field::Layer9Params::Style, static_cast<int32_t>(rng() % 16));
  for (uint32_t i = 0; i < slot::kFunctionKeyCount; i += 1 + rng() % 4) {
    const char* kinds[] = {"#SUB", "#DAT", "Missing"};
    std::span<uint8_t> entry = d.SlotBytes(slot::FunctionKeyTable).subspan(i * slot::kFunctionKeyEntrySize);
    std::memcpy(entry.data() + slot::kFunctionKeyKindOffset, kinds[rng() % 3], 5);
    std::memcpy(entry.data() + slot::kFunctionKeyValueOffset, "3\0", 2);
  }
  // Real pictures in some shows, garbage in others.
  if (rng() % 2) PutPicture(d, slot::Layer1Image, 0, 1 + rng() % 64, 1 + rng() % 64, rng);
  else Randomise(d, slot::Layer1Image, rng, 256);
  for (const SlotInfo* image : {&slot::Layer3Image, &slot::Layer4Image, &slot::Layer9Image, &slot::Layer9Picture}) {
    if (rng() % 2) PutPicture(d, *image, 0, 1 + rng() % 48, 1 + rng() % 24, rng);
    else Randomise(d, *image, rng, 256);
  }
  if (rng() % 2) PutPicture(d, slot::FunctionKeyFont, 0, 320, rng() % 2 ? 16 : 48, rng);
  else Randomise(d, slot::FunctionKeyFont, rng, 256);
  if (rng() % 2) {
    PutPicture(d, slot::Layer23Pictures, rng() % 64, 1 + rng() % 80, 1 + rng() % 80, rng);
  } else {
    Randomise(d, slot::Layer23Pictures, rng, 4096);
  }
  RandomObjects(d, rng);
  RandomLetters(d, rng);
  // Settings that change how every frame is drawn, also out of range.
  // The layers under test stay prepared in most shows.
  for (const SettingField& f : {setting::FadeOn, setting::LateEffectOn, setting::Layer1On, setting::Layer23On,
                                setting::Layer0On, setting::Layer2On, setting::Layer3On, setting::Layer4On,
                                setting::Layer7On, setting::Layer14On, setting::Layer16On, setting::Layer17On,
                                setting::Layer19On, setting::Layer20On,
                                setting::Layer5On, setting::Layer6On, setting::Layer8On,
                                setting::Layer9On, setting::FunctionKeysOn,
                                setting::Layer13On, setting::Layer18On, setting::Layer21On, setting::Layer22On,
                                setting::Layer10On, setting::Layer11On, setting::Layer12On, setting::EqualizerOn,
                                setting::DesktopModeOn}) {
    d.WriteInt(f, static_cast<int32_t>(rng() % 4 == 0 ? rng() % 2 : 1));
  }
  for (const SettingField& f : {setting::QuadFiltering, setting::KeyColour, setting::BackgroundColour}) {
    d.WriteInt(f, static_cast<int32_t>(rng() % 2 ? rng() : rng() % 2));
  }
  d.WriteInt(setting::BorderPercent, static_cast<int32_t>(rng() % 300) - 100);
  d.WriteInt(setting::FrameRate, static_cast<int32_t>(rng() % 1200) - 100);
  d.WriteInt(field::Layer16ParamsMore::Letterbox, static_cast<int32_t>(rng() % 2));
  // The tick length stays short so the timeline really runs.
  d.WriteInt(slot::TimelineHeader.offset + 4, static_cast<int32_t>(rng() % 3));
  return d;
}

class RandomDemoTest : public ::testing::TestWithParam<int> {};

TEST_P(RandomDemoTest, ShowsRunTheirFrames) {
  for (int show = GetParam(); show < kShows; show += kShards) {
    auto e = std::make_unique<Engine>();
    e->demo = RandomDemo(static_cast<uint32_t>(show));
    // Function keys held now and then: F1, F3 for a while, F12.
    HeadlessOptions keys;
    keys.keys = KeysOf("20-60:59,100-160:61,220:88");
    ASSERT_TRUE(StartHeadlessShow(*e, keys, static_cast<uint32_t>(show)));
    int frames = 0;
    while (frames < kFrames && e->fade.state != kFadeEnd) {
      RunFrame(*e);
      ++frames;
    }
    EXPECT_EQ(frames, kFrames) << "show " << show;
    EXPECT_EQ(e->platform.back_buffer.width, 160);
    ShutdownPlatform(e->platform);
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomDemoTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace kalv
